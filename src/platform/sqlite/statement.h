#pragma once

#include <string>
#include <vector>

#include "platform/sqlite/schema.h"

struct sqlite3_stmt;

namespace orvel::platform::sqlite {

class Database;

// One prepared statement with its parameters bound, taken from the
// database's cache and given back when done; failures are recorded in the
// database's last_error().
class Statement {
 public:
  enum Result { kRow, kDone, kError };

  Statement(Database& db, const std::string& sql, const std::vector<Value>& params = {});
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Result step();
  int column_count() const;
  Value column(int i) const;

 private:
  Database& db_;
  std::string sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace orvel::platform::sqlite
