/*
 * Builds the key strings of the attendant programming features and checks the dialog fields they
 * come from, keeping no state of its own. Small helpers in the unnamed namespace translate message
 * keys, pad numbers and join parts. The public functions are pure, so a dialog calls a check first
 * and, when it passes, the matching keys function. The clock functions convert between the
 * dialog's 12-hour fields and the 24-hour form sent to the ZEX.
 */
#include "programming/feature_strings.h"

#include <cstdio>

#include "link/key_string.h"

namespace orvel::programming {
namespace {

std::string tr(const status::Translator& translate, std::string_view key) {
  // With an empty translator the key itself comes back as the text.
  return translate ? translate(key) : std::string(key);
}

std::string two(int value) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", value);
  return b;
}

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

int group_value(std::string_view text) {
  int v = 0;
  // Assumes digits only; it is reached only after valid_group_number has passed both numbers.
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  // last cannot be npos here because a non-blank character exists: "  ab " gives "ab".
  return std::string(text.substr(first, last - first + 1));
}

std::string pad2(std::string_view text) {
  std::string s(text);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string outside_text_set(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!link::is_zex_text_char(c)) out.push_back(c);
  }
  return out;
}

std::string text_set_message(std::string_view upper_text, const status::Translator& translate) {
  const std::string bad = outside_text_set(upper_text);
  return bad.empty() ? std::string() : bad + tr(translate, "#:not_in_zex_char_set");
}

bool valid_group_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // Counted without overflow, whatever its length.
  int v = 0;
  for (char c : text) {
    v = v * 10 + (c - '0');
    // Stopping above 99 keeps v small for any run of digits; leading zeros are allowed, so "007"
    // is 7 and valid, while "0" fails the final test.
    if (v > 99) return false;
  }
  return v >= 1;
}

int group_range_check(std::string_view first, std::string_view last) {
  int bits = 0;
  if (!valid_group_number(first)) bits |= kGroupFirstInvalid;
  if (!valid_group_number(last)) bits |= kGroupLastInvalid;
  // Compared only when both parse: "12" and "5" give kGroupFirstAboveLast (4), while "0" and "5"
  // give kGroupFirstInvalid (1) alone.
  if (bits == 0 && group_value(first) > group_value(last)) bits |= kGroupFirstAboveLast;
  return bits;
}

std::string group_range_text(int bits, const status::Translator& translate) {
  std::string text = tr(translate, "#:input_error_directive") + "\n";
  if (bits & kGroupFirstInvalid) text += "\n" + tr(translate, "#:first_grp_no_invalid");
  if (bits & kGroupLastInvalid) text += "\n" + tr(translate, "#:last_grp_no_invalid");
  if (bits & kGroupFirstAboveLast) {
    text += "\n" + tr(translate, "#:first_grp_greater_than_last_grp");
  }
  return text;
}

std::string wake_up_keys(std::string_view first, std::string_view last, std::string_view hour,
                         std::string_view minute, bool daily) {
  // Example: "101", "105", "6", "30", daily gives "T411011050630#H"; a one-time alarm leaves out
  // the "#".
  return concat({"T41", first, last, pad2(hour), pad2(minute), daily ? "#" : "", "H"});
}

std::string cancel_wake_up_keys(std::string_view first, std::string_view last) {
  return concat({"T42", first, last, "H"});
}

std::string music_keys(int channel) { return "T*0" + std::to_string(channel) + "H"; }

std::string custom_message_keys(std::string_view number, std::string_view text) {
  return concat({"T*7", number, "{", link::upper_ascii(text), "}HM"});
}

// Padded but ended with no "H": "5" gives "T#405".
std::string greeting_keys(std::string_view number) { return "T#4" + pad2(number); }

std::string temporary_cos_keys(std::string_view first, std::string_view last, bool activate) {
  return concat({activate ? "T#2" : "T#3", first, last, "H"});
}

std::string attendant_cancel_keys(std::string_view first, std::string_view last) {
  return concat({"T*9", first, last, "H"});
}

std::string erase_authorization_keys(std::string_view first, std::string_view last) {
  return concat({"T*4", first, last, "H"});
}

std::string traffic_analysis_keys(int operation) { return "T#7" + std::to_string(operation) + "H"; }

std::string smdr_station_keys(SmdrAction action, std::string_view first, std::string_view last) {
  // The SMDR strings start without "T": printing stations 101 to 120 gives "*0101120H".
  return concat({action == SmdrAction::kPrint ? "*0" : "*2", first, last, "H"});
}

std::string smdr_group_keys(SmdrAction action, int first, int last) {
  // Group numbers go out in two places: printing groups 3 to 12 gives "*10312H".
  return std::string(action == SmdrAction::kPrint ? "*1" : "*3") + two(first) + two(last) + "H";
}

std::string station_name_keys(std::string_view number, std::string_view name) {
  return concat({"T#8", number, "{", link::upper_ascii(name), "}HM"});
}

std::string day_night_check(const DayNight& d) {
  if (!d.day && !d.night) return "#:daynight_check_one_or_both";
  // The fields of a period that is off are greyed and may stay empty.
  if (d.day && (d.day_hour.empty() || d.day_minute.empty())) return "#:empty_field_not_allowed";
  if (d.night && (d.night_hour.empty() || d.night_minute.empty())) {
    return "#:empty_field_not_allowed";
  }
  return {};
}

std::string day_night_keys(const DayNight& d) {
  std::string s = "T#9";
  s += d.day ? pad2(d.day_hour) + pad2(d.day_minute) : "*";
  // Day on at 7:00 and night off gives "T#90700*H"; both off would give "T#9**H", which
  // day_night_check refuses first.
  s += d.night ? pad2(d.night_hour) + pad2(d.night_minute) + "H" : "*H";
  return s;
}

int hour24(int hour12, bool pm) {
  const int h = hour12 % 12;  // 12 counts as 0
  return pm ? h + 12 : h;
}

ClockFields clock_fields(int year, int month, int day, int hour, int minute) {
  ClockFields f;
  f.year = year;
  f.month = month;
  f.day = day;
  f.pm = hour >= 12;
  f.hour = hour % 12 == 0 ? 12 : hour % 12;
  f.minute = minute;
  return f;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1 to 12 falls back to 31 instead of indexing past kDays.
  if (month < 1 || month > 12) return 31;
  // So 1900 is not a leap year, while 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

ClockFields adapt(ClockFields f) {
  const int last = days_in_month(f.year, f.month);
  // Example: 2023-02-30 becomes 2023-02-28; a day below 1 is left for valid to refuse.
  if (f.day > last) f.day = last;
  return f;
}

bool valid(const ClockFields& f) {
  return f.year >= 1900 && f.year <= 2099 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
         f.day <= days_in_month(f.year, f.month) && f.hour >= 1 && f.hour <= 12 && f.minute >= 0 &&
         f.minute <= 59;
}

std::string clock_keys(const ClockFields& f) {
  // Example: 2026-12-13 3:05 p.m. gives "T#12612131505H"; only the last two digits of the year go
  // out, so 1926 and 2026 send the same.
  return "T#1" + two(f.year % 100) + two(f.month) + two(f.day) + two(hour24(f.hour, f.pm)) +
         two(f.minute) + "H";
}

std::string clock_text(const ClockFields& f) {
  char b[64];
  std::snprintf(b, sizeof b, "%d/%d/%d %d:%02d %s", f.year, f.month, f.day, f.hour, f.minute,
                f.pm ? "p.m." : "a.m.");
  return b;
}

}  // namespace orvel::programming
