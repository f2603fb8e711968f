#!/usr/bin/env bash
# Screenshots of the station and CO database windows against the ZEX
# simulator: after log-on both open by themselves and list what the
# simulator reported; a station renamed at the ZEX shows in the open list;
# the station record editor opened with Return on a row, names typed (the
# full name follows), saved, and the list showing the saved values; the
# picture chooser previewing a PNG. Writes database-1-lists.png,
# database-2-zex-rename.png, database-3-editor.png, database-4-saved.png and
# database-5-picture.png and database-6-list-after.png into DIR (default: the current directory).
#
#   ./scripts/screenshot_database.sh [DIR]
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
for w in $(xdotool search --name "^Log-on$"); do xdotool windowunmap "$w" || true; done
sleep 1

# Both database windows open by themselves after the download, below the
# keyset (they are child windows of the main window, found by its place).
import -window root "$out/database-1-lists.png"
eval "$(xdotool getwindowgeometry --shell "$wid")"
main_x=$X
main_y=$Y

# A station renamed at the ZEX: the open list follows.
echo "name sta 3 J SMITH" >&3
sleep 2
import -window root "$out/database-2-zex-rename.png"

# The row of port 3 in the station list (where a first start lays the
# window out in a 1024 x 768 main window), then Return: its editor.
xdotool windowfocus --sync "$wid"
xdotool mousemove $((main_x + 360)) $((main_y + 566)) click 1
sleep 0.3
xdotool key Return
sleep 1.5
editor=$(xdotool search --name "^Station Record$" | head -n 1)
[ -n "$editor" ]
xdotool windowfocus --sync "$editor"
xdotool key alt+c   # Clear: the keyboard in the station name
sleep 0.5
xdotool type --delay 40 "DESK 3"
xdotool key Tab Tab  # past the port, to the last name
xdotool type --delay 40 "O'Neill"
xdotool key Tab
xdotool type --delay 40 "Zoë"
xdotool key Tab
xdotool type --delay 40 "Ann"
sleep 0.5
import -window root "$out/database-3-editor.png"
xdotool key alt+s   # Save: the information box
sleep 1
import -window root "$out/database-4-saved.png"
xdotool key Return
sleep 0.5

# A picture: its path typed into the field shows it in the box; "..."
# opens the chooser on it, with its preview.
convert -size 320x200 gradient:steelblue-white -fill black -draw "circle 160,100 160,40" \
  "$work/portrait.png"
xdotool windowfocus --sync "$editor"
eval "$(xdotool getwindowgeometry --shell "$editor")"
xdotool mousemove $((X + 196)) $((Y + 592)) click 1
xdotool type --delay 20 "$work/portrait.png"
sleep 0.5
xdotool mousemove $((X + 348)) $((Y + 592)) click 1
sleep 2
import -window root "$out/database-5-picture.png"
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "$editor"
xdotool key alt+s
sleep 1
xdotool key Return
sleep 0.3
xdotool key alt+q   # Quit
sleep 1
import -window root "$out/database-6-list-after.png"
echo "screenshots: $out/database-1-lists.png $out/database-2-zex-rename.png" \
  "$out/database-3-editor.png $out/database-4-saved.png $out/database-5-picture.png" \
  "$out/database-6-list-after.png"
