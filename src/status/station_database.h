#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sqlite/recordset.h"
#include "status/table_database.h"

namespace orvel::status {

inline constexpr const char* kStationDatabaseFile = "ExtDB.mdb";
inline constexpr const char* kStationTableName = "Extension";
// The trace label of the timer that commits or retries its writes.
inline constexpr int kTimerStationDatabase = 28601;

// Table "Extension": InternalIndex, Port, StaNumber, then thirteen texts.
const platform::sqlite::TableDef& extension_table_def();

// The recordset over table "Extension".
class CExtSet : public platform::sqlite::Recordset {
 public:
  explicit CExtSet(platform::sqlite::Database& db) : Recordset(db, extension_table_def()) {}
};

// A station row as the database window and the record editor exchange it:
// Port, StaNumber, StaName, FirstName, MiddleName, LastName, HomeNo,
// Cellular, Pager, Mail, FileName, Inform1, Inform2, Inform3, Memo.
using StationRow = std::array<std::string, 15>;
enum StationColumn : int {
  kColPort = 0,
  kColStaNumber = 1,
  kColStaName = 2,
  kColFirstName = 3,
  kColMiddleName = 4,
  kColLastName = 5,
};

// First, middle and last name joined by single blanks, empty parts left
// out: ("", "B", "C") gives "B C", ("A", "B", "") "A B".
std::string join_full_name(std::string_view first, std::string_view middle, std::string_view last);

// ExtDB.mdb in the database folder. Owned by the main frame; the station
// table writes the numbers and names the ZEX reports into it.
class StationDatabase {
 public:
  static constexpr const char* kCannotCreateKey = "#:cannot_create_sta_db";

  StationDatabase(const std::string& folder, platform::TimerService& timers,
                  platform::UserNotifier& notifier, Translator translate);

  // Opens the file, creating it and table "Extension" when missing. On
  // false the caller shows kCannotCreateKey under kDatabaseErrorCaption.
  bool create_if_missing() { return file_.create_if_missing(); }
  // The connection for the windows' recordsets (CExtSet); sees the batch
  // not committed yet. None when the file cannot be opened.
  platform::sqlite::Database* database() { return file_.database(); }

  // Writes the row into the record(s) with its Port ("Port = %s"), or adds
  // one; Port and StaNumber are stored as numbers.
  std::optional<RowOutcome> write_row(const StationRow& row);
  // A number or name the ZEX reported, or both; the record's other fields
  // are kept.
  void write_station(int port, std::optional<std::string> number, std::optional<std::string> name);
  // Deletes the records with "Port >= count".
  bool remove_surplus_rows(int count);
  // (Port, full name) of every record, in stored order.
  std::optional<std::vector<std::pair<int, std::string>>> load_full_names();

  bool flush() { return file_.flush(); }
  TableDatabase& file() { return file_; }

 private:
  TableDatabase file_;
};

}  // namespace orvel::status
