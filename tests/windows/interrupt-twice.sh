#!/bin/sh
# The command-line updater of the Windows build under wine, stopped with two
# Ctrl-C while it writes MAIN CPU, then asked for the versions; run by
# with-simulated-radio.sh in the place of the wine runner:
#   interrupt-twice.sh WINEPREFIX zr5310-update.exe
# The radio must be paced at the line rate, so that the writing lasts.
# Wine turns SIGINT into the console's Ctrl-C. Checks: the first Ctrl-C only
# warns, the second stops with exit code 5; the next run finds MAIN CPU in
# the record of unfinished processors (the user's local application data
# folder) and writes its wire trace. The record is removed afterwards, so
# that it never reaches another test of the same prefix.
set -u
prefix=$1 program=$2
wine_run=$(dirname "$0")/../../cmake/wine-run.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-interrupt.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; for f in "$work"/*; do echo "--- $f"; cat "$f"; done; exit 1; }

"$wine_run" "$prefix" "$program" update --yes >"$work/update.out" 2>"$work/update.err" &
updater=$!
tries=0
until grep -q 'MAIN CPU  *[1-9][0-9]* %' "$work/update.out"; do
  tries=$((tries + 1))
  [ $tries -le 600 ] || { kill -KILL $updater; fail "MAIN CPU was never being written"; }
  sleep 0.1
done
kill -INT $updater
sleep 1
kill -INT $updater
wait $updater
status=$?

# The record is the prefix's own: removed whatever the checks say.
"$wine_run" "$prefix" "$program" versions --trace "$work/trace" >"$work/versions.out" 2>"$work/versions.err"
versions=$?
"$wine_run" "$prefix" cmd /c del "%LOCALAPPDATA%\\zr5310-firmup\\unfinished-processors" >/dev/null 2>&1

[ $status -eq 5 ] || fail "the stopped update ended with $status, not 5"
grep -q 'press Ctrl-C again within 3 s' "$work/update.err" || fail "the first Ctrl-C gave no warning"
grep -q '^Stopped\.' "$work/update.err" || fail "the second Ctrl-C did not stop the update"
[ $versions -eq 0 ] || fail "versions ended with $versions"
grep -q '^MAIN CPU .* unfinished' "$work/versions.out" || fail "MAIN CPU is not in the record"
grep -q 'sent  *\[1\] 05' "$work/trace" || fail "the trace does not hold the version request"
echo "stopped with 5 after the second Ctrl-C; the next run finds MAIN CPU unfinished"
