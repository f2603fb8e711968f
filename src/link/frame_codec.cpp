/*
 * Builds main-port frames into a fixed buffer and takes received bytes apart again with a state
 * machine. feed() finds the next start mark in noise with one memchr call and copies payload bytes
 * in runs, folding them into the running XOR check; every other state goes one byte at a time
 * through step(). begin_frame() opens each frame and end_frame() closes it, so the events see one
 * start and one end per frame. Delivered frames and rejected bytes reach the events in arrival
 * order.
 */
#include "link/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace orvel::link {

using namespace frame;

bool encode_frame(std::uint32_t type, const std::uint8_t* payload, std::size_t length,
                  EncodedFrame& out) {
  out.size = 0;
  // On failure nothing is written, because out.size was already set to zero.
  if (type > kMaxType || length > kMaxPayload || (payload == nullptr && length != 0)) {
    return false;
  }
  std::uint8_t* p = out.bytes.data();
  *p++ = kStartMark1;
  *p++ = kStartMark2;
  // The check covers the type, length and payload bytes, not the marks.
  std::uint8_t* const checked_from = p;
  // Type 16 becomes the one byte 0x90; type 0x200 becomes 0x02 0x00.
  if (type <= kMaxOneByteType) {
    *p++ = static_cast<std::uint8_t>(type + kOneByteTypeFlag);
  } else {
    *p++ = static_cast<std::uint8_t>(type >> 8);
    *p++ = static_cast<std::uint8_t>(type & 0xFF);
  }
  *p++ = length_byte(length);
  if (length != 0) std::memcpy(p, payload, length);
  p += length;
  std::uint8_t check = kCheckSeed;
  for (const std::uint8_t* q = checked_from; q != p; ++q) check ^= *q;
  *p++ = check;
  *p++ = kEndMark;
  out.size = static_cast<std::size_t>(p - out.bytes.data());
  return true;
}

void FrameDecoder::feed(const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + count;
  while (p != end) {
    switch (state_) {
      case State::kIdle: {
        // Everything up to the next start mark is noise, passed on as one run.
        const auto* mark = static_cast<const std::uint8_t*>(
            std::memchr(p, kStartMark1, static_cast<std::size_t>(end - p)));
        const std::uint8_t* const noise_end = mark ? mark : end;
        if (noise_end != p) events_.on_rejected(p, static_cast<std::size_t>(noise_end - p));
        // With no start mark, every byte was noise and the decoder stays idle.
        if (!mark) return;
        begin_frame();
        p = mark + 1;
        break;
      }
      case State::kPayload: {
        // Takes at most the payload bytes still missing, so bytes past the payload are left for
        // the check state.
        const std::size_t take =
            std::min<std::size_t>(length_ - count_, static_cast<std::size_t>(end - p));
        std::uint8_t* const dst = buffer_.data() + fill_;
        std::memcpy(dst, p, take);
        std::uint8_t x = check_;
        for (std::size_t i = 0; i < take; ++i) x ^= dst[i];
        check_ = x;
        fill_ += take;
        count_ = static_cast<std::uint8_t>(count_ + take);
        p += take;
        // A payload split across feed() calls resumes here, because count_ is kept between calls.
        if (count_ == length_) state_ = State::kCheck;
        break;
      }
      default:
        step(*p++);
        break;
    }
  }
}

void FrameDecoder::begin_frame() {
  // The start mark is kept in the buffer so that a rejection can hand it back; it is not part of
  // the check.
  buffer_[0] = kStartMark1;
  fill_ = 1;
  check_ = 0;
  state_ = State::kStartMark2;
  events_.on_frame_started();
}

void FrameDecoder::end_frame() {
  state_ = State::kIdle;
  fill_ = 0;
  events_.on_frame_ended();
}

// One byte in any state but idle and payload, which feed() handles in runs.
void FrameDecoder::step(std::uint8_t b) {
  // Every byte is stored first so that reject() can pass all of them back, the failing byte
  // included.
  buffer_[fill_++] = b;
  switch (state_) {
    case State::kStartMark2:
      if (b == kStartMark2) {
        state_ = State::kType;
      } else {
        reject();
      }
      return;
    case State::kType:
      check_ ^= b;
      if (b & kOneByteTypeFlag) {
        // 0xFF has the one-byte flag set but would mean type 0x7F, which only the two-byte form
        // may carry.
        if (b == kInvalidTypeByte) {
          reject();
          return;
        }
        type_ = static_cast<std::uint16_t>(b & 0x7F);
        payload_offset_ = kHeaderSizeShortType;
        state_ = State::kLength;
      } else {
        type_ = static_cast<std::uint16_t>(b << 8);
        state_ = State::kTypeLow;
      }
      return;
    case State::kTypeLow:
      check_ ^= b;
      type_ = static_cast<std::uint16_t>(type_ | b);
      payload_offset_ = kHeaderSizeLongType;
      state_ = State::kLength;
      return;
    case State::kLength:
      check_ ^= b;
      if (!is_valid_length_byte(b)) {
        reject();
        return;
      }
      length_ = static_cast<std::uint8_t>(b & kLengthMask);
      count_ = 0;
      // A zero length skips the payload state; the next byte is the check byte.
      state_ = length_ != 0 ? State::kPayload : State::kCheck;
      return;
    case State::kCheck:
      check_ ^= b;
      // check_ started at 0, so it now holds the XOR of everything from the type to the check
      // byte. A good frame makes that 0xFF.
      if (check_ == kCheckSeed) {
        state_ = State::kEndMark;
      } else {
        reject();
      }
      return;
    case State::kEndMark:
      if (b == kEndMark) {
        deliver();
      } else {
        reject();
      }
      return;
    case State::kIdle:
    case State::kPayload:
      return;  // not reached: feed() handles these
  }
}

// The gathered bytes were not a frame: pass them on and start over. A start
// mark that caused the rejection opens the next frame instead.
void FrameDecoder::reject() {
  // Example: BA EC 90 BA. The second BA is an invalid length byte, so BA EC 90 are rejected and a
  // new frame opens at that last BA.
  const bool restart = buffer_[fill_ - 1] == kStartMark1;
  const std::size_t count = restart ? fill_ - 1 : fill_;
  if (count != 0) events_.on_rejected(buffer_.data(), count);
  // The old frame ends before the new one begins, so the events see end and start in that order.
  end_frame();
  if (restart) begin_frame();
}

void FrameDecoder::deliver() {
  DecodedFrame f;
  f.type = type_;
  f.payload = buffer_.data() + payload_offset_;
  f.payload_size = length_;
  f.bytes = buffer_.data();
  f.size = fill_;
  events_.on_frame(f);
  end_frame();
}

bool FrameDecoder::expire() {
  if (state_ == State::kIdle) return false;
  if (fill_ == 1) {
    events_.on_rejected(buffer_.data(), 1);
    end_frame();
  } else {
    reject();
  }
  return true;
}

void FrameDecoder::reset() {
  // When idle, no frame is open, so no end event is sent twice.
  if (state_ != State::kIdle) end_frame();
}

}  // namespace orvel::link
