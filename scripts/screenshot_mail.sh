#!/usr/bin/env bash
# Screenshots of mail against a real SMTP server: the mail-server dialog
# (Options menu) filled in, the send-mail dialog opened from a station's
# pop-up menu, and the result box; a local aiosmtpd takes the mail, and the
# script checks that it arrived. Writes mail-server.png, mail-send.png and
# mail-result.png into DIR (default: the current directory).
#
#   ./scripts/screenshot_mail.sh [DIR]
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

# The mail server: aiosmtpd on loopback, writing what it takes to mails.txt.
mkfifo sink_in
sleep 100000 >sink_in &
sink_holder=$!
/usr/bin/python3 "$top/tests/mail/ui/smtp_sink.py" "$work/mails.txt" <sink_in >sink.log 2>&1 &
sink=$!
trap 'kill $console $sim $holder $sink $sink_holder 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q listening sink.log && break; sleep 0.1; done
port=$(awk '/listening/ {print $2}' sink.log)

# Options > Mail server: server, sender, port.
xdotool key --window "$wid" alt+o
sleep 0.5
xdotool key s
sleep 1
dialog=$(xdotool search --name "^Mail Server$" | head -n 1)
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a && xdotool type --delay 20 "127.0.0.1"
xdotool key Tab && xdotool key ctrl+a && xdotool type --delay 20 "desk@example.com"
xdotool key Tab && xdotool key ctrl+a && xdotool type --delay 20 "$port"
sleep 0.5
import -window root "$out/mail-server.png"
xdotool key Return
sleep 1

xdotool windowfocus --sync "$wid"
log_on
dismiss_logon_boxes
for w in $(xdotool search --name "Log-on"); do xdotool windowunmap "$w" || true; done

# The second station's button (RECEPT in the simulator's system), its
# pop-up menu, and Send Mail.
xdotool windowfocus --sync "$wid"
xdotool mousemove 402 191 click 3
sleep 0.7
import -window root "$out/mail-popup.png"
xdotool key m
sleep 1
mail=$(xdotool search --name "^Send Mail$" | head -n 1)
xdotool windowfocus --sync "$mail"
xdotool type --delay 20 "Anna Berg <anna@example.com>"
xdotool key Tab && xdotool type --delay 20 "Call back, please"
xdotool key Tab && xdotool type --delay 20 "Mr Lee of Harbour Freight rang at 10:40."
xdotool key Return && xdotool type --delay 20 "."
xdotool key Return && xdotool type --delay 20 "He is back at his desk at noon."
sleep 0.5
import -window root "$out/mail-send.png"
xdotool key alt+s
sleep 2
import -window root "$out/mail-result.png"

if grep -q "RCPT TO: anna@example.com" "$work/mails.txt" 2>/dev/null; then
  echo "the mail arrived:"
  cat "$work/mails.txt"
else
  echo "the mail did not arrive"
  cat sink.log orvel.log
  exit 1
fi
echo "screenshots: $out/mail-server.png $out/mail-send.png $out/mail-result.png"
