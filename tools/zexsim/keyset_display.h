#pragma once

// What the ZEX writes to the attendant keyset: display bytes and lamps, sent
// as keyset commands (header 0x82, command, a, b).
//
// The display has three fields: the top row of 24 characters (display line
// 2, columns 0..23) and the bottom row in two halves of 12 (line 3, columns
// 24..35, and line 4, columns 36..47). Display bytes go two per command 0x4F.
// Printable characters write at the current position; 0xC0..0xC7 start a
// sequence with parameters; 0xC8..0xD1 are commands that act only outside
// text mode (column select 0xC7 turns text mode on, a sequence turns it off).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "digits.h"

namespace orvel::zexsim {

enum class DisplayField { kTop = 2, kBottomLeft = 3, kBottomRight = 4 };

class DisplayBytes {
 public:
  // Replaces a field's text (longer texts are cut to the field).
  DisplayBytes& text(DisplayField field, std::string_view text);
  // Empties all three fields.
  DisplayBytes& clear();
  // The station line in the top field: "    STATION ", the number, "  ( )".
  DisplayBytes& station_line(std::string_view number);
  // The date in the bottom-left field, " JUN 15 24" or " 15 JUN 24".
  DisplayBytes& date(const ZexTime& t, bool day_first);
  // The time in the bottom-right field, 12-hour with am/pm or 24-hour.
  DisplayBytes& time(const ZexTime& t, bool twelve_hour);
  // A call clock in `field` that the keyset then runs by itself, starting at
  // the given elapsed time.
  DisplayBytes& call_clock(DisplayField field, int elapsed_seconds);

  const Bytes& bytes() const { return bytes_; }

 private:
  DisplayBytes& select(DisplayField field);
  // Leaves text mode so that the next command byte acts; sets the minute
  // digits of the stored time as a side effect, so the current minute is given.
  DisplayBytes& leave_text_mode(int minute);

  Bytes bytes_;
};

// One two-digit display parameter: tens in the high nibble, units in the low.
std::uint8_t display_digits(int value);

// A number in at least two digits, as the keyset's texts write it: "07".
std::string two_digits(int value);

// The keyset command messages (0x82 0x4F a b) that carry `display`.
std::vector<Bytes> display_messages(const Bytes& display);

// Display control (0x82 0x42): the call clock stops unless `clock_on`.
Bytes display_control(bool clock_on);

// One lamp (1..128) with a colour and a blink pattern (0..14), command 0x4E.
Bytes lamp_message(int lamp, bool green, std::uint8_t pattern);

}  // namespace orvel::zexsim
