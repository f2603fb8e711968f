#pragma once

#include <cstdint>
#include <span>

#include "link/incoming_messages.h"

namespace orvel::link {

// What a test's splitter gives for a code the console does not know.
inline constexpr std::uint16_t kUnknownMessage = 0xFFFF;

// A handler of one family of received messages (the station table, the
// trunk table, the attendant feature query, the keyset). The dispatcher has
// split the payload and checked the length: `message` is one whole message
// of kind `info`, from its code on, exactly as long as its rule says; a
// message cut short never reaches a handler. User-interface thread only.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual void handle(const IncomingMessage& info, std::span<const std::uint8_t> message) = 0;
};

}  // namespace orvel::link
