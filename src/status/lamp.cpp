#include "status/lamp.h"

#include <algorithm>
#include <array>

#include "status/port_status.h"

namespace orvel::status {
namespace {

// Per colour index: the shades on screens of up to 12 bits per pixel, then
// on deeper ones.
constexpr std::array<std::array<LampShades, 2>, kLampColourCount> kShades{{
    // off
    {{{{255, 255, 255}, {192, 192, 192}, {128, 128, 128}},
      {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}}}},
    // dark
    {{{{255, 255, 255}, {128, 128, 128}, {0, 0, 0}},  //
      {{224, 224, 224}, {128, 128, 128}, {64, 64, 64}}}},
    // red
    {{{{255, 0, 255}, {255, 0, 0}, {128, 0, 0}},  //
      {{255, 192, 192}, {255, 128, 128}, {192, 64, 64}}}},
    // green
    {{{{255, 255, 0}, {0, 255, 0}, {0, 128, 0}},  //
      {{192, 255, 192}, {128, 224, 128}, {64, 128, 64}}}},
    // blue
    {{{{0, 255, 255}, {0, 0, 255}, {0, 0, 128}},  //
      {{192, 192, 255}, {128, 128, 255}, {64, 64, 192}}}},
}};

constexpr std::array<BlinkPattern, 15> kPatterns{{
    {0, 0x00000000u},     // 0 steady off colour
    {0, 0xFFFFFFFFu},     // 1 steady on colour
    {1000, 0xAAAAAAAAu},  // 2
    {500, 0xAAAAAAAAu},   // 3
    {250, 0xE8E8E8E8u},   // 4
    {125, 0xAAAAAAAAu},   // 5
    {125, 0xA800A800u},   // 6
    {62, 0xAAAAAAAAu},    // 7
    {62, 0xA800A800u},    // 8
    {2000, 0xAAAAAAAAu},  // 9
    {250, 0xAAAAAAAAu},   // 10
    {250, 0xA800A800u},   // 11
    {250, 0xD8D8D8D8u},   // 12
    {62, 0xE8E8E8E8u},    // 13
    {62, 0xD8D8D8D8u},    // 14
}};

constexpr std::uint32_t kPhaseStart = 0x80000000u;

}  // namespace

LampShades lamp_shades(int colour, bool deep_screen) {
  if (colour < 0 || colour >= kLampColourCount) colour = kLampOff;
  return kShades[static_cast<std::size_t>(colour)][deep_screen ? 1 : 0];
}

LampShades own_button_frame(bool deep_screen) { return lamp_shades(kLampBlue, deep_screen); }

BlinkPattern blink_pattern(int pattern) {
  if (pattern >= 0 && pattern < static_cast<int>(kPatterns.size())) {
    return kPatterns[static_cast<std::size_t>(pattern)];
  }
  return {0, 0xFFFFFFFFu};
}

std::optional<LampLook> lamp_for_state(std::uint8_t state) {
  switch (state) {
    case kStInvalid:
      return LampLook{kLampDark, 1, kLampOff};
    case kStBusy:
    case kStExtIcm:
    case kStExtCol:
    case kStExtPgm:
      return LampLook{kLampRed, 1, kLampOff};
    case kStHold:
      return LampLook{kLampRed, 10, kLampOff};
    case kStRing:
      return LampLook{kLampBlue, 3, kLampOff};
    case kStExtIdle:
    case kStTrkIdle:
      return LampLook{kLampGreen, 1, kLampOff};
    case kStExtIdleWithDnd:
    case kStTrkIdleWithDisable:
      return LampLook{kLampDark, 3, kLampGreen};
    case kStExtIdleWithRing:
      return LampLook{kLampBlue, 3, kLampGreen};
    case kStTrkHoldRecall:
      return LampLook{kLampBlue, 10, kLampOff};
    case kStTrkHoldAtdRecall:
      return LampLook{kLampBlue, 5, kLampOff};
    default:
      return std::nullopt;
  }
}

bool Lamp::set(std::uint8_t on, std::uint8_t off, int pattern) {
  const std::uint8_t before = shown();
  if (pattern == kPatternKeep) {
    pattern = pattern_;
  } else if (pattern == kPatternOffIfSteady) {
    pattern = pattern_ == 1 ? 0 : pattern_;
  }
  on_ = on;
  off_ = off;
  if (pattern != pattern_) {
    pattern_ = pattern;
    phase_ = kPhaseStart;
  }
  return shown() != before;
}

bool Lamp::step() {
  if (step_ms() == 0) return false;  // a steady pattern does not step
  const std::uint8_t before = shown();
  phase_ = phase_ == 1 ? kPhaseStart : phase_ >> 1;
  return shown() != before;
}

std::uint8_t Lamp::shown() const { return (blink_pattern(pattern_).mask & phase_) ? on_ : off_; }

// ---------------------------------------------------------------------------
// Shared clocks.
//
// Timing: a lamp whose pattern is set shows phase bit 31 at once and then
// moves one place at every tick of the clock of its step time. That clock
// was already running for the other lamps of that step time, so the first
// step after a set may come sooner than a whole step time. This is accepted:
// every later step is a whole step time apart, the sequence of colours is the
// pattern table's, and all lamps of one step time blink in unison, as on a
// real keyset.
//
// Changes during a tick: a client that leaves (or is moved away) before its
// turn is not stepped; one that joins, or subscribes again to the same step
// time (its pattern restarted), is first stepped by the next tick, so that
// its phase bit 31 is shown for a moment and no step is taken twice.
// Entries that leave during a tick are blanked and swept once it is over.

struct BlinkClocks::Clock {
  struct Entry {
    BlinkClient* client = nullptr;  // null: left during a tick
    std::uint64_t joined = 0;       // the tick count when it joined
  };

  Clock(platform::TimerService& timers, int ms, BlinkClocks& owner)
      : step_ms(ms), timer(timers, ms, [&owner, this] { owner.tick(*this); }) {}

  int step_ms;
  platform::Timer timer;
  std::vector<Entry> entries;
  int clients = 0;          // entries with a client
  std::uint64_t ticks = 0;  // ticks begun so far
  bool ticking = false;     // inside tick()
  bool running = false;     // the timer was started and not stopped since
};

BlinkClocks::BlinkClocks(platform::TimerService& timers) : timers_(timers) {}

BlinkClocks::~BlinkClocks() = default;

void BlinkClocks::subscribe(BlinkClient* client, int step_ms) {
  if (!client) return;
  if (step_ms < 0) step_ms = 0;
  // Where the client is now.
  for (auto& clock : clocks_) {
    auto it = std::find_if(clock->entries.begin(), clock->entries.end(),
                           [client](const Clock::Entry& e) { return e.client == client; });
    if (it == clock->entries.end()) continue;
    if (clock->step_ms == step_ms) {
      it->joined = clock->ticks;  // restarted: not stepped by a tick in progress
      return;
    }
    if (clock->ticking) {
      it->client = nullptr;
    } else {
      clock->entries.erase(it);
    }
    --clock->clients;
    update_timer(*clock);
    break;
  }
  if (step_ms == 0) return;

  auto found = std::find_if(clocks_.begin(), clocks_.end(),
                            [step_ms](const auto& c) { return c->step_ms == step_ms; });
  Clock* clock = found != clocks_.end()
                     ? found->get()
                     : clocks_.emplace_back(std::make_unique<Clock>(timers_, step_ms, *this)).get();
  clock->entries.push_back({client, clock->ticks});
  ++clock->clients;
  update_timer(*clock);
}

int BlinkClocks::running_clocks() const {
  return static_cast<int>(
      std::count_if(clocks_.begin(), clocks_.end(), [](const auto& c) { return c->running; }));
}

void BlinkClocks::update_timer(Clock& clock) {
  if (clock.ticking) return;  // decided when the tick is over
  if (clock.clients > 0 && !clock.running) {
    // A refused timer is tried again at the next subscription.
    clock.running = clock.timer.start(clock.step_ms);
  } else if (clock.clients == 0 && clock.running) {
    clock.timer.stop();
    clock.running = false;
  }
}

void BlinkClocks::tick(Clock& clock) {
  if (clock.ticking) return;  // a client ran the event loop inside its step
  clock.ticking = true;
  const std::uint64_t now = ++clock.ticks;
  // By index: clients joining during the tick may grow the vector.
  const std::size_t count = clock.entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    BlinkClient* client = clock.entries[i].client;
    if (client && clock.entries[i].joined < now) client->blink_step();
  }
  clock.ticking = false;
  std::erase_if(clock.entries, [](const Clock::Entry& e) { return e.client == nullptr; });
  update_timer(clock);
}

}  // namespace orvel::status
