#!/usr/bin/env bash
# Builds everything and runs every test. ZY_BUILD_DIR and ZY_SANITIZE=ON select a sanitizer build;
# ZY_WERROR=ON (CI) turns warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build="${ZY_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZY_SANITIZE="${ZY_SANITIZE:-OFF}" \
    -DZY_WERROR="${ZY_WERROR:-OFF}"
cmake --build "$build"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
