#include "frame.h"

namespace orvel::zexsim {

std::uint8_t length_byte(std::size_t length) {
  const auto l = static_cast<std::uint8_t>(length & 0x3F);
  return static_cast<std::uint8_t>(l | ((l & 0x20) ? 0 : 0x80) | ((l & 0x01) ? 0 : 0x40));
}

bool is_valid_length_byte(std::uint8_t b) {
  return (((b >> 7) ^ (b >> 5)) & 1) != 0 && (((b >> 6) ^ b) & 1) != 0;
}

Bytes encode_frame(std::uint16_t type, std::span<const std::uint8_t> payload) {
  if (type > 0x7FFF || payload.size() > kMaxPayload) return {};
  Bytes out{kStartMark1, kStartMark2};
  if (type <= 0x7E) {
    out.push_back(static_cast<std::uint8_t>(type + 0x80));
  } else {
    out.push_back(static_cast<std::uint8_t>(type >> 8));
    out.push_back(static_cast<std::uint8_t>(type & 0xFF));
  }
  out.push_back(length_byte(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  std::uint8_t check = 0xFF;
  for (std::size_t i = 2; i < out.size(); ++i) check ^= out[i];
  out.push_back(check);
  out.push_back(kEndMark);
  return out;
}

std::vector<FrameDecoder::Item> FrameDecoder::feed(std::span<const std::uint8_t> bytes,
                                                   Millis now) {
  std::vector<Item> out;
  for (std::uint8_t b : bytes) feed_byte(b, now, out);
  return out;
}

std::vector<FrameDecoder::Item> FrameDecoder::expire(Millis now) {
  std::vector<Item> out;
  if (state_ != 0 && now - started_ >= timeout_) reject(now, out);
  return out;
}

std::optional<Millis> FrameDecoder::deadline() const {
  if (state_ == 0) return std::nullopt;
  return started_ + timeout_;
}

void FrameDecoder::feed_byte(std::uint8_t b, Millis now, std::vector<Item>& out) {
  buffer_.push_back(b);
  switch (state_) {
    case 0:
      if (b != kStartMark1) return reject(now, out);
      started_ = now;
      state_ = 1;
      return;
    case 1:
      if (b != kStartMark2) return reject(now, out);
      state_ = 2;
      return;
    case 2:
      if (b & 0x80) {
        if (b == 0xFF) return reject(now, out);
        type_ = b & 0x7F;
        payload_start_ = 4;
        state_ = 4;
      } else {
        type_ = static_cast<std::uint16_t>(b << 8);
        payload_start_ = 5;
        state_ = 3;
      }
      return;
    case 3:
      type_ = static_cast<std::uint16_t>(type_ | b);
      state_ = 4;
      return;
    case 4:
      if (!is_valid_length_byte(b)) return reject(now, out);
      length_ = b & 0x3F;
      count_ = 0;
      state_ = length_ > 0 ? 5 : 6;
      return;
    case 5:
      if (++count_ == length_) state_ = 6;
      return;
    case 6: {
      std::uint8_t x = 0;
      for (std::size_t i = 2; i < buffer_.size(); ++i) x ^= buffer_[i];
      if (x != 0xFF) return reject(now, out);
      state_ = 7;
      return;
    }
    case 7: {
      if (b != kEndMark) return reject(now, out);
      Item item;
      item.is_frame = true;
      item.frame.type = type_;
      item.frame.payload.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(payload_start_),
                                buffer_.begin() + static_cast<std::ptrdiff_t>(payload_start_ + length_));
      out.push_back(std::move(item));
      reset();
      return;
    }
  }
}

void FrameDecoder::reject(Millis now, std::vector<Item>& out) {
  bool refeed = false;
  if (!buffer_.empty() && buffer_.back() == kStartMark1) {
    buffer_.pop_back();
    refeed = true;
  }
  if (!buffer_.empty()) {
    // Neighbouring garbage runs come back as one item.
    if (!out.empty() && !out.back().is_frame) {
      out.back().garbage.insert(out.back().garbage.end(), buffer_.begin(), buffer_.end());
    } else {
      Item item;
      item.garbage = buffer_;
      out.push_back(std::move(item));
    }
  }
  reset();
  if (refeed) feed_byte(kStartMark1, now, out);
}

void FrameDecoder::reset() {
  state_ = 0;
  buffer_.clear();
  type_ = 0;
  length_ = 0;
  count_ = 0;
}

}  // namespace orvel::zexsim
