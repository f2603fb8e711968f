#pragma once

// Frames on the ZEX line:
//
//   BA EC  type  length  payload (0..63)  check  BC
//
// type: 0..0x7E as one byte type + 0x80; 0x7F..0x7FFF as two bytes, high byte
// first with bit 7 clear. length: bits 0..5 the payload length L, bit 7 the
// complement of bit 5 of L, bit 6 the complement of bit 0 of L. check: 0xFF
// exclusive-or every byte from the type to the last payload byte.
// Type 16 carries protocol messages, 14 is an echo request, 15 its reply.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "clock.h"
#include "digits.h"

namespace orvel::zexsim {

inline constexpr std::uint8_t kStartMark1 = 0xBA;
inline constexpr std::uint8_t kStartMark2 = 0xEC;
inline constexpr std::uint8_t kEndMark = 0xBC;
inline constexpr std::size_t kMaxPayload = 63;
inline constexpr std::uint16_t kFrameEchoRequest = 14;
inline constexpr std::uint16_t kFrameEchoReply = 15;
inline constexpr std::uint16_t kFramePacket = 16;

std::uint8_t length_byte(std::size_t length);
bool is_valid_length_byte(std::uint8_t b);

// The frame of `payload`; empty when the type is above 0x7FFF or the payload
// longer than 63 bytes.
Bytes encode_frame(std::uint16_t type, std::span<const std::uint8_t> payload);

struct Frame {
  std::uint16_t type = 0;
  Bytes payload;
};

// Byte-by-byte frame decoder. Bytes that do not make a frame come back as
// garbage, in the order they arrived; a start mark inside garbage starts a
// new frame. A frame still incomplete `timeout` after its start mark is
// given up as garbage by expire().
class FrameDecoder {
 public:
  struct Item {
    bool is_frame = false;
    Frame frame;    // when is_frame
    Bytes garbage;  // otherwise
  };

  explicit FrameDecoder(Millis timeout = 1000) : timeout_(timeout) {}

  std::vector<Item> feed(std::span<const std::uint8_t> bytes, Millis now);
  std::vector<Item> expire(Millis now);
  // When the incomplete frame times out; nullopt when no frame is under way.
  std::optional<Millis> deadline() const;

 private:
  void feed_byte(std::uint8_t b, Millis now, std::vector<Item>& out);
  void reject(Millis now, std::vector<Item>& out);
  void reset();

  Millis timeout_;
  int state_ = 0;
  Bytes buffer_;
  std::uint16_t type_ = 0;
  std::size_t length_ = 0;
  std::size_t count_ = 0;
  std::size_t payload_start_ = 0;
  Millis started_ = 0;
};

}  // namespace orvel::zexsim
