#!/usr/bin/env bash
# Runs the updater against a simulated radio on a display of its own
# (Xvfb), with a session bus and an accessibility bus of its own, and lets
# screen_reader_update.py drive it: through the accessibility actions
# (actions) or with key presses only (keys).
#
# Usage: run-under-xvfb.sh actions|keys <folder of zr5310-firmup and zr5310-sim>
set -euo pipefail
mode=$1
bin=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${ZR5310_A11Y_SESSION:-}" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-a11y.XXXXXX")
  xvfb_pid=""
  finish() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
  }
  trap finish EXIT
  # The server names its display once it is ready to take clients.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
  done
  exec 3>&-
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(cat "$work/display")
  export ZR5310_A11Y_SESSION=$work
  # A session bus of its own; the rest of this script runs inside it.
  status=0
  dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
fi

work=$ZR5310_A11Y_SESSION
sim_pid=""
finish() {
  [ -z "$sim_pid" ] || { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; }
}
trap finish EXIT

# Asking the session bus for the accessibility bus starts its launcher
# (at-spi2-core), which starts the bus and its registry; both end with the
# session.
address=""
for _ in $(seq 300); do
  address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null) && [ -n "$address" ] && break
  sleep 0.2
done
[ -n "$address" ] || { echo "no accessibility bus" >&2; exit 1; }

# The simulated radio on COM3 of a port folder of its own; it comes back
# quickly from the restarts of MAIN CPU and DV DSP.
mkdir -p "$work/ports" "$work/run" "$work/state"
chmod 700 "$work/run"
"$bin/zr5310-sim" --port 3 --port-dir "$work/ports" --restart-ms 300 \
  --summary "$work/radio-summary.json" >"$work/radio.out" &
sim_pid=$!
for _ in $(seq 600); do
  grep -q '^ready COM3' "$work/radio.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^ready COM3' "$work/radio.out" || { echo "the simulated radio did not start" >&2; exit 1; }

export ZR5310_PORT_DIR=$work/ports
export XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/state
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_SCALE_FACTOR
# Built with the sanitizers, the program still stops at any fault; only the
# leak count at its end is left out, where the display connection and the
# accessibility bridge of the toolkit keep what they hold to the last.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
# Debian's own Python, which has the packaged accessibility client.
/usr/bin/python3 "$here/screen_reader_update.py" --act="$mode" -- "$bin/zr5310-firmup"
