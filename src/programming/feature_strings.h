#pragma once

// The attendant programming features as key strings, and the checks of their
// dialogs' fields. Each feature ends by pressing one key string on the ZEX;
// these functions make it from the fields as the operator typed them (after
// trimming), so that the dialogs hold no rule of their own.

#include <string>
#include <string_view>

#include "status/table_events.h"

namespace orvel::programming {

// ---- texts ----

// Spaces and tabs off both ends.
std::string trim(std::string_view text);
// A text right-aligned in two places, padded with "0": "7" gives "07",
// "123" stays "123".
std::string pad2(std::string_view text);
// The characters of `text` (already in upper case) outside the ZEX text
// character set, in their order and as often as they occur.
std::string outside_text_set(std::string_view text);
// The message of the character-set check: the offending characters, then
// the text of "#:not_in_zex_char_set"; empty when there are none.
std::string text_set_message(std::string_view upper_text, const status::Translator& translate);

// ---- group numbers ----

// Not empty, digits only, 1 to 99.
bool valid_group_number(std::string_view text);
inline constexpr int kGroupFirstInvalid = 1;
inline constexpr int kGroupLastInvalid = 2;
inline constexpr int kGroupFirstAboveLast = 4;
// The failed checks of a group range: each number valid, the first not
// above the last (checked only when both are valid).
int group_range_check(std::string_view first, std::string_view last);
// The directive, then one line per failed check.
std::string group_range_text(int bits, const status::Translator& translate);

// ---- key strings ----

// Wake-up for a range of stations (the same number twice for one):
// "T41" first, last, hour and minute in two places, "#" when daily, "H".
std::string wake_up_keys(std::string_view first, std::string_view last, std::string_view hour,
                         std::string_view minute, bool daily);
std::string cancel_wake_up_keys(std::string_view first, std::string_view last);
std::string music_keys(int channel);
// The text in upper case; an empty text sends "{}".
std::string custom_message_keys(std::string_view number, std::string_view text);
std::string greeting_keys(std::string_view number);
std::string temporary_cos_keys(std::string_view first, std::string_view last, bool activate);
std::string attendant_cancel_keys(std::string_view first, std::string_view last);
std::string erase_authorization_keys(std::string_view first, std::string_view last);
// operation: 1 start, 2 stop, 3 print the results, 4 abort the print.
std::string traffic_analysis_keys(int operation);
enum class SmdrAction { kPrint, kErase };
std::string smdr_station_keys(SmdrAction action, std::string_view first, std::string_view last);
std::string smdr_group_keys(SmdrAction action, int first, int last);
// The name in upper case.
std::string station_name_keys(std::string_view number, std::string_view name);

// Day and night start times: a period that is off sends "*".
struct DayNight {
  bool day = false;
  std::string day_hour, day_minute;
  bool night = false;
  std::string night_hour, night_minute;
};
// The message key of the first failed check, empty when the fields are
// complete: at least one period on, and the hour and minute of each period
// that is on filled in.
std::string day_night_check(const DayNight& d);
std::string day_night_keys(const DayNight& d);

// ---- the clock ----

// The clock as the dialog shows it: the whole year, a 12-hour hour.
struct ClockFields {
  int year = 2000;  // the whole year, 1900 to 2099
  int month = 1;
  int day = 1;
  int hour = 12;  // 1 to 12
  bool pm = false;
  int minute = 0;
  friend bool operator==(const ClockFields&, const ClockFields&) = default;
};
// From a 24-hour time: 0 is 12 a.m., 12 is 12 p.m., 13 to 23 are 1 to 11 p.m.
ClockFields clock_fields(int year, int month, int day, int hour24, int minute);
// The ZEX's own clock answer gives the year less 1900.
inline int year_of_zex(int year_since_1900) { return 1900 + year_since_1900; }
// 12 a.m. is 0, 12 p.m. is 12, 1 to 11 p.m. are 13 to 23.
int hour24(int hour12, bool pm);
// Gregorian: February has 29 days in a year divisible by 4, but not by 100
// unless by 400.
int days_in_month(int year, int month);
// The day lowered to the month's last day where it is beyond it.
ClockFields adapt(ClockFields f);
// Every field in its range.
bool valid(const ClockFields& f);
// "T#1" year (its last two digits), month, day, hour in 24-hour form,
// minute, each in two places, "H".
std::string clock_keys(const ClockFields& f);
// The current date and time line of the dialog: "2026/12/13 3:05 p.m.".
std::string clock_text(const ClockFields& f);

}  // namespace orvel::programming
