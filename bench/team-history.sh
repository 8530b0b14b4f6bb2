#!/usr/bin/env bash
# A team's history at scale and its sync: builds what it needs and prints the medians beside the targets.
# Usage: bash bench/team-history.sh [build folder]   (needs the postgresql package for the sync figures)
set -euo pipefail
build=${1:-build-bench}
cmake -S "$(dirname "$0")/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZY_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target team_history_benchmarks zybeacon
"$build/bench/team_history_benchmarks" "$build/src/cli/zybeacon"
