#!/usr/bin/env bash
# Checks a built zr5310-firmup package: its control fields and exact file
# list, the desktop entry, metainfo and manual page, that the installed
# program starts from an unpacked tree and binds the search library beside
# it, and what the udev rule does to described devices under umockdev.
#
# Usage: packaging/check-package.sh PACKAGE.deb
# As root: udevadm runs in a mount namespace of its own, where it sees only
# the package's rule and writes its database to a scratch /run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "Usage: $0 PACKAGE.deb" >&2
  exit 2
fi
deb=$(realpath "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/zr5310-package.XXXXXX")
program_pid=""
finish() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

passed=0
failed=0
# check NAME COMMAND...: runs the command, counts and reports the outcome.
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    sed 's/^/    /' "$work/out"
  fi
}

root=$work/root
dpkg-deb -x "$deb" "$root"
program_folder=$root/usr/lib/zr5310-firmup

# --- control fields -------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }

fields_are_set() {
  [ "$(field Package)" = zr5310-firmup ] || { echo "Package: $(field Package)"; return 1; }
  [ "$(field Section)" = hamradio ] || { echo "Section: $(field Section)"; return 1; }
  [ -n "$(field Maintainer)" ] || { echo "no Maintainer"; return 1; }
  # The first line of Description is the short one; a long one follows.
  [ "$(field Description | wc -l)" -gt 1 ] || { echo "no long description"; return 1; }
}

# dpkg-shlibdeps computed Depends from what the two binaries link.
depends_are_computed() {
  local depends
  depends=$(field Depends)
  echo "Depends: $depends"
  for library in libc6 libstdc++6 libqt6widgets6 libudev1; do
    grep -q "\b$library\b" <<<"$depends" || { echo "no $library"; return 1; }
  done
}

metainfo_release_is_the_version() {
  local release
  release=$(grep -o '<release version="[^"]*"' \
    "$root/usr/share/metainfo/io.github.zr5310firmup.metainfo.xml" | head -n 1 | cut -d'"' -f2)
  echo "package $(field Version), metainfo $release"
  [ "$release" = "$(field Version)" ]
}

check "control fields" fields_are_set
check "Depends computed from the binaries" depends_are_computed
check "metainfo names the package's version" metainfo_release_is_the_version

# --- files ----------------------------------------------------------------

expected_files() {
  cat <<'EOF'
./usr/bin/zr5310-firmup
./usr/bin/zr5310-update
./usr/lib/udev/rules.d/70-zr5310-firmup.rules
./usr/lib/zr5310-firmup/libDevFinder.so
./usr/lib/zr5310-firmup/zr5310-firmup
./usr/lib/zr5310-firmup/zr5310-update
./usr/share/applications/zr5310-firmup.desktop
./usr/share/icons/hicolor/128x128/apps/zr5310-firmup.png
./usr/share/man/man1/zr5310-firmup.1.gz
./usr/share/man/man1/zr5310-update.1.gz
./usr/share/metainfo/io.github.zr5310firmup.metainfo.xml
EOF
}

# Exactly these, so nothing else (a test, the simulated radio, the demo, a
# file under /usr/local) slips in.
files_are_exactly_these() {
  diff -u <(expected_files) <(cd "$root" && find . ! -type d | LC_ALL=C sort)
}

bin_link_is_relative() {
  local target
  target=$(readlink "$root/usr/bin/zr5310-firmup")
  echo "usr/bin/zr5310-firmup -> $target"
  [ "$target" = ../lib/zr5310-firmup/zr5310-firmup ] && [ -x "$root/usr/bin/zr5310-firmup" ]
}

# Debian's Qt and libudev sit where the loader looks anyway: a RUNPATH here
# would point into the build machine.
binaries_have_no_runpath() {
  ! readelf -d "$program_folder/zr5310-firmup" "$program_folder/libDevFinder.so" | grep -E 'RPATH|RUNPATH'
}

icon_is_128_png() {
  file "$root/usr/share/icons/hicolor/128x128/apps/zr5310-firmup.png" | tee /dev/stderr |
    grep -q 'PNG image data, 128 x 128'
}

desktop_entry_is_valid() {
  desktop-file-validate "$root/usr/share/applications/zr5310-firmup.desktop"
}

metainfo_is_valid() {
  appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.zr5310firmup.metainfo.xml"
}

# man reports every roff problem on standard error.
manual_page_renders_cleanly() {
  local page warnings=""
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  done
  echo "$warnings"
  [ -z "$warnings" ]
}

check "files are exactly the expected ones" files_are_exactly_these
check "bin/zr5310-firmup is a relative link to the program" bin_link_is_relative
check "no RUNPATH in the program or the library" binaries_have_no_runpath
check "icon is a 128 x 128 PNG" icon_is_128_png
check "desktop-file-validate" desktop_entry_is_valid
check "appstreamcli validate --no-net" metainfo_is_valid
check "manual page renders without warnings" manual_page_renders_cleanly

# --- the installed program ------------------------------------------------

# Started through the link in bin/, as a menu or a shell would; the caution
# window waits for an answer, so a program still there after 2 s has come up.
mkdir -m 700 "$work/run" "$work/home"
env -u ZR5310_PORT_DIR -u ZR5310_TRACE QT_QPA_PLATFORM=offscreen HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/home/state" \
  "$root/usr/bin/zr5310-firmup" >"$work/program.log" 2>&1 &
program_pid=$!
sleep 2

program_is_running() {
  kill -0 "$program_pid" || { cat "$work/program.log"; return 1; }
}

# The folder comes from /proc/self/exe, which names the real file behind the
# link: the library mapped must be the one beside it in the unpacked tree.
program_binds_library_beside_it() {
  grep -F "$program_folder/libDevFinder.so" "/proc/$program_pid/maps" | head -n 1
}

check "installed program starts and stays on its caution window" program_is_running
check "installed program loaded the libDevFinder.so beside it" program_binds_library_beside_it
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""

# --- the udev rule ----------------------------------------------------------

# Runs in a new mount namespace: udevadm there reads the package's rules
# folder and nothing else, and its database lands in a scratch /run. For
# each tty of the described tree it saves what `udevadm test` says and the
# bridge's latency_timer attribute afterwards.
evaluate_rule() {
  set -euo pipefail
  local rules=$1 tree=$2 out=$3
  mount -t tmpfs none /run
  mount --bind "$rules" /etc/udev/rules.d
  for d in /usr/lib/udev/rules.d /usr/local/lib/udev/rules.d; do
    [ ! -d "$d" ] || mount -t tmpfs none "$d"
  done
  umockdev-run -d "$tree" -- bash -c '
    set -euo pipefail
    for tty in ttyUSB0 ttyACM0 ttyUSB1; do
      udevadm -d test "/sys/class/tty/$tty" >"$1/$tty.properties" 2>"$1/$tty.log"
      latency=/sys/class/tty/$tty/device/latency_timer
      [ ! -e "$latency" ] || cat "$latency" >"$1/$tty.latency"
    done' - "$out"
}

udev_out=$work/udev
mkdir "$udev_out"
# The tree (packaging/tests/zr5310-ports.umockdev): ttyUSB0 on a bridge with a
# latency_timer under a USB device named "ZR-5310 Boot A", ttyACM0 with no
# timer under another of that name, ttyUSB1 on a bridge under a
# "USB-Serial Controller". The timers start at 4: udevadm writes "1" without
# truncating, so a one-digit start shows whether the write reached the file.
if [ "$(id -u)" -ne 0 ]; then
  echo "FAILED: the udev rule: run as root, udevadm needs a mount namespace of its own"
  failed=$((failed + 1))
elif ! unshare --mount bash -c "$(declare -f evaluate_rule); evaluate_rule \"\$@\"" - \
    "$root/usr/lib/udev/rules.d" "$here/tests/zr5310-ports.umockdev" "$udev_out" >"$work/udev.log" 2>&1; then
  echo "FAILED: udevadm test under umockdev did not run"
  sed 's/^/    /' "$work/udev.log"
  failed=$((failed + 1))
else
  rule_file_was_read() {
    grep -F 'Reading rules file: /etc/udev/rules.d/70-zr5310-firmup.rules' "$udev_out/ttyUSB0.log"
    ! grep -F '70-zr5310-firmup.rules' "$udev_out"/*.log | grep -iE 'invalid|error|failed|ignor'
  }
  marked() {
    grep -x 'TAGS=.*:uaccess:.*' "$udev_out/$1.properties" &&
      grep -x 'ID_MM_DEVICE_IGNORE=1' "$udev_out/$1.properties"
  }
  not_marked() { ! grep -E 'uaccess|ID_MM_DEVICE_IGNORE' "$udev_out/$1.properties"; }
  latency_written() {
    grep -F "$1/device/latency_timer' writing '1'" "$udev_out/$1.log" && [ "$(cat "$udev_out/$1.latency")" = 1 ]
  }
  no_latency_write() {
    ! grep -F 'latency_timer' "$udev_out/$1.log" &&
      { [ ! -e "$udev_out/$1.latency" ] || [ "$(cat "$udev_out/$1.latency")" = 4 ]; }
  }
  check "udev: the rule file is read without complaint" rule_file_was_read
  check "udev: ZR-5310 on a bridge gets uaccess and ID_MM_DEVICE_IGNORE" marked ttyUSB0
  check "udev: ZR-5310 on a bridge gets latency_timer 1" latency_written ttyUSB0
  check "udev: ZR-5310 on ACM gets uaccess and ID_MM_DEVICE_IGNORE" marked ttyACM0
  check "udev: ZR-5310 on ACM, with no timer, gets no write" no_latency_write ttyACM0
  check "udev: another bridge gets no tag and no property" not_marked ttyUSB1
  check "udev: another bridge keeps its latency_timer" no_latency_write ttyUSB1
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
