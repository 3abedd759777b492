#!/usr/bin/env bash
# Cross-builds Qt 6 for 64-bit Windows (mingw-w64, posix threads) into a cache
# folder outside the tree: Core, Gui, Widgets and the windows, offscreen and
# minimal platform plugins, shared, Release. The source is Debian's own
# qt6-base, of the same version as the host's Qt, whose moc, rcc and uic the
# cross build runs. A second run finds the finished build and does nothing.
#
#   ZR5310_QT_WINDOWS_DIR  where Qt goes
#                          (default /var/cache/zr5310-firmup/qt6-windows-x86_64)
#
# Use the result with -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${ZR5310_QT_WINDOWS_DIR:-/var/cache/zr5310-firmup/qt6-windows-x86_64}
stamp=$prefix/.complete
work=$(dirname "$prefix")/work/$(basename "$prefix")

if [ -f "$stamp" ]; then
  echo "Qt for Windows $(cat "$stamp") is already built in $prefix: nothing to do."
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  qt6-base-dev qt6-base-dev-tools
  dpkg-dev cmake ninja-build xz-utils perl
)
bash "$root/scripts/deps.sh" "${packages[@]}"

# apt-get source needs a deb-src entry; this one lives only as long as the run.
src_list=""
cleanup() {
  if [ -n "$src_list" ]; then $sudo rm -f "$src_list"; fi
}
trap cleanup EXIT
# The entry is the machine's own: the archive, suite and component that
# apt already takes the host's qt6-base-dev-tools from, so the source is
# fetched from the same mirror and release as the host's Qt.
host_qt_archive() {
  apt-cache policy qt6-base-dev-tools | awk '
    /^ \*\*\* / { installed = 1; next }
    installed && /^ +[0-9]+ +[a-z]+:\/\// { print $2, $3; exit }
    installed && /^     [^ ]/ { exit }'
}
# The machine's own entries for that archive and suite, made deb-src: the
# binary entry's options (its Signed-By above all) must be the source's too,
# or apt refuses the two as conflicting. One-line entries first (a .list
# file), else deb822 stanzas (a .sources file).
one_line_source_entries() {
  awk -v uri="${1%/}" -v suite="$2" '
    /^[ \t]*deb[ \t]/ {
      line = $0; sub(/^[ \t]*deb/, "deb-src", line)
      rest = line; sub(/^deb-src[ \t]+(\[[^]]*\][ \t]+)?/, "", rest)
      split(rest, f, /[ \t]+/); sub(/\/$/, "", f[1])
      if (f[1] == uri && f[2] == suite) print line
    }' "${@:3}" 2>/dev/null || true
}
stanza_source_entries() {
  awk -v uri="${1%/}" -v suite="$2" '
    function hasword(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) { sub(/\/$/, "", w[i]); if (w[i] == word) return 1 }
      return 0
    }
    BEGIN { RS = ""; FS = "\n" }
    {
      types = uris = suites = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Types:/) types = substr($i, 7)
        if ($i ~ /^URIs:/) uris = substr($i, 6)
        if ($i ~ /^Suites:/) suites = substr($i, 8)
      }
      if (!hasword(types, "deb") || !hasword(uris, uri) || !hasword(suites, suite)) next
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^Types:/) print "Types: deb-src"
        else if ($i ~ /^Suites:/) print "Suites: " suite
        else if ($i !~ /^#/) print $i
      }
      print ""
    }' "${@:3}" 2>/dev/null || true
}
if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
     /etc/apt/sources.list /etc/apt/sources.list.d/; then
  read -r archive_uri suite_component < <(host_qt_archive) || true
  entries=""
  if [ -n "${archive_uri:-}" ] && [ -n "${suite_component:-}" ]; then
    suite=${suite_component%%/*}
    entries=$(one_line_source_entries "$archive_uri" "$suite" \
                /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    src_list=/etc/apt/sources.list.d/zr5310-qt6-base-src.list
    if [ -z "$entries" ]; then
      entries=$(stanza_source_entries "$archive_uri" "$suite" /etc/apt/sources.list.d/*.sources)
      src_list=/etc/apt/sources.list.d/zr5310-qt6-base-src.sources
    fi
  fi
  if [ -z "$entries" ]; then
    src_list=""
    echo "apt's configuration names no archive for the installed qt6-base-dev-tools; add a deb-src entry for it and run again." >&2
    exit 1
  fi
  printf '%s\n' "$entries" | $sudo tee "$src_list" >/dev/null
fi
$sudo apt-get update -q

# The source must be the host Qt's exact Debian version: the cross build runs
# the host's tools and reads their CMake packages.
deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${deb_version%%+*}
qt_version=${qt_version%%-*}

# Only ever wipe a folder this script made: empty, or marked as a partial build.
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -f "$prefix/.partial" ]; then
  echo "$prefix is not empty and holds no build of this script; refusing to overwrite it." >&2
  exit 1
fi
$sudo rm -rf "$prefix" "$work"
$sudo mkdir -p "$prefix" "$work"
$sudo chown "$(id -u):$(id -g)" "$prefix" "$work"
touch "$prefix/.partial"

echo "Fetching Debian's qt6-base $deb_version source into $work"
cd "$work"
apt-get source -q "qt6-base=$deb_version"
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "apt-get source left no qt6-base-* folder in $work" >&2; exit 1; }

# Only what a Widgets program needs. pkg-config and the system_* switches are
# off so nothing of the Linux host leaks into the Windows libraries.
# tabletevent is off because Debian strips the wintab header from the source.
# Direct 2D stays on, as Gui's DirectWrite font database that the windows
# plugin links against is only built with it; direct2d1_1 off skips the extra
# Direct 2D platform plugin.
# OpenGL stays on, loaded at run time: the windows plugin requires it.
configure_flags=(
  -G Ninja
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.cmake"
  -DZR5310_QT_WINDOWS_DIR="$prefix"
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_windeployqt=OFF
  -DFEATURE_qmake=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_testlib=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_opengl=ON
  -DINPUT_opengl=dynamic
)

# Others build on this machine too: two jobs, lower priority.
start=$(date +%s)
nice -n 10 cmake -S "$src" -B "$work/build" "${configure_flags[@]}"
nice -n 10 cmake --build "$work/build" --parallel 2
cmake --install "$work/build"
echo "Built in $(( ($(date +%s) - start) / 60 )) min."

cd /
rm -rf "$work"
$sudo rmdir --ignore-fail-on-non-empty "$(dirname "$work")"
rm -f "$prefix/.partial"
echo "$qt_version" >"$stamp"
echo "Qt for Windows $qt_version is in $prefix."
