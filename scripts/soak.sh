#!/usr/bin/env bash
# The soak run: the console's session (orvel-monitor --logon, with its
# databases) against zexsim playing the largest system at 256000 baud with
# heavy traffic, for SECONDS (default 3600). It fails unless
#   - the supervision never logged the attendant off while the line was up,
#   - every frame the simulator sent was received whole or rejected,
#   - resident memory stayed flat (grew by at most GROWTH_KB, default 8192,
#     from the end of the download to the end of the run).
#
#   scripts/soak.sh [SECONDS] [BUILD_DIR]      (defaults: 3600, build-release)
#
# The test command runs a 60-second version on its sanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
build=${2:-build-release}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
growth_limit=${GROWTH_KB:-8192}

if [ ! -x "$build/tools/monitor/orvel-monitor" ] || [ ! -x "$build/tools/zexsim/zexsim" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF \
    -DORVEL_BENCH=OFF >/dev/null
  cmake --build "$build" --target orvel-monitor zexsim >/dev/null
fi
# A sanitizer build holds freed memory back for a while; keep that small so
# that resident memory says what the program keeps.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:quarantine_size_mb=1:thread_local_quarantine_size_kb=64

work=$(mktemp -d)
sim=""
mon=""
cleanup() {
  [ -n "$mon" ] && kill -TERM "$mon" 2>/dev/null || true
  [ -n "$sim" ] && kill -TERM "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work" ORVEL_DATA_DIR="$top/lang"

"$build/tools/zexsim/zexsim" --link "$work/zex" --baud 256000 --stations 256 --cos 200 \
  --traffic 6000 --seed 7 --no-stdin --quiet >"$work/zexsim.log" 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e "$work/zex" ] && break; sleep 0.05; done
# Only the lines the run is judged by are kept: heavy traffic makes many.
"$build/tools/monitor/orvel-monitor" --port "$work/zex" --baud 256000 --logon --db "$work/db" \
  2>"$work/monitor.err" |
  grep --line-buffered -E 'Download complete|Log Off|Line lost|orvel-monitor:' >"$work/monitor.log" &
mon=$(jobs -p | tail -n 1)
for _ in $(seq 600); do
  grep -q "Download complete" "$work/monitor.log" && break
  sleep 0.1
done
grep -q "Download complete" "$work/monitor.log" || {
  echo "soak: the download did not complete"; cat "$work/monitor.log" "$work/zexsim.log"; exit 1; }
echo "soak: logged on, $(grep 'Download complete' "$work/monitor.log" | sed 's/.*\(Download.*\)/\1/'); running ${seconds} s"
sleep "$seconds"

# Log-offs while the line was up; the line's end after the simulator stops
# logs the console off too, and that one does not count.
log_offs=$(grep -c "Log Off" "$work/monitor.log" || true)
# The simulator first: it puts what it has queued on the line and counts it.
kill -TERM "$sim"
wait "$sim" || true
sim=""
sleep 0.5
pkill -TERM -f "orvel-monitor --port $work/zex" || true
wait "$mon" 2>/dev/null || true
mon=""

stopped=$(grep 'stopped:' "$work/zexsim.log" | tail -n 1)
summary=$(grep 'orvel-monitor:' "$work/monitor.log" | tail -n 1)
sent=$(sed -n 's/.*stopped: \([0-9]*\) frames sent.*/\1/p' <<<"$stopped")
unsent=$(sed -n 's/.*, \([0-9]*\) bytes not on the line.*/\1/p' <<<"$stopped")
received=$(sed -n 's/.*: \([0-9]*\) frames received, \([0-9]*\) rejected.*/\1/p' <<<"$summary")
rejected=$(sed -n 's/.*frames received, \([0-9]*\) rejected.*/\1/p' <<<"$summary")
rss_start=$(sed -n 's/.*memory \(-\{0,1\}[0-9]*\) kB after the download.*/\1/p' <<<"$summary")
rss_end=$(sed -n 's/.*kB after the download, \(-\{0,1\}[0-9]*\) kB at the end.*/\1/p' <<<"$summary")
echo "soak: simulator: $stopped"
echo "soak: console:   $summary"
if [ -z "$sent" ] || [ -z "$received" ] || [ -z "$rss_start" ] || [ -z "$rss_end" ]; then
  echo "soak: the run's figures are missing"; cat "$work/zexsim.log" | tail -n 20; exit 1
fi

failed=0
if [ "$log_offs" != 0 ]; then
  echo "soak: FAILED: $log_offs log-offs while the line was up"; failed=1
fi
if [ "$unsent" = 0 ] && [ $((received + rejected)) -ne "$sent" ]; then
  echo "soak: FAILED: $sent frames sent, $received received and $rejected rejected"; failed=1
elif [ "$unsent" != 0 ] && [ $((received + rejected)) -gt "$sent" ]; then
  echo "soak: FAILED: more frames received ($received + $rejected) than sent ($sent)"; failed=1
fi
growth=$((rss_end - rss_start))
if [ "$growth" -gt "$growth_limit" ]; then
  echo "soak: FAILED: resident memory grew by $growth kB ($rss_start to $rss_end kB)"; failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "soak: passed: ${seconds} s, $sent frames, none lost, no log-off, memory $rss_start kB -> $rss_end kB"
