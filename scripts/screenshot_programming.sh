#!/usr/bin/env bash
# Screenshots of the attendant programming against the ZEX simulator: the
# programming menu, the wake-up dialog, the clock dialog, and the day/night
# dialog opened with the simulator's answer. Writes programming-menu.png,
# programming-wakeup.png, programming-clock.png and programming-daynight.png
# into DIR (default: the current directory), and checks in the simulator's
# log that the day/night query reached it.
#
#   ./scripts/screenshot_programming.sh [DIR]
#
# ORVEL_BUILD_DIR names a build folder that already holds orvel and zexsim
# (it is used as it is); by default the script builds them in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-.}" && pwd)

# shellcheck source=scripts/screenshot_common.sh
source "$top/scripts/screenshot_common.sh"
screenshot_enter "$0" "$out"
start_sim_and_console
log_on
dismiss_logon_boxes
# Without a window manager the progress window keeps the keyboard: it goes.
for w in $(xdotool search --name "Log-on"); do xdotool windowunmap "$w" || true; done

# Opens Programming > (the item of mnemonic $1) and takes screenshot $2.
programming_item() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+p
  sleep 0.5
  xdotool key "$1"
  sleep 1.5
  import -window root "$out/$2"
  xdotool key Escape
  sleep 0.5
}

xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+p
sleep 0.7
import -window root "$out/programming-menu.png"
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
programming_item w programming-wakeup.png
programming_item c programming-clock.png
programming_item d programming-daynight.png

if grep -q "rx ATDI_DayNight" zexsim.log; then
  echo "the simulator was asked: $(grep 'rx ATDI_DayNight' zexsim.log | tail -n 1)"
else
  echo "the day/night query did not reach the simulator"
  tail -n 20 zexsim.log
  exit 1
fi
echo "screenshots: $out/programming-menu.png $out/programming-wakeup.png" \
  "$out/programming-clock.png $out/programming-daynight.png"
