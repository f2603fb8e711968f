// Lamps: the colour, pattern and state tables, the lamp's set and step
// rules, and the shared blink clocks on a fake clock.

#include "status/lamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "status/port_status.h"

namespace orvel::status {
namespace {

// --- Tables ----------------------------------------------------------------

struct ShadeRow {
  // The colour index, with the three shades expected from lamp_shades when its flag is false and
  // when it is true.
  int colour;
  LampShades shallow, deep;
};

TEST(LampTables, ColourTableWhole) {
  const ShadeRow rows[] = {
      {kLampOff,
       {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}},
       {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}}},
      {kLampDark,
       {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}},
       {{224, 224, 224}, {128, 128, 128}, {64, 64, 64}}},
      {kLampRed,
       {{255, 0, 255}, {255, 0, 0}, {128, 0, 0}},
       {{255, 192, 192}, {255, 128, 128}, {192, 64, 64}}},
      {kLampGreen,
       {{255, 255, 0}, {0, 255, 0}, {0, 128, 0}},
       {{192, 255, 192}, {128, 224, 128}, {64, 128, 64}}},
      {kLampBlue,
       {{0, 255, 255}, {0, 0, 255}, {0, 0, 128}},
       {{192, 192, 255}, {128, 128, 255}, {64, 64, 192}}},
  };
  // Every colour must have a row here; adding a colour fails this check until its row is added.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kLampColourCount));
  for (const ShadeRow& row : rows) {
    SCOPED_TRACE("colour " + std::to_string(row.colour));
    EXPECT_EQ(lamp_shades(row.colour, false), row.shallow);
    EXPECT_EQ(lamp_shades(row.colour, true), row.deep);
  }
  // Indexes outside the table give the off colour.
  for (int colour : {-1, 5, 255}) {
    EXPECT_EQ(lamp_shades(colour, false), rows[0].shallow);
    EXPECT_EQ(lamp_shades(colour, true), rows[0].deep);
  }
}

TEST(LampTables, OwnButtonFrameIsBlueEdge) {
  // The frame uses the same shades as the blue row of the colour table, for both flag values.
  EXPECT_EQ(own_button_frame(false), (LampShades{{0, 255, 255}, {0, 0, 255}, {0, 0, 128}}));
  EXPECT_EQ(own_button_frame(true), (LampShades{{192, 192, 255}, {128, 128, 255}, {64, 64, 192}}));
}

// Patterns 0 to 14 are checked for step time and mask. Patterns 0 and 1 have step time 0, so they
// never step.
TEST(LampTables, PatternTableWhole) {
  const BlinkPattern table[] = {
      {0, 0x00000000u},   {0, 0xFFFFFFFFu},    {1000, 0xAAAAAAAAu}, {500, 0xAAAAAAAAu},
      {250, 0xE8E8E8E8u}, {125, 0xAAAAAAAAu},  {125, 0xA800A800u},  {62, 0xAAAAAAAAu},
      {62, 0xA800A800u},  {2000, 0xAAAAAAAAu}, {250, 0xAAAAAAAAu},  {250, 0xA800A800u},
      {250, 0xD8D8D8D8u}, {62, 0xE8E8E8E8u},   {62, 0xD8D8D8D8u},
  };
  for (int n = 0; n < 15; ++n) {
    SCOPED_TRACE("pattern " + std::to_string(n));
    EXPECT_EQ(blink_pattern(n).step_ms, table[n].step_ms);
    EXPECT_EQ(blink_pattern(n).mask, table[n].mask);
  }
  // 15 and 16 are rules of Lamp::set; as patterns, like every other number,
  // they show the on colour steadily.
  for (int n : {15, 16, 17, 255, -1}) {
    SCOPED_TRACE("pattern " + std::to_string(n));
    EXPECT_EQ(blink_pattern(n).step_ms, 0);
    EXPECT_EQ(blink_pattern(n).mask, 0xFFFFFFFFu);
  }
}

TEST(LampTables, StateTableWhole) {
  struct Row {
    std::uint8_t state;
    LampLook look;
  };
  // Each listed state maps to on colour, pattern and off colour; afterwards all 256 bytes are
  // swept to check that no other byte yields a look.
  const Row rows[] = {
      {kStInvalid, {kLampDark, 1, kLampOff}},
      {kStBusy, {kLampRed, 1, kLampOff}},
      {kStExtIcm, {kLampRed, 1, kLampOff}},
      {kStExtCol, {kLampRed, 1, kLampOff}},
      {kStExtPgm, {kLampRed, 1, kLampOff}},
      {kStHold, {kLampRed, 10, kLampOff}},
      {kStRing, {kLampBlue, 3, kLampOff}},
      {kStExtIdle, {kLampGreen, 1, kLampOff}},
      {kStTrkIdle, {kLampGreen, 1, kLampOff}},
      {kStExtIdleWithDnd, {kLampDark, 3, kLampGreen}},
      {kStTrkIdleWithDisable, {kLampDark, 3, kLampGreen}},
      {kStExtIdleWithRing, {kLampBlue, 3, kLampGreen}},
      {kStTrkHoldRecall, {kLampBlue, 10, kLampOff}},
      {kStTrkHoldAtdRecall, {kLampBlue, 5, kLampOff}},
  };
  // Marks the bytes covered by the table so the sweep below skips them.
  std::vector<bool> listed(256, false);
  for (const Row& row : rows) {
    SCOPED_TRACE("state " + std::to_string(row.state));
    listed[row.state] = true;
    ASSERT_TRUE(lamp_for_state(row.state).has_value());
    EXPECT_EQ(*lamp_for_state(row.state), row.look);
  }
  // Every other byte (0x00 "no change", 0x13, 0x46, 0x84, 0xFF, ...) leaves
  // the lamp alone.
  for (int state = 0; state < 256; ++state) {
    if (listed[state]) continue;
    EXPECT_FALSE(lamp_for_state(static_cast<std::uint8_t>(state)).has_value()) << state;
  }
}

// --- Lamp ------------------------------------------------------------------

// The colours `lamp` shows over `steps` steps, starting with the one shown
// now.
std::vector<std::uint8_t> walk(Lamp& lamp, int steps) {
  // The colour is recorded before any step and after each step, so `steps` steps give steps + 1
  // entries.
  std::vector<std::uint8_t> seen{lamp.shown()};
  for (int i = 0; i < steps; ++i) {
    lamp.step();
    seen.push_back(lamp.shown());
  }
  return seen;
}

// What a mask shows from phase bit 31 on, 1 for on, 0 for off.
std::vector<std::uint8_t> expected_walk(std::uint32_t mask, int steps) {
  std::vector<std::uint8_t> out;
  // Entry i reads mask bit 31 - i % 32, so after 32 steps it wraps back to bit 31 as the lamp's
  // phase does. With on colour 1 and off colour 0, each bit is the colour itself.
  for (int i = 0; i <= steps; ++i) out.push_back((mask >> (31 - i % 32)) & 1u);
  return out;
}

TEST(LampTest, StartsOffAtPhaseBit31) {
  // A default lamp has pattern 0 and its phase on bit 31, shows the off colour, and has step time
  // 0, so it never needs a clock.
  Lamp lamp;
  EXPECT_EQ(lamp.pattern(), 0);
  EXPECT_EQ(lamp.phase(), 0x80000000u);
  EXPECT_EQ(lamp.shown(), kLampOff);
  EXPECT_EQ(lamp.step_ms(), 0);
}

TEST(LampTest, PhaseWalksThePatternAndWraps) {
  for (int pattern : {4, 6, 12, 3}) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    Lamp lamp;
    lamp.set(1, 0, pattern);
    EXPECT_EQ(lamp.phase(), 0x80000000u);
    // Seventy steps wrap the 32-bit phase twice for each pattern.
    EXPECT_EQ(walk(lamp, 70), expected_walk(blink_pattern(pattern).mask, 70));
  }
  // Spelled out once: 0xE8 is on, on, on, off, on, off, off, off.
  Lamp lamp;
  lamp.set(kLampRed, kLampGreen, 4);
  // Nine entries: bits 31 to 24 of 0xE8E8E8E8, then bit 23, which starts the next 0xE8.
  const std::vector<std::uint8_t> r_g = {kLampRed,   kLampRed,   kLampRed,   kLampGreen, kLampRed,
                                         kLampGreen, kLampGreen, kLampGreen, kLampRed};
  EXPECT_EQ(walk(lamp, 8), r_g);
}

TEST(LampTest, PhaseBitWrapsFromBit0ToBit31) {
  Lamp lamp;
  lamp.set(1, 0, 3);
  // The phase is a single set bit that moves one place right per step: 31 steps take 0x80000000 to
  // 1, and the next step brings it back to bit 31.
  for (int i = 0; i < 31; ++i) lamp.step();
  EXPECT_EQ(lamp.phase(), 1u);
  lamp.step();
  EXPECT_EQ(lamp.phase(), 0x80000000u);
}

TEST(LampTest, StepReportsOnlyChangesOfTheShownColour) {
  Lamp lamp;
  lamp.set(kLampBlue, kLampOff, 6);  // 0xA800A800: 1010 1000 0000 0000 ...
  std::vector<bool> changes;
  // The first five steps land on bits 30 to 26, which alternate, so each one changes the colour.
  // Bits 25 to 16 are all 0, giving ten steps with no change. The sixteenth step lands on bit 15,
  // the first set bit of the lower 0xA800.
  for (int i = 0; i < 16; ++i) changes.push_back(lamp.step());
  const std::vector<bool> want = {true,  true,  true,  true,  true,  false, false, false,
                                  false, false, false, false, false, false, false, true};
  EXPECT_EQ(changes, want);

  // Same colour on and off: the mask walks, nothing shows.
  Lamp same;
  same.set(kLampGreen, kLampGreen, 3);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(same.step());
}

TEST(LampTest, SteadyPatternsDoNotStep) {
  for (int pattern : {0, 1, 17, 255}) {
    Lamp lamp;
    // Pattern 0 shows the off colour, and any other steady pattern, including numbers past the
    // table, shows the on colour; stepping changes neither the colour nor the phase.
    lamp.set(kLampRed, kLampGreen, pattern);
    const std::uint8_t shown = lamp.shown();
    EXPECT_EQ(shown, pattern == 0 ? kLampGreen : kLampRed) << pattern;
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(lamp.step()) << pattern;
    EXPECT_EQ(lamp.shown(), shown);
    EXPECT_EQ(lamp.phase(), 0x80000000u);
  }
}

TEST(LampTest, SetReportsShownColourChange) {
  // set returns true only when the shown colour changes, not when just the colours or the pattern
  // do.
  Lamp lamp;
  EXPECT_FALSE(lamp.set(kLampRed, kLampOff, 0));    // still off
  EXPECT_TRUE(lamp.set(kLampRed, kLampOff, 1));     // off -> red
  EXPECT_FALSE(lamp.set(kLampRed, kLampDark, 1));   // off colour not shown
  EXPECT_TRUE(lamp.set(kLampGreen, kLampOff, 1));   // red -> green
  EXPECT_FALSE(lamp.set(kLampGreen, kLampOff, 3));  // bit 31 of 0xAAAAAAAA: still on
}

TEST(LampTest, PatternChangeRestartsThePhaseOnlyOnChange) {
  Lamp lamp;
  lamp.set(kLampBlue, kLampOff, 3);
  lamp.step();
  lamp.step();
  lamp.step();
  // Three steps move the phase from bit 31 to bit 28.
  EXPECT_EQ(lamp.phase(), 0x10000000u);
  lamp.set(kLampRed, kLampOff, 3);  // same pattern: the phase goes on
  EXPECT_EQ(lamp.phase(), 0x10000000u);
  lamp.set(kLampRed, kLampOff, 10);  // another pattern: back to bit 31
  EXPECT_EQ(lamp.phase(), 0x80000000u);
  EXPECT_EQ(lamp.shown(), kLampRed);
}

TEST(LampTest, DndToRingKeepsGreenOffColourAndTurnsDarkToBlue) {
  Lamp lamp;
  // The DND look is dark on and green off with the alternating pattern 3, which shows dark first.
  lamp.set(*lamp_for_state(kStExtIdleWithDnd));
  EXPECT_EQ(walk(lamp, 3),
            (std::vector<std::uint8_t>{kLampDark, kLampGreen, kLampDark, kLampGreen}));
  // Same pattern (3): the phase goes on where it was (off colour shown now).
  EXPECT_FALSE(lamp.set(*lamp_for_state(kStExtIdleWithRing)));
  EXPECT_EQ(lamp.off(), kLampGreen);
  EXPECT_EQ(lamp.on(), kLampBlue);
  EXPECT_EQ(lamp.pattern(), 3);
  EXPECT_EQ(lamp.shown(), kLampGreen);
  // The next step reaches bit 27, a set bit, so the new on colour, blue, appears.
  EXPECT_TRUE(lamp.step());
  EXPECT_EQ(lamp.shown(), kLampBlue);
}

TEST(LampTest, PatternFifteenKeepsThePatternAndPhaseButTakesTheColours) {
  Lamp lamp;
  lamp.set(kLampRed, kLampOff, 4);
  lamp.step();
  lamp.step();
  lamp.step();  // bit 28: off in 0xE8
  EXPECT_EQ(lamp.shown(), kLampOff);
  // kPatternKeep takes the new colours but leaves pattern 4 and the phase on bit 28. That bit is
  // off, so the new off colour, dark, replaces off and set reports a change.
  EXPECT_TRUE(lamp.set(kLampGreen, kLampDark, kPatternKeep));
  EXPECT_EQ(lamp.pattern(), 4);
  EXPECT_EQ(lamp.phase(), 0x10000000u);
  EXPECT_EQ(lamp.on(), kLampGreen);
  EXPECT_EQ(lamp.shown(), kLampDark);
}

TEST(LampTest, PatternSixteenTurnsSteadyOnOffAndKeepsAnyOther) {
  Lamp steady;
  steady.set(kLampRed, kLampOff, 1);
  // kPatternOffIfSteady turns steady pattern 1 into pattern 0, so the off colour shows; below,
  // blinking patterns and steady 17 keep their pattern and phase and only take the new colours.
  EXPECT_TRUE(steady.set(kLampRed, kLampOff, kPatternOffIfSteady));
  EXPECT_EQ(steady.pattern(), 0);
  EXPECT_EQ(steady.shown(), kLampOff);
  // Once off, 16 keeps pattern 0.
  EXPECT_FALSE(steady.set(kLampRed, kLampOff, kPatternOffIfSteady));
  EXPECT_EQ(steady.pattern(), 0);

  for (int pattern : {3, 4, 17}) {
    Lamp lamp;
    lamp.set(kLampBlue, kLampOff, pattern);
    // Only blinking patterns are stepped, to move the phase off bit 31 before the check; a steady
    // pattern's phase stays on bit 31.
    if (blink_pattern(pattern).step_ms) lamp.step();
    const std::uint32_t phase = lamp.phase();
    lamp.set(kLampGreen, kLampOff, kPatternOffIfSteady);
    EXPECT_EQ(lamp.pattern(), pattern);
    EXPECT_EQ(lamp.phase(), phase);
    EXPECT_EQ(lamp.on(), kLampGreen);
  }
}

// --- BlinkClocks -----------------------------------------------------------

// Counts its steps; a test may give it something to do inside a step.
struct Counter : BlinkClient {
  // Counts the blink_step calls received.
  int steps = 0;
  // When set, runs inside the step so a test can change subscriptions in the middle of a tick.
  std::function<void()> on_step;
  void blink_step() override {
    ++steps;
    if (on_step) on_step();
  }
};

class BlinkClocksTest : public ::testing::Test {
 protected:
  platform::FakeClock clock;
  // Each test gets its own fake clock and a BlinkClocks built on it, so time passes only through
  // clock.advance.
  BlinkClocks clocks{clock};
};

TEST_F(BlinkClocksTest, OneTimerPerStepTimeForManyClients) {
  std::vector<Counter> slow(100), fast(50);
  for (auto& c : slow) clocks.subscribe(&c, 500);
  // running_clocks counts one timer per distinct step time, however many clients share it; after
  // 1000 ms, the 500 ms clients have 2 steps and the 250 ms clients have 4.
  EXPECT_EQ(clocks.running_clocks(), 1);
  for (auto& c : fast) clocks.subscribe(&c, 250);
  EXPECT_EQ(clocks.running_clocks(), 2);
  clock.advance(1000);
  for (auto& c : slow) EXPECT_EQ(c.steps, 2);
  for (auto& c : fast) EXPECT_EQ(c.steps, 4);
}

TEST_F(BlinkClocksTest, StepZeroSubscribesToNothing) {
  Counter c;
  // A step time of 0 starts no timer, so the client is never stepped.
  clocks.subscribe(&c, 0);
  EXPECT_EQ(clocks.running_clocks(), 0);
  clock.advance(5000);
  EXPECT_EQ(c.steps, 0);
}

TEST_F(BlinkClocksTest, TimerStopsWhenTheLastClientLeavesAndRestarts) {
  Counter a, b;
  clocks.subscribe(&a, 500);
  clocks.subscribe(&b, 500);
  clock.advance(500);
  clocks.unsubscribe(&a);
  EXPECT_EQ(clocks.running_clocks(), 1);
  clocks.unsubscribe(&b);
  EXPECT_EQ(clocks.running_clocks(), 0);
  clocks.unsubscribe(&b);  // twice is harmless
  clock.advance(2000);
  // Each client got only the tick at 500 ms before leaving.
  EXPECT_EQ(a.steps, 1);
  EXPECT_EQ(b.steps, 1);

  clocks.subscribe(&a, 500);
  EXPECT_EQ(clocks.running_clocks(), 1);
  clock.advance(1000);
  // Once a subscribes again, 1000 ms give it two more steps, 3 in all.
  EXPECT_EQ(a.steps, 3);
}

TEST_F(BlinkClocksTest, SubscribingAgainToTheSameTimeNeverDoublesSteps) {
  Counter c;
  clocks.subscribe(&c, 250);
  clocks.subscribe(&c, 250);
  clock.advance(1000);
  // The second subscription leaves a single entry, so 1000 ms at 250 ms give 4 steps, not 8.
  EXPECT_EQ(c.steps, 4);
}

TEST_F(BlinkClocksTest, ResubscribingMovesTheClient) {
  Counter c;
  clocks.subscribe(&c, 500);
  clock.advance(500);
  EXPECT_EQ(c.steps, 1);
  // A new step time moves the client to another clock: at 125 ms, 500 ms give 4 steps; a step time
  // of 0 then takes it off every clock.
  clocks.subscribe(&c, 125);
  EXPECT_EQ(clocks.running_clocks(), 1);  // the 500 ms clock had no one else
  clock.advance(500);
  EXPECT_EQ(c.steps, 1 + 4);
  clocks.subscribe(&c, 0);
  EXPECT_EQ(clocks.running_clocks(), 0);
  clock.advance(1000);
  EXPECT_EQ(c.steps, 5);
}

TEST_F(BlinkClocksTest, ClientsMayLeaveOrJoinDuringAStep) {
  Counter self_leaver, victim, joiner, newcomer, mover, last;
  // Stepped in subscription order: self_leaver, joiner, victim, mover, last.
  self_leaver.on_step = [&] { clocks.unsubscribe(&self_leaver); };
  joiner.on_step = [&] {
    clocks.unsubscribe(&victim);  // not stepped yet this tick: must not be
    clocks.subscribe(&newcomer, 250);
  };
  mover.on_step = [&] { clocks.subscribe(&mover, 500); };
  clocks.subscribe(&self_leaver, 250);
  clocks.subscribe(&joiner, 250);
  clocks.subscribe(&victim, 250);
  clocks.subscribe(&mover, 250);
  clocks.subscribe(&last, 250);

  // On the first tick, victim is removed before its turn and is skipped, and newcomer is added but
  // waits for the next tick.
  clock.advance(250);
  EXPECT_EQ(self_leaver.steps, 1);
  EXPECT_EQ(joiner.steps, 1);
  EXPECT_EQ(victim.steps, 0);
  EXPECT_EQ(newcomer.steps, 0);  // joined during the tick: first stepped by the next
  EXPECT_EQ(mover.steps, 1);
  EXPECT_EQ(last.steps, 1);  // the ones after the changes are still stepped, once
  // The two clocks are the 250 ms one and the 500 ms one that mover started.
  EXPECT_EQ(clocks.running_clocks(), 2);

  joiner.on_step = nullptr;
  mover.on_step = nullptr;
  clock.advance(250);
  EXPECT_EQ(self_leaver.steps, 1);
  EXPECT_EQ(joiner.steps, 2);
  EXPECT_EQ(newcomer.steps, 1);
  EXPECT_EQ(last.steps, 2);
  EXPECT_EQ(mover.steps, 1);
  clock.advance(250);
  // The 500 ms clock started when mover joined at 250 ms, so it first fires at 750 ms, during the
  // third advance.
  EXPECT_EQ(mover.steps, 2);  // now on the 500 ms clock
  EXPECT_EQ(last.steps, 3);
}

TEST_F(BlinkClocksTest, RestartDuringATickWaitsForTheNextTick) {
  Counter first, second;
  // `first` restarts `second`'s pattern (same step time) before its turn.
  first.on_step = [&] { clocks.subscribe(&second, 250); };
  clocks.subscribe(&first, 250);
  clocks.subscribe(&second, 250);
  clock.advance(250);
  // Subscribing a client again during a tick, even with its own step time, takes it out of that
  // tick; it steps again from the next one.
  EXPECT_EQ(second.steps, 0);
  first.on_step = nullptr;
  clock.advance(250);
  EXPECT_EQ(second.steps, 1);
}

TEST_F(BlinkClocksTest, LastClientLeavingInItsStepStopsTheClock) {
  Counter only;
  only.on_step = [&] { clocks.unsubscribe(&only); };
  clocks.subscribe(&only, 62);
  clock.advance(62);
  EXPECT_EQ(only.steps, 1);
  // Leaving from inside its own step stops the timer, so later ticks reach no one.
  EXPECT_EQ(clocks.running_clocks(), 0);
  clock.advance(1000);
  EXPECT_EQ(only.steps, 1);
}

TEST_F(BlinkClocksTest, LeaveAndRejoinInOneStepKeepsTheClockRunning) {
  Counter c;
  c.on_step = [&] {
    clocks.unsubscribe(&c);
    clocks.subscribe(&c, 500);
  };
  clocks.subscribe(&c, 500);
  clock.advance(2000);
  // The client leaves and rejoins the same step time inside each step, and it is still stepped
  // once per tick: 2000 ms at 500 ms give 4 steps.
  EXPECT_EQ(c.steps, 4);
  EXPECT_EQ(clocks.running_clocks(), 1);
}

TEST_F(BlinkClocksTest, ClientDestroyedByAnotherDuringAStepIsNotStepped) {
  auto doomed = std::make_unique<Counter>();
  Counter killer;
  killer.on_step = [&] {
    clocks.unsubscribe(doomed.get());
    doomed.reset();
  };
  // killer subscribes first, so on the first tick it removes and frees doomed before doomed's
  // turn; two 125 ms ticks give killer 2 steps.
  clocks.subscribe(&killer, 125);
  clocks.subscribe(doomed.get(), 125);
  clock.advance(250);  // a use after free would show under the sanitizer build
  EXPECT_EQ(killer.steps, 2);
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(BlinkClocksTest, RefusedTimerIsTriedAgainAtTheNextSubscription) {
  Counter a, b;
  // The first timer start fails, so a stays subscribed with no clock running; b's subscription
  // tries the start again, and after that both clients step on the same 500 ms clock.
  clock.refuse_next_starts(1);
  clocks.subscribe(&a, 500);
  EXPECT_EQ(clocks.running_clocks(), 0);
  clocks.subscribe(&b, 500);
  EXPECT_EQ(clocks.running_clocks(), 1);
  clock.advance(500);
  EXPECT_EQ(a.steps, 1);
  EXPECT_EQ(b.steps, 1);
}

// A lamp on a shared clock shows its pattern from bit 31, one place per tick.
struct ClockedLamp : BlinkClient {
  Lamp lamp;
  std::vector<std::uint8_t> seen;
  void blink_step() override {
    lamp.step();
    // Records the colour shown after each step.
    seen.push_back(lamp.shown());
  }
};

TEST_F(BlinkClocksTest, LampJoiningARunningClockShowsThePatternFromBit31) {
  ClockedLamp early, late;
  early.lamp.set(kLampRed, kLampOff, 4);
  clocks.subscribe(&early, early.lamp.step_ms());
  clock.advance(100);  // the 250 ms clock is 100 ms into its step
  late.lamp.set(kLampRed, kLampOff, 4);
  // early's 250 ms clock has run since 0; late joins at 100 ms and is stepped on that clock's
  // ticks.
  clocks.subscribe(&late, late.lamp.step_ms());
  EXPECT_EQ(late.lamp.shown(), kLampRed);  // bit 31 at once
  clock.advance(150);                      // first tick, sooner than 250 ms
  clock.advance(250 * 7);
  const std::vector<std::uint8_t> e8 = {kLampRed, kLampRed, kLampOff, kLampRed,
                                        kLampOff, kLampOff, kLampOff, kLampRed};
  // Both lamps get eight ticks, at 250 ms up to 2000 ms, reading bits 30 down to 23 of 0xE8E8E8E8.
  EXPECT_EQ(late.seen, e8);
  EXPECT_EQ(early.seen, e8);  // in unison
}

}  // namespace
}  // namespace orvel::status
