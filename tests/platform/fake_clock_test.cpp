/*
 * Checks the fake clock and the timer layer built on it. Time moves only when a test calls
 * advance, which runs every expiry that falls due on the way, on the calling thread. Recorder, a
 * TimerClient, logs the clock time and label of each expiry and may run a hook that kills or
 * starts timers from inside the handler. Further tests cover labels held per owner, the Timer
 * wrapper with a handler per start, the fallback when the clock refuses a start, and the fake
 * poster.
 */
#include "platform/fake/fake_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_ui_poster.h"
#include "platform/timer_service.h"

namespace orvel::platform {
namespace {

// Records (time, id) of every expiry.
class Recorder : public TimerClient {
 public:
  Recorder(FakeClock& clock) : TimerClient(clock), clock_(clock) {}
  std::vector<std::pair<std::int64_t, int>> fired;
  std::function<void(int)> also;

 protected:
  void on_timer(int id) override {
    fired.emplace_back(clock_.now_ms(), id);
    if (also) also(id);
  }

 private:
  FakeClock& clock_;
};

// Killing in the hook makes each timer fire once. The two timers due at 100 fire in start order,
// and now_ms reads each due time while its handler runs.
TEST(FakeClock, FiresDueTimersInOrderOfDueTimeWithTheClockAtEachDueTime) {
  FakeClock clock;
  Recorder r(clock);
  r.start(5, 300);
  r.start(2, 100);
  r.start(9, 100);  // same due time as 2, started later
  r.also = [&](int id) { r.kill(id); };
  clock.advance(1000);
  using P = std::pair<std::int64_t, int>;
  EXPECT_EQ(r.fired, (std::vector<P>{{100, 2}, {100, 9}, {300, 5}}));
  EXPECT_EQ(clock.now_ms(), 1000);
}

TEST(FakeClock, TimersArePeriodicUntilKilledAndRestartReplacesThem) {
  FakeClock clock;
  Recorder r(clock);
  r.start(4, 400);
  clock.advance(1250);
  EXPECT_EQ(r.fired.size(), 3u);  // 400, 800, 1200
  r.start(4, 400);                // restart at 1250: next at 1650
  clock.advance(399);
  EXPECT_EQ(r.fired.size(), 3u);
  clock.advance(1);
  ASSERT_EQ(r.fired.size(), 4u);
  EXPECT_EQ(r.fired.back().first, 1650);
  r.kill(4);
  clock.advance(10000);
  EXPECT_EQ(r.fired.size(), 4u);
  EXPECT_FALSE(r.is_running(4));
}

// Label 6 starts at 9230 and is due at 9230 + 3000 = 12230, the very end of the advance, and it
// still fires within that advance.
TEST(FakeClock, AHandlerMayStartOtherTimersThatFallDueInTheSameAdvance) {
  FakeClock clock;
  Recorder r(clock);
  r.also = [&](int id) {
    r.kill(id);
    if (id == 5) r.start(6, 3000);  // idle, then its confirmation
  };
  r.start(5, 9230);
  clock.advance(12230);
  using P = std::pair<std::int64_t, int>;
  EXPECT_EQ(r.fired, (std::vector<P>{{9230, 5}, {12230, 6}}));
}

// The clock refuses the next two starts. start then runs the handler at once, at time 0, while
// start_without_fallback returns false and runs nothing.
TEST(TimerClient, RunsTheHandlerAtOnceWhenTheTimerIsRefusedExceptWithoutFallback) {
  FakeClock clock;
  Recorder r(clock);
  clock.refuse_next_starts(2);
  r.start(2, 3000);
  ASSERT_EQ(r.fired.size(), 1u);
  EXPECT_EQ(r.fired[0].first, 0);
  EXPECT_FALSE(r.start_without_fallback(1, 1000));
  EXPECT_EQ(r.fired.size(), 1u);
}

// Labels are the owner's own: two owners with the same label hold two
// timers, and neither can stop the other's.
TEST(TimerClient, OwnersWithTheSameLabelHoldTheirOwnTimers) {
  FakeClock clock;
  auto a = std::make_unique<Recorder>(clock);
  Recorder b(clock);
  a->start(3, 100);
  a->start(7, 100);
  b.start(7, 250);
  // The clock-wide key of a's label 3 is kept so it can be checked after a is destroyed. Equal
  // labels of two owners get different keys.
  const int a3 = a->timer_key(3);
  EXPECT_NE(a->timer_key(7), b.timer_key(7));
  a->kill(7);
  EXPECT_TRUE(b.is_running(7));
  a->start(7, 100);
  a.reset();  // ends every timer of a
  EXPECT_FALSE(clock.is_running(a3));
  EXPECT_TRUE(b.is_running(7));
  clock.advance(250);
  using P = std::pair<std::int64_t, int>;
  EXPECT_EQ(b.fired, (std::vector<P>{{250, 7}}));
}

TEST(Timer, AStartMayCarryItsOwnExpiryAndStopEndsIt) {
  FakeClock clock;
  std::vector<std::string> fired;
  Timer t(clock, 1, [&] { fired.push_back("default"); });
  t.start(100);
  clock.advance(100);
  t.start(50, [&] { fired.push_back("this start"); });
  clock.advance(50);
  t.stop();
  EXPECT_FALSE(t.running());
  clock.advance(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"default", "this start"}));
  EXPECT_EQ(t.label(), 1);
}

// The start is made on another thread, yet the handler runs on the thread that calls advance.
TEST(TimerClient, StartFromAnotherThreadFiresOnTheAdvancingThread) {
  FakeClock clock;
  Recorder r(clock);
  std::thread reader([&] { r.start_without_fallback(1, 1000); });
  reader.join();
  const auto self = std::this_thread::get_id();
  std::thread::id fired_on;
  r.also = [&](int id) {
    fired_on = std::this_thread::get_id();
    r.kill(id);
  };
  clock.advance(1000);
  EXPECT_EQ(fired_on, self);
}

// drain also counts the task posted from inside a task. The move-only capture shows that post
// accepts callables that cannot be copied.
TEST(FakeUiPoster, RunsTasksInPostOrderIncludingTasksPostedByTasks) {
  FakeUiPoster poster;
  std::string order;
  auto owned = std::make_unique<std::string>("b");
  poster.post([&] {
    order += "a";
    poster.post([&] { order += "c"; });
  });
  poster.post([&order, s = std::move(owned)] { order += *s; });
  EXPECT_EQ(poster.drain(), 3u);
  EXPECT_EQ(order, "abc");
}

}  // namespace
}  // namespace orvel::platform
