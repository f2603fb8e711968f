// The frame decoder runs on the main port's reader thread for every byte
// received. This measures it on a long stream of frames mixed with noise and
// compares the result with the fastest line the ZEX offers: 256000 baud, or
// 25,600 bytes per second. The counter x_line_rate is that ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "link/frame_codec.h"

namespace orvel::link {
namespace {

constexpr double kLineBytesPerSecond = 256000 / 10;

// Counts what comes out, so that nothing is optimised away.
struct CountingEvents final : FrameDecoderEvents {
  std::size_t frames = 0;
  std::size_t payload_bytes = 0;
  std::size_t rejected = 0;
  std::size_t timers = 0;
  void on_frame_started() override { ++timers; }
  void on_frame_ended() override { ++timers; }
  void on_frame(const DecodedFrame& f) override {
    ++frames;
    payload_bytes += f.payload_size;
  }
  void on_rejected(const std::uint8_t*, std::size_t count) override { rejected += count; }
};

// About 1 MB: frames of every length, mostly type 16, some two-byte types,
// some corrupted; noise between them, now and then with a start mark in it.
std::vector<std::uint8_t> make_stream() {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> out;
  out.reserve(1 << 20);
  while (out.size() < (1u << 20) - 128) {
    const std::size_t noise = rng() % 8 == 0 ? rng() % 12 : 0;
    for (std::size_t i = 0; i < noise; ++i) {
      const auto b = static_cast<std::uint8_t>(rng());
      out.push_back(b == frame::kStartMark1 && i + 1 < noise ? 0x00 : b);
    }
    std::uint8_t payload[frame::kMaxPayload];
    const std::size_t len = rng() % (frame::kMaxPayload + 1);
    for (std::size_t i = 0; i < len; ++i) payload[i] = static_cast<std::uint8_t>(rng());
    const std::uint32_t type = rng() % 10 == 0 ? 0x100 + rng() % 0x7000 : frame::kTypePacket;
    EncodedFrame f;
    encode_frame(type, payload, len, f);
    if (rng() % 50 == 0) f.bytes[f.size - 2] ^= 0x01;  // bad check byte
    out.insert(out.end(), f.data(), f.data() + f.size);
  }
  return out;
}

// `chunk` bytes per call, as the reader hands them over (at most 64).
void BM_DecodeMixedStream(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = make_stream();
  const auto chunk = static_cast<std::size_t>(state.range(0));
  CountingEvents events;
  FrameDecoder decoder(events);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
      decoder.feed(stream.data() + i, std::min(chunk, stream.size() - i));
    }
    benchmark::DoNotOptimize(events.frames);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
  const double bytes = static_cast<double>(stream.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  // How many times faster than the line can deliver.
  state.counters["x_line_rate"] = bytes / elapsed.count() / kLineBytesPerSecond;
  state.counters["frames"] =
      static_cast<double>(events.frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeMixedStream)->Arg(64)->Arg(1);

}  // namespace
}  // namespace orvel::link

BENCHMARK_MAIN();
