#!/bin/sh
# Runs a program of the Windows build under wine, as CMake's cross-compiling
# emulator: the firmware generator at build time, the tests under CTest.
#   wine-run.sh WINEPREFIX PROGRAM.exe [ARGUMENT...]
# The prefix is the build's own, so that its COM port links never meet
# another one's. Without a display the windows run offscreen; wine hands the
# toolkit's variables on only under a WINE prefix (WINEQT_ becomes QT_).
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No prompts to install components the programs do not need.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
qt=${ZR5310_QT_WINDOWS_DIR:-/var/cache/zr5310-firmup/qt6-windows-x86_64}
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
# The DLLs the programs need and their folders, as Windows paths (drive Z is /).
export WINEPATH="Z:$qt/bin;Z:$runtime;Z:$pthread"
export WINEQT_PLUGIN_PATH="Z:$qt/plugins"
if [ -z "${ZR5310_WINE_DISPLAY:-}" ]; then
  unset DISPLAY
  export WINEQT_QPA_PLATFORM="${WINEQT_QPA_PLATFORM:-offscreen}"
else
  export DISPLAY="$ZR5310_WINE_DISPLAY"
fi
# Wine's services start with the first program a new server runs and stay
# while it does; started by a test, they would keep its output open and CTest
# would wait for them. So a new server (persistent, its dumps when a
# pseudo-terminal vanishes sent nowhere) is warmed up here with all output
# thrown away; when one is running already, wineserver -p fails harmlessly.
mkdir -p "$prefix"
if wineserver -p >/dev/null 2>&1 </dev/null; then
  [ -f "$prefix/system.reg" ] || wineboot --init >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
fi
exec wine "$@"
