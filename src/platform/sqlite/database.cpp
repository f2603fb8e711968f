/*
 * Wraps one SQLite connection. open() turns on WAL journaling and an ICU locale collation.
 * Prepared statements are reused through a cache keyed by SQL text. begin(), commit() and
 * rollback() nest by counting depth_, so only the outermost pair reaches the engine. Engine errors
 * are kept as text in error_ for last_error().
 */
#include "platform/sqlite/database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstring>

#include "platform/sqlite/statement.h"

namespace orvel::platform::sqlite {
namespace {

// Collation callback: compares the UTF-8 strings with the ICU collator passed as user data and
// reports less, equal or greater as -1, 0 or 1.
int collate_locale(void* collator, int len_a, const void* a, int len_b, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), len_a,
                       static_cast<const char*>(b), len_b, &status);
  if (U_FAILURE(status)) {
    // Fall back to byte order rather than reporting equality.
    const int n = len_a < len_b ? len_a : len_b;
    const int c = std::memcmp(a, b, static_cast<std::size_t>(n));
    // Byte order with the shorter prefix first: "ab" against "abc" gives 2 - 3 = -1.
    return c != 0 ? c : len_a - len_b;
  }
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

void close_collator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

// "" is the user's locale.
bool register_collation(sqlite3* db, const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status) || !collator) return false;
  // The engine does not call the destructor when the registration fails.
  if (sqlite3_create_collation_v2(db, kLocaleCollation, SQLITE_UTF8, collator, &collate_locale,
                                  &close_collator) == SQLITE_OK) {
    return true;
  }
  ucol_close(collator);
  return false;
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& path, OpenMode mode,
                                         std::string& error) {
  struct stat st {};
  // With kExisting a missing file is refused with a plain message before the engine is asked.
  if (mode == OpenMode::kExisting && ::stat(path.c_str(), &st) != 0) {
    error = "no such file: " + path;
    return nullptr;
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::kCreate ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open may still return a handle that carries the message and must be closed; a null
    // handle means no memory.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  // Waits up to 2000 ms for another connection's lock before a statement reports busy.
  sqlite3_busy_timeout(db, 2000);
  std::unique_ptr<Database> d(new Database(db, path));
  // Reading the schema proves the file is a database at all; WAL keeps the
  // many small writes of a download cheap.
  if (!d->execute("PRAGMA journal_mode=WAL") || !d->execute("PRAGMA synchronous=NORMAL") ||
      !register_collation(db, "")) {
    error = d->last_error().empty() ? "cannot set up the database" : d->last_error();
    // Returning here frees the Database, which closes the connection.
    return nullptr;
  }
  return d;
}

Database::~Database() {
  // Every cached statement is finalized before the close; sqlite3_close_v2 would otherwise put off
  // the close until they were.
  for (auto& [sql, stmts] : cache_) {
    for (sqlite3_stmt* st : stmts) sqlite3_finalize(st);
  }
  // An open transaction is rolled back, whatever its depth.
  if (depth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

// Hands out a free cached statement for the same SQL text, or prepares a new one; cached_ counts
// the statements held in cache_ over all texts.
sqlite3_stmt* Database::take_statement(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second.empty()) {
    sqlite3_stmt* st = it->second.back();
    it->second.pop_back();
    --cached_;
    return st;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
      SQLITE_OK) {
    set_error_from_engine();
    // On failure the result is null and error_ holds the engine's message.
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

void Database::return_statement(const std::string& sql, sqlite3_stmt* stmt) {
  if (!stmt) return;
  // Resetting the statement and clearing its bindings leave it ready for the next caller of the
  // same SQL.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Settings of the connection run once; nothing beyond a small working
  // set is kept either.
  if (cached_ >= kMaxCached || sql.rfind("PRAGMA", 0) == 0) {
    sqlite3_finalize(stmt);
    return;
  }
  cache_[sql].push_back(stmt);
  ++cached_;
}

void Database::set_error_from_engine() { error_ = sqlite3_errmsg(db_); }

bool Database::ensure_table(const TableDef& table) { return execute(table.create_sql()); }

bool Database::has_table(const std::string& name) {
  Statement st(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name});
  return st.ok() && st.step() == Statement::kRow;
}

bool Database::execute(const std::string& sql, const std::vector<Value>& params) {
  Statement st(*this, sql, params);
  if (!st.ok()) return false;
  for (;;) {
    const auto r = st.step();
    // Steps through every row, discarding the results, until the statement is done or fails.
    if (r == Statement::kDone) return true;
    if (r == Statement::kError) return false;
  }
}

bool Database::set_collation_locale(const std::string& locale) {
  // Replacing the collation expires the prepared statements, so that cached
  // ones sort with the new one too.
  if (register_collation(db_, locale.c_str())) return true;
  set_error_from_engine();
  return false;
}

// ICU's default locale id, the same locale a collation opened with "" uses.
std::string Database::user_locale() { return uloc_getDefault(); }

void Database::set_busy_timeout(int ms) { sqlite3_busy_timeout(db_, ms); }

int Database::changes() const { return sqlite3_changes(db_); }

bool Database::begin() {
  // Only the outermost begin() starts a transaction; BEGIN IMMEDIATE takes the write lock at once,
  // so any busy wait happens here and not at the first write.
  if (depth_++ > 0) return true;
  if (execute("BEGIN IMMEDIATE")) return true;
  // After a failed BEGIN there is no transaction, so depth_ goes back to 0.
  depth_ = 0;
  return false;
}

bool Database::commit() {
  if (depth_ == 0) return false;
  // Inner commits only count down; the outermost one runs COMMIT.
  if (--depth_ > 0) return true;
  if (execute("COMMIT")) return true;
  // The reason is kept across the ROLLBACK, so last_error() reports why the COMMIT failed.
  const std::string why = error_;
  execute("ROLLBACK");
  error_ = why;
  return false;
}

bool Database::rollback() {
  if (depth_ == 0) return false;
  // A rollback at any depth ends the whole transaction; the outer commit() calls that follow
  // return false.
  depth_ = 0;
  return execute("ROLLBACK");
}

}  // namespace orvel::platform::sqlite
