#!/bin/sh
# Runs a program of the Windows build under wine with the Linux build's
# simulated radio on a COM port:
#   with-simulated-radio.sh WINE_RUN WINEPREFIX SIM PORT PROGRAM [ARG...] [--after-radio ARG...]
# The radio is published in a fresh port directory, and the prefix's
# dosdevices/com<PORT> points at its entry there, so that \\.\COM<PORT> is
# the radio's pseudo-terminal (the link follows the radio across restarts).
# The program sees the folder in ZR5310_PORT_DIR and ZR5310_WINE_PORT_DIR and
# the port in ZR5310_WINE_PORT. After it the radio is stopped, which dumps
# its flash; with --after-radio the program runs once more with the
# arguments that follow and the dump's folder in ZR5310_WINE_FLASH_DIR.
# ZR5310_SIM_LOG, when set, is where the radio writes its trace, and
# ZR5310_SIM_OPTIONS holds further options of the radio's. A radio that
# heard bytes it must not (while the port was not raw at the line speed, or
# bytes it did not expect at its step) fails the run.
set -eu
wine_run=$1 prefix=$2 sim=$3 port=$4 program=$5
shift 5
during="" after="" phase=during
for arg in "$@"; do
  if [ "$arg" = "--after-radio" ]; then phase=after; continue; fi
  if [ $phase = during ]; then during="$during $arg"; else after="$after $arg"; fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-wine-radio.XXXXXX")
sim_pid=""
radio_status=0
stop_radio() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || radio_status=$?
    sim_pid=""
  fi
}
trap 'stop_radio; rm -f "$prefix/dosdevices/com$port"; rm -rf "$work"' EXIT

mkdir -p "$work/flash" "$work/ports"
set -- --port "$port" --port-dir "$work/ports" --dump "$work/flash" --restart-ms 200
if [ -n "${ZR5310_SIM_LOG:-}" ]; then set -- "$@" --log "$ZR5310_SIM_LOG"; fi
# shellcheck disable=SC2086 # options are words without blanks
set -- "$@" ${ZR5310_SIM_OPTIONS:-}
"$sim" "$@" >"$work/radio.out" 2>&1 &
sim_pid=$!
tries=0
until [ -e "$work/ports/COM$port" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 500 ]; then echo "the simulated radio did not appear:" >&2; cat "$work/radio.out" >&2; exit 1; fi
  sleep 0.02
done
mkdir -p "$prefix/dosdevices"
ln -sfn "$work/ports/COM$port" "$prefix/dosdevices/com$port"

export ZR5310_PORT_DIR="$work/ports" ZR5310_WINE_PORT_DIR="$work/ports" ZR5310_WINE_PORT="$port"
status=0
# shellcheck disable=SC2086 # the arguments are words without blanks
"$wine_run" "$prefix" "$program" $during || status=$?
# The port is closed by now: a pseudo-terminal that vanishes under an open
# port makes the wineserver write a long dump.
stop_radio
if [ $radio_status -ne 0 ]; then
  echo "the simulated radio ended with $radio_status:" >&2
  cat "$work/radio.out" >&2
  [ $status -ne 0 ] || status=$radio_status
fi
if [ $status -eq 0 ] && [ -n "$after" ]; then
  # shellcheck disable=SC2086
  ZR5310_WINE_FLASH_DIR="$work/flash" "$wine_run" "$prefix" "$program" $after || status=$?
fi
exit $status
