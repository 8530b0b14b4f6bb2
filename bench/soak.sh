#!/usr/bin/env bash
# The soak run (not part of CI): builds the soak program in Release and runs it. Arguments go to the
# program (--cycles, --warm-up, --sample-every, --max-seconds, --rss-tolerance-kib; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

ZY_WITH_BENCH=1 bash scripts/install-deps.sh
build="${ZY_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZY_BUILD_TESTS=OFF -DZY_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target soak

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
started=$(date +%s)
status=0
# The program stops itself at --max-seconds; this is the outer bound in case it hangs.
timeout 2400 "$build/bench/soak" "$@" || status=$?
echo "soak.sh: exit $status after $(( $(date +%s) - started )) s"
exit $status
