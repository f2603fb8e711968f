/*
 * Wall-clock time from std::time, broken into local fields by the reentrant localtime_r.
 */
#include "platform/posix/system_clock.h"

#include <ctime>

namespace orvel::platform {

std::int64_t SystemClock::seconds_since_epoch() const {
  return static_cast<std::int64_t>(std::time(nullptr));
}

LocalTime SystemClock::local_time() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1; the weekday
  // stays 0 for Sunday.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                   tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

}  // namespace orvel::platform
