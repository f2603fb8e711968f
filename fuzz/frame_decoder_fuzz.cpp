// Arbitrary bytes through the frame decoder, cut into chunks as the reader
// would cut them, with the frame time-out firing now and then. Checked:
// - nothing is lost or doubled: the frames and the rejected bytes, put back
//   together in the order reported, are exactly the input;
// - every frame reported is well formed;
// - frames start and end in pairs, never nested;
// - the result equals that of a plain byte-at-a-time decoder written straight
//   from the state table, which the real one outruns by scanning noise and
//   copying payloads in blocks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/frame_codec.h"

namespace {

using orvel::link::DecodedFrame;
using orvel::link::FrameDecoder;
using orvel::link::FrameDecoderEvents;
namespace frame = orvel::link::frame;
using Bytes = std::vector<std::uint8_t>;

void check(bool ok) {
  if (!ok) std::abort();
}

// What came out, as one list: frames and runs of rejected bytes (adjacent
// runs merged, since how noise is cut depends on the chunks).
struct Item {
  bool is_frame = false;
  std::uint16_t type = 0;
  Bytes bytes;  // the whole frame, or the rejected run
  Bytes payload;
  bool operator==(const Item&) const = default;
};

struct Output {
  std::vector<Item> items;
  void frame(std::uint16_t type, Bytes raw, Bytes payload) {
    items.push_back({true, type, std::move(raw), std::move(payload)});
  }
  void rejected(const std::uint8_t* b, std::size_t n) {
    if (!items.empty() && !items.back().is_frame) {
      items.back().bytes.insert(items.back().bytes.end(), b, b + n);
    } else {
      items.push_back({false, 0, Bytes(b, b + n), {}});
    }
  }
};

struct Events final : FrameDecoderEvents {
  Output out;
  bool open = false;
  void on_frame_started() override {
    check(!open);
    open = true;
  }
  void on_frame_ended() override {
    check(open);
    open = false;
  }
  void on_frame(const DecodedFrame& f) override {
    check(open);
    check(f.size >= 6 && f.size <= frame::kMaxFrameSize);
    check(f.bytes[0] == frame::kStartMark1 && f.bytes[1] == frame::kStartMark2);
    check(f.bytes[f.size - 1] == frame::kEndMark);
    check(f.payload_size <= frame::kMaxPayload);
    check(f.payload + f.payload_size == f.bytes + f.size - 2);
    check(frame::is_valid_length_byte(f.payload[-1]));
    std::uint8_t x = 0;
    for (const std::uint8_t* p = f.bytes + 2; p != f.bytes + f.size - 1; ++p) x ^= *p;
    check(x == frame::kCheckSeed);
    out.frame(f.type, Bytes(f.bytes, f.bytes + f.size),
              Bytes(f.payload, f.payload + f.payload_size));
  }
  void on_rejected(const std::uint8_t* b, std::size_t n) override {
    check(n > 0);
    out.rejected(b, n);
  }
};

// The state table, one byte at a time, nothing clever.
class PlainDecoder {
 public:
  void feed(std::uint8_t b) {
    buf_.push_back(b);
    switch (state_) {
      case 0:
        if (b == frame::kStartMark1) {
          state_ = 1;
        } else {
          reject();
        }
        break;
      case 1:
        if (b == frame::kStartMark2) {
          state_ = 2;
        } else {
          reject();
        }
        break;
      case 2:
        if (b & 0x80) {
          type_ = b & 0x7F;
          if (type_ == 0x7F) {
            reject();
          } else {
            state_ = 4;
          }
        } else {
          type_ = static_cast<std::uint16_t>(b * 256);
          state_ = 3;
        }
        break;
      case 3:
        type_ = static_cast<std::uint16_t>(type_ + b);
        state_ = 4;
        break;
      case 4:
        if (frame::is_valid_length_byte(b)) {
          len_ = b & 0x3F;
          count_ = 0;
          state_ = len_ > 0 ? 5 : 6;
        } else {
          reject();
        }
        break;
      case 5:
        if (++count_ == len_) state_ = 6;
        break;
      case 6: {
        std::uint8_t x = 0;
        for (std::size_t i = 2; i < buf_.size(); ++i) x ^= buf_[i];
        if (x == 0xFF) {
          state_ = 7;
        } else {
          reject();
        }
        break;
      }
      case 7:
        if (b == frame::kEndMark) {
          const std::size_t at = (buf_[2] & 0x80) ? 4 : 5;
          out.frame(type_, buf_,
                    Bytes(buf_.begin() + static_cast<long>(at),
                          buf_.begin() + static_cast<long>(at + len_)));
          reset();
        } else {
          reject();
        }
        break;
    }
  }
  void expire() {
    if (state_ == 0) return;
    if (buf_.size() == 1) {  // a lone start mark goes for good
      out.rejected(buf_.data(), 1);
      reset();
    } else {
      reject();
    }
  }
  bool idle() const { return state_ == 0; }
  Output out;

 private:
  void reject() {
    const bool again = !buf_.empty() && buf_.back() == frame::kStartMark1;
    if (again) buf_.pop_back();
    if (!buf_.empty()) out.rejected(buf_.data(), buf_.size());
    reset();
    if (again) feed(frame::kStartMark1);
  }
  void reset() {
    state_ = 0;
    buf_.clear();
  }
  int state_ = 0;
  Bytes buf_;
  std::uint16_t type_ = 0;
  int len_ = 0;
  int count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size (1..64) and how often the frame
  // time-out fires between chunks (never, or every 1st, 2nd or 3rd chunk).
  const std::size_t chunk = data[0] % 64 + 1;
  const unsigned expire_every = data[0] >> 6;
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  Events events;
  FrameDecoder decoder(events);
  PlainDecoder plain;
  unsigned chunks = 0;
  for (std::size_t i = 0; i < count; i += chunk) {
    const std::size_t n = count - i < chunk ? count - i : chunk;
    decoder.feed(bytes + i, n);
    for (std::size_t k = 0; k < n; ++k) plain.feed(bytes[i + k]);
    check(decoder.in_frame() == !plain.idle());
    if (expire_every != 0 && ++chunks % expire_every == 0) {
      decoder.expire();
      plain.expire();
    }
  }
  // A quiet line: the time-out clears whatever is left, in at most two
  // expiries (a trailing start mark gets one of its own).
  for (int i = 0; i < 2; ++i) {
    decoder.expire();
    plain.expire();
  }
  check(!decoder.in_frame() && !events.open && decoder.gathered() == 0);

  Bytes replay;
  for (const Item& item : events.out.items)
    replay.insert(replay.end(), item.bytes.begin(), item.bytes.end());
  check(replay == Bytes(bytes, bytes + count));
  check(events.out.items == plain.out.items);
  return 0;
}
