#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests, the demo and the
# Debian package with its checks need and this Debian machine lacks. Safe to
# run again: it installs nothing present. Package names given as arguments
# replace that list (the Windows build names its own).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libudev-dev umockdev libumockdev-dev
  xvfb xauth x11-utils
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi xdotool
  dpkg-dev desktop-file-utils appstream file man-db udev
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
