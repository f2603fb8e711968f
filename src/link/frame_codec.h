#pragma once

// Encoder and decoder of the frames of frame_format.h. Neither does I/O or
// owns a thread: the encoder fills a buffer, the decoder is fed bytes and
// tells a FrameDecoderEvents what it found.

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/frame_format.h"

namespace orvel::link {

// One frame, built in place.
struct EncodedFrame {
  std::array<std::uint8_t, frame::kMaxFrameSize> bytes{};
  std::size_t size = 0;

  const std::uint8_t* data() const { return bytes.data(); }
};

// Frames `length` payload bytes as `type`. Returns false, leaving `out`
// empty, when the type is above 0x7FFF, the payload longer than 63 bytes, or
// `payload` null with a non-zero length.
bool encode_frame(std::uint32_t type, const std::uint8_t* payload, std::size_t length,
                  EncodedFrame& out);

// A checked frame as the decoder found it. The pointers are only valid during
// the call that reports it.
struct DecodedFrame {
  std::uint16_t type = 0;
  const std::uint8_t* payload = nullptr;
  std::size_t payload_size = 0;
  const std::uint8_t* bytes = nullptr;  // the whole frame, start mark to end mark
  std::size_t size = 0;
};

// What the decoder reports, on the thread that feeds it. A handler must not
// call back into the decoder that reports to it.
class FrameDecoderEvents {
 public:
  virtual ~FrameDecoderEvents() = default;
  // A start mark opened a frame: its time-out begins. Once per frame, not
  // per byte.
  virtual void on_frame_started() = 0;
  // The frame opened last is over (delivered, rejected or expired): its
  // time-out is no longer wanted.
  virtual void on_frame_ended() = 0;
  // A complete frame with a valid length byte, check byte and end mark, of
  // any type; which types mean something is the listener's business.
  virtual void on_frame(const DecodedFrame& frame) = 0;
  // Bytes that are not part of a frame, in the order they arrived. Together
  // with the frames, every byte fed comes out exactly once, in order.
  virtual void on_rejected(const std::uint8_t* bytes, std::size_t count) = 0;
};

// The byte-by-byte decoder of the main port. It runs on the reader thread for
// every byte received, so noise is scanned for the next start mark in one go
// and payload bytes are taken in blocks. Not thread-safe: the owner locks.
class FrameDecoder {
 public:
  enum class State : std::uint8_t {
    kIdle = 0,        // waiting for start mark 1
    kStartMark2 = 1,  // waiting for start mark 2
    kType = 2,        // first type byte
    kTypeLow = 3,     // second byte of a two-byte type
    kLength = 4,      // length byte
    kPayload = 5,     // payload bytes
    kCheck = 6,       // check byte
    kEndMark = 7,     // end mark
  };

  explicit FrameDecoder(FrameDecoderEvents& events) : events_(events) {}
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  void feed(const std::uint8_t* bytes, std::size_t count);

  // The frame time-out: the bytes gathered so far are rejected as by a bad
  // byte, and a trailing start mark starts the next frame afresh. A start
  // mark that is all there is has had its whole time-out already; it is
  // rejected for good, else it would restart its own time-out forever.
  // Returns false when no frame was under way.
  bool expire();

  // Back to idle; gathered bytes are dropped, and a frame under way is ended.
  void reset();

  State state() const { return state_; }
  bool in_frame() const { return state_ != State::kIdle; }
  std::size_t gathered() const { return fill_; }

 private:
  void begin_frame();
  void end_frame();
  void step(std::uint8_t b);
  void reject();
  void deliver();

  FrameDecoderEvents& events_;
  State state_ = State::kIdle;
  std::uint8_t check_ = 0;           // XOR of the bytes from the type on
  std::uint8_t length_ = 0;          // payload length L
  std::uint8_t count_ = 0;           // payload bytes received
  std::uint8_t payload_offset_ = 0;  // 4 or 5, by the size of the type
  std::uint16_t type_ = 0;
  std::size_t fill_ = 0;
  std::array<std::uint8_t, frame::kMaxFrameSize> buffer_{};
};

}  // namespace orvel::link
