#!/usr/bin/env bash
# Screenshots of the keyset against the ZEX simulator: the console logs on
# and the keyset window opens by itself; the simulator rings two CO lines
# (their flexible keys blink) and the operator presses keys from the
# keyboard (the display in the LCD bar follows, the DND lamp lights); then
# the mini keyset with a number dialled, and the paging dialog with a tool
# tip. Writes keyset-1-window.png, keyset-2-mini.png, keyset-3-paging.png
# and keyset-4-paging-tip.png into DIR (default: the current directory), and
# checks in the simulator's log that the keys and the paging arrived.
#
#   ./scripts/screenshot_keyset.sh [DIR]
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

# Two CO lines ring: their flexible keys blink. The operator presses DND
# and takes CO 2 with its flexible key, where a first start places the
# keyset window (top left of the window area).
echo "ring co 2 0123456" >&3
echo "ring co 5 0987 recall" >&3
sleep 1
xdotool mousemove 160 394 click 1 # DND
sleep 0.5
xdotool mousemove 110 190 click 1 # Btn 2
sleep 2.5
import -window root "$out/keyset-1-window.png"

# View > Mini keyset, a number typed on the keyboard.
xdotool windowfocus --sync "$wid"
xdotool key alt+v
sleep 0.4
xdotool key m
sleep 1
xdotool key --delay 120 2 0 1 KP_Divide
sleep 1
import -window root "$out/keyset-2-mini.png"
xdotool key Return
sleep 0.8

# View > Paging, then the mouse resting on the first button. Without a
# window manager the focus goes back to the main window by hand.
xdotool windowfocus --sync "$wid"
xdotool key alt+v
sleep 0.4
xdotool key g
sleep 1
import -window root "$out/keyset-3-paging.png"
if paging=$(xdotool search --name "^Paging$" | head -n 1) && [ -n "$paging" ]; then
  eval "$(xdotool getwindowgeometry --shell "$paging")"
  xdotool mousemove $((X + 40)) $((Y + 35))
  sleep 1
  import -window root "$out/keyset-4-paging-tip.png"
  xdotool click 1 # all call paging
  sleep 1
else
  echo "the paging dialog did not open"
fi

status=0
for want in "rx MY_SINGLE_DUDI_EVENT" "rx MY_MULTIPLE_DUDI_EVENT" "rx FeatureEvt"; do
  if grep -q "$want" zexsim.log; then
    echo "the simulator received: $(grep "$want" zexsim.log | tail -n 1)"
  else
    echo "the simulator never received ${want#rx } (its log below)"
    status=1
  fi
done
[ "$status" = 0 ] || tail -n 30 zexsim.log
echo "screenshots: $out/keyset-1-window.png $out/keyset-2-mini.png $out/keyset-3-paging.png" \
  "$out/keyset-4-paging-tip.png"
exit "$status"
