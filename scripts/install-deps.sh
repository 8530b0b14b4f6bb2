#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev)
[ "${ZY_WITH_BENCH:-0}" = 1 ] && packages+=(libbenchmark-dev python3)
[ "${ZY_WITH_FUZZ:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)
# The Debian package (dpkg-shlibdeps needs dpkg-dev and file) and the tools that check it.
[ "${ZY_WITH_PACKAGE:-0}" = 1 ] && packages+=(dpkg-dev file lintian appstream desktop-file-utils man-db)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
