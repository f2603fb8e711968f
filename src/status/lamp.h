#pragma once

// The lamps of the status buttons and the keyset keys: five colours, the
// seventeen blink patterns, the look of each line state, and the shared
// clocks that step every blinking lamp of one step time together.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/timer_service.h"

namespace orvel::status {

enum LampColour : std::uint8_t {
  kLampOff = 0,
  kLampDark = 1,
  kLampRed = 2,
  kLampGreen = 3,
  kLampBlue = 4
};
inline constexpr int kLampColourCount = 5;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// The three shades a lamp (or the blue frame) is drawn with.
struct LampShades {
  Rgb highlight, body, shadow;
  friend bool operator==(const LampShades&, const LampShades&) = default;
};
// `deep_screen`: the screen has more than 12 bits per pixel. A colour index
// outside 0..4 gives the off colour.
LampShades lamp_shades(int colour, bool deep_screen);
// The blue frame of the attendant's own button.
LampShades own_button_frame(bool deep_screen);

struct BlinkPattern {
  int step_ms = 0;  // 0: no stepping
  std::uint32_t mask = 0;
};
inline constexpr int kPatternKeep = 15;         // keep the current pattern
inline constexpr int kPatternOffIfSteady = 16;  // steady on becomes off, else keep
// Patterns 0..14 of the table; any other number shows the on colour
// steadily (step 0, mask all ones).
BlinkPattern blink_pattern(int pattern);

// The look of a line state: on colour, pattern, off colour. None for a
// state byte that leaves the lamp as it is.
struct LampLook {
  std::uint8_t on = kLampOff;
  int pattern = 0;
  std::uint8_t off = kLampOff;
  friend bool operator==(const LampLook&, const LampLook&) = default;
};
std::optional<LampLook> lamp_for_state(std::uint8_t state);

// One lamp: colours, pattern, and the phase bit that walks from bit 31 down
// to bit 0 and round again, one place per step.
class Lamp {
 public:
  // Sets colours and pattern (15 and 16 by their rules). A pattern change
  // restarts the phase at bit 31. True when the shown colour changed.
  bool set(std::uint8_t on, std::uint8_t off, int pattern);
  bool set(const LampLook& look) { return set(look.on, look.off, look.pattern); }
  // One step of the pattern (none for a pattern of step time 0); true when
  // the shown colour changed.
  bool step();
  // The colour shown now: on while the mask has the phase bit.
  std::uint8_t shown() const;
  int pattern() const { return pattern_; }
  std::uint8_t on() const { return on_; }
  std::uint8_t off() const { return off_; }
  std::uint32_t phase() const { return phase_; }
  int step_ms() const { return blink_pattern(pattern_).step_ms; }

 private:
  std::uint8_t on_ = kLampOff;
  std::uint8_t off_ = kLampOff;
  int pattern_ = 0;
  std::uint32_t phase_ = 0x80000000u;
};

// A lamp that a BlinkClocks steps.
class BlinkClient {
 public:
  virtual ~BlinkClient() = default;
  // One step of the client's step time has passed.
  virtual void blink_step() = 0;
};

// One shared timer per step time drives every lamp of that time, so that a
// thousand blinking lamps cost a handful of timers. A timer runs only while
// it has clients. A lamp joining a clock is first stepped at that clock's
// next tick, which may come sooner than a whole step time after its pattern
// was set: all lamps of one step time blink in unison. The clocks must
// outlive their clients. User-interface thread only.
class BlinkClocks {
 public:
  explicit BlinkClocks(platform::TimerService& timers);
  ~BlinkClocks();
  BlinkClocks(const BlinkClocks&) = delete;
  BlinkClocks& operator=(const BlinkClocks&) = delete;

  // Moves `client` to the clock of `step_ms` (0: to none). Subscribing
  // again to the same step time keeps the client's place in the clock, but a
  // tick in progress no longer steps it (its pattern restarted). A client may
  // subscribe or leave, itself or another, while it is being stepped: one
  // that leaves before its turn is not stepped, one that joins is first
  // stepped by the next tick.
  void subscribe(BlinkClient* client, int step_ms);
  void unsubscribe(BlinkClient* client) { subscribe(client, 0); }
  // How many clocks run now (tests, benchmarks).
  int running_clocks() const;

 private:
  struct Clock;
  void update_timer(Clock& clock);
  void tick(Clock& clock);

  platform::TimerService& timers_;
  std::vector<std::unique_ptr<Clock>> clocks_;
};

}  // namespace orvel::status
