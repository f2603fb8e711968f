#!/usr/bin/env bash
# The status windows under their heaviest lamp load (256 station and 200 CO
# buttons, every lamp on a 62 ms pattern, both windows visible on a virtual
# display): the time to open the station window, and the program's CPU share
# over SECONDS (default 10), read from /proc outside the process.
#
#   ./scripts/bench_lamps.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build="$top/build-release"

if [ -z "${ORVEL_BENCH_INNER:-}" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORVEL_TESTS=OFF -DORVEL_BENCH=ON -DORVEL_FUZZ=OFF >/dev/null
  cmake --build "$build" --target status_lamps_load >/dev/null
  ORVEL_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$seconds"
fi

out=$(mktemp)
"$build/bench/status_lamps_load" >"$out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out"' EXIT
# Wait for the windows, then a second more for the first paints to settle.
for _ in $(seq 100); do
  grep -q '^blinking' "$out" && break
  sleep 0.1
done
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
cat "$out"
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "CPU over %d s: %.2f s, %.2f %% of one core\n", s, d / hz, 100 * d / hz / s }'
