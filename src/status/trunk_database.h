#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/sqlite/recordset.h"
#include "status/table_database.h"

namespace orvel::status {

inline constexpr const char* kTrunkDatabaseFile = "TrkDB.mdb";
inline constexpr const char* kTrunkTableName = "Trunk";
// The trace label of the timer that commits or retries its writes.
inline constexpr int kTimerTrunkDatabase = 28602;

// Table "Trunk": InternalIndex, LineNo (16 bits), then seven texts.
const platform::sqlite::TableDef& trunk_table_def();

// The recordset over table "Trunk".
class CTrkSet : public platform::sqlite::Recordset {
 public:
  explicit CTrkSet(platform::sqlite::Database& db) : Recordset(db, trunk_table_def()) {}
};

// A CO row: LineNo, TrkName, AccessCode, RetrieveCode, TelNo, FullName,
// Inform1, Memo.
using TrunkRow = std::array<std::string, 8>;
enum TrunkColumn : int {
  kColLineNo = 0,
  kColTrkName = 1,
  kColAccessCode = 2,
  kColRetrieveCode = 3,
};

// TrkDB.mdb in the database folder. Owned by the main frame; the trunk
// table writes the CO names and codes the ZEX reports into it.
class TrunkDatabase {
 public:
  static constexpr const char* kCannotCreateKey = "#:cannot_create_co_db";

  TrunkDatabase(const std::string& folder, platform::TimerService& timers,
                platform::UserNotifier& notifier, Translator translate);

  // Opens the file, creating it and table "Trunk" when missing. On false
  // the caller shows kCannotCreateKey under kDatabaseErrorCaption.
  bool create_if_missing() { return file_.create_if_missing(); }
  platform::sqlite::Database* database() { return file_.database(); }

  // Writes the row into the record(s) with its LineNo ("LineNo = %s"), or
  // adds one; LineNo is stored as a 16-bit number.
  std::optional<RowOutcome> write_row(const TrunkRow& row);
  // The CO name, access code or retrieve code the ZEX reported for line
  // `line_no` (index + 1); the other fields are kept.
  void write_line(int line_no, std::optional<std::string> co_name,
                  std::optional<std::string> access_code, std::optional<std::string> retrieve_code);
  // Deletes the records with "LineNo > count".
  bool remove_surplus_rows(int count);

  bool flush() { return file_.flush(); }
  TableDatabase& file() { return file_; }

 private:
  TableDatabase file_;
};

}  // namespace orvel::status
