/*
 * Checks the frame encoder against fixed byte strings and its limits, then drives FrameDecoder
 * through a Recorder that keeps every callback in order. A table of decode cases is fed once whole
 * and again in chunks of 1 to 7 bytes, and both runs must give the same events. A long
 * pseudo-random stream of noise and frames is fed in random chunks and must be rebuilt exactly
 * from what the decoder reported. The last tests check how the decoder reports frame starts and
 * ends, and what expire() and reset() do with bytes still gathered.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/frame_bytes.h"

namespace orvel::link {
namespace {

using test::Bytes;
using test::encode;
using test::hex;
using test::text_bytes;
using test::operator+;

// Bytes run first, first+1, ... and wrap past 0xFF through the cast; counting(63, 0x90) gives 0x90
// up to 0xCE.
Bytes counting(std::size_t n, std::uint8_t first = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

// Everything the decoder reports, in order. Adjacent rejected runs are merged
// (how noise is cut into runs depends on how the bytes arrived).
struct Recorder : FrameDecoderEvents {
  // The defaulted == compares kind, type, bytes and raw, so AnyChunking also catches a frame whose
  // raw bytes differ between chunkings.
  struct Event {
    enum Kind { kFrame, kRejected } kind;
    std::uint16_t type = 0;
    Bytes bytes;  // payload of a frame, or the rejected bytes
    Bytes raw;    // the whole frame
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  int started = 0;
  int ended = 0;

  // Together with the check in on_frame_ended, starts and ends must strictly alternate and never
  // nest.
  void on_frame_started() override {
    EXPECT_EQ(started, ended) << "a frame started while one was under way";
    ++started;
  }
  void on_frame_ended() override {
    ++ended;
    EXPECT_EQ(started, ended) << "a frame ended that had not started";
  }
  void on_frame(const DecodedFrame& f) override {
    events.push_back({Event::kFrame, f.type, Bytes(f.payload, f.payload + f.payload_size),
                      Bytes(f.bytes, f.bytes + f.size)});
  }
  void on_rejected(const std::uint8_t* b, std::size_t n) override {
    ASSERT_GT(n, 0u);
    // Merging here is what lets the chunked and whole runs compare equal event for event.
    if (!events.empty() && events.back().kind == Event::kRejected) {
      events.back().bytes.insert(events.back().bytes.end(), b, b + n);
    } else {
      // A rejected run has type 0 and an empty raw, because replay() takes its bytes field
      // instead.
      events.push_back({Event::kRejected, 0, Bytes(b, b + n), {}});
    }
  }

  std::vector<std::pair<std::uint16_t, Bytes>> frames() const {
    std::vector<std::pair<std::uint16_t, Bytes>> out;
    for (const auto& e : events) {
      if (e.kind == Event::kFrame) out.emplace_back(e.type, e.bytes);
    }
    return out;
  }
  Bytes rejected() const {
    Bytes out;
    for (const auto& e : events) {
      if (e.kind == Event::kRejected) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
  }
  // Frames and rejected bytes put back together: the input, less what is
  // still gathered.
  Bytes replay() const {
    Bytes out;
    for (const auto& e : events) {
      const Bytes& b = e.kind == Event::kFrame ? e.raw : e.bytes;
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
};

// ---------------------------------------------------------------- encoder

TEST(FrameEncoder, WorkedExamples) {
  // Type 16 goes out as the single byte 0x90 (0x80 | 16) and C0 carries length 0. The check byte
  // AF makes 90 ^ C0 ^ AF = FF, and 90 ^ C2 ^ 00 ^ 05 ^ A8 is FF too.
  EXPECT_EQ(encode(16, {}), hex("BA EC 90 C0 AF BC"));
  EXPECT_EQ(encode(16, hex("00 05")), hex("BA EC 90 C2 00 05 A8 BC"));  // LOG_STATE_REQ
}

TEST(FrameEncoder, TypeSizeChangesAt0x7F) {
  struct Case {
    std::uint32_t type;
    Bytes type_bytes;
  };
  // Types up to 0x7E take one byte with the top bit set; from 0x7F on they take two bytes, high
  // byte first, top bit clear.
  for (const Case& c : {Case{0, hex("80")}, Case{0x7E, hex("FE")}, Case{0x7F, hex("00 7F")},
                        Case{0x80, hex("00 80")}, Case{0x7FFF, hex("7F FF")}}) {
    const Bytes f = encode(c.type, {});
    // The type starts at offset 2, after the two start marks BA EC.
    EXPECT_EQ(Bytes(f.begin() + 2, f.begin() + 2 + static_cast<long>(c.type_bytes.size())),
              c.type_bytes)
        << "type " << c.type;
    // The 5 fixed bytes are two start marks, length, check and end mark.
    EXPECT_EQ(f.size(), 5 + c.type_bytes.size());
  }
}

TEST(FrameEncoder, LengthByteAndCheckByteOverEveryLength) {
  for (std::size_t len = 0; len <= frame::kMaxPayload; ++len) {
    const Bytes f = encode(16, counting(len, 0xB0));
    ASSERT_EQ(f.size(), len + 6);
    // Only the low six bits hold the length; the top bits depend on the length's own bits, which
    // is_valid_length_byte accepts.
    EXPECT_EQ(f[3] & 0x3F, static_cast<int>(len));
    EXPECT_TRUE(frame::is_valid_length_byte(f[3])) << len;
    std::uint8_t x = 0;
    // The XOR runs from the type through the check byte and leaves out the start and end marks.
    for (std::size_t i = 2; i < f.size() - 1; ++i) x ^= f[i];
    EXPECT_EQ(x, 0xFF) << "type..check must XOR to 0xFF, length " << len;
    EXPECT_EQ(f.back(), 0xBC);
  }
}

TEST(FrameEncoder, RefusesWhatCannotBeFramed) {
  const Bytes big = counting(64);
  EncodedFrame f;
  // The 99 shows that a refused encode sets size back to 0.
  f.size = 99;
  EXPECT_FALSE(encode_frame(0x8000, big.data(), 1, f));
  EXPECT_EQ(f.size, 0u);
  EXPECT_FALSE(encode_frame(0xFFFFFFFF, big.data(), 1, f));
  EXPECT_FALSE(encode_frame(16, big.data(), 64, f));
  // A null payload is refused when bytes are asked for, but accepted for length 0.
  EXPECT_FALSE(encode_frame(16, nullptr, 1, f));
  EXPECT_TRUE(encode_frame(16, nullptr, 0, f));
  EXPECT_TRUE(encode_frame(0x7FFF, big.data(), 63, f));
  // The largest frame is 2 marks + 2 type bytes + length + 63 payload + check + end = 70 bytes.
  EXPECT_EQ(f.size, frame::kMaxFrameSize);
}

// ---------------------------------------------------------------- decoder

struct DecodeCase {
  const char* name;
  Bytes input;
  std::vector<std::pair<std::uint16_t, Bytes>> frames;
  Bytes rejected;
  std::size_t still_gathered = 0;  // bytes of an unfinished frame at the end
};

std::vector<DecodeCase> decode_cases() {
  const Bytes empty16 = hex("BA EC 90 C0 AF BC");
  const Bytes with_marks = hex("BA EC BC BA 00 FF 7F");  // payload bytes that look like marks
  const Bytes long_payload = counting(63, 0x90);
  // In these cases a start mark not followed by EC, a bad length, check or end byte, or a lone FF
  // type byte turns everything gathered into rejected bytes. A BA in the place that failed starts
  // a new frame. In UnfinishedFrameWaits, 83 announces 3 payload bytes, but only one follows, so 5
  // bytes stay gathered.
  return {
      {"EmptyPayload", empty16, {{16, {}}}, {}},
      {"LogStateRequest", hex("BA EC 90 C2 00 05 A8 BC"), {{16, hex("00 05")}}, {}},
      {"NoiseBeforeFrameIsForwarded", hex("01 02 EC BC") + empty16, {{16, {}}}, hex("01 02 EC BC")},
      {"StartMarkInsideNoiseEndsIt", hex("01 BA 02 BA") + empty16, {{16, {}}}, hex("01 BA 02 BA")},
      {"DoubledStartMark", hex("BA") + empty16, {{16, {}}}, hex("BA")},
      {"LengthBit7EqualsBit5RejectedAtThatByte", hex("BA EC 90 E0"), {}, hex("BA EC 90 E0")},
      {"LengthBit6EqualsBit0RejectedAtThatByte", hex("BA EC 90 C1"), {}, hex("BA EC 90 C1")},
      {"RestOfABadFrameIsNoise",
       hex("BA EC 90 20 AF BC") + empty16,
       {{16, {}}},
       hex("BA EC 90 20 AF BC")},
      {"BadCheckByte", hex("BA EC 90 C0 AE BC"), {}, hex("BA EC 90 C0 AE BC")},
      {"StartMarkAsBadCheckByteStartsANewFrame",
       hex("BA EC 90 C0") + empty16,
       {{16, {}}},
       hex("BA EC 90 C0")},
      {"WrongEndMark", hex("BA EC 90 C0 AF BD"), {}, hex("BA EC 90 C0 AF BD")},
      {"StartMarkInsteadOfEndMark",
       hex("BA EC 90 C0 AF") + empty16,
       {{16, {}}},
       hex("BA EC 90 C0 AF")},
      {"SecondByteNotAStartMark", hex("BA ED 90 C0 AF BC"), {}, hex("BA ED 90 C0 AF BC")},
      {"TypeByteFFRejected", hex("BA EC FF C0 00 BC"), {}, hex("BA EC FF C0 00 BC")},
      {"TwoByteTypes",
       encode(0x7F, {}) + encode(0x1234, hex("01")) + encode(0x7FFF, long_payload),
       {{0x7F, {}}, {0x1234, hex("01")}, {0x7FFF, long_payload}},
       {}},
      {"ShortTypeSentInTwoBytes", hex("BA EC 00 10 C0 2F BC"), {{16, {}}}, {}},
      {"FullPayloads",
       encode(16, long_payload) + encode(0x7E, long_payload),
       {{16, long_payload}, {0x7E, long_payload}},
       {}},
      {"MarksInsidePayloadAreData", encode(16, with_marks), {{16, with_marks}}, {}},
      {"EchoAndUnknownTypesAreDecoded",
       encode(14, text_bytes("beep")) + encode(15, {}) + encode(3, hex("AA")),
       {{14, text_bytes("beep")}, {15, {}}, {3, hex("AA")}},
       {}},
      {"UnfinishedFrameWaits", hex("07 BA EC 90 83 01"), {}, hex("07"), 5},
  };
}

class FrameDecoderCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FrameDecoderCases, WholeInput) {
  const DecodeCase& c = GetParam();
  Recorder r;
  FrameDecoder d(r);
  d.feed(c.input.data(), c.input.size());
  EXPECT_EQ(r.frames(), c.frames);
  EXPECT_EQ(r.rejected(), c.rejected);
  EXPECT_EQ(d.gathered(), c.still_gathered);
  // The decoder reports being inside a frame exactly when it still holds gathered bytes.
  EXPECT_EQ(d.in_frame(), c.still_gathered != 0);
}

// However the reader cuts the bytes into chunks, the result is the same.
TEST_P(FrameDecoderCases, AnyChunking) {
  const DecodeCase& c = GetParam();
  Recorder whole;
  FrameDecoder dw(whole);
  dw.feed(c.input.data(), c.input.size());
  for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
    Recorder r;
    FrameDecoder d(r);
    // The last chunk is shorter when the input size is not a multiple of chunk.
    for (std::size_t i = 0; i < c.input.size(); i += chunk) {
      d.feed(c.input.data() + i, std::min(chunk, c.input.size() - i));
    }
    EXPECT_EQ(r.events, whole.events) << "chunk " << chunk;
    EXPECT_EQ(d.gathered(), c.still_gathered);
  }
}

// gtest builds each test's name from the case name, so those names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FrameDecoderCases, ::testing::ValuesIn(decode_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecoder, LongMixedStreamInRandomChunksLosesNothing) {
  Bytes stream;
  std::vector<std::pair<std::uint16_t, Bytes>> frames;
  std::uint32_t seed = 12345;
  // A linear congruential step with a fixed seed, so every run gives the same stream. The comma
  // returns bits 16 to 30 of the new seed, 0 to 0x7FFF.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 300; ++i) {
    // Noise, sometimes with a start mark that the next byte rejects; a start
    // mark elsewhere could swallow the frame that follows, as on the line.
    Bytes noise = next() % 4 == 0 ? hex("BA 01") : Bytes{};
    for (std::uint32_t n = next() % 5; n > 0; --n) {
      const auto b = static_cast<std::uint8_t>(next());
      // Random noise never holds 0xBA, so a start mark only comes from the fixed BA 01 pair.
      noise.push_back(b == 0xBA ? 0x00 : b);
    }
    // About one frame in three gets a two-byte type from 0x100 to 0x70FF; the rest use type 16.
    const auto type = static_cast<std::uint16_t>(next() % 3 == 0 ? 0x100 + next() % 0x7000 : 16);
    Bytes payload(next() % 64);
    for (auto& b : payload) b = static_cast<std::uint8_t>(next());
    stream = stream + noise + encode(type, payload);
    frames.emplace_back(type, payload);
  }
  Recorder r;
  FrameDecoder d(r);
  for (std::size_t i = 0; i < stream.size();) {
    // Chunks of 1 to 64 bytes, cut short at the end of the stream.
    const std::size_t n = std::min<std::size_t>(1 + next() % 64, stream.size() - i);
    d.feed(stream.data() + i, n);
    i += n;
  }
  // Nothing may be left gathered: the last frame is complete, so every byte returns as a frame or
  // as a rejected run.
  EXPECT_EQ(r.replay(), stream);
  EXPECT_EQ(r.frames().size(), frames.size());
  EXPECT_EQ(r.frames(), frames);
}

// The frame time-out is armed once per frame and disarmed once per frame;
// noise between frames touches it not at all (it is armed from the reader
// thread, so every call would cost a trip to the user-interface thread).
TEST(FrameDecoder, TimerEventsOncePerFrame) {
  Recorder r;
  FrameDecoder d(r);
  const Bytes f = encode(16, counting(20));
  for (std::uint8_t b : f) {
    d.feed(&b, 1);
    // Until the frame ends, exactly one start has been seen, whichever byte came in.
    if (r.ended == 0) {
      EXPECT_EQ(r.started, 1);
    }
  }
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.ended, 1);

  const Bytes noise = hex("00 01 02 EC BC FF");
  for (std::uint8_t b : noise) d.feed(&b, 1);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.ended, 1);

  // A rejected frame ends; its trailing start mark begins the next one.
  const Bytes bad = hex("BA EC 90 BA");
  d.feed(bad.data(), bad.size());
  // 0xBA as a length byte has bit 7 equal to bit 5, so the frame is rejected and ends. The same BA
  // then starts a third frame, which is still open.
  EXPECT_EQ(r.started, 3);
  EXPECT_EQ(r.ended, 2);
  EXPECT_TRUE(d.in_frame());
}

TEST(FrameDecoder, ExpireForwardsWhatWasGathered) {
  Recorder r;
  FrameDecoder d(r);
  // With nothing gathered, expire() reports false and sends no callback.
  EXPECT_FALSE(d.expire());

  const Bytes half = hex("BA EC 90 83 01");
  d.feed(half.data(), half.size());
  EXPECT_TRUE(d.expire());
  EXPECT_EQ(r.rejected(), half);
  EXPECT_FALSE(d.in_frame());
  EXPECT_EQ(r.started, r.ended);

  // The next frame decodes normally.
  const Bytes f = encode(16, hex("01"));
  d.feed(f.data(), f.size());
  EXPECT_EQ(r.frames().size(), 1u);
}

TEST(FrameDecoder, ExpireRestartsAtATrailingStartMarkThenForwardsIt) {
  Recorder r;
  FrameDecoder d(r);
  const Bytes cut = hex("BA EC 90 83 BA");
  d.feed(cut.data(), cut.size());
  EXPECT_TRUE(d.expire());
  // Only the bytes before the trailing BA are forwarded; that BA begins a new frame, which raises
  // started to 2.
  EXPECT_EQ(r.rejected(), hex("BA EC 90 83"));
  EXPECT_TRUE(d.in_frame());  // the trailing 0xBA has its own time-out
  EXPECT_EQ(r.started, 2);

  // A lone start mark that times out is passed on for good; it does not
  // restart itself (and its timer) over and over on a quiet line.
  EXPECT_TRUE(d.expire());
  EXPECT_EQ(r.rejected(), cut);
  EXPECT_FALSE(d.in_frame());
  EXPECT_EQ(r.started, r.ended);
  EXPECT_FALSE(d.expire());
}

TEST(FrameDecoder, ResetDropsAndEndsTheFrame) {
  Recorder r;
  FrameDecoder d(r);
  const Bytes half = hex("BA EC 90");
  d.feed(half.data(), half.size());
  // reset() discards the gathered bytes without sending them to on_rejected, but it still ends the
  // frame.
  d.reset();
  EXPECT_FALSE(d.in_frame());
  EXPECT_EQ(r.ended, 1);
  EXPECT_TRUE(r.events.empty());
  // A second reset() on an idle decoder does not end a frame again.
  d.reset();
  EXPECT_EQ(r.ended, 1);
}

}  // namespace
}  // namespace orvel::link
