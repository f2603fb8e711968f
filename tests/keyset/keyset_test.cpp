// The keyset's lamps and display: the commands of the ZEX decoded, the
// display's byte rules on recorded sequences, the call clock and blink on a
// fake clock, and the key tables against the key strings.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "keyset/keys.h"
#include "keyset_rig.h"
#include "link/key_string.h"

namespace orvel::keyset {
namespace {

using testing::KeysetRig;

// The colour values the expected settings carry: the group commands 0x21 and 0x3F give kGreen,
// while 0x01 gives kRed.
constexpr std::uint8_t kRed = 2;
constexpr std::uint8_t kGreen = 3;

// ---- lamps ----

struct LampCase {
  const char* name;
  std::uint8_t command, a, b;
  std::vector<LampSetting> want;
};

// Equal only when both lists have the same length and match lamp and value at each index, so order
// counts.
bool same(const std::vector<LampSetting>& x, const std::vector<LampSetting>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].lamp != y[i].lamp || !(x[i].value == y[i].value)) return false;
  }
  return true;
}

// Formats each setting as lamp:colour/pattern for the failure message, or "none" for an empty
// list.
std::string show(const std::vector<LampSetting>& v) {
  std::string s;
  for (const auto& l : v) {
    s += std::to_string(l.lamp) + ":" + std::to_string(l.value.colour) + "/" +
         std::to_string(l.value.pattern) + " ";
  }
  return s.empty() ? "none" : s;
}

TEST(KeysetLamps, EveryCommandFormSetsItsLamps) {
  // In the group form the low five command bits pick lamps 4g+1 to 4g+4. 0x21 is group 1, lamps 5
  // to 8. b's low then high nibble set lamps 5 and 6, a's low then high nibble set lamps 7 and 8,
  // and 0xF leaves a lamp alone.
  const std::vector<LampCase> cases = {
      {"group, green, 0xF leaves a lamp", 0x21, 0xFF, 0x13, {{5, {kGreen, 3}}, {6, {kGreen, 1}}}},
      {"group, red, all four in nibble order",
       0x01,
       0x21,
       0x43,
       {{5, {kRed, 3}}, {6, {kRed, 4}}, {7, {kRed, 1}}, {8, {kRed, 2}}}},
      {"the last group", 0x3F, 0x0F, 0xF7, {{125, {kGreen, 7}}, {128, {kGreen, 0}}}},
      {"group 0 with every lamp left", 0x00, 0xFF, 0xFF, {}},
      // A set bit lights its lamp steadily, a clear bit puts it out.
      {"bits: redial and monitor lit, the six between out",
       0x4E,
       0x03,
       0x81,
       {{25, {kRed, 1}},
        {26, {kRed, 0}},
        {27, {kRed, 0}},
        {28, {kRed, 0}},
        {29, {kRed, 0}},
        {30, {kRed, 0}},
        {31, {kRed, 0}},
        {32, {kRed, 1}}}},
      {"one lamp by number", 0x4E, 0x92, 0x35, {{36, {kGreen, 5}}}},
      {"one lamp, the last", 0x4E, 0x97, 0xF2, {{128, {kGreen, 2}}}},
      {"one lamp with pattern 0xF: none", 0x4E, 0x92, 0x3F, {}},
      {"bits 4..6 neither 0 nor 1: none", 0x4E, 0x20, 0xFF, {}},
      {"display control sets no lamp", 0x42, 0x01, 0x00, {}},
      {"0x40 is ignored", 0x40, 0x12, 0x34, {}},
      {"0x80 and above are ignored", 0x80, 0x12, 0x34, {}},
  };
  // In the 0x4E cases a's bits 4..6 choose the form. In the one-lamp form the expected lamp is a's
  // low nibble times 16, plus b's high nibble, plus 1: 0x92 with 0x35 gives 2*16+3+1 = 36 with
  // pattern 5, and 0x97 with 0xF2 gives 128.
  for (const auto& c : cases) {
    const auto got = lamps_of_command(c.command, c.a, c.b);
    EXPECT_TRUE(same(got, c.want)) << c.name << ": got " << show(got) << ", want " << show(c.want);
  }
}

TEST(KeysetLamps, TheTableKeepsLampsAndTellsOnlyChanges) {
  KeysetRig r;
  r.keyset.command(0x21, 0xFF, 0x13);
  EXPECT_EQ(r.keyset.lamp(5), (KeyLamp{kGreen, 3}));
  EXPECT_EQ(r.keyset.lamp(6), (KeyLamp{kGreen, 1}));
  EXPECT_EQ(r.keyset.lamp(7), KeyLamp{});
  // Observers hear each changed lamp once, in the order set, and nothing for the lamps that were
  // left.
  EXPECT_EQ(r.log.lamps, (std::vector<int>{5, 6}));

  r.log.lamps.clear();
  r.keyset.command(0x21, 0xFF, 0x13);  // the same again: no change
  r.keyset.command(0x4E, 0x92, 0x35);  // lamp 36: kept though no key shows it
  EXPECT_EQ(r.log.lamps, (std::vector<int>{36}));
  EXPECT_EQ(r.keyset.lamp(36), (KeyLamp{kGreen, 5}));

  // Outside 1..128 nothing is kept or told.
  r.log.lamps.clear();
  r.keyset.set_lamp(0, kRed, 1);
  r.keyset.set_lamp(129, kRed, 1);
  EXPECT_TRUE(r.log.lamps.empty());
  EXPECT_EQ(r.keyset.lamp(129), KeyLamp{});

  // 15 keeps the pattern; 16 puts out a steady lamp and keeps a blinking one.
  r.keyset.set_lamp(6, kRed, 15);
  // With 15 the colour still changes to red, while lamp 6 keeps its pattern 1.
  EXPECT_EQ(r.keyset.lamp(6), (KeyLamp{kRed, 1}));
  r.keyset.set_lamp(6, kRed, 16);
  EXPECT_EQ(r.keyset.lamp(6), (KeyLamp{kRed, 0}));
  r.keyset.set_lamp(5, kGreen, 16);
  EXPECT_EQ(r.keyset.lamp(5), (KeyLamp{kGreen, 3}));
}

TEST(KeysetLamps, LampsOutliveTheDisplayAtLogOff) {
  KeysetRig r;
  r.keyset.command(0x21, 0xFF, 0x13);
  r.display({0xC7, 0x00, 'H', 'I'});
  r.keyset.clear_display();
  EXPECT_EQ(r.field(0), "");
  // clear_display empties the fields but leaves the lamp table as it was.
  EXPECT_EQ(r.keyset.lamp(5), (KeyLamp{kGreen, 3}));
}

// ---- the display ----

struct DisplayCase {
  const char* name;
  std::vector<int> bytes;
  std::array<std::string, 3> fields;
  // Only a date or time terminator sets these formats; the other cases expect both to stay
  // kFormatUnknown.
  int date_format = kFormatUnknown;
  int time_format = kFormatUnknown;
};

TEST(KeysetDisplay, RecordedSequencesShowWhatTheZexMeant) {
  const std::string b12(12, ' ');
  // Columns 0..23 fill field 0, 24..35 field 1 and 36..47 field 2: 14 letters at column 24 leave
  // twelve in field 1 and MN in field 2. A blank byte 0x80+n gives n+2 blanks, so 0x81 gives three
  // and 0x87 nine. Date bytes come day, month, year, and the terminator picks the order.
  const std::vector<DisplayCase> cases = {
      {"text at the start of each field",
       {0xC7, 0, 'H', 'I', 0xC7, 24, 'A', 0xC7, 36, 'Z'},
       {"HI", "A", "Z"}},
      {"blanks 0x80..0x87 in text",
       {0xC7, 0, 'A', 0x81, 'B', 0x87, 'C'},
       {"A   B         C", "", ""}},
      {"0x80..0xBF outside text mode and sequence: nothing",
       {0xC3, 0x00, 0x82, 0xBF, 'X'},
       {"", "", ""}},
      {"a column inside the text writes from there",
       {0xC7, 0, 'H', 'E', 'L', 'L', 'O', 0xC7, 2, 'X'},
       {"HEX", "", ""}},
      {"a column beyond the text pads it with blanks", {0xC7, 5, 'X'}, {"     X", "", ""}},
      {"columns beyond 47 are ignored", {0xC7, 48, 'X'}, {"", "", ""}},
      {"station number and station line",
       {0xC5, 0x20, 0x01, 0xC8},
       {"    STATION 2001  ( )", "", ""}},
      {"station digits with blanks", {0xC5, 0xDD, 0xD7, 0xC8}, {"    STATION    7  ( )", "", ""}},
      {"date, month first",
       {0xC1, 0x15, 0x06, 0x24, 0xC9},
       {"", " JUN 15 24", ""},
       kDateMonthFirst},
      {"date, day first", {0xC1, 0x03, 0x12, 0x25, 0xCA}, {"", " 03 DEC 25", ""}, kDateDayFirst},
      {"a month out of range has no name",
       {0xC1, 0x01, 0x13, 0x24, 0xC9},
       {"", "  01 24", ""},
       kDateMonthFirst},
      {"time, 12 hours",
       {0xC2, 0x09, 0x05, 'p', 'm', 0xCB},
       {"", "", "   09:05 pm"},
       kFormatUnknown,
       kTime12Hour},
      {"time, 24 hours",
       {0xC2, 0x21, 0x05, ' ', ' ', 0xCB},
       {"", "", "      21:05   "},
       kFormatUnknown,
       kTime24Hour},
      {"a mark that is no character shows as ?",
       {0xC2, 0x09, 0x05, 0x01, 'm', 0xCB},
       {"", "", "   09:05 ?m"},
       kFormatUnknown,
       kTime12Hour},
      {"digits until 0xFF", {0xC7, 24, 0xC4, 0x12, 0x3B, 0xFF, 'X'}, {"", "X", ""}},
      {"digits show as they come",
       {0xC7, 24, 0xC4, 0x12, 0xAB, 0xCD, 0xEF, 0xFF},
       {"", "120*# ?.", ""}},
      {"the whole screen blank", {0xC7, 0, 'A', 0xC3, 0x00, 0xD1}, {b12, b12, b12}},
      {"blank lines 2, 3 and 4",
       {0xC3, 0x00, 0xCD, 0xC3, 0x00, 0xCF, 0xC3, 0x00, 0xD0},
       {std::string(24, ' '), b12, b12}},
      {"after a blank line text goes on there", {0xC3, 0x00, 0xCD, 'X'}, {"X", "", ""}},
      {"in text mode command bytes mean nothing", {0xC7, 0, 0xC8, 0xC9, 'A'}, {"A", "", ""}},
      {"0xFF ends a sequence half-way", {0xC7, 24, 0xC1, 0x15, 0xFF, 'Q'}, {"", "Q", ""}},
      {"a long line 3 spills into the third field",
       {0xC7, 24, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N'},
       {"", "ABCDEFGHIJKL", "MN"}},
      {"0xC0 takes no parameter", {0xC0, 0xC8}, {"    STATION 0001  ( )", "", ""}},
      {"bytes below 0x20 in text are ignored", {0xC7, 0, 'A', 0x07, 'B'}, {"AB", "", ""}},
  };
  // Each case gets a fresh rig, so no mode, line or half-read sequence carries over.
  for (const auto& c : cases) {
    KeysetRig r;
    r.display(c.bytes);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.keyset.display().fields(), c.fields);
    EXPECT_EQ(r.keyset.display().date_format(), c.date_format);
    EXPECT_EQ(r.keyset.display().time_format(), c.time_format);
  }
}

TEST(KeysetDisplay, DigitsAndMonths) {
  // Each nibble becomes one character: 0 to 9 as digits, A as 0, B as *, C as #, D as a blank, E
  // as ? and F as a dot.
  EXPECT_EQ(display_digits(0x09), "09");
  EXPECT_EQ(display_digits(0xA0), "00");
  EXPECT_EQ(display_digits(0xBC), "*#");
  EXPECT_EQ(display_digits(0xDE), " ?");
  EXPECT_EQ(display_digits(0xF1), ".1");
  // The byte reads as two decimal digits, with a blank nibble counting as zero, so 0xD5 is 5.
  EXPECT_EQ(display_value(0x59), 59);
  EXPECT_EQ(display_value(0xD5), 5);
  EXPECT_STREQ(month_name(1), "JAN");
  EXPECT_STREQ(month_name(12), "DEC");
  // Month 0 has the empty name, as month 0x13 has in the date case.
  EXPECT_STREQ(month_name(0), "");
}

TEST(KeysetDisplay, TextNeverGrowsBeyondTheDisplay) {
  KeysetRig r;
  r.keyset.command(0x4F, 0xC7, 0x00);
  // Each pair writes 'A' and nine blanks, about ten thousand characters in all, yet the field must
  // stay within 48.
  for (int i = 0; i < 1000; ++i) r.keyset.command(0x4F, 'A', 0x87);
  EXPECT_LE(r.field(0).size(), 48u);
}

// The call clock as the ZEX starts it: the field chosen, text mode left,
// the line saved, then minutes and hours.
void start_clock(KeysetRig& r, int column, int minutes, int hours) {
  r.display({0xC7, column, 0xC3, minutes, 0xCC, 0xC6, minutes, hours});
}

TEST(KeysetDisplay, TheCallClockRunsOnItsLineAndStopsWhenTheLineIsWritten) {
  KeysetRig r;
  // Column 36 puts the clock in field 2. Minutes 0x58 and hours 0x01 start it at 01:58:00, with
  // the seconds from zero.
  start_clock(r, 36, 0x58, 0x01);
  EXPECT_EQ(r.field(2), "   01:58:00");
  EXPECT_TRUE(r.clock_running());
  // The fake clock advances in milliseconds, and each whole second moves the shown seconds on by
  // one.
  r.clock.advance(1000);
  EXPECT_EQ(r.field(2), "   01:58:01");
  r.clock.advance(59'000);
  EXPECT_EQ(r.field(2), "   01:59:00");  // the seconds never show 60
  r.clock.advance(60'000);
  EXPECT_EQ(r.field(2), "   02:00:00");
  // The clock kept text mode off: text does not land in the field.
  r.display({'X'});
  EXPECT_EQ(r.field(2), "   02:00:00");
  // Writing the clock's line stops the clock.
  r.display({0xD0});
  EXPECT_FALSE(r.clock_running());
  EXPECT_EQ(r.field(2), std::string(12, ' '));
  r.clock.advance(5000);
  EXPECT_EQ(r.field(2), std::string(12, ' '));
}

TEST(KeysetDisplay, TheCallClockOnLineThreeAndItsStopByDisplayControl) {
  KeysetRig r;
  start_clock(r, 24, 0x05, 0x00);
  EXPECT_EQ(r.field(1), " 00:05:00");
  r.keyset.command(0x42, 0x04, 0x00);  // bit 2: keeps running
  EXPECT_TRUE(r.clock_running());
  r.keyset.command(0x42, 0x01, 0x00);  // bit 0: keeps running
  EXPECT_TRUE(r.clock_running());
  // A zero first byte stops the clock, where 0x04 and 0x01 left it running.
  r.keyset.command(0x42, 0x00, 0x00);
  EXPECT_FALSE(r.clock_running());
  r.clock.advance(3000);
  EXPECT_EQ(r.field(1), " 00:05:00");
  // Another line written leaves a running clock alone.
  start_clock(r, 24, 0x05, 0x00);
  r.display({0xC3, 0x00, 0xD0});
  EXPECT_TRUE(r.clock_running());
}

TEST(KeysetDisplay, BlinkModeBlinksTheTimeUntilSwitchedOff) {
  KeysetRig r;
  // A first byte of 0x10 turns blink mode on before the time arrives; the time written afterwards
  // starts the blink timer.
  r.keyset.command(0x42, 0x10, 0x00);
  EXPECT_TRUE(r.keyset.display().blink_mode());
  r.display({0xC2, 0x12, 0x30, 'a', 'm', 0xCB});
  EXPECT_TRUE(r.blink_running());
  EXPECT_EQ(r.field(2), "   12:30 am");
  r.clock.advance(500);
  // Every 500 ms the blank just before the hour swaps to a star and back.
  EXPECT_EQ(r.field(2), "  *12:30 am");
  r.clock.advance(500);
  EXPECT_EQ(r.field(2), "   12:30 am");
  // A zero first byte clears blink mode and stops the blink timer, as it stops the call clock.
  r.keyset.command(0x42, 0x00, 0x00);
  EXPECT_FALSE(r.blink_running());
  EXPECT_FALSE(r.keyset.display().blink_mode());
  // Without blink mode the time does not blink.
  r.display({0xC2, 0x12, 0x31, 'a', 'm', 0xCB});
  EXPECT_FALSE(r.blink_running());
}

TEST(KeysetDisplay, ObserversHearChangesOnlyAndTheLogOffStopsTheClock) {
  KeysetRig r;
  r.display({0xC7, 0, 'A'});
  const int after_text = r.log.display_changes;
  EXPECT_GT(after_text, 0);
  r.display({0xC3, 0x00});  // stored minute only: nothing shows
  EXPECT_EQ(r.log.display_changes, after_text);
  start_clock(r, 36, 0x01, 0x00);
  // Log-off stops a running clock as well as emptying all three fields.
  r.keyset.clear_display();
  EXPECT_FALSE(r.clock_running());
  EXPECT_EQ(r.keyset.display().fields(), (std::array<std::string, 3>{}));
  // The decoder starts afresh in text mode, on no line.
  r.display({'Z'});
  EXPECT_EQ(r.keyset.display().fields(), (std::array<std::string, 3>{}));
}

// ---- keys ----

TEST(KeysetKeys, DialPadCodesAreThoseOfTheKeyStrings) {
  // The dial pad in table order, and the key-string character of each key.
  const std::string chars = "123456789*0#RTSOKUNFIMH";
  // There are 23 keys: the first twelve (digits, star and hash) are dial keys, and the rest are
  // fixed keys.
  const auto keys = dialpad_keys();
  ASSERT_EQ(keys.size(), chars.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto codes = link::key_codes(std::string(1, chars[i]));
    ASSERT_TRUE(codes && codes->size() == 1) << chars[i];
    EXPECT_EQ(keys[i].code, (*codes)[0]) << keys[i].caption;
    EXPECT_EQ(keys[i].family, i < 12 ? KeyFamily::kDial : KeyFamily::kFixed) << keys[i].caption;
    // Every key inside its pane.
    EXPECT_LE(keys[i].rect.x + keys[i].rect.width, kDialpadPane.width) << keys[i].caption;
    EXPECT_LE(keys[i].rect.y + keys[i].rect.height, kDialpadPane.height) << keys[i].caption;
  }
}

TEST(KeysetKeys, LampsOfTheFixedKeysAndFlexibleKeyGeometry) {
  // Lamps 25 to 33 each belong to one fixed key, and the codes skip 0x64 and 0x69.
  const std::vector<std::pair<int, std::uint8_t>> lamp_to_code = {
      {25, 0x62}, {26, 0x63}, {27, 0x65}, {28, 0x66}, {29, 0x67},
      {30, 0x68}, {31, 0x6A}, {32, 0x6B}, {33, 0x6C}};
  for (const auto& [lamp, code] : lamp_to_code) {
    const KeyDef* k = fixed_key_of_lamp(lamp);
    ASSERT_NE(k, nullptr) << lamp;
    EXPECT_EQ(k->code, code) << lamp;
  }
  // Lamps outside 25..33, including the neighbours 24 and 34, have no fixed key.
  for (int lamp : {0, 1, 24, 34, 36, 128}) EXPECT_EQ(fixed_key_of_lamp(lamp), nullptr) << lamp;

  std::set<int> codes;
  for (int n = 1; n <= kFlexibleKeyCount; ++n) {
    const KeyDef k = flexible_key(n);
    codes.insert(k.code);
    EXPECT_EQ(k.lamp, n);
    EXPECT_LE(k.rect.x + k.rect.width, kFlexiblePane.width) << n;
    EXPECT_LE(k.rect.y + k.rect.height, kFlexiblePane.height) << n;
  }
  // 24 distinct codes from 0x20 to 0x37 means each code in that range is used exactly once.
  EXPECT_EQ(codes.size(), 24u);
  EXPECT_EQ(*codes.begin(), 0x20);
  EXPECT_EQ(*codes.rbegin(), 0x37);
  // Key 24 sits at x 199 = 1 + 3*66 and y 106 = 1 + 5*21, in steps of a key's size plus one.
  EXPECT_EQ(flexible_key(1).rect, (KeyRect{1, 1, 65, 20}));
  EXPECT_EQ(flexible_key(24).rect, (KeyRect{199, 106, 65, 20}));
  EXPECT_EQ(flexible_caption(7), "Btn 7");
}

TEST(KeysetKeys, APressSendsItsCodeAsOneKeysetEvent) {
  KeysetRig r;
  // One press gives one packet: 0x80, then the code 0x94.
  EXPECT_TRUE(r.keyset.press(0x94));
  ASSERT_EQ(r.sender.packets.size(), 1u);
  EXPECT_EQ(r.sender.packets[0], (testing::Bytes{0x80, 0x94}));
}

}  // namespace
}  // namespace orvel::keyset
