#!/usr/bin/env bash
# Screenshots of the live status against the ZEX simulator: the console logs
# on, the status windows and the call queue open by themselves, the
# simulator rings two CO lines and a station and puts a station in
# do-not-disturb, and a click on the queue's first row answers its call.
# Writes calls-1-logon.png, calls-2-rings.png and calls-3-answered.png into
# DIR (default: the current directory), and checks in the simulator's log
# that the click sent DYNBTN_DLS.
#
#   ./scripts/screenshot_calls.sh [DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-.}" && pwd)

if [ -z "${ORVEL_SCREENSHOT_INNER:-}" ]; then
  "$top/scripts/install-deps.sh"
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TESTS=OFF \
    -DORVEL_BENCH=OFF >/dev/null
  cmake --build "$top/build" --target orvel zexsim >/dev/null
  ORVEL_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$out"
fi

work=$(mktemp -d)
cd "$work"
mkfifo commands
sleep 100000 >commands &
holder=$!
"$top/build/tools/zexsim/zexsim" --link "$work/zex" --baud 38400 --traffic 0 <commands \
  >zexsim.log 2>&1 &
sim=$!
exec 3>commands
for _ in $(seq 100); do [ -e zex ] && break; sleep 0.05; done
# A settings file of its own: the first start, with the default window places.
printf '[COM%%28ZEX%%29%%20port]\nPort%%20Number=%s\nBaud%%20Rate=38.4k\n' "$work/zex" >orvel.ini
ORVEL_DATA_DIR="$top/lang" ORVEL_SETTINGS_FILE="$work/orvel.ini" \
  "$top/build/src/app/orvel" >orvel.log 2>&1 &
console=$!
trap 'kill $console $sim $holder 2>/dev/null || true; rm -rf "$work"' EXIT

wid=$(xdotool search --sync --onlyvisible --pid "$console" | head -n 1)
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+c
sleep 0.5
xdotool key l # Log on
sleep 8
import -window root "$out/calls-1-logon.png"
# The progress window waits for the speed-bin choice, and the queue's note
# for its OK: both go away.
if progress=$(xdotool search --name "Log-on" | head -n 1); then
  xdotool key --window "$progress" Escape || true
fi
sleep 0.5
xdotool key Return
sleep 0.5

echo "ring co 3 0123456" >&3
echo "ring sta 5" >&3
echo "ring co 5 0987 recall" >&3
echo "dnd sta 7 on" >&3
sleep 3
import -window root "$out/calls-2-rings.png"

# The queue's first row, where a first start places the queue window.
xdotool mousemove 324 367 click 1
sleep 1.5
import -window root "$out/calls-3-answered.png"
if grep -q "rx DYNBTN_DLS" zexsim.log; then
  echo "the click on the queue answered the call: $(grep 'rx DYNBTN_DLS' zexsim.log | tail -n 1)"
else
  echo "the click on the queue sent nothing (see the simulator's log below)"
  tail -n 20 zexsim.log
  exit 1
fi
echo "screenshots: $out/calls-1-logon.png $out/calls-2-rings.png $out/calls-3-answered.png"
