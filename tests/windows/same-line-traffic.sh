#!/bin/sh
# Compares the simulated radio's trace of the Windows build's update under
# wine with the Linux build's trace of the same update (a blank radio, the
# same fixed link seed): the bytes on the line must be the same. Times and
# where the radio was published (each test its own folder and port) are
# dropped; the rest of every line must match.
#   same-line-traffic.sh WINDOWS_TRACE LINUX_UPDATE_TESTS
set -eu
windows_trace=$1 linux_tests=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-traffic.XXXXXX")
trap 'rm -rf "$work"' EXIT
ZR5310_SIM_LOG_DIR="$work" "$linux_tests" \
  --gtest_filter=UpdateTest.BlankRadioIsWrittenWholeAndThenNeedsNothing >"$work/linux.out" 2>&1 ||
  { cat "$work/linux.out"; exit 1; }
strip_times() { sed -E -e 's/^ *[0-9]+\.[0-9]+ //' -e 's/^radio at [^,]*,/radio at its port,/' "$1"; }
strip_times "$work/radio-1.log" >"$work/linux.trace"
strip_times "$windows_trace" >"$work/windows.trace"
lines=$(wc -l <"$work/linux.trace")
if [ "$lines" -lt 100 ]; then echo "the Linux trace holds only $lines lines" >&2; exit 1; fi
diff -u "$work/linux.trace" "$work/windows.trace" | head -40 >"$work/diff" || true
if [ -s "$work/diff" ]; then cat "$work/diff"; exit 1; fi
echo "$lines lines of line traffic alike"
