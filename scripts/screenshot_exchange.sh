#!/usr/bin/env bash
# Screenshots of the import and export dialogs on a console that is logged
# off (both commands work only then): File > Excel import with a CSV
# workbook chosen, the report of its lines left out and the end; File >
# Database export with the phone numbers as a text listing, and its end;
# File > Print of the phone numbers as plain text. Writes
# exchange-1-import.png, exchange-2-import-report.png, exchange-3-export.png,
# exchange-4-export-done.png, exchange-5-print.png and
# exchange-6-print-result.png into DIR (default:
# the current directory), and checks that the files were written.
#
#   ./scripts/screenshot_exchange.sh [DIR]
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

printf 'Name;PhoneNo;Memo\r\n"Zoë O'"'"'Neill";+49 30 1234;reception\r\n;040 1;no name\r\nMüller, Jürgen;0171 555;"two\nlines"\r\n' \
  >"$work/phones.csv"

# Opens the File menu's item of mnemonic $1 and waits for its dialog,
# titled $2, to take the keyboard; `dialog` is its window.
file_dialog() {
  xdotool windowfocus --sync "$wid"
  xdotool key --window "$wid" alt+f
  sleep 0.5
  xdotool key "$1"
  sleep 1
  dialog=$(xdotool search --name "^$2\$" | head -n 1)
  [ -n "$dialog" ]
  xdotool windowfocus --sync "$dialog"
}

# Closes the message box in front, then the dialog with its Quit.
close_dialog() {
  xdotool key Return
  sleep 0.3
  xdotool windowfocus --sync "$dialog"
  xdotool key alt+q
  sleep 0.5
}

# File > Excel import: the phone numbers from the CSV file.
file_dialog e "Import from a Workbook"
xdotool key alt+d Down Down          # Database: phone numbers
sleep 0.3
xdotool key alt+v End                # Version: CSV
sleep 0.3
xdotool key alt+w ctrl+a
xdotool type --delay 10 "$work/phones.csv"
sleep 0.5
import -window root "$out/exchange-1-import.png"
xdotool key alt+s                    # Start
sleep 1.5
import -window root "$out/exchange-2-import-report.png"
xdotool key Return                   # the lines left out
sleep 0.5
close_dialog                         # the end, and Quit

# File > Database export: the phone numbers as a text listing.
file_dialog d "Export a Database"
xdotool key alt+d Down Down          # Database: phone numbers
sleep 0.3
xdotool key alt+f Down Down          # Format: text listing
sleep 0.5
import -window root "$out/exchange-3-export.png"
xdotool key alt+s
sleep 1
import -window root "$out/exchange-4-export-done.png"
close_dialog

# File > Print: the dialog, the phone numbers chosen, plain text to the
# print queue; without a queue on this machine the console says so.
file_dialog p "Print a Database"
xdotool key alt+p alt+t
sleep 0.3
import -window root "$out/exchange-5-print.png"
xdotool key Return
sleep 2
import -window root "$out/exchange-6-print-result.png"
xdotool key Return
sleep 0.3

if [ -s Database/PhoneDB.txt ] && grep -q "Zoë O'Neill" Database/PhoneDB.txt; then
  echo "PhoneDB.txt written:"
  cat Database/PhoneDB.txt
else
  echo "the export was not written"
  ls -la Database || true
  exit 1
fi
echo "screenshots: $out/exchange-1-import.png $out/exchange-2-import-report.png" \
  "$out/exchange-3-export.png $out/exchange-4-export-done.png" \
  "$out/exchange-5-print.png $out/exchange-6-print-result.png"
