#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::link {

// Sends one protocol payload framed as a type-16 frame on the main port.
// Implemented by PacketLink; faked in tests of the message layer.
class PacketSender {
 public:
  virtual ~PacketSender() = default;
  // False when the frame cannot be built, the main port is closed or its
  // ring is full; the payload is then lost.
  virtual bool send_packet(const std::uint8_t* bytes, std::size_t count) = 0;
};

}  // namespace orvel::link
