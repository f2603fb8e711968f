/*
 * Builds the byte stream for the keyset display and wraps it, and lamp and display-control
 * settings, into keyset commands. Each DisplayBytes method appends to bytes_ and returns *this, so
 * calls chain and their bytes stay in call order. A column select turns text mode on. A sequence
 * start byte with its parameters turns it off, which is why each command byte here follows a
 * sequence. display_messages() then cuts the finished stream into two-byte keyset commands.
 */
#include "keyset_display.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "answers.h"

namespace orvel::zexsim {

namespace {

constexpr std::uint8_t kSeqDate = 0xC1;
constexpr std::uint8_t kSeqTime = 0xC2;
constexpr std::uint8_t kSeqMinute = 0xC3;
constexpr std::uint8_t kSeqStationNumber = 0xC5;
constexpr std::uint8_t kSeqCallClock = 0xC6;
constexpr std::uint8_t kSeqColumn = 0xC7;
constexpr std::uint8_t kCmdStationLine = 0xC8;
constexpr std::uint8_t kCmdDateMonthFirst = 0xC9;
constexpr std::uint8_t kCmdDateDayFirst = 0xCA;
constexpr std::uint8_t kCmdTimeLine = 0xCB;
constexpr std::uint8_t kCmdSaveLine = 0xCC;
constexpr std::uint8_t kDisplayChars = 0x4F;
constexpr std::uint8_t kDisplayControl = 0x42;
constexpr std::uint8_t kLampBits = 0x4E;
constexpr std::uint8_t kBlankNibble = 13;  // a blank in a display digit

// Start columns of the three fields; the trailing return covers a value outside the enum.
int first_column(DisplayField field) {
  switch (field) {
    case DisplayField::kTop:
      return 0;
    case DisplayField::kBottomLeft:
      return 24;
    case DisplayField::kBottomRight:
      return 36;
  }
  return 0;
}

// text() cuts texts to this width, so a long text cannot run into the next field.
std::size_t width(DisplayField field) { return field == DisplayField::kTop ? 24 : 12; }

}  // namespace

// Example: 37 gives 0x37; 150 is clamped to 99 and gives 0x99; a negative value gives 0x00.
std::uint8_t display_digits(int value) {
  value = std::clamp(value, 0, 99);
  return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

// 7 gives "07"; values of three or more digits are not cut, 123 gives "123".
std::string two_digits(int value) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", value);
  return b;
}

// The column select is what turns text mode on, so the characters that follow are written rather
// than read as commands.
DisplayBytes& DisplayBytes::select(DisplayField field) {
  bytes_.push_back(kSeqColumn);
  bytes_.push_back(static_cast<std::uint8_t>(first_column(field)));
  return *this;
}

// Any sequence start turns text mode off; the minute sequence is used because it takes a single
// parameter.
DisplayBytes& DisplayBytes::leave_text_mode(int minute) {
  bytes_.push_back(kSeqMinute);
  bytes_.push_back(display_digits(minute));
  return *this;
}

DisplayBytes& DisplayBytes::text(DisplayField field, std::string_view text) {
  select(field);
  for (char c : text.substr(0, std::min(text.size(), width(field)))) {
    const auto b = static_cast<std::uint8_t>(c);
    // Bytes outside 0x20..0x7F become '?', so no text character can be taken for a sequence or
    // command byte (0xC0 and up).
    bytes_.push_back(b >= 0x20 && b <= 0x7F ? b : static_cast<std::uint8_t>('?'));
  }
  return *this;
}

// Emits only three column selects and no characters.
DisplayBytes& DisplayBytes::clear() {
  return select(DisplayField::kTop)
      .select(DisplayField::kBottomLeft)
      .select(DisplayField::kBottomRight);
}

DisplayBytes& DisplayBytes::station_line(std::string_view number) {
  // Four display digits, right-aligned, blank-padded.
  std::uint8_t nibbles[4] = {kBlankNibble, kBlankNibble, kBlankNibble, kBlankNibble};
  // Only the last four characters are kept: "12345" shows as "2345".
  const std::string_view n = number.substr(number.size() > 4 ? number.size() - 4 : 0);
  for (std::size_t i = 0; i < n.size(); ++i) {
    const char c = n[i];
    std::uint8_t d = kBlankNibble;
    // Digits map to themselves, '*' to 11, '#' to 12, anything else to a blank. Example: "12"
    // gives the nibbles blank, blank, 1, 2, sent as 0xDD 0x12.
    if (c >= '0' && c <= '9') d = static_cast<std::uint8_t>(c - '0');
    if (c == '*') d = 11;
    if (c == '#') d = 12;
    nibbles[4 - n.size() + i] = d;
  }
  // The sequence start leaves text mode, so the closing command byte acts.
  bytes_.push_back(kSeqStationNumber);
  bytes_.push_back(static_cast<std::uint8_t>((nibbles[0] << 4) | nibbles[1]));
  bytes_.push_back(static_cast<std::uint8_t>((nibbles[2] << 4) | nibbles[3]));
  bytes_.push_back(kCmdStationLine);
  return *this;
}

DisplayBytes& DisplayBytes::date(const ZexTime& t, bool day_first) {
  bytes_.push_back(kSeqDate);
  bytes_.push_back(display_digits(t.day));
  bytes_.push_back(display_digits(t.month));
  // Only the last two digits of the year go out: 2024 is sent as 0x24.
  bytes_.push_back(display_digits(t.year % 100));
  bytes_.push_back(day_first ? kCmdDateDayFirst : kCmdDateMonthFirst);
  return *this;
}

DisplayBytes& DisplayBytes::time(const ZexTime& t, bool twelve_hour) {
  bytes_.push_back(kSeqTime);
  if (twelve_hour) {
    // Hour 0 shows as 12 am, 12 as 12 pm, 13 as 1 pm.
    int h = t.hour % 12;
    if (h == 0) h = 12;
    bytes_.push_back(display_digits(h));
    bytes_.push_back(display_digits(t.minute));
    bytes_.push_back(static_cast<std::uint8_t>(t.hour < 12 ? 'a' : 'p'));
    bytes_.push_back(static_cast<std::uint8_t>('m'));
  } else {
    bytes_.push_back(display_digits(t.hour));
    bytes_.push_back(display_digits(t.minute));
    // Two blanks stand where am/pm would go, so both forms carry four parameter bytes.
    bytes_.push_back(static_cast<std::uint8_t>(' '));
    bytes_.push_back(static_cast<std::uint8_t>(' '));
  }
  bytes_.push_back(kCmdTimeLine);
  return *this;
}

DisplayBytes& DisplayBytes::call_clock(DisplayField field, int elapsed_seconds) {
  // Make the field current, leave text mode, remember the field as the
  // clock's line, then start the clock at hours and minutes elapsed.
  const int minutes = (elapsed_seconds / 60) % 60;
  // Example: 3725 seconds give 1 hour and 2 minutes; hours above 99 are clamped to 99 by
  // display_digits.
  const int hours = elapsed_seconds / 3600;
  select(field);
  // The select turned text mode on; this sequence turns it off again so the save-line command that
  // follows acts.
  leave_text_mode(minutes);
  bytes_.push_back(kCmdSaveLine);
  bytes_.push_back(kSeqCallClock);
  bytes_.push_back(display_digits(minutes));
  bytes_.push_back(display_digits(hours));
  return *this;
}

// Five display bytes make three messages, the last one carrying one display byte and 0x00.
std::vector<Bytes> display_messages(const Bytes& display) {
  std::vector<Bytes> out;
  for (std::size_t i = 0; i < display.size(); i += 2) {
    // A lone last byte is paired with 0x00, which the display ignores
    // outside a sequence.
    const std::uint8_t b = i + 1 < display.size() ? display[i + 1] : 0x00;
    out.push_back(answer::keyset_command(kDisplayChars, display[i], b));
  }
  return out;
}

Bytes display_control(bool clock_on) {
  return answer::keyset_command(kDisplayControl, clock_on ? 0x01 : 0x00, 0x00);
}

// Lamp 20, green, pattern 3: n is 19 (0x13), a is 0x80|0x10|0x01 = 0x91, b is 0x30|0x03 = 0x33.
// The top three bits of n go into a and the low four bits into b; only the low nibble of pattern
// is sent.
Bytes lamp_message(int lamp, bool green, std::uint8_t pattern) {
  const int n = std::clamp(lamp, 1, 128) - 1;
  const auto a = static_cast<std::uint8_t>((green ? 0x80 : 0x00) | 0x10 | (n >> 4));
  const auto b = static_cast<std::uint8_t>(((n & 0x0F) << 4) | (pattern & 0x0F));
  return answer::keyset_command(kLampBits, a, b);
}

}  // namespace orvel::zexsim
