#!/usr/bin/env bash
# The Windows build in one command on a Debian machine: installs the mingw-w64
# cross compiler (posix threads) and wine when missing, builds Qt for Windows
# when its cache folder holds none (scripts/build-qt-windows.sh), cross-builds
# into $BUILD_DIR (default build-windows) and makes the zip a Windows user
# unpacks and runs:
#   build-windows/zr5310-firmup-windows-x86_64.zip
# Extra arguments go to CMake's configure step, for example
# -DZR5310_BUILD_TESTS=ON to build the tests that run under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}

# The win32 thread flavour of the compiler has no std::thread; wine runs the
# firmware generator while building and the tests afterwards.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 cmake ninja-build
          qt6-base-dev qt6-base-dev-tools googletest)
bash "$root/scripts/deps.sh" "${packages[@]}"

bash "$root/scripts/build-qt-windows.sh"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZR5310_BUILD_BENCH=OFF -DZR5310_BUILD_TESTS=OFF "$@"
cmake --build "$build"
cmake --build "$build" --target windows-zip
echo "$build/zr5310-firmup-windows-x86_64.zip"
