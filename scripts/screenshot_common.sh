# Shared by the screenshot scripts (sourced, not run): the console started
# against the ZEX simulator under a virtual display, as a user would meet it
# on a first start.
#
#   top=...; out=...; source "$top/scripts/screenshot_common.sh"
#   screenshot_enter "$0" "$out"   # builds (or takes ORVEL_BUILD_DIR), re-runs under xvfb-run
#   start_sim_and_console          # zexsim on a pseudo-terminal, fd 3 its commands; the console
#   log_on                         # Connection > Log on, then waits for the download
#   dismiss_logon_boxes            # the progress window and the queue's note go away

# Builds orvel and zexsim in build/ unless ORVEL_BUILD_DIR names a build that
# holds them, then runs the calling script again inside a virtual display.
screenshot_enter() {
  local script=$1 dir=$2
  if [ -z "${ORVEL_SCREENSHOT_INNER:-}" ]; then
    if [ -z "${ORVEL_BUILD_DIR:-}" ]; then
      "$top/scripts/install-deps.sh"
      cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVEL_TESTS=OFF -DORVEL_BENCH=OFF >/dev/null
      cmake --build "$top/build" --target orvel zexsim >/dev/null
    fi
    ORVEL_SCREENSHOT_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$script" "$dir"
  fi
  build=${ORVEL_BUILD_DIR:-$top/build}
}

# zexsim on a new pseudo-terminal in a temporary folder (the current folder
# afterwards), taking commands from file descriptor 3; the console with a
# settings file of its own (the first start, default window places).
start_sim_and_console() {
  work=$(mktemp -d)
  cd "$work"
  mkfifo commands
  sleep 100000 >commands &
  holder=$!
  "$build/tools/zexsim/zexsim" --link "$work/zex" --baud 38400 --traffic 0 <commands \
    >zexsim.log 2>&1 &
  sim=$!
  exec 3>commands
  for _ in $(seq 100); do [ -e zex ] && break; sleep 0.05; done
  printf '[COM%%28ZEX%%29%%20port]\nPort%%20Number=%s\nBaud%%20Rate=38.4k\n' "$work/zex" \
    >orvel.ini
  ORVEL_DATA_DIR="$top/lang" ORVEL_SETTINGS_FILE="$work/orvel.ini" \
    "$build/src/app/orvel" >orvel.log 2>&1 &
  console=$!
  trap 'kill $console $sim $holder 2>/dev/null || true; rm -rf "$work"' EXIT
  wid=$(xdotool search --sync --onlyvisible --pid "$console" | head -n 1)
  xdotool windowfocus --sync "$wid"
}

log_on() {
  xdotool key --window "$wid" alt+c
  sleep 0.5
  xdotool key l # Log on
  sleep 8
}

# The progress window waits for the speed-bin choice, and the queue's note
# for its OK: both go away.
dismiss_logon_boxes() {
  if progress=$(xdotool search --name "Log-on" | head -n 1); then
    xdotool key --window "$progress" Escape || true
  fi
  sleep 0.5
  if note=$(xdotool search --name "^Call Queue$" | head -n 1); then
    xdotool key --window "$note" Return || true
  fi
  sleep 0.5
}
