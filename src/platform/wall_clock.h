#pragma once

#include <cstdint>

namespace orvel::platform {

// Calendar time in the local time zone.
struct LocalTime {
  int year = 1970;      // full year, for example 2026
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int day_of_week = 4;  // 0 Sunday .. 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend constexpr bool operator==(const LocalTime&, const LocalTime&) = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Whole seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t seconds_since_epoch() const = 0;
  virtual LocalTime local_time() const = 0;
};

}  // namespace orvel::platform
