#!/usr/bin/env bash
# Builds Orvel and starts the console. The console works in run/ (its
# "Database" folder and language file are looked for there) and reads the
# language file from lang/ when run/ has none.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF
cmake --build build --target orvel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available (DISPLAY is not set), so the console cannot open its window."
  echo "Run it under a virtual display instead:"
  echo "  xvfb-run -a -s \"-screen 0 1280x1024x24\" $0"
  exit 1
fi

mkdir -p run
cd run
export ORVEL_DATA_DIR="$top/lang"
exec "$top/build/src/app/orvel" "$@"
