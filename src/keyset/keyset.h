#pragma once

// The attendant keyset of the console: the 128 lamps the ZEX lights, the
// display it writes, and the keys the operator presses. One for the whole
// program (the session owns it), so lamps and display outlive any keyset
// window; windows observe it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "keyset/keyset_display.h"
#include "link/message_handler.h"
#include "platform/observer_list.h"
#include "platform/timer_service.h"

namespace orvel::link {
class MessageBuilder;
class Trace;
}  // namespace orvel::link

namespace orvel::keyset {

inline constexpr int kLampCount = 128;

struct KeyLamp {
  std::uint8_t colour = 0;  // a lamp colour: 2 red, 3 green (0 at start)
  int pattern = 0;          // a blink pattern 0..14 (0 at start)
  friend bool operator==(const KeyLamp&, const KeyLamp&) = default;
};

class KeysetObserver {
 public:
  virtual ~KeysetObserver() = default;
  // Lamp `lamp` (1..128) took a new colour or pattern.
  virtual void keyset_lamp_changed(int /*lamp*/) {}
  // A field of the display, or a format it showed, changed.
  virtual void keyset_display_changed() {}
};

// The lamp a command sets: commands of the ZEX decoded (tests, fuzzing).
struct LampSetting {
  int lamp = 0;
  KeyLamp value;
};

// User-interface thread only.
class Keyset final : public link::MessageHandler,
                     private platform::TimerClient,
                     private DisplayTimers {
 public:
  static constexpr int kClockTimer = 10;  // the display's call clock, 1000 ms
  static constexpr int kBlinkTimer = 12;  // the display's blink, 500 ms
  static constexpr int kClockMs = 1000;
  static constexpr int kBlinkMs = 500;

  Keyset(platform::TimerService& timers, link::MessageBuilder& builder, link::Trace& trace);
  ~Keyset() override;
  Keyset(const Keyset&) = delete;
  Keyset& operator=(const Keyset&) = delete;

  void add_observer(KeysetObserver* o) { observers_.add(o); }
  void remove_observer(KeysetObserver* o) { observers_.remove(o); }

  // MessageHandler: MY_SINGLE_DUDI_COMMAND (0x82, command, a, b).
  void handle(const link::IncomingMessage& info, std::span<const std::uint8_t> message) override;
  // One keyset command; commands not listed are ignored.
  void command(std::uint8_t command, std::uint8_t a, std::uint8_t b);

  // Lamp 1..128 (a number outside gives an off lamp).
  KeyLamp lamp(int number) const;
  // Stores a lamp; numbers outside 1..128 are ignored. Pattern 15 keeps the
  // pattern, 16 turns a steady lamp off and keeps any other.
  void set_lamp(int number, std::uint8_t colour, int pattern);

  // A key pressed: its code to the ZEX (dropped while the port is closed).
  bool press(std::uint8_t code);

  const KeysetDisplay& display() const { return display_; }
  // Whether the display's call clock and blink run now.
  bool clock_running() const { return is_running(kClockTimer); }
  bool blink_running() const { return is_running(kBlinkTimer); }
  // The log-off: the display goes blank, its clock and blink stop. The
  // lamps stay.
  void clear_display();

 private:
  void on_timer(int label) override;
  void start_clock() override;
  void stop_clock() override;
  void start_blink() override;
  void stop_blink() override;
  // Runs `change` on the display and tells the observers when a field or a
  // format changed.
  template <typename F>
  void change_display(F&& change);

  link::MessageBuilder& builder_;
  link::Trace& trace_;
  std::array<KeyLamp, kLampCount> lamps_{};
  KeysetDisplay display_;
  platform::ObserverList<KeysetObserver> observers_;
};

// The lamps a command of the ZEX sets, in order (empty for the commands
// that set none). Lamp groups (0x00..0x3F): lamps 4 * (command & 0x1F) + 1
// to + 4 from the nibbles of b (low, high) and a (low, high); 0xF leaves a
// lamp alone; green when bit 5 is set. Lamp bits (0x4E): green when bit 7
// of a is set; with bits 4..6 of a equal to 1 one lamp
// ((a & 0x0F) * 16 + (b >> 4)) + 1 takes pattern b & 0x0F (0xF: none); with
// them 0, lamps (a & 0x0F) * 8 + 1 to + 8 are lit steadily (pattern 1) for
// each set bit of b, from bit 0, and turned off (pattern 0) for each clear
// bit.
std::vector<LampSetting> lamps_of_command(std::uint8_t command, std::uint8_t a, std::uint8_t b);

}  // namespace orvel::keyset
