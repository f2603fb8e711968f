/*
 * Holds the rules a speed-bin record passes between the edit dialog's texts and table "SpeedBin".
 * validate_record() checks and normalises the typed fields, to_record() turns checked fields into
 * a stored record, and to_fields() turns a stored record back into texts. CO numbers are converted
 * both ways: a line is shown one higher than it is stored, a group as stored. CPhoneBookSet reads
 * and writes those records, and open_speed_database() opens or creates SpeedDB.mdb with the table
 * definition.
 */
#include "directories/speed_bin.h"

#include <filesystem>

#include "link/key_string.h"

namespace orvel::directories {
namespace {

namespace sql = platform::sqlite;

using link::upper_ascii;

// A text of decimal digits only, as a number; nothing for anything else or
// a number beyond `limit`.
std::optional<int> decimal(std::string_view text, int limit) {
  // An empty text is no number, so an empty bin or CO number is refused rather than read as 0.
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after every digit, so the value never grows much past `limit`; for example "1000"
    // with limit 999 stops at the fourth digit. Leading zeros pass: "0200" is 200.
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string list_outside(std::string_view text, bool (*in_set)(char)) {
  std::string list;
  for (char c : text) {
    // Each byte of 128 or more is listed on its own, so a character of several bytes in UTF-8
    // appears several times.
    if (static_cast<unsigned char>(c) >= 128) {
      list += "<None ASCII> ";
    } else if (!in_set(c)) {
      list += c;
      list += ' ';
    }
  }
  return list;
}

bool valid_type(std::string_view t) {
  return t == kCoTypeNone || t == kCoTypeLine || t == kCoTypeGroup;
}

}  // namespace

const sql::TableDef& speed_bin_table_def() {
  // Built once, on the first call; SpdNo and Number are required, CONo is a single byte.
  static const sql::TableDef table{
      kSpeedBinTableName,
      {
          {"InternalIndex", sql::FieldType::kAutoIncrement, 4, true, false},
          {"SpdNo", sql::FieldType::kShort, 2, true, false},
          sql::text_field("Name", 16),
          {"Number", sql::FieldType::kText, 24, true, false},
          sql::text_field("COType", 5),
          {"CONo", sql::FieldType::kByte, 1, false, false},
          sql::text_field("Memo", 255),
      }};
  return table;
}

int type_code(std::string_view co_type) {
  if (co_type == kCoTypeLine) return static_cast<int>(CoType::kLine);
  if (co_type == kCoTypeGroup) return static_cast<int>(CoType::kGroup);
  return static_cast<int>(CoType::kNone);
}

std::string type_text(int code) {
  switch (code) {
    case static_cast<int>(CoType::kLine):
      return kCoTypeLine;
    case static_cast<int>(CoType::kGroup):
      return kCoTypeGroup;
    default:
      return kCoTypeNone;
  }
}

std::string shown_co_number(std::string_view co_type, int stored) {
  const int code = type_code(co_type);
  if (code == static_cast<int>(CoType::kNone)) return {};
  // Line stored 0 is shown as 1 and stored 255 as 256; a group is shown as stored, so group 0 is
  // an empty text.
  const int shown = code == static_cast<int>(CoType::kLine) ? stored + 1 : stored;
  return shown == 0 ? std::string() : std::to_string(shown);
}

std::optional<std::uint8_t> stored_co_number(std::string_view co_type, int shown) {
  const int code = type_code(co_type);
  if (code == static_cast<int>(CoType::kNone)) return 0;
  const int stored = code == static_cast<int>(CoType::kLine) ? shown - 1 : shown;
  if (stored < 0 || stored > 255) return std::nullopt;
  return static_cast<std::uint8_t>(stored);
}

std::string list_outside_dial_set(std::string_view text) {
  return list_outside(text, &link::is_zex_dial_char);
}

std::string list_outside_text_set(std::string_view text) {
  return list_outside(text, &link::is_zex_text_char);
}

std::optional<Refusal> validate_record(SpeedBinFields& fields) {
  const std::string bin = trim_spaces(fields.bin);
  // Name and number are made upper case before the character-set checks, so a typed lower-case "p"
  // passes as "P".
  const std::string name = upper_ascii(trim_spaces(fields.name));
  const std::string number = upper_ascii(trim_spaces(fields.number));
  const std::string type = trim_spaces(fields.co_type);
  const std::string co_no = trim_spaces(fields.co_no);
  // The checks run in this order and the first failure is returned, so a missing bin is reported
  // before a bad CO type.
  if (bin.empty() || number.empty()) return Refusal{"#:pbe_bin_phone_must_be_entered", {}};
  if (!valid_type(type)) return Refusal{"#:pbe_co_type_invalid", {}};
  const auto bin_no = decimal(bin, kLastBin);
  // decimal() already refuses anything above 999 or with a non-digit, so only the lower bound is
  // left to test here.
  if (!bin_no || *bin_no < kFirstBin) return Refusal{"#:pbe_bin_no_invalid", {}};
  if (type != kCoTypeNone) {
    // "None" needs no CO number, and whatever was typed in that field is then not checked.
    if (co_no.empty()) return Refusal{"#:pbe_co_no_needed", {}};
    const auto co = decimal(co_no, type == kCoTypeLine ? kMaxCoLine : kMaxCoGroup);
    // For a line the upper limit is 96 and for a group 48; "0" or "00" are refused here.
    if (!co || *co < 1) return Refusal{"#:pbe_co_no_invalid", {}};
  }
  if (std::string list = list_outside_dial_set(number); !list.empty()) {
    return Refusal{"#:pbe_not_in_speed_bin_char_set", std::move(list)};
  }
  if (std::string list = list_outside_text_set(name); !list.empty()) {
    return Refusal{"#:not_in_zex_char_set", std::move(list)};
  }
  // Only number and name are written back; the bin and the CO fields keep their spaces, which
  // to_record() trims again.
  fields.number = number;
  fields.name = name;
  return std::nullopt;
}

std::string dial_digits(std::string_view number) {
  std::string digits;
  for (char c : upper_ascii(number)) {
    // Everything else is dropped: "0p12-3" becomes "0P123".
    if ((c >= '0' && c <= '9') || c == 'P' || c == 'S' || c == 'F' || c == '#' || c == '*') {
      digits += c;
    }
  }
  return digits;
}

std::optional<SpeedBinRecord> to_record(const SpeedBinFields& fields) {
  SpeedBinRecord r;
  // The bin's limit is the largest value of the short field SpdNo, not the valid bin range, which
  // validate_record() checks.
  const auto bin = decimal(trim_spaces(fields.bin), 32767);
  if (!bin) return std::nullopt;
  r.spd_no = *bin;
  r.name = fields.name;
  r.number = dial_digits(fields.number);
  r.co_type = trim_spaces(fields.co_type);
  // For "None" the CO number stays 0 and the CO field is not read.
  if (type_code(r.co_type) != static_cast<int>(CoType::kNone)) {
    // 256 is the largest shown line number that still fits CONo once lowered by one.
    const auto shown = decimal(trim_spaces(fields.co_no), 256);
    const auto stored = shown ? stored_co_number(r.co_type, *shown) : std::nullopt;
    if (!stored) return std::nullopt;
    r.co_no = *stored;
  }
  r.memo = fields.memo;
  return r;
}

SpeedBinFields to_fields(const SpeedBinRecord& r) {
  return SpeedBinFields{std::to_string(r.spd_no),
                        r.name,
                        r.number,
                        r.co_type,
                        shown_co_number(r.co_type, r.co_no),
                        r.memo};
}

bool CPhoneBookSet::find_bin(int spd_no) {
  // Every record with this SpdNo is selected; the result is what open() returns.
  set_filter(sql::Filter::where("SpdNo", sql::Filter::Op::kEq, std::int64_t{spd_no}));
  set_sort({});
  return open();
}

SpeedBinRecord CPhoneBookSet::record() const {
  SpeedBinRecord r;
  r.internal_index = integer("InternalIndex");
  r.spd_no = static_cast<int>(integer("SpdNo"));
  r.name = text("Name");
  r.number = text("Number");
  r.co_type = text("COType");
  // Cast back to a byte, as CONo is defined with one.
  r.co_no = static_cast<std::uint8_t>(integer("CONo"));
  r.memo = text("Memo");
  return r;
}

std::vector<std::pair<std::string, sql::Value>> CPhoneBookSet::values(const SpeedBinRecord& r) {
  // InternalIndex is left out so that the engine keeps or makes its own key.
  return {{"SpdNo", std::int64_t{r.spd_no}},
          {"Name", r.name},
          {"Number", r.number},
          {"COType", r.co_type},
          {"CONo", std::int64_t{r.co_no}},
          {"Memo", r.memo}};
}

std::unique_ptr<DirectoryFile> open_speed_database(const std::string& folder,
                                                   std::string_view user_locale,
                                                   std::string& error) {
  return DirectoryFile::open_or_create(
      (std::filesystem::path(folder) / kSpeedDatabaseFile).string(), speed_bin_table_def(),
      collation_locale_for(user_locale), error);
}

}  // namespace orvel::directories
