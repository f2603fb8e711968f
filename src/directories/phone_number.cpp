/*
 * Builds the private phone-number table's definition, checks and trims the edit dialog's three
 * texts into a record, and maps records to and from the recordset's fields. open_phone_database()
 * creates or opens PhoneDB.mdb with that definition.
 */
#include "directories/phone_number.h"

#include <filesystem>

namespace orvel::directories {
namespace {

namespace sql = platform::sqlite;

}  // namespace

const sql::TableDef& phone_no_table_def() {
  // Built once, on the first call, and shared by every later caller; InternalIndex is an
  // auto-increment key.
  static const sql::TableDef table{
      kPhoneNoTableName,
      {
          {"InternalIndex", sql::FieldType::kAutoIncrement, 4, true, false},
          {"Name", sql::FieldType::kText, 64, true, false},
          sql::text_field("PhoneNo", 64),
          sql::text_field("Memo", 255),
      }};
  return table;
}

std::optional<PhoneNoRecord> checked_phone_record(std::string_view name, std::string_view phone_no,
                                                  std::string_view memo) {
  // The internal index stays 0 here; the engine makes it when the record is added.
  PhoneNoRecord r{0, trim_spaces(name), trim_spaces(phone_no), trim_spaces(memo)};
  // Only the name is required: a name of spaces alone becomes empty and is refused.
  if (r.name.empty()) return std::nullopt;
  return r;
}

bool CPhoneNoSet::find_name(const std::string& name) {
  set_filter(sql::Filter::where("Name", sql::Filter::Op::kEq, name));
  // An empty sort, so no earlier ordering carries over to this lookup.
  set_sort({});
  return open();
}

PhoneNoRecord CPhoneNoSet::record() const {
  return PhoneNoRecord{integer("InternalIndex"), text("Name"), text("PhoneNo"), text("Memo")};
}

std::vector<std::pair<std::string, sql::Value>> CPhoneNoSet::values(const PhoneNoRecord& r) {
  // InternalIndex is left out so that a write never sets the engine's key.
  return {{"Name", r.name}, {"PhoneNo", r.phone_no}, {"Memo", r.memo}};
}

std::unique_ptr<DirectoryFile> open_phone_database(const std::string& folder,
                                                   std::string_view user_locale,
                                                   std::string& error) {
  return DirectoryFile::open_or_create(
      (std::filesystem::path(folder) / kPhoneDatabaseFile).string(), phone_no_table_def(),
      collation_locale_for(user_locale), error);
}

}  // namespace orvel::directories
