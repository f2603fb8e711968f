#!/usr/bin/env bash
# The speed bins' download after log-on: every bin of the ZEX's whole range
# (200 to 999), one request and one answer at a time, into SpeedDB.mdb. A
# timed run of the real tools: zexsim plays the ZEX (its default bins, the
# rest empty), orvel-monitor --logon --commands is the console and reports
# how long the bins took. Unpaced, with and without SpeedDB.mdb: the share
# of the database, and a bin against the round trip of its request; set
# against the time one bin's request and answer take on a 9600-baud line
# (ten bits a byte, one after the other).
#
#   bench/speed_bins.sh [RUNS] [BUILD_DIR]     (defaults: 3, build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
build=${2:-build-release}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEL_TESTS=OFF >/dev/null
cmake --build "$build" --target zexsim orvel-monitor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work" ORVEL_DATA_DIR="$PWD/lang"
printf 'bins = 200-999\n' >"$work/zex.cfg"

# One log-on and the bins' download, with the databases or without them
# (the bins are then asked for and answered, but stored nowhere); prints
# the bins' time in milliseconds.
run() {
  local baud=$1 db=$2 link="$work/zex"
  rm -rf "$work/db" "$link"
  local paced=()
  [ "$baud" != unpaced ] && paced=(--baud "$baud")
  local store=(--db "$work/db")
  [ "$db" = nodb ] && store=(--no-db)
  "$build/tools/zexsim/zexsim" --link "$link" "${paced[@]}" --config "$work/zex.cfg" --no-stdin \
    --quiet >"$work/zexsim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  mkfifo "$work/in"
  "$build/tools/monitor/orvel-monitor" --port "$link" "${paced[@]}" --logon --commands \
    "${store[@]}" <"$work/in" >"$work/monitor.log" 2>&1 &
  local mon=$!
  exec 3>"$work/in"
  for _ in $(seq 3000); do
    grep -q "All system info received" "$work/monitor.log" && break
    sleep 0.02
  done
  echo "bins download" >&3
  for _ in $(seq 9000); do
    grep -q "Speed bins: " "$work/monitor.log" && break
    sleep 0.02
  done
  local ms
  ms=$(sed -n 's/.*Speed bins: in step (bins [0-9-]* in \([0-9.]*\) ms).*/\1/p' "$work/monitor.log")
  kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true
  exec 3>&-
  kill -TERM "$mon" 2>/dev/null; wait "$mon" 2>/dev/null || true
  rm -f "$work/in"
  echo "${ms:-0}"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

for mode in db nodb; do
  : >"$work/times_$mode"
  for _ in $(seq "$runs"); do run unpaced "$mode" >>"$work/times_$mode"; done
done
withdb=$(median <"$work/times_db")
nodb=$(median <"$work/times_nodb")
ms=$(run 9600 db)
# One bin's exchange on a real line: the request frame and the empty bin's
# answer are ten bytes each (four of payload); a filled bin's answer is
# longer. The pseudo-terminal paces only the simulator's side, so the 9600
# run is faster than a real line could be.
echo "speed-bin download of bins 200-999 (800 bins, 20 filled), median of $runs runs:"
awk -v d="$withdb" -v n="$nodb" -v ms="$ms" 'BEGIN {
  printf "  unpaced pseudo-terminal, into SpeedDB.mdb: %.1f ms, %.3f ms a bin\n", d, d / 800
  printf "  the same without the database (one request and its answer): %.1f ms, %.3f ms a bin\n", n, n / 800
  printf "  share spent in the database: %.0f %%; a bin costs %.2f x the round trip of its request\n", (d - n) * 100 / d, d / n
  wire = 20 * 10 * 1000 / 9600
  printf "  one empty bin on a 9600-baud line: %.1f ms on the wire; the console costs %.4f x that\n", wire, (d / 800) / wire
  printf "  9600 baud, the simulator paced: %.0f ms, %.1f ms a bin\n", ms, ms / 800 }'
