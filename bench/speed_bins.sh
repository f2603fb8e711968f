#!/usr/bin/env bash
# The speed bins' download after log-on: every bin of the ZEX's whole range
# (200 to 999), one request and one answer at a time, into SpeedDB.mdb. A
# timed run of the real tools: zexsim plays the ZEX (its default bins, the
# rest empty), orvel-monitor --logon --commands is the console and reports
# how long the bins took. At 9600 baud it is set against the time the bytes
# of the exchange take on the wire (ten bits a byte, both directions, one
# after the other); unpaced, it shows what the console itself costs a bin.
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

# One log-on, with or without the bins' download; prints the bins' time in
# milliseconds (0 without) and the bytes the simulator sent in all.
run() {
  local baud=$1 bins=$2 link="$work/zex"
  rm -rf "$work/db" "$link"
  local paced=()
  [ "$baud" != unpaced ] && paced=(--baud "$baud")
  "$build/tools/zexsim/zexsim" --link "$link" "${paced[@]}" --config "$work/zex.cfg" --no-stdin \
    --quiet >"$work/zexsim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  mkfifo "$work/in"
  "$build/tools/monitor/orvel-monitor" --port "$link" "${paced[@]}" --logon --commands \
    --db "$work/db" <"$work/in" >"$work/monitor.log" 2>&1 &
  local mon=$!
  exec 3>"$work/in"
  for _ in $(seq 3000); do
    grep -q "All system info received" "$work/monitor.log" && break
    sleep 0.02
  done
  local ms=0
  if [ "$bins" = yes ]; then
    echo "bins download" >&3
    for _ in $(seq 9000); do
      grep -q "Speed bins: " "$work/monitor.log" && break
      sleep 0.02
    done
    ms=$(sed -n 's/.*Speed bins: in step (bins [0-9-]* in \([0-9.]*\) ms).*/\1/p' "$work/monitor.log")
  else
    sleep 1
  fi
  kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true
  exec 3>&-
  kill -TERM "$mon" 2>/dev/null; wait "$mon" 2>/dev/null || true
  rm -f "$work/in"
  local bytes
  bytes=$(sed -n 's/.*frames sent (\([0-9]*\) bytes).*/\1/p' "$work/zexsim.log" | tail -n 1)
  echo "${ms:-0} ${bytes:-0}"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >"$work/unpaced"
for _ in $(seq "$runs"); do run unpaced yes | cut -d' ' -f1 >>"$work/unpaced"; done
unpaced=$(median <"$work/unpaced")

# The simulator's answers are its bytes with the bins less its bytes
# without; each request is a frame of ten bytes (four of payload).
read -r ms with < <(run 9600 yes)
read -r _ without < <(run 9600 no)
echo "speed-bin download of bins 200-999 (800 bins, 20 filled):"
echo "  unpaced pseudo-terminal: ${unpaced} ms (median of $runs runs)"
awk -v ms="$ms" -v a="$with" -v b="$without" 'BEGIN {
  answers = a - b; requests = 800 * 10; wire = (answers + requests) * 10 * 1000 / 9600
  printf "  at 9600 baud: %.0f ms; the exchange is %d bytes, %.0f ms on the wire: %.2f x wire time\n",
         ms, answers + requests, wire, ms / wire }'
