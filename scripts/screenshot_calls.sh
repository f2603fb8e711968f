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

# shellcheck source=scripts/screenshot_common.sh
source "$top/scripts/screenshot_common.sh"
screenshot_enter "$0" "$out"
start_sim_and_console
log_on
import -window root "$out/calls-1-logon.png"
dismiss_logon_boxes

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
