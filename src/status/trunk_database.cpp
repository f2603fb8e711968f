/*
 * Keeps table "Trunk" of TrkDB.mdb in step with the CO lines. trunk_table_def fixes the field
 * order. Every read and write goes through one TableDatabase, which the constructor binds to the
 * file path, the timer that commits the writes and the message shown when the recordset cannot
 * open. write_line sends only the fields the ZEX reported for one line. remove_surplus_rows
 * deletes the rows of lines the ZEX no longer has.
 */
#include "status/trunk_database.h"

#include <filesystem>

namespace orvel::status {
namespace {

namespace sql = platform::sqlite;

using sql::text_field;

}  // namespace

const sql::TableDef& trunk_table_def() {
  // A function-local static, so it is built once and shared by every caller. The TrunkColumn
  // indices count the fields after InternalIndex, so kColLineNo 0 is LineNo.
  static const sql::TableDef table{
      kTrunkTableName,
      {
          {"InternalIndex", sql::FieldType::kAutoIncrement, 4, true, false},
          {"LineNo", sql::FieldType::kShort, 2, true, false},
          text_field("TrkName", 16),
          text_field("AccessCode", 4),
          text_field("RetrieveCode", 4),
          text_field("TelNo", 48),
          text_field("FullName", 64),
          text_field("Inform1", 64),
          text_field("Memo", 255),
      }};
  return table;
}

TrunkDatabase::TrunkDatabase(const std::string& folder, platform::TimerService& timers,
                             platform::UserNotifier& notifier, Translator translate)
    : file_(trunk_table_def(), (std::filesystem::path(folder) / kTrunkDatabaseFile).string(),
            timers, kTimerTrunkDatabase, notifier, std::move(translate),
            {"Cannot Open CO Database Recordset.", "#:cannot_open_co_db_recordset"}) {}

std::optional<RowOutcome> TrunkDatabase::write_row(const TrunkRow& row) {
  // The eight texts of the TrunkRow are copied in column order into the generic row.
  return file_.write_row(TableDatabase::Row(row.begin(), row.end()));
}

void TrunkDatabase::write_line(int line_no, std::optional<std::string> co_name,
                               std::optional<std::string> access_code,
                               std::optional<std::string> retrieve_code) {
  // The change has one entry per field. Entries left unset are not written, so those fields keep
  // their stored values.
  TableDatabase::Change change(file_.field_count());
  // LineNo is always set because it is the key that the write looks up.
  change[kColLineNo] = std::to_string(line_no);
  change[kColTrkName] = std::move(co_name);
  change[kColAccessCode] = std::move(access_code);
  change[kColRetrieveCode] = std::move(retrieve_code);
  file_.write_change(std::move(change));
}

bool TrunkDatabase::remove_surplus_rows(int count) {
  return file_.remove_where(
      sql::Filter::where("LineNo", sql::Filter::Op::kGt, std::int64_t{count}));
}

}  // namespace orvel::status
