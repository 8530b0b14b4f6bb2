#!/usr/bin/env bash
# Builds the programs and starts the configuration window; extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ -x build/src/app/zybeaconcfg ]; then
    exec build/src/app/zybeaconcfg "$@"
fi
echo "Built. The configuration window is not part of this build yet."
