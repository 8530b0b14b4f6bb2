#!/usr/bin/env bash
# A team's history at scale and its sync: builds what it needs and prints the medians beside the targets,
# and the sync's figures in a table, each beside PostgreSQL's own COPY of the same rows (its floor).
# Usage: bash bench/team-history.sh [build folder]   (needs the postgresql package for the sync figures)
# ZY_BENCH_NO_SCALE=1 measures the sync alone, ZY_BENCH_NO_SYNC=1 the file of a million visits alone.
set -euo pipefail
build=${1:-build-team-bench}
cmake -S "$(dirname "$0")/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZY_BUILD_BENCHMARKS=ON \
    -DZY_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target team_history_benchmarks zybeacon
"$build/bench/team_history_benchmarks" "$build/src/cli/zybeacon"
