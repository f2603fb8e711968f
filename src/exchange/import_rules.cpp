/*
 * Checks and, when asked, corrects one worksheet row field by field before import, then turns a
 * passed row into a database record. The checks trim spaces, upper-case ASCII letters, test
 * lengths in characters and test membership in ASCII character sets. The correction step keeps
 * only allowed characters and cuts at a character boundary. check_speed_row must pass before
 * speed_record is called, because speed_record parses the fields again without checking them.
 */
#include "exchange/import_rules.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/sqlite/field_text.h"
#include "platform/utf8.h"

namespace orvel::exchange {
namespace {

using platform::sqlite::char_count;
using platform::sqlite::trim_spaces;

// Allowed characters of a speed-bin name, checked after upper-casing, so lower-case letters count
// as allowed.
constexpr std::string_view kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 .,:";
// Allowed characters of a dial string.
constexpr std::string_view kDialChars = "1234567890PSF*#";

// Changes only the ASCII letters a to z; the bytes of any other character are left as they are.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Every byte of `text` in `set` (a byte with the high bit set never is).
bool all_in(std::string_view text, std::string_view set) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80 || set.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Drops every byte outside `set`, including all bytes of a multi-byte character, e.g. "555-0100 "
// gives "5550100".
std::string keep_only(std::string_view text, std::string_view set) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80 && set.find(c) != std::string_view::npos) out += c;
  }
  return out;
}

// The first `max` characters of `text`.
std::string cut(std::string_view text, std::size_t max) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < max && at < text.size(); ++n) {
    // The lead byte tells how many bytes the character takes. A byte that starts no sequence
    // (length 0) is stepped over as one character.
    const std::size_t len = platform::utf8_sequence_length(static_cast<unsigned char>(text[at]));
    at += len == 0 ? 1 : len;
  }
  // min guards a sequence cut short at the end of the text, where `at` can pass its size.
  return std::string(text.substr(0, std::min(at, text.size())));
}

// A text of one to `digits` decimal digits as its value.
std::optional<int> small_number(std::string_view text, std::size_t digits) {
  // No sign, no blanks, and at most `digits` digits: with 3, "007" gives 7 and "1000" gives
  // nullopt. Nine digits always fit in an int.
  if (text.empty() || text.size() > digits) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool check_co_no(const std::string& type, const std::string& co_no) {
  // None takes only an empty CO number or "0"; a Line or Group needs 1 up to its type's maximum.
  if (type == directories::kCoTypeNone) return co_no.empty() || co_no == "0";
  const auto n = small_number(co_no, 9);
  if (!n) return false;
  const int max =
      type == directories::kCoTypeLine ? directories::kMaxCoLine : directories::kMaxCoGroup;
  return *n >= 1 && *n <= max;
}

}  // namespace

bool check_speed_row(SpeedRow& row, bool correct) {
  // SpdNo: no correction.
  row.spd_no = trim_spaces(row.spd_no);
  const auto spd = small_number(row.spd_no, 3);
  // A bin number that fails is never corrected: the row is rejected even with `correct`.
  if (!spd || *spd < directories::kFirstBin || *spd > directories::kLastBin) return false;

  row.name = upper(trim_spaces(row.name));
  if (char_count(row.name) > kSpeedNameMax || !all_in(row.name, kNameChars)) {
    if (!correct) return false;
    // For example "Café Bar" is upper-cased to "CAFé BAR"; keep_only drops the é's bytes, giving
    // "CAF BAR", then the result is cut to 16 characters.
    row.name = cut(keep_only(row.name, kNameChars), kSpeedNameMax);
  }

  // The number is not trimmed, so blanks make it fail the strict check. Correction removes them
  // along with any other non-dial character.
  row.number = upper(row.number);
  if (row.number.empty() || char_count(row.number) > kSpeedNumberMax ||
      !all_in(row.number, kDialChars)) {
    if (!correct) return false;
    row.number = keep_only(row.number, kDialChars);
    // Only dial characters remain, all ASCII, so the byte count here equals the character count.
    if (row.number.empty() || row.number.size() > kSpeedNumberMax) return false;
  }

  row.co_type = trim_spaces(row.co_type);
  if (row.co_type != directories::kCoTypeNone && row.co_type != directories::kCoTypeLine &&
      row.co_type != directories::kCoTypeGroup) {
    if (!correct) return false;
    const std::string t = upper(row.co_type);
    // The correction accepts the type's word or its initial in any letter case.
    if (t == "NONE" || t == "N") {
      row.co_type = directories::kCoTypeNone;
    } else if (t == "LINE" || t == "L") {
      row.co_type = directories::kCoTypeLine;
    } else if (t == "GROUP" || t == "G") {
      row.co_type = directories::kCoTypeGroup;
    } else {
      return false;
    }
  }

  row.co_no = trim_spaces(row.co_no);
  if (!check_co_no(row.co_type, row.co_no)) {
    // Only a None row has its CO number corrected, to "0". A Line or Group number out of range is
    // rejected even when correcting.
    if (!correct || row.co_type != directories::kCoTypeNone) return false;
    row.co_no = "0";
  }

  row.memo = trim_spaces(row.memo);
  if (char_count(row.memo) > kMemoMax) {
    if (!correct) return false;
    row.memo = cut(row.memo, kMemoMax);
  }
  return true;
}

bool check_phone_row(PhoneRow& row, bool correct) {
  for (std::string* text : {&row.name, &row.phone_no}) {
    *text = trim_spaces(*text);
    // An empty name or phone number is never corrected; the row is rejected.
    if (text->empty()) return false;
    if (char_count(*text) > kPhoneTextMax) {
      if (!correct) return false;
      *text = cut(*text, kPhoneTextMax);
    }
  }
  row.memo = trim_spaces(row.memo);
  if (char_count(row.memo) > kMemoMax) {
    if (!correct) return false;
    row.memo = cut(row.memo, kMemoMax);
  }
  return true;
}

directories::SpeedBinRecord speed_record(const SpeedRow& row) {
  directories::SpeedBinRecord r;
  // The row has passed check_speed_row, so the value_or defaults are never used for a stored row.
  r.spd_no = small_number(row.spd_no, 3).value_or(0);
  r.name = row.name;
  r.number = keep_only(upper(row.number), kDialChars);
  r.co_type = row.co_type;
  const int n = small_number(row.co_no, 9).value_or(0);
  r.co_no = static_cast<std::uint8_t>(row.co_type == directories::kCoTypeNone   ? 0
                                      : row.co_type == directories::kCoTypeLine ? n - 1
                                                                                : n);
  r.memo = row.memo;
  return r;
}

directories::PhoneNoRecord phone_record(const PhoneRow& row) {
  return directories::PhoneNoRecord{0, row.name, row.phone_no, row.memo};
}

std::string whole_number_text(double value) {
  if (!std::isfinite(value)) return {};
  // trunc rounds toward zero: 3.9 gives "3" and -2.5 gives "-2".
  const double whole = std::trunc(value);
  // Values beyond about ±9.2e18 would not fit a long long, so they give empty text, as NaN and
  // infinity do.
  if (whole > 9.2e18 || whole < -9.2e18) return {};
  return std::to_string(static_cast<long long>(whole));
}

}  // namespace orvel::exchange
