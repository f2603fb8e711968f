#!/usr/bin/env bash
# Download time of the largest system the line can address (256 stations,
# 200 CO lines: indexes are one byte on the wire), over an unpaced
# pseudo-terminal, with and without the database writes. A timed run of the
# real tools: zexsim plays the ZEX, orvel-monitor --logon is the console and
# reports how long its download took.
#
#   bench/download.sh [RUNS] [BUILD_DIR]     (defaults: 5, build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build-release}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target zexsim orvel-monitor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" ORVEL_DATA_DIR="$PWD/lang"

# One download; prints its time in milliseconds.
download() {
  local mode=$1 link="$work/zex"
  rm -rf "$work/db" "$link"
  "$build/tools/zexsim/zexsim" --link "$link" --stations 256 --cos 200 --no-stdin --quiet \
    >"$work/zexsim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  local db=(--db "$work/db")
  [ "$mode" = nodb ] && db=(--no-db)
  "$build/tools/monitor/orvel-monitor" --port "$link" --logon "${db[@]}" >"$work/monitor.log" 2>&1 &
  local mon=$!
  for _ in $(seq 500); do
    grep -q "Download complete" "$work/monitor.log" && break
    sleep 0.02
  done
  kill -TERM "$mon" 2>/dev/null; wait "$mon" 2>/dev/null || true
  kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true
  sed -n 's/.*Download complete in \([0-9.]*\) ms.*/\1/p' "$work/monitor.log"
}

# One download over a line paced at 9600 baud (the speed of many installed
# ZEX lines); prints its time in milliseconds and the bytes the ZEX sent.
download_9600() {
  local link="$work/zex"
  rm -rf "$work/db" "$link"
  "$build/tools/zexsim/zexsim" --link "$link" --baud 9600 --stations 256 --cos 200 --no-stdin \
    --quiet >"$work/zexsim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  "$build/tools/monitor/orvel-monitor" --port "$link" --baud 9600 --logon --no-db \
    >"$work/monitor.log" 2>&1 &
  local mon=$!
  for _ in $(seq 9000); do
    grep -q "Download complete" "$work/monitor.log" && break
    sleep 0.02
  done
  # The simulator stops first, so that its count is the download's bytes.
  kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true
  kill -TERM "$mon" 2>/dev/null; wait "$mon" 2>/dev/null || true
  local ms bytes
  ms=$(sed -n 's/.*Download complete in \([0-9.]*\) ms.*/\1/p' "$work/monitor.log")
  bytes=$(sed -n 's/.*frames sent (\([0-9]*\) bytes).*/\1/p' "$work/zexsim.log" | tail -n 1)
  echo "$ms $bytes"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

for mode in nodb db; do
  : >"$work/$mode.times"
  for _ in $(seq "$runs"); do download "$mode" >>"$work/$mode.times"; done
done
nodb=$(median <"$work/nodb.times")
withdb=$(median <"$work/db.times")
echo "download of 256 stations and 200 CO lines, median of $runs runs:"
echo "  without databases: ${nodb} ms"
echo "  with databases:    ${withdb} ms"
awk -v a="$nodb" -v b="$withdb" 'BEGIN {printf "  databases add %.1f %% (goal: under 10 %%); whole download %s (goal: under 1000 ms)\n", (b-a)*100/a, (b < 1000 ? "under 1 s" : "over 1 s")}'
# At 9600 baud the line is the limit: the download against the time its
# bytes take on the wire (ten bits a byte).
read -r ms9600 bytes9600 < <(download_9600)
awk -v ms="$ms9600" -v bytes="$bytes9600" 'BEGIN {wire = bytes * 10 / 9.6; printf "  at 9600 baud: %.0f ms for %d bytes from the ZEX, whose wire time is %.0f ms: %.2f x the wire time\n", ms, bytes, wire, ms / wire}'
