#pragma once

// The private phone-number list in PhoneDB.mdb: names and numbers local to
// the PC, never sent to the ZEX.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "directories/directory_file.h"

namespace orvel::directories {

inline constexpr const char* kPhoneDatabaseFile = "PhoneDB.mdb";
inline constexpr const char* kPhoneNoTableName = "PhoneNo";

// Table "PhoneNo": InternalIndex, Name (64, required), PhoneNo (64), Memo
// (255).
const platform::sqlite::TableDef& phone_no_table_def();

inline constexpr const char* kCannotCreatePhoneDbKey = "#:pne_cannot_create_phone_no_db";
inline constexpr const char* kCannotOpenPhoneRecordKey = "#:pbe_cannot_open_phone_no_record";
inline constexpr const char* kPhoneEditFailedKey = "#:pne_pn_db_edit_failed";
inline constexpr const char* kNameMustBeEnteredKey = "#:pne_name_must_be_entered";

struct PhoneNoRecord {
  std::int64_t internal_index = 0;  // made by the engine
  std::string name;                 // identifies the record for the operator
  std::string phone_no;
  std::string memo;
  friend bool operator==(const PhoneNoRecord&, const PhoneNoRecord&) = default;
};

// The record of the edit dialog's three fields, trimmed of spaces on both
// sides; nothing when the name is then empty (kNameMustBeEnteredKey). The
// number and memo are not checked.
std::optional<PhoneNoRecord> checked_phone_record(std::string_view name, std::string_view phone_no,
                                                  std::string_view memo);

// The recordset over table "PhoneNo".
class CPhoneNoSet : public DirectorySet {
 public:
  explicit CPhoneNoSet(platform::sqlite::Database& db) : DirectorySet(db, phone_no_table_def()) {}

  // The records whose name is exactly `name`, as typed (no pattern, no
  // case folding).
  bool find_name(const std::string& name);
  PhoneNoRecord record() const;
  bool add(const PhoneNoRecord& r) { return write(true, values(r)); }
  bool update_current(const PhoneNoRecord& r) { return write(false, values(r)); }

 private:
  static std::vector<std::pair<std::string, platform::sqlite::Value>> values(
      const PhoneNoRecord& r);
};

// PhoneDB.mdb in `folder`, as open_speed_database() does SpeedDB.mdb; the
// caller shows kCannotCreatePhoneDbKey on failure.
std::unique_ptr<DirectoryFile> open_phone_database(const std::string& folder,
                                                   std::string_view user_locale,
                                                   std::string& error);

}  // namespace orvel::directories
