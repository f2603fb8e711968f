// Every programming feature's key string from its fields, the checks of the
// fields with their messages, and the clock's year and 12-hour rules.

#include "programming/feature_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/key_string.h"

namespace orvel::programming {
namespace {

// Hands each message key back unchanged, so the text builders below can be compared against the
// raw keys instead of a language table's wording.
std::string keys_only(std::string_view key) { return std::string(key); }

// The daily wake-up case traces as T41, the stations 201 and 210, the hour 6 padded to 06, the
// minute 30, then # and the closing H; the one-time case has no #, which is how the two differ.
TEST(FeatureStrings, EveryFeatureFromItsFields) {
  struct Case {
    const char* name;
    std::string got;
    const char* want;
  };
  // The fields are day on, day hour, day minute, night on, night hour, night minute: "8" goes out
  // as 08 and "0" as 00, and a period that is off becomes a single * in the key string.
  const DayNight both{true, "8", "30", true, "18", "0"};
  const DayNight night_only{false, "", "", true, "18", "00"};
  const DayNight day_only{true, "07", "5", false, "", ""};
  // Free text is upper-cased inside braces, even when empty, and group numbers are padded to two
  // digits, so 7 becomes 07 and 1 becomes 01.
  const std::vector<Case> cases = {
      {"wake-up, range, daily", wake_up_keys("201", "210", "6", "30", true), "T412012100630#H"},
      {"wake-up, one station, one-time", wake_up_keys("205", "205", "7", "05", false),
       "T412052050705H"},
      {"cancel wake-up", cancel_wake_up_keys("201", "203"), "T42201203H"},
      {"music", music_keys(7), "T*07H"},
      {"custom message in upper case", custom_message_keys("12", "back at 3"),
       "T*712{BACK AT 3}HM"},
      {"custom message empty", custom_message_keys("11", ""), "T*711{}HM"},
      {"greeting, one digit", greeting_keys("4"), "T#404"},
      {"greeting, two digits", greeting_keys("31"), "T#431"},
      {"temporary COS on", temporary_cos_keys("201", "202", true), "T#2201202H"},
      {"temporary COS off", temporary_cos_keys("201", "202", false), "T#3201202H"},
      {"attendant cancel", attendant_cancel_keys("210", "210"), "T*9210210H"},
      {"erase authorization code", erase_authorization_keys("200", "299"), "T*4200299H"},
      {"traffic analysis start", traffic_analysis_keys(1), "T#71H"},
      {"traffic analysis abort print", traffic_analysis_keys(4), "T#74H"},
      {"print SMDR by station", smdr_station_keys(SmdrAction::kPrint, "201", "210"), "*0201210H"},
      {"erase SMDR by station", smdr_station_keys(SmdrAction::kErase, "201", "210"), "*2201210H"},
      {"print SMDR by group", smdr_group_keys(SmdrAction::kPrint, 7, 12), "*10712H"},
      {"erase SMDR by group", smdr_group_keys(SmdrAction::kErase, 1, 99), "*30199H"},
      {"station name", station_name_keys("201", "Miller"), "T#8201{MILLER}HM"},
      {"day and night", day_night_keys(both), "T#908301800H"},
      {"night only", day_night_keys(night_only), "T#9*1800H"},
      {"day only", day_night_keys(day_only), "T#90705*H"},
  };
  // Streaming the name makes a failed comparison say which feature broke.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(FeatureStrings, FieldChecksAndTheirMessages) {
  // Group numbers: 1 to 99, digits only.
  for (const char* bad : {"", "0", "00", "100", "1a", "-1", " 7", "0000000000000123"}) {
    EXPECT_FALSE(valid_group_number(bad)) << '"' << bad << '"';
  }
  for (const char* good : {"1", "07", "99", "007"}) EXPECT_TRUE(valid_group_number(good)) << good;
  // The check returns a set of bits, 0 when both numbers are valid and in order; "07" to "12"
  // passes.
  EXPECT_EQ(group_range_check("07", "12"), 0);
  // The numbers are compared by value, 12 against 7; as text, "12" would sort before "7".
  EXPECT_EQ(group_range_check("12", "7"), kGroupFirstAboveLast);
  // Each invalid field sets its own bit, so one call can report both of them.
  EXPECT_EQ(group_range_check("0", "100"), kGroupFirstInvalid | kGroupLastInvalid);
  EXPECT_EQ(group_range_check("1a", "5"), kGroupFirstInvalid);
  // The text is the directive key, a blank line, then one line per set bit, with first-invalid
  // before first-above-last.
  EXPECT_EQ(group_range_text(kGroupFirstInvalid | kGroupFirstAboveLast, keys_only),
            "#:input_error_directive\n\n#:first_grp_no_invalid\n#:first_grp_greater_than_last_grp");

  // The text set: the offending characters in order, each time they occur.
  EXPECT_EQ(text_set_message(link::upper_ascii("back at 3, ok: yes."), keys_only), "");
  // Each offending character is listed every time it occurs and in its original order, giving
  // "!?!", then the message key; comma, colon and period pass.
  EXPECT_EQ(text_set_message(link::upper_ascii("hi! what?!"), keys_only),
            "!?!#:not_in_zex_char_set");
  // Characters outside the set come back as their raw bytes, here the two UTF-8 bytes of Ü.
  EXPECT_EQ(outside_text_set("MÜLLER"), "\xC3\x9C");

  // Day and night: one period at least; the times of a period that is on.
  EXPECT_EQ(day_night_check({false, "8", "30", false, "18", "00"}), "#:daynight_check_one_or_both");
  // A period that is on with an empty minute reports the empty-field key.
  EXPECT_EQ(day_night_check({true, "8", "", false, "", ""}), "#:empty_field_not_allowed");
  // An off period's empty times are not checked.
  EXPECT_EQ(day_night_check({true, "8", "30", false, "", ""}), "");
  EXPECT_EQ(day_night_check({false, "", "", true, "18", "00"}), "");

  // Spaces and tabs are stripped at both ends; an all-blank string becomes empty.
  EXPECT_EQ(trim("  201 \t"), "201");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(pad2("7"), "07");
  // pad2 widens to two digits but never shortens a longer value.
  EXPECT_EQ(pad2("123"), "123");
}

TEST(FeatureStrings, TheClockKeepsWholeYearsAndTheTwelveHourRule) {
  // 24-hour times both ways: midnight is 12 a.m., noon 12 p.m.
  struct Hour {
    int h24;
    int h12;
    bool pm;
  };
  const std::vector<Hour> hours = {{0, 12, false}, {1, 1, false}, {11, 11, false},
                                   {12, 12, true}, {13, 1, true}, {23, 11, true}};
  for (const auto& h : hours) {
    const ClockFields f = clock_fields(2026, 12, 13, h.h24, 5);
    EXPECT_EQ(f.hour, h.h12) << h.h24;
    EXPECT_EQ(f.pm, h.pm) << h.h24;
    // hour24 reverses clock_fields for every row, so the two conversions stay symmetric.
    EXPECT_EQ(hour24(f.hour, f.pm), h.h24) << h.h24;
  }
  // The year goes out as its last two digits; the ZEX answers since 1900.
  EXPECT_EQ(clock_keys(clock_fields(2026, 3, 7, 0, 5)), "T#12603070005H");
  EXPECT_EQ(clock_keys(clock_fields(2026, 3, 7, 12, 0)), "T#12603071200H");
  EXPECT_EQ(clock_keys(clock_fields(1999, 12, 31, 23, 59)), "T#19912312359H");
  // The ZEX year counts from 1900: 126 + 1900 = 2026.
  EXPECT_EQ(year_of_zex(126), 2026);
  // The display text keeps the full year, leaves the 12-hour hour unpadded and pads the minute.
  EXPECT_EQ(clock_text(clock_fields(2026, 12, 13, 15, 5)), "2026/12/13 3:05 p.m.");

  // February by the whole year; a day beyond its month is lowered.
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(2026, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(2026, 4), 30);
  // The fields are year, month, day, 12-hour hour, p.m. flag and minute; adapt lowers 31 April to
  // 30 and 30 February 2024 to 29.
  EXPECT_EQ(adapt(ClockFields{2026, 4, 31, 9, false, 0}).day, 30);
  EXPECT_EQ(adapt(ClockFields{2024, 2, 30, 9, false, 0}).day, 29);
  EXPECT_TRUE(valid(ClockFields{2026, 4, 30, 12, true, 59}));
  // valid does not adapt, so 31 April fails; hour 0 fails because the hour is in 12-hour form;
  // year 2100 fails even with an otherwise good date.
  EXPECT_FALSE(valid(ClockFields{2026, 4, 31, 12, true, 59}));
  EXPECT_FALSE(valid(ClockFields{2026, 4, 1, 0, true, 0}));
  EXPECT_FALSE(valid(ClockFields{2100, 4, 1, 1, true, 0}));
}

}  // namespace
}  // namespace orvel::programming
