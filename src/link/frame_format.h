#pragma once

// The frame on the main port's wire, shared by the encoder and the decoder.
//
//   byte 0        0xBA                 start mark 1
//   byte 1        0xEC                 start mark 2
//   byte 2        type + 0x80          one-byte type 0..0x7E (0x80..0xFE; 0xFF invalid)
//     or 2..3     type >> 8, type      two-byte type 0x7F..0x7FFF, high byte first
//                                      (the high byte has bit 7 clear)
//   next          length byte          bits 0..5: L = 0..63; bit 7 = NOT bit 5 of L,
//                                      bit 6 = NOT bit 0 of L
//   next L        payload
//   next          check byte           0xFF ^ every byte from the type to the last
//                                      payload byte, so type..check XOR to 0xFF
//   last          0xBC                 end mark
//
// Example, type 16 without payload: BA EC 90 C0 AF BC.
// At most 2 + 2 + 1 + 63 + 1 + 1 = 70 bytes.

#include <cstddef>
#include <cstdint>

namespace orvel::link::frame {

inline constexpr std::uint8_t kStartMark1 = 0xBA;
inline constexpr std::uint8_t kStartMark2 = 0xEC;
inline constexpr std::uint8_t kEndMark = 0xBC;

inline constexpr std::uint32_t kMaxOneByteType = 0x7E;
inline constexpr std::uint32_t kMaxType = 0x7FFF;
inline constexpr std::uint8_t kOneByteTypeFlag = 0x80;  // set on a one-byte type
inline constexpr std::uint8_t kInvalidTypeByte = 0xFF;  // would be type 0x7F in one byte

inline constexpr std::size_t kMaxPayload = 63;
inline constexpr std::uint8_t kLengthMask = 0x3F;
inline constexpr std::uint8_t kCheckSeed = 0xFF;

inline constexpr std::size_t kHeaderSizeShortType = 4;  // marks, type, length
inline constexpr std::size_t kHeaderSizeLongType = 5;
inline constexpr std::size_t kTrailerSize = 2;  // check byte, end mark
inline constexpr std::size_t kMaxFrameSize = kHeaderSizeLongType + kMaxPayload + kTrailerSize;
static_assert(kMaxFrameSize == 70);

// Frame types in use.
inline constexpr std::uint16_t kTypeEchoRequest = 14;  // answered with a reply of the same payload
inline constexpr std::uint16_t kTypeEchoReply = 15;
inline constexpr std::uint16_t kTypePacket = 16;  // one or more protocol messages

// The length byte for a payload of `length` (0..63) bytes.
constexpr std::uint8_t length_byte(std::size_t length) {
  const auto l = static_cast<std::uint8_t>(length & kLengthMask);
  return static_cast<std::uint8_t>(l | ((l & 0x20) ? 0 : 0x80) | ((l & 0x01) ? 0 : 0x40));
}

// A length byte is valid when bit 7 differs from bit 5 and bit 6 from bit 0.
constexpr bool is_valid_length_byte(std::uint8_t b) {
  return (((b >> 7) ^ (b >> 5)) & 1) != 0 && (((b >> 6) ^ b) & 1) != 0;
}

static_assert(length_byte(0) == 0xC0 && length_byte(1) == 0x81 && length_byte(32) == 0x60 &&
              length_byte(63) == 0x3F);

}  // namespace orvel::link::frame
