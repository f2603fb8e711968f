#!/usr/bin/env bash
# Builds Orvel and starts the console against the ZEX simulator: zexsim plays
# a ZEX (24 stations, 8 CO lines, some traffic) on a pseudo-terminal
# published as run/zex, and the console's main port is set to that line in a
# settings file of its own (run/orvel.ini), so a user's real settings are not
# touched. The console works in run/ (its "Database" folder is made there)
# and reads the language file from lang/. Log on from the console's menu.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available (DISPLAY is not set), so the console cannot open its window."
  echo "Run it under a virtual display instead:"
  echo "  xvfb-run -a -s \"-screen 0 1280x1024x24\" $0"
  exit 1
fi

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF
cmake --build build --target orvel zexsim

mkdir -p run
cd run
export ORVEL_DATA_DIR="$top/lang"
export ORVEL_SETTINGS_FILE="$top/run/orvel.ini"

# The simulated ZEX, stopped when the console ends.
rm -f zex
"$top/build/tools/zexsim/zexsim" --link "$top/run/zex" --baud 38400 --traffic 6 --no-stdin --quiet \
  >zexsim.log 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -e zex ] && break; sleep 0.05; done

# The main port: the simulator's line, unless this settings file names another.
if ! grep -q '^Port%20Number=' orvel.ini 2>/dev/null; then
  printf '[COM%%28ZEX%%29%%20port]\nPort%%20Number=%s\nBaud%%20Rate=38.4k\n' "$top/run/zex" >>orvel.ini
fi
echo "ZEX simulator on $top/run/zex (its log: run/zexsim.log); starting the console."
"$top/build/src/app/orvel" "$@"
