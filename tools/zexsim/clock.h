#pragma once

// Time as the simulator sees it: a monotonic millisecond count for timers,
// and the ZEX's calendar clock derived from it.

#include <cstdint>

namespace orvel::zexsim {

using Millis = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale.
  virtual Millis now() const = 0;
  // Seconds since 1970-01-01 00:00 UTC, read once when the ZEX starts.
  virtual std::int64_t epoch_seconds() const = 0;
};

class SteadyClock final : public Clock {
 public:
  Millis now() const override;
  std::int64_t epoch_seconds() const override;
};

// A clock that moves only when told; for tests.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t epoch_seconds = 1718447400)  // 2024-06-15 10:30 UTC
      : epoch_(epoch_seconds) {}
  Millis now() const override { return now_; }
  std::int64_t epoch_seconds() const override { return epoch_; }
  void advance(Millis ms) { now_ += ms; }

 private:
  Millis now_ = 0;
  std::int64_t epoch_;
};

// Calendar time on the ZEX.
struct ZexTime {
  int year = 2024;  // full year
  int month = 1;    // 1..12
  int day = 1;
  int day_of_week = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Broken-down time of `seconds` since the epoch, read as the ZEX's local time
// without any zone offset (the ZEX keeps the time it was set to).
ZexTime zex_time_from_seconds(std::int64_t seconds);
std::int64_t seconds_from_zex_time(const ZexTime& t);

}  // namespace orvel::zexsim
