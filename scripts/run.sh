#!/usr/bin/env bash
# Builds the programs and starts the configuration window. Without arguments it starts the demo (a
# simulated beacon inside the program); any arguments go to the program instead, for example
# `--beacon 127.0.0.1:40020` or nothing but `--lang en`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
if [ $# -eq 0 ]; then
    set -- --demo
fi
exec build/src/app/zybeaconcfg "$@"
