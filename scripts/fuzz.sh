#!/usr/bin/env bash
# Builds the libFuzzer targets listed in fuzz/targets.txt with clang and runs
# each for a bounded time (seconds, default 20), or, with --runs N, for N
# executions (the long run: ./scripts/fuzz.sh --runs 10000000). Before them,
# --max-len N caps the input size (libFuzzer's -max_len; by default it grows
# to 4096 bytes with the corpus). Further arguments name the targets to run
# (default: all). A crash fails the script
# and leaves the input that caused it in build-fuzz/. Each target's corpus
# grows in build-fuzz/corpus/ from the seeds kept in fuzz/seeds/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20
runs=""
max_len=""
if [ "${1:-}" = "--max-len" ]; then
  max_len=${2:?--max-len needs a size}
  shift 2
fi
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a count}
  shift 2
elif [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
only=("$@")

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_FUZZ=ON -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF >/dev/null

mapfile -t targets < <(grep -v '^\s*\(#\|$\)' fuzz/targets.txt || true)
[ ${#only[@]} -gt 0 ] && targets=("${only[@]}")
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
  limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  [ -n "$max_len" ] && limit+=(-max_len="$max_len")
  echo "fuzzing $t for ${runs:-${seconds}s}${runs:+ executions}"
  (cd "$build" && "./fuzz/$t" "${limit[@]}" -print_final_stats=1 \
      "corpus/$t" "${seeds[@]/#/../}" 2>"$t.log") || {
    echo "fuzz target $t failed:"; tail -n 40 "$build/$t.log"; exit 1; }
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/$t.log" || true
done
echo "fuzzing: ${#targets[@]} targets ran clean"
