#pragma once

#include <cstddef>

namespace orvel::platform {

// The length of the UTF-8 sequence that `lead` starts: 1 to 4, or 0 when
// `lead` cannot start one (a continuation byte or an invalid byte).
constexpr std::size_t utf8_sequence_length(unsigned char lead) {
  return lead < 0x80           ? 1
         : (lead >> 5) == 0x6  ? 2
         : (lead >> 4) == 0xE  ? 3
         : (lead >> 3) == 0x1E ? 4
                               : 0;
}

}  // namespace orvel::platform
