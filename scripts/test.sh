#!/usr/bin/env bash
# Builds Orvel with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite (CTest), a one-minute soak run against the simulator,
# then each fuzz target for a short, bounded time.
# Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/format.sh --check

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_SANITIZE=ON -DORVEL_BENCH=OFF
cmake --build "$build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300 | tee "$build/ctest.log"
# tee hides ctest's status: a failed test must still fail the run.
summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$build/ctest.log" | tail -n 1)
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$summary")
if [ -z "$summary" ] || [ "$failed" != 0 ]; then
  echo "tests: ${total:-0} run, ${failed:-unknown} failed"
  exit 1
fi

skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .*\(Skipped\)$' "$build/ctest.log" || true)

# The soak run's short version: heavy traffic at 256000 baud, no frame lost,
# no log-off, memory flat (scripts/soak.sh SECONDS runs it longer).
./scripts/soak.sh "${ORVEL_SOAK_SECONDS:-60}" "$build"

./scripts/fuzz.sh "${ORVEL_FUZZ_SECONDS:-20}"
echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
