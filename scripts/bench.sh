#!/usr/bin/env bash
# Builds the benchmarks in a Release build (build-release) and runs each one.
# Extra arguments go to every benchmark program, for example
#   ./scripts/bench.sh --benchmark_filter=Decode --benchmark_min_time=2
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVEL_TESTS=OFF -DORVEL_BENCH=ON -DORVEL_FUZZ=OFF >/dev/null

# Every program in bench/ whose name ends in _bench is a benchmark.
mapfile -t benches < <(ninja -C "$build" -t targets all |
  sed -n 's/^bench\/\([A-Za-z0-9_]*_bench\): CXX_EXECUTABLE_LINKER.*/\1/p' | sort -u)
if [ ${#benches[@]} -eq 0 ]; then
  echo "benchmarks: none defined"
  exit 0
fi
cmake --build "$build" --target "${benches[@]}"

for b in "${benches[@]}"; do
  echo "== $b"
  "$build/bench/$b" "$@"
done
