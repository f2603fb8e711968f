#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sqlite/schema.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvel::platform::sqlite {

// The collation registered on every connection for text sorts: the user's
// locale through ICU ("a A b B e é"), applied in queries only, so that the
// files stay usable with the sqlite3 tool.
inline constexpr const char* kLocaleCollation = "LOCALE";

// One database file. Opened with a busy time-out, so that a file locked by
// another program makes a write wait a moment and then fail with a message
// instead of failing at once.
class Database {
 public:
  enum class OpenMode { kExisting, kCreate };

  // Nothing and `error` set on failure (missing file with kExisting, not a
  // database, no permission).
  static std::unique_ptr<Database> open(const std::string& path, OpenMode mode, std::string& error);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }

  // Creates the table when it does not exist.
  bool ensure_table(const TableDef& table);
  bool has_table(const std::string& name);

  // Runs one statement with bound parameters; rows are not returned.
  bool execute(const std::string& sql, const std::vector<Value>& params = {});
  // Rows changed by the last execute().
  int changes() const;

  // Transactions. begin() inside a transaction only counts, and the
  // outermost commit() commits.
  bool begin();
  bool commit();
  bool rollback();
  bool in_transaction() const { return depth_ > 0; }

  // Sorts texts on this connection with the collation of `locale` (an ICU
  // locale name: "de", "sv", "zh_Hant") instead of the user's. A name ICU
  // does not know sorts as its nearest known parent, at worst as the root.
  bool set_collation_locale(const std::string& locale);
  // The name of the user's locale as ICU sees it ("de_DE", "en_US_POSIX").
  static std::string user_locale();

  // How long a write waits for a lock held by another connection.
  void set_busy_timeout(int ms);

  // The engine's words for the last failure.
  const std::string& last_error() const { return error_; }
  void set_error_from_engine();

  sqlite3* handle() { return db_; }
  // Row id of the last row inserted on this connection.
  std::int64_t last_insert_rowid() const;

  // Prepared statements are kept for reuse by their SQL text: the same few
  // statements run for every row of a download, and preparing them costs
  // more than running them. Used by Statement.
  sqlite3_stmt* take_statement(const std::string& sql);
  void return_statement(const std::string& sql, sqlite3_stmt* stmt);

 private:
  Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  static constexpr std::size_t kMaxCached = 64;
  sqlite3* db_;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> cache_;
  std::size_t cached_ = 0;
  std::string path_;
  std::string error_;
  int depth_ = 0;
};

}  // namespace orvel::platform::sqlite
