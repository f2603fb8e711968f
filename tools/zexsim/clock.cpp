#include "clock.h"

#include <chrono>
#include <ctime>

namespace orvel::zexsim {

Millis SteadyClock::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SteadyClock::epoch_seconds() const {
  // The ZEX clock starts at the local wall time: its calendar is kept without
  // zones, so the local offset is folded in here once.
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<std::int64_t>(t) + local.tm_gmtoff;
}

ZexTime zex_time_from_seconds(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return ZexTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                 tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

std::int64_t seconds_from_zex_time(const ZexTime& z) {
  std::tm tm{};
  tm.tm_year = z.year - 1900;
  tm.tm_mon = z.month - 1;
  tm.tm_mday = z.day;
  tm.tm_hour = z.hour;
  tm.tm_min = z.minute;
  tm.tm_sec = z.second;
  return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace orvel::zexsim
