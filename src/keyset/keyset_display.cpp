/*
 * Decodes the display byte stream one byte at a time: feed() sorts each byte into blank runs,
 * sequence starts, the 0xFF end, printable text, sequence parameters or display commands, testing
 * in that order. Text and parameters build text_, which show() splits into the three fields
 * according to line_. Sequences also store the station, date, time and call clock values that
 * later display commands format. The call clock and blink are started and stopped through timers_,
 * whose owner then calls clock_tick() and blink_tick().
 */
#include "keyset/keyset_display.h"

#include <algorithm>
#include <cstdio>

namespace orvel::keyset {
namespace {

// The longest current text kept: the whole display. Text mode appends
// without end otherwise, and a line shows at most this much.
constexpr std::size_t kMaxText = 48;

// Sequence codes that take parameters; start_sequence gives each its count, and 0xC0, also in the
// start range, takes none.
constexpr std::uint8_t kSeqDate = 0xC1;
constexpr std::uint8_t kSeqTime = 0xC2;
constexpr std::uint8_t kSeqMinute = 0xC3;
constexpr std::uint8_t kSeqDigits = 0xC4;
constexpr std::uint8_t kSeqStation = 0xC5;
constexpr std::uint8_t kSeqCallClock = 0xC6;
constexpr std::uint8_t kSeqColumn = 0xC7;
constexpr std::uint8_t kEndOfSequence = 0xFF;

// Maps one nibble to its display character; 10 gives '0' like 0, and only 15 reaches the default.
char digit_char(int nibble) {
  if (nibble <= 9) return static_cast<char>('0' + nibble);
  switch (nibble) {
    case 10:
      return '0';
    case 11:
      return '*';
    case 12:
      return '#';
    case 13:
      return ' ';
    case 14:
      return '?';
    default:
      return '.';
  }
}

// A mark character of the time as the display shows it: printable ASCII,
// anything else a "?".
std::string mark_char(std::uint8_t b) {
  return std::string(1, b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?');
}

// Two-digit zero-padded decimal for the clock text; a value of 100 or more would print all its
// digits, which clock_tick avoids by wrapping hours past 99.
std::string two(int value) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", value);
  return b;
}

}  // namespace

// High nibble first: 0x1B gives "1*".
std::string display_digits(std::uint8_t b) { return {digit_char(b >> 4), digit_char(b & 0x0F)}; }

int display_value(std::uint8_t b) {
  const int hi = b >> 4;
  const int lo = b & 0x0F;
  // Example: 0x1A has high nibble 1 and low nibble 10, and the low one counts as 0, giving 10.
  return (hi <= 9 ? hi : 0) * 10 + (lo <= 9 ? lo : 0);
}

const char* month_name(int month) {
  static const char* const kNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Anything outside 1..12, such as a month_number_ of 0 from a parameter with no digits, gives
  // the empty name.
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

void KeysetDisplay::feed(std::uint8_t b) {
  // 1. Short runs of blanks.
  if (b >= 0x80 && b <= 0x87 && text_mode_) {
    // 0x80 gives two blanks and each step one more, so 0x83 gives five; the text is then cut back
    // to kMaxText.
    text_.append(2 + (b - 0x80), ' ');
    if (text_.size() > kMaxText) text_.resize(kMaxText);
    show(text_, line_);
    return;
  }
  // 2. Other codes of that range outside a sequence mean nothing.
  if (b >= 0x80 && b <= 0xBF && !sequence_) return;
  // 3. The start of a sequence with parameters.
  if (b >= 0xC0 && b <= 0xC7 && !sequence_) {
    // Inside a sequence these codes fall through to the parameter step instead.
    start_sequence(b);
    return;
  }
  // 4. The end of every sequence, back to text.
  if (b == kEndOfSequence) {
    // Ends a digit sequence, which never counts down to zero, and any other sequence still open;
    // the text starts empty again.
    text_mode_ = true;
    sequence_ = false;
    text_.clear();
    return;
  }
  // 5. Text.
  if (text_mode_) {
    // Bytes outside 0x20..0x7F are swallowed here, so display command bytes that arrive in text
    // mode have no effect; the text stops growing at kMaxText but is still shown.
    if (b >= 0x20 && b <= 0x7F) {
      if (text_.size() < kMaxText) text_.push_back(static_cast<char>(b));
      show(text_, line_);
    }
    return;
  }
  // 6. A parameter of the sequence.
  if (sequence_) {
    // While a sequence is open every byte not caught above, including 0x80..0xBF and 0xC0..0xC7,
    // is a parameter; outside text mode and outside a sequence only bytes from 0xC8 on act, the
    // rest are dropped.
    parameter(b);
    return;
  }
  // 7. Display commands.
  if (b >= 0xC8) command(b);
}

void KeysetDisplay::start_sequence(std::uint8_t code) {
  int count = 0;
  switch (code) {
    case kSeqDate:
      count = 3;
      break;
    case kSeqTime:
      count = 4;
      break;
    case kSeqMinute:
    case kSeqColumn:
      count = 1;
      break;
    case kSeqDigits:
      count = -1;  // until 0xFF
      break;
    case kSeqStation:
    case kSeqCallClock:
      count = 2;
      break;
    default:
      count = 0;  // 0xC0 takes no parameter
      break;
  }
  // 0xC0 leaves no sequence open but still ends text mode below, so the display command bytes that
  // follow it are acted on.
  sequence_ = count != 0;
  code_ = code;
  remaining_ = count;
  parameter_index_ = 0;
  // The call clock writes its own text through clock_text(), so text_ is kept for it.
  if (code != kSeqCallClock) text_.clear();
  text_mode_ = false;
}

void KeysetDisplay::parameter(std::uint8_t b) {
  const int index = parameter_index_++;
  // Only positive counts go down, so the digit sequence's -1 stays open until 0xFF; index numbers
  // the parameters from 0.
  if (remaining_ > 0) --remaining_;
  switch (code_) {
    case kSeqDate:
      if (index == 0) day_ = display_digits(b);
      if (index == 1) month_number_ = display_value(b);
      if (index == 2) year_ = display_digits(b);
      break;
    case kSeqTime:
      if (index == 0) hour_ = display_digits(b);
      if (index == 1) minute_ = display_digits(b);
      if (index == 2) mark1_ = mark_char(b);
      if (index == 3) {
        mark2_ = mark_char(b);
        // Only a final mark of "m" or a blank sets the time format; any other mark leaves it as it
        // was.
        if (mark2_ == "m") time_format_ = kTime12Hour;
        if (mark2_ == " ") time_format_ = kTime24Hour;
      }
      break;
    case kSeqMinute:
      minute_ = display_digits(b);
      break;
    case kSeqDigits:
      // Each parameter adds two characters, cut back to kMaxText, and the growing text shows on
      // the current line.
      text_ += display_digits(b);
      if (text_.size() > kMaxText) text_.resize(kMaxText);
      show(text_, line_);
      break;
    case kSeqStation:
      if (index == 0) text_ = display_digits(b);
      if (index == 1) {
        text_ += display_digits(b);
        // The station number is both parameters' four characters: 0x12 then 0x34 gives "1234".
        station_ = text_;
      }
      break;
    case kSeqCallClock:
      if (index == 0) {
        // The first parameter starts the clock timer and sets the minutes; the second sets the
        // hours, restarts the seconds and shows the clock on saved_line_.
        timers_.start_clock();
        clock_minutes_ = display_value(b);
      } else {
        clock_hours_ = display_value(b);
        clock_seconds_ = 0;
        // Without a 0xCC before it the decoder returns to text mode here; after 0xCC it stays out
        // of it.
        if (!saved_marked_) text_mode_ = true;
        show(clock_text(), saved_line_);
      }
      break;
    case kSeqColumn: {
      int line = 0;
      int field = 0;
      int column = b;
      if (b < 24) {
        line = 2;
      } else if (b < 36) {
        line = 3, field = 1, column = b - 24;
      } else if (b < 48) {
        line = 4, field = 2, column = b - 36;
      } else {
        // Leaves only the switch, so this one-parameter sequence still ends below.
        break;  // no such column
      }
      // The field up to the column, padded with blanks to it: what follows
      // is written from the column on.
      std::string before =
          fields_[static_cast<std::size_t>(field)].substr(0, static_cast<std::size_t>(column));
      // A short field is padded with blanks up to the column so later text starts exactly there;
      // text mode then appends to this prefix.
      before.resize(static_cast<std::size_t>(column), ' ');
      line_ = line;
      show(before, line_);
      text_ = before;
      text_mode_ = true;
      break;
    }
    default:
      break;
  }
  // Closes every sequence whose count reached zero.
  if (remaining_ == 0) sequence_ = false;
}

void KeysetDisplay::command(std::uint8_t b) {
  // Every display command leaves text mode, except that 0xCD, 0xCF, 0xD0 and 0xD1 blank a line and
  // return to it.
  text_mode_ = false;
  switch (b) {
    case 0xC8:  // the station line
      show_line(2, "    STATION " + station_ + "  ( )");
      break;
    case 0xC9:  // the date, month first
      // The month name comes from the stored month number, the day and year from their stored
      // digits.
      show_line(3, " " + std::string(month_name(month_number_)) + " " + day_ + " " + year_);
      date_format_ = kDateMonthFirst;
      break;
    case 0xCA:  // the date, day first
      show_line(3, " " + day_ + " " + month_name(month_number_) + " " + year_);
      date_format_ = kDateDayFirst;
      break;
    case 0xCB: {  // the time
      // A 12-hour time, with final mark "m", gets three leading blanks, any other six.
      const std::string lead = mark2_ == "m" ? "   " : "      ";
      show_line(4, lead + hour_ + ":" + minute_ + " " + mark1_ + mark2_);
      // The blink timer starts here only when display_control has set blink mode.
      if (blink_mode_) timers_.start_blink();
      break;
    }
    case 0xCC:  // the clock's line
      // Marks the current line as the call clock's; the early return skips the clock-stop check
      // below.
      saved_line_ = line_;
      saved_marked_ = true;
      return;
    case 0xCD:
      show_line(2, std::string(24, ' '));
      text_mode_ = true;
      break;
    case 0xCF:
      show_line(3, std::string(12, ' '));
      text_mode_ = true;
      break;
    case 0xD0:
      show_line(4, std::string(12, ' '));
      text_mode_ = true;
      if (blink_mode_) timers_.stop_blink();
      break;
    case 0xD1:
      show_line(1, std::string(48, ' '));
      text_mode_ = true;
      break;
    default:  // 0xCE and 0xD2..0xFE show nothing
      break;
  }
  // A line written over the running call clock stops it.
  if (saved_marked_ && saved_line_ == line_) {
    // Unmarking means a later call clock again returns the decoder to text mode.
    timers_.stop_clock();
    saved_marked_ = false;
  }
}

void KeysetDisplay::show_line(int line, std::string text) {
  // Records the line so later column or text bytes continue on it, and empties text_ so later text
  // starts fresh.
  line_ = line;
  show(text, line);
  text_.clear();
}

void KeysetDisplay::show(const std::string& text, int line) {
  const auto piece = [&](std::size_t from, std::size_t count) {
    return from < text.size() ? text.substr(from, count) : std::string();
  };
  switch (line) {
    case 1:
      fields_[0] = piece(0, 12);
      if (text.size() > 12) fields_[1] = piece(12, 12);
      if (text.size() >= 25) fields_[2] = piece(24, 12);
      break;
    case 2:
      fields_[0] = text;
      break;
    case 3:
      fields_[1] = piece(0, 12);
      if (text.size() >= 13) fields_[2] = piece(12, 12);
      break;
    case 4:
      fields_[2] = text;
      break;
    default:
      break;  // no line chosen yet
  }
}

std::string KeysetDisplay::clock_text() const {
  const char* lead = saved_line_ == 4 ? "   " : saved_line_ == 3 ? " " : "";
  return lead + two(clock_hours_) + ":" + two(clock_minutes_) + ":" + two(clock_seconds_);
}

void KeysetDisplay::clock_tick() {
  // The clock counts on past a minute and an hour, so the seconds never
  // show above 59.
  if (++clock_seconds_ >= 60) {
    clock_seconds_ = 0;
    if (++clock_minutes_ >= 60) {
      clock_minutes_ = 0;
      // Example: 0:59:59 ticks to 1:00:00; the hours wrap from 99 back to 0.
      if (++clock_hours_ > 99) clock_hours_ = 0;
    }
  }
  show(clock_text(), saved_line_);
}

void KeysetDisplay::blink_tick() {
  std::string& f = fields_[2];
  // A field of two characters or fewer is left alone, and the toggle state is not flipped.
  if (f.size() > 2) {
    blink_star_ = !blink_star_;
    f[2] = blink_star_ ? '*' : ' ';
  }
}

void KeysetDisplay::display_control(std::uint8_t a) {
  // The clock stops when bits 0 and 2 are both clear; bit 4 only sets blink mode, the blink itself
  // starts with the time command 0xCB.
  if ((a & 0x01) == 0 && (a & 0x04) == 0) timers_.stop_clock();
  if (a & 0x10) {
    blink_mode_ = true;
  } else if (blink_mode_) {
    timers_.stop_blink();
    blink_mode_ = false;
  }
}

void KeysetDisplay::clear() {
  // Stops both timers, then resets the decoder; station, date, time, clock counters and formats
  // are not touched.
  timers_.stop_clock();
  timers_.stop_blink();
  for (auto& f : fields_) f.clear();
  text_mode_ = true;
  sequence_ = false;
  remaining_ = 0;
  text_.clear();
  line_ = saved_line_ = 0;
  saved_marked_ = false;
  blink_mode_ = false;
  blink_star_ = false;
}

}  // namespace orvel::keyset
