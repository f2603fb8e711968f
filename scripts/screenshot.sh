#!/usr/bin/env bash
# Screenshots of the console as an operator sees it: the README's run command
# under a virtual display, the Connection menu opened from the keyboard, and
# the log-on against the ZEX simulator. Writes start.png, menu.png and
# logon.png into DIR (default: the current directory).
#
#   ./scripts/screenshot.sh [DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-.}" && pwd)

if [ -z "${ORVEL_SCREENSHOT_INNER:-}" ]; then
  "$top/scripts/install-deps.sh"
  # Build first, so that the timed steps below wait for the window only.
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TESTS=OFF \
    -DORVEL_BENCH=OFF >/dev/null
  cmake --build "$top/build" --target orvel zexsim >/dev/null
  ORVEL_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$out"
fi

"$top/scripts/run.sh" >"$out/run.log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 300); do
  pid=$(pgrep -f "$top/build/src/app/orvel" | head -n 1 || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "the console did not start (see $out/run.log)"; exit 1; }
wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 1
xdotool windowfocus --sync "$wid"
import -window root "$out/start.png"
xdotool key --window "$wid" alt+c    # the Connection menu
sleep 0.5
import -window root "$out/menu.png"
xdotool key l                        # Log on
sleep 6
import -window root "$out/logon.png"
kill "$pid"
wait "$runner" || true
echo "screenshots: $out/start.png $out/menu.png $out/logon.png"
