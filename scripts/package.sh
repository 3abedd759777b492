#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, makes a Release build
# without tests or benchmarks in a folder of its own ($BUILD_DIR, default
# build-package) and runs CPack there. Standard output gets only the path of
# the .deb; the build talks on standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-package}
exec 3>&1 1>&2
# Every setting is given, so a folder configured otherwise before is reset.
BUILD_DIR=$build bash "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release \
  -DZR5310_BUILD_TESTS=OFF -DZR5310_BUILD_BENCH=OFF -DZR5310_SANITIZE=OFF
rm -f "$build"/zr5310-firmup_*.deb
(cd "$build" && cpack -G DEB)
shopt -s nullglob
debs=("$build"/zr5310-firmup_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "package.sh: expected one zr5310-firmup_*.deb in $build, found ${#debs[@]}" >&2
  exit 1
fi
echo "${debs[0]}" >&3
