#pragma once

// The attendant keyset's display as the ZEX writes it: display bytes come
// two per keyset command 0x4F and are decoded here one at a time into texts
// on display lines 1 to 4, which land in the three fields of the LCD screen
// bar. The decoder also keeps what the ZEX told it (station number, date,
// time, the call clock) and learns the date and time formats in use.
//
// Plain state, no timers of its own: the owner runs the call clock and the
// blink through DisplayTimers and calls clock_tick() and blink_tick().

#include <array>
#include <cstdint>
#include <string>

namespace orvel::keyset {

// What the display learnt of the ZEX's formats (0: not seen yet).
inline constexpr int kFormatUnknown = 0;
inline constexpr int kDateDayFirst = 1;    // " 15 JUN 24" was shown
inline constexpr int kDateMonthFirst = 2;  // " JUN 15 24" was shown
inline constexpr int kTime12Hour = 1;      // a time with "am"/"pm" was shown
inline constexpr int kTime24Hour = 2;      // a time without was shown

class DisplayTimers {
 public:
  virtual ~DisplayTimers() = default;
  // The one-second call clock.
  virtual void start_clock() = 0;
  virtual void stop_clock() = 0;
  // The 500 ms blink of the third field.
  virtual void start_blink() = 0;
  virtual void stop_blink() = 0;
};

class KeysetDisplay {
 public:
  static constexpr int kFieldCount = 3;
  static constexpr std::size_t kTopWidth = 24;   // the first field
  static constexpr std::size_t kHalfWidth = 12;  // the second and third

  explicit KeysetDisplay(DisplayTimers& timers) : timers_(timers) {}

  // One display byte.
  void feed(std::uint8_t byte);
  // Keyset command 0x42 with its first parameter.
  void display_control(std::uint8_t a);
  // One second of the call clock: the clock text on the saved line.
  void clock_tick();
  // Half a second of the blink: the third character of the third field
  // alternates between "*" and a blank.
  void blink_tick();
  // The log-off: the fields go blank, the clock and blink stop and the
  // decoder starts afresh. What was learnt (formats, station number, date
  // and time) stays.
  void clear();

  // The three fields of the LCD screen bar.
  const std::array<std::string, kFieldCount>& fields() const { return fields_; }
  int date_format() const { return date_format_; }
  int time_format() const { return time_format_; }
  const std::string& station_number() const { return station_; }
  bool blink_mode() const { return blink_mode_; }
  int saved_line() const { return saved_line_; }
  bool in_text_mode() const { return text_mode_; }
  // The call clock's text as it shows now (tests).
  std::string clock_text() const;

  // Which of the three fields a display line writes, and how: "12 of the
  // text into field 1, the next 12 into field 2, ...".
  void show(const std::string& text, int line);

 private:
  void parameter(std::uint8_t b);
  void command(std::uint8_t b);
  void start_sequence(std::uint8_t code);
  void end_sequence() { sequence_ = false; }
  // Shows the current text on the current line, then empties it.
  void show_line(int line, std::string text);

  DisplayTimers& timers_;
  std::array<std::string, kFieldCount> fields_;

  bool text_mode_ = true;
  bool sequence_ = false;
  std::uint8_t code_ = 0;
  int remaining_ = 0;  // parameters still wanted; negative: until 0xFF
  int parameter_index_ = 0;
  std::string text_;
  int line_ = 0;
  int saved_line_ = 0;
  bool saved_marked_ = false;  // 0xCC was seen: the next call clock keeps text mode

  std::string station_ = "0001";
  std::string day_ = "01", year_ = "01";
  int month_number_ = 1;
  std::string hour_ = "01", minute_ = "01";
  std::string mark1_, mark2_;
  int clock_hours_ = 0, clock_minutes_ = 0, clock_seconds_ = 0;
  bool blink_mode_ = false;
  bool blink_star_ = false;  // the next blink tick shows "*"
  int date_format_ = kFormatUnknown;
  int time_format_ = kFormatUnknown;
};

// A display parameter's two digits, high nibble first: "0".."9" for 0..9
// and 10, "*" 11, "#" 12, a blank 13, "?" 14, "." 15.
std::string display_digits(std::uint8_t b);
// Their decimal value (a nibble that is no digit counts as 0).
int display_value(std::uint8_t b);
// "JAN".."DEC" for 1..12, empty otherwise.
const char* month_name(int month);

}  // namespace orvel::keyset
