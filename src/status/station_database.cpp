/*
 * Defines the Extension table and the station file that holds it. It maps StationRow arrays and
 * single ZEX reports onto that file's rows and changes. Every write, delete and read passes
 * through the owned TableDatabase, which this code configures with the table, the file path, a
 * timer label and the open-failure message.
 */
#include "status/station_database.h"

#include <filesystem>

#include "status/port_status.h"

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;

using sql::text_field;

}  // namespace

const sql::TableDef& extension_table_def() {
  // Built once, on the first call. Field 0 is the auto-increment InternalIndex, which StationRow
  // does not carry, so row column j is field j + 1 and Port is the field that records are looked
  // up by.
  static const sql::TableDef table{
      kStationTableName,
      {
          {"InternalIndex", sql::FieldType::kAutoIncrement, 4, true, false},
          {"Port", sql::FieldType::kLong, 4, true, false},
          {"StaNumber", sql::FieldType::kLong, 4, false, false},
          text_field("StaName", 16),
          text_field("FirstName", 32),
          text_field("MiddleName", 32),
          text_field("LastName", 32),
          text_field("HomeNo", 48),
          text_field("Cellular", 48),
          text_field("Pager", 48),
          text_field("Mail", 255),
          text_field("FileName", 255),
          text_field("Inform1", 32),
          text_field("Inform2", 32),
          text_field("Inform3", 32),
          text_field("Memo", 255),
      }};
  return table;
}

std::string join_full_name(std::string_view first, std::string_view middle, std::string_view last) {
  std::string name(first);
  // A blank follows the first part only when a later part exists, so ("A", "", "C") gives "A C"
  // with one blank.
  if (!first.empty() && (!middle.empty() || !last.empty())) name += ' ';
  name += middle;
  if (!middle.empty() && !last.empty()) name += ' ';
  name += last;
  return name;
}

StationDatabase::StationDatabase(const std::string& folder, platform::TimerService& timers,
                                 platform::UserNotifier& notifier, Translator translate)
    : file_(extension_table_def(), (std::filesystem::path(folder) / kStationDatabaseFile).string(),
            timers, kTimerStationDatabase, notifier, std::move(translate),
            {"Cannot Open Station Database Recordset.", "#:cannot_open_sta_db_recordset"}) {}

std::optional<RowOutcome> StationDatabase::write_row(const StationRow& row) {
  return file_.write_row(TableDatabase::Row(row.begin(), row.end()));
}

void StationDatabase::write_station(int port, std::optional<std::string> number,
                                    std::optional<std::string> name) {
  // Only the Port, StaNumber and StaName columns are set; a number or name passed as none stays
  // unset.
  TableDatabase::Change change(file_.field_count());
  change[kColPort] = std::to_string(port);
  change[kColStaNumber] = std::move(number);
  change[kColStaName] = std::move(name);
  file_.write_change(std::move(change));
}

bool StationDatabase::remove_surplus_rows(int count) {
  // Ports run from 0, so a count of 24 deletes every record with Port 24 and above.
  return file_.remove_where(sql::Filter::where("Port", sql::Filter::Op::kGe, std::int64_t{count}));
}

std::optional<std::vector<std::pair<int, std::string>>> StationDatabase::load_full_names() {
  auto rows = file_.read_all();
  if (!rows) return std::nullopt;
  std::vector<std::pair<int, std::string>> names;
  names.reserve(rows->size());
  for (const TableDatabase::Row& row : *rows) {
    // Port is parsed from its text; a Port that does not start with a digit gives port 0.
    names.emplace_back(static_cast<int>(leading_decimal(row[kColPort])),
                       join_full_name(row[kColFirstName], row[kColMiddleName], row[kColLastName]));
  }
  return names;
}

}  // namespace orvel::status
