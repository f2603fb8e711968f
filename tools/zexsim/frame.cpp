/*
 * Adapts the link layer's frame codec to the simulator's value types. Encoding hands the payload
 * to link::encode_frame and copies the result into Bytes, or returns nothing when the codec
 * refuses it. Decoding wraps a link::FrameDecoder whose event callbacks go to Impl, which collects
 * them as Items. feed() and expire() first store the simulator's time in Impl, then drive the
 * decoder, then hand over whatever Items it produced. deadline() is derived from the start time
 * recorded at the last start mark.
 */
#include "frame.h"

#include "link/frame_codec.h"

namespace orvel::zexsim {

std::uint8_t length_byte(std::size_t length) { return link::frame::length_byte(length); }

Bytes encode_frame(std::uint16_t type, std::span<const std::uint8_t> payload) {
  link::EncodedFrame f;
  // A refused frame comes back as an empty Bytes, so callers can tell failure by emptiness.
  if (!link::encode_frame(type, payload.data(), payload.size(), f)) return {};
  return Bytes(f.data(), f.data() + f.size);
}

// Collects what the link decoder reports into items, and notes when a frame
// began for the time-out.
struct FrameDecoder::Impl final : link::FrameDecoderEvents {
  // The decoder keeps this object as its event sink; it is declared last, so it is built after the
  // fields its callbacks write and destroyed before them.
  explicit Impl(Millis t) : timeout(t), decoder(*this) {}

  void on_frame_started() override {
    // The start is stamped with the time passed to the current feed() call, not with the arrival
    // time of the byte itself.
    started = now;
    in_frame = true;
  }
  void on_frame_ended() override { in_frame = false; }
  void on_frame(const link::DecodedFrame& f) override {
    Item item;
    item.is_frame = true;
    item.frame.type = f.type;
    item.frame.payload.assign(f.payload, f.payload + f.payload_size);
    items.push_back(std::move(item));
  }
  void on_rejected(const std::uint8_t* bytes, std::size_t count) override {
    // Neighbouring garbage runs come back as one item.
    if (items.empty() || items.back().is_frame) items.emplace_back();
    items.back().garbage.insert(items.back().garbage.end(), bytes, bytes + count);
  }

  // Swapping leaves items empty, so each Item is handed out exactly once.
  std::vector<Item> take() {
    std::vector<Item> out;
    out.swap(items);
    return out;
  }

  Millis timeout;
  Millis now = 0;
  Millis started = 0;
  bool in_frame = false;
  std::vector<Item> items;
  link::FrameDecoder decoder;
};

FrameDecoder::FrameDecoder(Millis timeout) : impl_(std::make_unique<Impl>(timeout)) {}

FrameDecoder::~FrameDecoder() = default;

std::vector<FrameDecoder::Item> FrameDecoder::feed(std::span<const std::uint8_t> bytes,
                                                   Millis now) {
  impl_->now = now;
  impl_->decoder.feed(bytes.data(), bytes.size());
  return impl_->take();
}

std::vector<FrameDecoder::Item> FrameDecoder::expire(Millis now) {
  impl_->now = now;
  // Example: started 500, timeout 1000: now 1499 leaves the frame running, now 1500 makes the
  // decoder give it up, and the dropped bytes arrive through on_rejected as garbage.
  if (impl_->in_frame && now - impl_->started >= impl_->timeout) impl_->decoder.expire();
  return impl_->take();
}

std::optional<Millis> FrameDecoder::deadline() const {
  if (!impl_->in_frame) return std::nullopt;
  return impl_->started + impl_->timeout;
}

}  // namespace orvel::zexsim
