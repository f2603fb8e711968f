#pragma once

#include "platform/wall_clock.h"

namespace orvel::platform {

// The machine's own clock, in the local time zone.
class SystemClock final : public WallClock {
 public:
  std::int64_t seconds_since_epoch() const override;
  LocalTime local_time() const override;
};

}  // namespace orvel::platform
