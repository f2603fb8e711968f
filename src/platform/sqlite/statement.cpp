/*
 * Holds one cached prepared statement for the life of a Statement object. The constructor takes it
 * from the Database and binds the parameters, step() and column() read rows, and the destructor
 * gives it back. Engine failures go to the Database's error.
 */
#include "platform/sqlite/statement.h"

#include <sqlite3.h>

#include "platform/sqlite/database.h"

namespace orvel::platform::sqlite {

Statement::Statement(Database& db, const std::string& sql, const std::vector<Value>& params)
    : db_(db), sql_(sql) {
  stmt_ = db_.take_statement(sql_);
  if (!stmt_) return;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    int rc;
    if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
      rc = sqlite3_bind_int64(stmt_, at, *n);
    } else if (const auto* s = std::get_if<std::string>(&params[i])) {
      // SQLITE_TRANSIENT makes the engine copy the text, so params need not outlive the
      // constructor.
      rc = sqlite3_bind_text(stmt_, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(stmt_, at);
    }
    if (rc != SQLITE_OK) {
      db_.set_error_from_engine();
      // The statement goes back at once and stmt_ becomes null, so ok() is false and step()
      // returns kError.
      db_.return_statement(sql_, stmt_);
      stmt_ = nullptr;
      return;
    }
  }
}

Statement::~Statement() { db_.return_statement(sql_, stmt_); }

Statement::Result Statement::step() {
  if (!stmt_) return kError;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return kRow;
  if (rc == SQLITE_DONE) return kDone;
  db_.set_error_from_engine();
  return kError;
}

int Statement::column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

Value Statement::column(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
    case SQLITE_NULL:
      return std::monostate{};
    // Reals and blobs are read as text too. The byte count is fetched after the text so that it
    // matches the converted value.
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
      return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
  }
}

}  // namespace orvel::platform::sqlite
