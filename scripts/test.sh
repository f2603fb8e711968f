#!/usr/bin/env bash
# Builds Orvel with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite (CTest), then each fuzz target for a short, bounded time.
# Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_SANITIZE=ON -DORVEL_BENCH=OFF
cmake --build "$build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300

./scripts/fuzz.sh "${ORVEL_FUZZ_SECONDS:-20}"
