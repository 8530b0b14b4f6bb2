#!/usr/bin/env bash
# CI's Windows part, after the Linux suites: the whole program and its installer built for Windows
# (scripts/windows.sh, warnings as errors), every test program that runs on Windows run under wine from
# CTest, then the installer installed, tried and uninstalled under wine (tools/windows-install-check.sh,
# against the Linux build's simulator). Installs wine and poppler-utils when missing.
#   tools/windows-check.sh [LINUX_BUILD_DIR]
# ZY_WINDOWS_JOBS: parallel jobs of the builds (scripts/windows.sh's default unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
started=$SECONDS

source scripts/apt-packages.sh
install_missing wine64 poppler-utils

installer=$(ZY_WERROR=ON bash scripts/windows.sh | tail -n 1)
echo "Windows build and installer: $((SECONDS - started)) s"

tests_started=$SECONDS
# Each test under wine in a prefix of its own; a fresh template for each run of the suite.
rm -rf build-windows/wine
ctest --test-dir build-windows --output-on-failure --timeout 300 -j "$(( $(nproc) > 6 ? 6 : $(nproc) ))"
echo "Windows tests under wine: $((SECONDS - tests_started)) s"

bash tools/windows-install-check.sh "$installer" "$linux_build"
echo "Windows part: $((SECONDS - started)) s"
