#!/usr/bin/env bash
# Builds the tests of the serial threads (ports and the packet link) with
# ThreadSanitizer (in build-tsan) and runs
# them. Any data race report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
tests=(serial_port_test port_settings_test packet_link_test texts_test)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_TSAN=ON -DORVEL_BENCH=OFF >/dev/null
cmake --build "$build" --target "${tests[@]}"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Kernels that randomise more address bits than this TSan runtime expects
# make it abort at start-up; the programs then run with randomisation off.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  runner=(setarch "$(uname -m)" -R)
fi

for t in "${tests[@]}"; do
  program=$(find "$build/tests" -type f -name "$t" -perm -u+x | head -n 1)
  [ -n "$program" ] || { echo "tsan: $t was not built"; exit 1; }
  echo "tsan: $t"
  "${runner[@]}" "$program" --gtest_brief=1 2>&1 | tee "$build/$t.log" | tail -n 3
  if grep -q "WARNING: ThreadSanitizer" "$build/$t.log"; then
    echo "tsan: $t reported data races (see $build/$t.log)"
    exit 1
  fi
done
echo "tsan: ${#tests[@]} test programs ran clean"
