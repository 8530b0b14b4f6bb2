#!/usr/bin/env bash
# The benchmarks in one command: builds them in Release in their own build directory, runs them all and
# prints one table, each figure beside its floor. Arguments go to bench/report.py (--markdown FILE,
# --repetitions N, --runs N). Run it on a quiet machine: the figures are wall-clock times.
set -euo pipefail
cd "$(dirname "$0")/.."

ZY_WITH_BENCH=1 bash scripts/install-deps.sh
if [ ! -x /usr/bin/time ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends time
fi

build="${ZY_BENCH_BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZY_BUILD_TESTS=OFF -DZY_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target benchmarks

# The system's interpreter, not a version manager's wrapper script: the Python figure is a start-up time.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
exec "$python" bench/report.py --build-dir "$build" "$@"
