/*
 * Implements the fake clock's timer service and wall clock over one mutex-guarded map of timers
 * keyed by id. advance() keeps picking the earliest timer due at or before its target, moves the
 * clock to that due time, re-arms the timer and runs its handler with the lock released. The clock
 * then lands exactly on the target. start() stamps each timer with a rising sequence number, which
 * breaks ties between equal due times. The same number lets advance() tell whether a handler
 * replaced the timer it just fired.
 */
#include "platform/fake/fake_clock.h"

#include <ctime>
#include <limits>

namespace orvel::platform {

FakeClock::FakeClock(std::int64_t epoch_seconds) : epoch_seconds_(epoch_seconds) {}

void FakeClock::advance(std::int64_t ms) {
  std::unique_lock lock(mutex_);
  // Example: at 0 with one timer of period 100, advance(250) fires it at 100 and 200, stops
  // because 300 > 250, and leaves the clock at 250.
  const std::int64_t target = now_ms_ + ms;
  for (;;) {
    // The earliest due timer, ties broken by start order.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.seq < next->second.seq)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    const int id = next->first;
    Timer& timer = next->second;
    now_ms_ = timer.due;
    // Kept so that, after the handler, a timer the handler restarted under the same id (new seq)
    // is told apart from the one that fired.
    const std::uint64_t seq = timer.seq;
    // Re-arm before the handler runs, as a periodic window timer would; a
    // handler that kills or restarts the timer replaces this.
    timer.due += timer.period;
    Handler handler = timer.handler;
    ++fired_[id];
    // The handler may call start() or kill(), which take the same non-recursive mutex, so it must
    // run unlocked.
    lock.unlock();
    handler(id);
    lock.lock();
    // A timer whose period is 0 would fire forever within one advance.
    auto again = timers_.find(id);
    // A zero-period timer fires once and is then removed, unless its handler started it again.
    if (again != timers_.end() && again->second.seq == seq && again->second.period == 0) {
      timers_.erase(again);
    }
  }
  now_ms_ = target;
}

std::int64_t FakeClock::now_ms() const {
  std::lock_guard lock(mutex_);
  return now_ms_;
}

void FakeClock::refuse_next_starts(int count) {
  std::lock_guard lock(mutex_);
  refuse_ = count;
}

int FakeClock::fire_count(int id) const {
  std::lock_guard lock(mutex_);
  auto it = fired_.find(id);
  return it == fired_.end() ? 0 : it->second;
}

int FakeClock::period(int id) const {
  std::lock_guard lock(mutex_);
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.period;
}

bool FakeClock::start(int id, int ms, const void* owner, Handler handler) {
  std::lock_guard lock(mutex_);
  if (refuse_ > 0) {
    --refuse_;
    return false;
  }
  // A negative interval is clamped to 0, so such a timer fires once on the next advance, even
  // advance(0).
  const int period = ms < 0 ? 0 : ms;
  // Starting an id that is running replaces it with a fresh due time and sequence number; its fire
  // count is kept.
  timers_[id] = Timer{period, now_ms_ + period, next_seq_++, owner, std::move(handler)};
  return true;
}

void FakeClock::kill(int id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void FakeClock::kill_if_owner(int id, const void* owner) {
  std::lock_guard lock(mutex_);
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second.owner == owner) timers_.erase(it);
}

bool FakeClock::is_running(int id) const {
  std::lock_guard lock(mutex_);
  return timers_.count(id) != 0;
}

std::int64_t FakeClock::seconds_since_epoch() const {
  std::lock_guard lock(mutex_);
  // Integer division: 1999 ms of fake time adds 1 second, not 2.
  return epoch_seconds_ + now_ms_ / 1000;
}

LocalTime FakeClock::local_time() const {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch());
  std::tm tm{};
  // gmtime_r gives UTC, so the result does not depend on the host's time zone.
  gmtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                   tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace orvel::platform
