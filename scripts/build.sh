#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default: build). Extra arguments go to
# CMake's configure step, for example -DZR5310_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build"
