#!/usr/bin/env bash
# Builds the libFuzzer targets listed in fuzz/targets.txt with clang and runs
# each for a bounded time (seconds, default 20). A crash fails the script and
# leaves the input that caused it in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_FUZZ=ON -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF >/dev/null

mapfile -t targets < <(grep -v '^\s*\(#\|$\)' fuzz/targets.txt || true)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzzing: no targets listed"
  exit 0
fi
cmake --build "$build" --target "${targets[@]}"

for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
  echo "fuzzing $t for ${seconds}s"
  (cd "$build" && "./fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
      "corpus/$t" "${seeds[@]/#/../}" 2>"$t.log") || {
    echo "fuzz target $t failed:"; tail -n 40 "$build/$t.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "$build/$t.log" || true
done
echo "fuzzing: ${#targets[@]} targets ran clean"
