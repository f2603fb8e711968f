#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/timer_service.h"
#include "platform/wall_clock.h"

namespace orvel::platform {

// Time under a test's control: a timer service and a wall clock that only move
// when the test calls advance(). Timers that fall due during an advance fire
// in the order of their due times (ties in the order they were started), each
// with the clock set to its due time. start() and kill() are thread-safe;
// handlers run on the thread that calls advance().
class FakeClock final : public TimerService, public WallClock {
 public:
  explicit FakeClock(std::int64_t epoch_seconds = 1'700'000'000);

  void advance(std::int64_t ms);
  std::int64_t now_ms() const;

  // Refuse the next `count` timer starts, as a system out of timers would.
  void refuse_next_starts(int count);
  // How often `id` has fired so far.
  int fire_count(int id) const;
  // The period `id` was last started with, or 0 when it is not running.
  int period(int id) const;

  bool start(int id, int ms, const void* owner, Handler handler) override;
  void kill(int id) override;
  void kill_if_owner(int id, const void* owner) override;
  bool is_running(int id) const override;

  std::int64_t seconds_since_epoch() const override;
  LocalTime local_time() const override;  // UTC calendar of the fake time

 private:
  struct Timer {
    int period = 0;
    std::int64_t due = 0;
    std::uint64_t seq = 0;
    const void* owner = nullptr;
    Handler handler;
  };
  mutable std::mutex mutex_;
  std::int64_t epoch_seconds_;
  std::int64_t now_ms_ = 0;
  std::uint64_t next_seq_ = 0;
  int refuse_ = 0;
  std::map<int, Timer> timers_;
  std::map<int, int> fired_;
};

}  // namespace orvel::platform
