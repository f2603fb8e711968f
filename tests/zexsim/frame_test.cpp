/*
 * Checks the simulator's frame code from frame.h. encode_frame and length_byte are tested against
 * fixed bytes and limits. FrameDecoder is tested on round trips, on bytes that must come back as
 * garbage, and on a frame cut off until its timeout. The encoder is also checked against the
 * tests' own FrameReader. FrameDecoder::feed takes bytes with a time and returns items that are
 * each a frame or garbage, and expire() gives up a partial frame once its deadline has passed.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include "console_side.h"

namespace orvel::zexsim {
namespace {

TEST(FrameEncode, KnownFrames) {
  struct Case {
    const char* name;
    std::uint16_t type;
    Bytes payload;
    Bytes expected;
  };
  // In the first case the type byte is 16|0x80 = 0x90, the length byte 0xC0 and the check
  // 0xFF^0x90^0xC0 = 0xAF; type 0x0123 needs two type bytes.
  const Case cases[] = {
      {"empty packet", 16, {}, {0xBA, 0xEC, 0x90, 0xC0, 0xAF, 0xBC}},
      {"state request", 16, {0x00, 0x05}, {0xBA, 0xEC, 0x90, 0xC2, 0x00, 0x05, 0xA8, 0xBC}},
      {"two-byte type", 0x0123, {0x41}, {0xBA, 0xEC, 0x01, 0x23, 0x81, 0x41, 0x1D, 0xBC}},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_frame(c.type, c.payload), c.expected) << c.name;
}

TEST(FrameEncode, LengthByteAndRefusals) {
  // Bit 7 is the inverse of bit 5, and bit 6 the inverse of bit 0. The largest payload, 63 bytes,
  // is framed in 63 + 6 = 69 bytes.
  EXPECT_EQ(length_byte(0), 0xC0);
  EXPECT_EQ(length_byte(1), 0x81);
  EXPECT_EQ(length_byte(32), 0x60);
  EXPECT_EQ(length_byte(63), 0x3F);
  EXPECT_TRUE(encode_frame(16, Bytes(64, 0)).empty());
  EXPECT_TRUE(encode_frame(0x8000, Bytes{}).empty());
  EXPECT_EQ(encode_frame(16, Bytes(63, 0)).size(), 69u);
}

// Payloads that contain the marks themselves must come through unchanged.
TEST(FrameDecode, RoundTrip) {
  const Bytes payloads[] = {{}, {0xBA, 0xEC, 0xBC}, Bytes(63, 0xBA), {0x00, 0x0B}, {0xFF}};
  for (std::uint16_t type : {14, 15, 16, 0x7F, 0x7FFF}) {
    for (const auto& p : payloads) {
      FrameDecoder d;
      const auto items = d.feed(encode_frame(type, p), 0);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_TRUE(items[0].is_frame);
      EXPECT_EQ(items[0].frame.type, type);
      EXPECT_EQ(items[0].frame.payload, p);
    }
  }
}

TEST(FrameDecode, BytesThatAreNotFramesComeBackAsGarbage) {
  const Bytes good = encode_frame(16, Bytes{0x00, 0x05});
  // In good (BA EC 90 C2 00 05 A8 BC) index 3 is the length byte, 6 the check and 7 the end mark;
  // 0x02 breaks the length rule because bits 7 and 5 are both clear.
  Bytes bad_length = good;
  bad_length[3] = 0x02;  // bit 7 equals bit 5
  Bytes bad_check = good;
  bad_check[6] ^= 0x01;
  Bytes bad_end = good;
  bad_end[7] = 0x00;
  struct Case {
    const char* name;
    Bytes input;
    Bytes garbage;
    int frames;
  };
  const auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"noise before a frame", cat({0x11, 0x22, 0x33}, good), {0x11, 0x22, 0x33}, 1},
      {"start mark inside noise", cat({0x11, 0xBA, 0x22}, good), {0x11, 0xBA, 0x22}, 1},
      {"noise ending in a start mark", cat({0x11, 0xBA}, good), {0x11, 0xBA}, 1},
      {"invalid length byte", bad_length, bad_length, 0},
      {"wrong check byte", bad_check, bad_check, 0},
      {"wrong end mark", bad_end, bad_end, 0},
      {"invalid one-byte type", {0xBA, 0xEC, 0xFF, 0x01}, {0xBA, 0xEC, 0xFF, 0x01}, 0},
  };
  for (const auto& c : cases) {
    FrameDecoder d;
    Bytes garbage;
    int frames = 0;
    for (const auto& item : d.feed(c.input, 0)) {
      if (item.is_frame) {
        ++frames;
      } else {
        garbage.insert(garbage.end(), item.garbage.begin(), item.garbage.end());
      }
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(garbage, c.garbage) << c.name;
  }
}

TEST(FrameDecode, FrameCutHalfwayIsGivenUpAfterTheTimeout) {
  const Bytes good = encode_frame(16, Bytes{0x00, 0x05, 0x01});
  // With a timeout of 260, a half frame fed at 1000 has deadline 1260, and only expire() at 1260
  // or later hands it back as garbage.
  FrameDecoder d(260);
  EXPECT_TRUE(d.feed(Bytes(good.begin(), good.begin() + 4), 1000).empty());
  ASSERT_TRUE(d.deadline().has_value());
  EXPECT_EQ(*d.deadline(), 1260);
  EXPECT_TRUE(d.expire(1259).empty());
  const auto items = d.expire(1260);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].garbage, Bytes(good.begin(), good.begin() + 4));
  // The decoder is ready for the next frame.
  const auto next = d.feed(good, 2000);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(next[0].is_frame);
}

// The console-side reader of the tests and the simulator's encoder agree.
TEST(FrameDecode, TestReaderReadsSimulatorFrames) {
  // Payloads of 0, 20 and 40 bytes of 0xBA fill the frames with start marks, yet only the two
  // leading noise bytes may end up as garbage.
  zexsim_test::FrameReader r;
  Bytes stream = {0x01, 0x02};
  for (int i = 0; i < 3; ++i) {
    const Bytes f = encode_frame(16, Bytes(static_cast<std::size_t>(i * 20), 0xBA));
    stream.insert(stream.end(), f.begin(), f.end());
  }
  r.feed(stream);
  for (int i = 0; i < 3; ++i) {
    const auto f = r.next();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->check_ok);
    EXPECT_EQ(f->payload.size(), static_cast<std::size_t>(i * 20));
  }
  EXPECT_EQ(r.garbage(), (Bytes{0x01, 0x02}));
}

}  // namespace
}  // namespace orvel::zexsim
