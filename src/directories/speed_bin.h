#pragma once

// The speed bins: the console's copy of the ZEX's table of system speed-dial
// bins in SpeedDB.mdb, its record, and the rules a record must pass before
// it is stored or sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "directories/directory_file.h"

namespace orvel::directories {

inline constexpr const char* kSpeedDatabaseFile = "SpeedDB.mdb";
inline constexpr const char* kSpeedBinTableName = "SpeedBin";

// Table "SpeedBin": InternalIndex, SpdNo, Name (16), Number (24), COType
// (5), CONo (byte), Memo (255).
const platform::sqlite::TableDef& speed_bin_table_def();

inline constexpr int kFirstBin = 200;
inline constexpr int kLastBin = 999;
inline constexpr int kMaxCoLine = 96;
inline constexpr int kMaxCoGroup = 48;

// COType: how the ZEX dials the bin.
enum class CoType : std::uint8_t { kNone = 0, kLine = 1, kGroup = 2 };
inline constexpr const char* kCoTypeNone = "None";
inline constexpr const char* kCoTypeLine = "Line";
inline constexpr const char* kCoTypeGroup = "Group";
// "None" 0, "Line" 1, "Group" 2; any other text 0.
int type_code(std::string_view co_type);
// 0 "None", 1 "Line", 2 "Group"; any other code "None".
std::string type_text(int code);

// CONo holds a CO line as the ZEX numbers it (line 1 is 0) and a group as
// itself; the operator sees and types lines one higher. The shown number:
// empty for "None" and for a shown value of 0.
std::string shown_co_number(std::string_view co_type, int stored);
// The stored value of a shown number: 0 for "None"; nothing when it does
// not fit CONo.
std::optional<std::uint8_t> stored_co_number(std::string_view co_type, int shown);

// A record as stored.
struct SpeedBinRecord {
  std::int64_t internal_index = 0;  // made by the engine
  int spd_no = 0;
  std::string name;     // ZEX text character set, upper case
  std::string number;   // ZEX dial character set, upper case
  std::string co_type;  // "None", "Line" or "Group"
  std::uint8_t co_no = 0;
  std::string memo;  // local only, never sent to the ZEX
  friend bool operator==(const SpeedBinRecord&, const SpeedBinRecord&) = default;
};

// The six texts of the edit dialog, CO number as shown.
struct SpeedBinFields {
  std::string bin;
  std::string name;
  std::string number;
  std::string co_type;
  std::string co_no;
  std::string memo;
};

// A refused record: the message is `prefix` (the offending characters, for
// the character-set checks) followed by the text of `key`, shown under
// kInputErrorCaption with the error icon.
struct Refusal {
  std::string key;
  std::string prefix;
  friend bool operator==(const Refusal&, const Refusal&) = default;
};
inline constexpr const char* kInputErrorCaption = "#:input_error";
inline constexpr const char* kSpeedDbCaption = "#:database_error";
inline constexpr const char* kCannotCreateSpeedDbKey = "#:pbe_cannot_create_speed_db";
inline constexpr const char* kCannotOpenSpeedRecordKey = "#:pbe_cannot_open_speed_record";
inline constexpr const char* kSpeedEditFailedKey = "#:pbe_pb_db_edit_failed";

// The characters of `text` outside a ZEX character set, each followed by a
// space, and "<None ASCII> " for each byte of 128 or more; empty when all
// are in the set.
std::string list_outside_dial_set(std::string_view text);
std::string list_outside_text_set(std::string_view text);

// The editor's checks on the trimmed fields, first failure only: bin and
// phone number entered, CO type one of the three, bin 200..999 (digits
// only), a CO number for a line or group, line 1..96 or group 1..48, the
// phone number in the dial set and the name in the text set (both upper
// case). On success the trimmed, upper-case number and name are written
// back into `fields`.
std::optional<Refusal> validate_record(SpeedBinFields& fields);

// The number as the ZEX dials it: upper case, only the digits and "PSF#*"
// kept.
std::string dial_digits(std::string_view number);

// The record to store from checked fields: the number in upper case with
// only digits and "PSF#*" kept, CONo as stored_co_number(). Nothing when the
// bin or the CO number is no number or does not fit its field.
std::optional<SpeedBinRecord> to_record(const SpeedBinFields& fields);

// The record's texts for the edit dialog, CO number as shown.
SpeedBinFields to_fields(const SpeedBinRecord& record);

// The recordset over table "SpeedBin".
class CPhoneBookSet : public DirectorySet {
 public:
  explicit CPhoneBookSet(platform::sqlite::Database& db)
      : DirectorySet(db, speed_bin_table_def()) {}

  // The records of one bin ("SpdNo = n"; the file does not prevent two).
  bool find_bin(int spd_no);
  // The current record; a default record when there is none.
  SpeedBinRecord record() const;
  // Adds `r` (its internal index is ignored) or writes it over the current
  // record; see DirectorySet::write.
  bool add(const SpeedBinRecord& r) { return write(true, values(r)); }
  bool update_current(const SpeedBinRecord& r) { return write(false, values(r)); }

 private:
  static std::vector<std::pair<std::string, platform::sqlite::Value>> values(
      const SpeedBinRecord& r);
};

// SpeedDB.mdb in `folder`, made with the collation locale for
// `user_locale` when missing. Nothing and `error` when it cannot be used:
// the caller shows kCannotCreateSpeedDbKey under kSpeedDbCaption.
std::unique_ptr<DirectoryFile> open_speed_database(const std::string& folder,
                                                   std::string_view user_locale,
                                                   std::string& error);

}  // namespace orvel::directories
