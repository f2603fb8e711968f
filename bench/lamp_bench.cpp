// The logic side of blinking: one tick of a shared blink clock stepping a
// thousand lamps, as a status window full of ringing stations would. The
// limit it is held against is the shortest step time, 62 ms; the counter
// x_budget is that time over the time of one tick. Painting is not measured.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "status/lamp.h"

namespace orvel::status {
namespace {

struct BenchLamp final : BlinkClient {
  Lamp lamp;
  int repaints = 0;
  void blink_step() override { repaints += lamp.step() ? 1 : 0; }
};

void BM_TickOfThousandLamps(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  platform::FakeClock clock;
  BlinkClocks clocks(clock);
  std::vector<BenchLamp> lamps(static_cast<std::size_t>(count));
  for (auto& l : lamps) {
    l.lamp.set(kLampBlue, kLampGreen, 13);  // 62 ms, 0xE8E8E8E8
    clocks.subscribe(&l, l.lamp.step_ms());
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) clock.advance(62);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
  int repaints = 0;
  for (const auto& l : lamps) repaints += l.repaints;
  benchmark::DoNotOptimize(repaints);
  state.SetItemsProcessed(state.iterations() * count);
  // How many ticks would fit in one step time.
  state.counters["x_budget"] = 62e-3 * static_cast<double>(state.iterations()) / elapsed.count();
}
BENCHMARK(BM_TickOfThousandLamps)->Arg(1000);

}  // namespace
}  // namespace orvel::status

BENCHMARK_MAIN();
