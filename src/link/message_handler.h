#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace orvel::link {

// Returned by a handler for a code it does not know (or a variable-length
// message cut before its length byte): the dispatcher stops reading the
// payload there.
inline constexpr std::uint16_t kUnknownMessage = 0xFFFF;

// Length of a variable-length message `m` (starting at its code): its third
// byte counts the bytes after itself, and the length is never below the
// message's fixed part. Nothing when the count byte has not arrived.
inline std::optional<std::size_t> variable_message_length(std::span<const std::uint8_t> m,
                                                          std::size_t minimum) {
  if (m.size() < 3) return std::nullopt;
  return std::max<std::size_t>(minimum, std::size_t{m[2]} + 3);
}

// A handler of one family of received messages. handle() reads the message
// that starts at `offset` within `payload`, acts on it, and returns the
// message's length in bytes. A message cut short (the payload ends before
// its layout does) is not acted on, but its length is still returned: the
// fixed length, or for a variable-length message the length its count byte
// announces. User-interface thread only.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  // `code` is the 16-bit code (group byte and second byte), or for the
  // single-byte headers 0x82..0x86 the header byte itself.
  virtual std::uint16_t handle(std::uint16_t code, std::span<const std::uint8_t> payload,
                               std::size_t offset) = 0;
};

}  // namespace orvel::link
