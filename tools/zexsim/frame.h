#pragma once

// Frames on the ZEX line, through the link layer's frame codec:
//
//   BA EC  type  length  payload (0..63)  check  BC
//
// Type 16 carries protocol messages, 14 is an echo request, 15 its reply.
// This adapter gives the simulator whole frames and garbage runs as values,
// and keeps the frame time-out on the simulator's clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "clock.h"
#include "digits.h"

namespace orvel::zexsim {

inline constexpr std::size_t kMaxPayload = 63;
inline constexpr std::uint16_t kFrameEchoRequest = 14;
inline constexpr std::uint16_t kFrameEchoReply = 15;
inline constexpr std::uint16_t kFramePacket = 16;

std::uint8_t length_byte(std::size_t length);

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

  explicit FrameDecoder(Millis timeout = 1000);
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  std::vector<Item> feed(std::span<const std::uint8_t> bytes, Millis now);
  std::vector<Item> expire(Millis now);
  // When the incomplete frame times out; nullopt when no frame is under way.
  std::optional<Millis> deadline() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel::zexsim
