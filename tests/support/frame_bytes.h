#pragma once

// Byte helpers for tests of the frames on the line.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "link/frame_codec.h"

namespace orvel::test {

using Bytes = std::vector<std::uint8_t>;

// "BA EC 90" -> {0xBA, 0xEC, 0x90}
inline Bytes hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) {
    out.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
  }
  return out;
}

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The whole frame of `payload` as `type`; a frame that cannot be built
// fails the test.
inline Bytes encode(std::uint32_t type, const Bytes& payload) {
  link::EncodedFrame f;
  EXPECT_TRUE(link::encode_frame(type, payload.data(), payload.size(), f)) << "type " << type;
  return Bytes(f.data(), f.data() + f.size);
}

}  // namespace orvel::test
