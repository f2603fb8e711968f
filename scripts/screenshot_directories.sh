#!/usr/bin/env bash
# Screenshots of the directory windows against the ZEX simulator: the
# console logs on, the operator starts the speed bins' download in the
# progress window, and both directory windows open by themselves after the
# first download; a bin changed at a keyset is reported while the speed-bin
# window is open. Then the speed-bin window in front with a search typed,
# the phone-number window in front with a number added through its edit
# dialog, the speed-bin edit dialog on a row and the operation dialog of a
# double click. Writes directories-0-progress.png,
# directories-1-speed-bins.png, directories-2-keyset-report.png,
# directories-3-phone-add.png, directories-3-phone-numbers.png,
# directories-4-edit.png and directories-5-operation.png into DIR (default:
# the current directory), and checks in the simulator's log that the bins
# were asked for.
#
#   ./scripts/screenshot_directories.sh [DIR]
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

# The queue's note wants its OK first. The keyboard goes to it by hand: a
# Return that reached the progress window would press its Log off.
if note=$(xdotool search --name "^Call Queue$" | head -n 1) && [ -n "$note" ]; then
  xdotool windowfocus --sync "$note" || true
  xdotool key Return || true
fi
sleep 0.5
# The progress window waits for the speed-bin choice: Download is chosen,
# Start runs it; the simulator's range is short. Without a window manager
# the progress window would keep the keyboard afterwards: it goes.
import -window root "$out/directories-0-progress.png"
if progress=$(xdotool search --name "^Log-on$" | head -n 1) && [ -n "$progress" ]; then
  xdotool windowfocus --sync "$progress" || true
  xdotool key alt+s
fi
sleep 8
for w in $(xdotool search --name "^Log-on$"); do xdotool windowunmap "$w" || true; done

# Opens View > (the item of mnemonic $1).
view_item() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+v
  sleep 0.5
  xdotool key "$1"
  sleep 1
}

# The speed bins in front (where the main window lays them out after the
# download: bottom left), a keyword typed into the search field (clicked:
# the field's Alt key is the File menu's too).
view_item b
xdotool mousemove 287 518 click 1
sleep 0.3
xdotool key --delay 100 2 1
sleep 1
import -window root "$out/directories-1-speed-bins.png"
xdotool key --delay 100 BackSpace BackSpace
sleep 0.5

# A bin changed at a keyset while the window is open: the operator is told
# and the list follows.
echo "bin 205 0123456 HOTEL line 2" >&3
sleep 2
import -window root "$out/directories-2-keyset-report.png"
# Its OK, where the box stands over the main window of a first start.
xdotool mousemove 700 377 click 1
sleep 0.5

# The phone numbers in front; a number added through the edit dialog.
view_item p
xdotool key alt+e
sleep 1
xdotool type --delay 60 "Reception O'Neill"
xdotool key Tab
xdotool type --delay 60 "(030) 1234-0"
xdotool key alt+a
sleep 1
import -window root "$out/directories-3-phone-add.png"
# The box's OK, then Quit: the list shows the new number.
xdotool mousemove 642 362 click 1
sleep 0.5
xdotool key alt+q
sleep 0.8
import -window root "$out/directories-3-phone-numbers.png"

# The speed bins again: the first row chosen, Edit; then a double click
# on the second row opens its operation dialog.
view_item b
xdotool mousemove 60 589 click 1
sleep 0.3
xdotool key alt+e
sleep 1.5
import -window root "$out/directories-4-edit.png"
xdotool key Escape
sleep 0.5
xdotool mousemove 60 609 click --repeat 2 --delay 80 1
sleep 1.5
import -window root "$out/directories-5-operation.png"
xdotool key Escape
sleep 0.3

if grep -q "rx SPDI_Req" zexsim.log; then
  echo "the simulator was asked: $(grep -c 'rx SPDI_Req' zexsim.log) bins"
else
  echo "the speed bins were not asked for"
  tail -n 20 zexsim.log
  exit 1
fi
echo "screenshots: $out/directories-0-progress.png $out/directories-1-speed-bins.png" \
  "$out/directories-2-keyset-report.png $out/directories-3-phone-add.png" \
  "$out/directories-3-phone-numbers.png" \
  "$out/directories-4-edit.png $out/directories-5-operation.png"
