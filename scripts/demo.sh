#!/usr/bin/env bash
# Installs what is missing, builds, and starts the updater.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build bash "$root/scripts/build.sh" -DZR5310_BUILD_TESTS=OFF -DZR5310_BUILD_BENCH=OFF
exec "$build/bin/zr5310-firmup"
