#!/usr/bin/env bash
# Start-up time and memory of the console: the time from the process start
# to the shown main window, and the resident memory (VmRSS) once it is
# logged on to a ZEX of 256 stations and 200 CO lines (zexsim) and the
# download is complete. Goals: under 0.3 s and under 80 MB.
#
#   bench/startup.sh [BUILD_DIR]      (default: build-release)
#
# Runs under its own virtual display (xvfb-run). The console logs on by
# itself here through ORVEL_AUTO_LOGON=1, which exists for this measurement
# only; its settings file and working folder are temporary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-release}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
orvel="$build/src/app/orvel"
zexsim="$build/tools/zexsim/zexsim"
for p in "$orvel" "$zexsim"; do
  [ -x "$p" ] || { echo "missing $p: build the targets orvel and zexsim first" >&2; exit 1; }
done

if [ -z "${ORVEL_STARTUP_INNER:-}" ]; then
  exec env ORVEL_STARTUP_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill $app $sim 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
"$zexsim" --link "$work/zex" --baud 115200 --stations 256 --cos 200 --no-stdin --quiet \
  >zexsim.log 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e zex ] && break; sleep 0.05; done
printf '[COM%%28ZEX%%29%%20port]\nPort%%20Number=%s\nBaud%%20Rate=115200\n' "$work/zex" >orvel.ini

export ORVEL_DATA_DIR="$top/lang" ORVEL_SETTINGS_FILE="$work/orvel.ini" ORVEL_AUTO_LOGON=1
"$orvel" 2>orvel.log &
app=$!
for _ in $(seq 1200); do
  grep -q "all system information received" orvel.log && break
  kill -0 $app 2>/dev/null || break
  sleep 0.05
done
sleep 1  # the databases' batched writes settle
grep "^orvel:" orvel.log || { echo "the console did not complete its download" >&2; cat orvel.log >&2; exit 1; }
rss=$(awk '/^VmRSS/ {print $2}' /proc/$app/status)
printf 'orvel: resident memory logged on to 256 stations and 200 CO lines: %.1f MB\n' \
  "$(echo "$rss / 1024" | bc -l)"

# The floor: a bare Qt window on the same display, median of five starts.
bare="$build/bench/bare_window"
if [ -x "$bare" ]; then
  for _ in 1 2 3 4 5; do "$bare" 2>/dev/null | sed -n 's/.* shown \([0-9.]*\) ms.*/\1/p'; done |
    sort -n | sed -n 3p | xargs printf 'bare Qt window: shown %s ms after start (median of 5)\n'
else
  echo "bare Qt window: not built (cmake --build $build --target bare_window)"
fi
