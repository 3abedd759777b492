#!/usr/bin/env bash
# Installs what is missing, builds, and runs an update of a simulated radio.
#
# A simulated ZR-5310 (zr5310-sim) is started in a temporary port directory
# and the updater is pointed at it through ZR5310_PORT_DIR. With a display
# ($DISPLAY set) the updater opens and you click through the update yourself.
# Without one, the same windows run offscreen and walk the affirmative path
# on their own (agree, OK, Yes), printing every screen and the progress, and
# saving a picture of every screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh"
# Only the demo's own programs are built, and the folder's settings are left
# as they are: switching tests off here would leave a later test run in the
# same folder with nothing to run.
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target zr5310-firmup zr5310-demo zr5310-sim DevFinder
bin=$build/bin

work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-demo.XXXXXX")
sim_pid=""
finish() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/ports"
export ZR5310_PORT_DIR=$work/ports
# The radio stays away 2 s while it restarts after MAIN CPU and DV DSP, as a
# real one does for a moment; its summary goes to a file, not the terminal.
"$bin/zr5310-sim" --port 3 --restart-ms 2000 --summary "$work/radio-summary.json" \
  >"$work/radio.out" &
sim_pid=$!
for _ in $(seq 50); do
  grep -q '^ready COM3' "$work/radio.out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q '^ready COM3' "$work/radio.out"; then
  echo "The simulated radio did not start." >&2
  exit 1
fi
echo "A simulated ZR-5310 is waiting in boot mode on COM3 ($ZR5310_PORT_DIR)."

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting zr5310-firmup: agree, press OK, then Yes to update the simulated radio."
  "$bin/zr5310-firmup"
else
  shots=$build/demo-screens
  rm -rf "$shots"
  echo "No display: the updater's windows run offscreen and answer by themselves."
  echo "A picture of every screen goes to $shots."
  QT_QPA_PLATFORM=offscreen "$bin/zr5310-demo" "$shots"
fi
