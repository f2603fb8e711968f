#pragma once

#include <cstdint>

namespace orvel::link {

// Idle states of the attendant's own station, the only states in which the
// ZEX accepts key strings from the console.
inline constexpr std::uint8_t STEXT_IDLE = 0x40;            // "@"
inline constexpr std::uint8_t STEXT_IDLE_WITH_DND = 0x41;   // "A"
inline constexpr std::uint8_t STEXT_IDLE_WITH_RING = 0x42;  // "B"

// What the link layer needs to know about the console's session: implemented
// by the log-on layer. User-interface thread only.
class ConsoleState {
 public:
  virtual ~ConsoleState() = default;
  virtual bool is_logged_on() const = 0;
  // The own station's state byte as last reported by the ZEX.
  virtual std::uint8_t own_station_state() const = 0;
  // The station index of the attendant's own station; -1 before the ZEX
  // has told it.
  virtual int own_station() const { return -1; }
};

}  // namespace orvel::link
