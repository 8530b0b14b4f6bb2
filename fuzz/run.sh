#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 10), starting from a scratch copy of its
# committed seed corpus, so the committed corpora stay small. Fails when any target finds a crash, a
# leak, a hang or a broken property; the input that did it is kept under the scratch folder.
#
#   bash fuzz/run.sh              # the short regression run (CI)
#   bash fuzz/run.sh 600          # ten minutes per target
#   bash fuzz/run.sh 600 fuzz_exchanges fuzz_hex_backup
#
# Environment: ZY_FUZZ_BUILD_DIR (default build-fuzz), ZY_FUZZ_WORK (scratch, default
# <build>/fuzz-work), ZY_FUZZ_JOBS (targets at a time, default 2), ZY_FUZZ_KEEP_CORPUS=1 continues from
# the scratch corpus of the previous run instead of starting again from the seeds, ZY_FUZZ_NO_BUILD=1
# skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true
all_targets=(fuzz_exchanges fuzz_config_controls fuzz_profile_json fuzz_hex_backup fuzz_sim_requests
             fuzz_sim_state fuzz_history_layout fuzz_team_address fuzz_provision_log)
if [[ $# -gt 0 ]]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

build="${ZY_FUZZ_BUILD_DIR:-build-fuzz}"
work="${ZY_FUZZ_WORK:-$build/fuzz-work}"

if [[ "${ZY_FUZZ_NO_BUILD:-0}" != 1 ]]; then
    ZY_WITH_FUZZ=1 bash scripts/install-deps.sh
    # -O1 with line tables only: the usual fuzzing build, quicker to compile, still file:line in reports.
    cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DZY_FUZZ=ON -DZY_BUILD_TESTS=OFF \
        >/dev/null
    cmake --build "$build" --target fuzz_targets
fi

# Longest input worth trying: a little more than the largest meaningful input of each target.
max_len() {
    case "$1" in
    fuzz_config_controls) echo 86 ;;
    fuzz_exchanges) echo 256 ;;
    fuzz_hex_backup | fuzz_sim_requests) echo 1024 ;;
    fuzz_history_layout) echo 512 ;;
    *) echo 4096 ;;
    esac
}

export QT_QPA_PLATFORM=offscreen
mkdir -p "$work"

# Runs one target and leaves "status executions seconds" in $work/<target>.result.
run_target() {
    local target="$1" corpus="$work/$1" log="$work/$1.log" status=ok started=$SECONDS
    if [[ "${ZY_FUZZ_KEEP_CORPUS:-0}" != 1 || ! -d "$corpus" ]]; then
        rm -rf "$corpus"
        mkdir -p "$corpus"
        cp fuzz/corpus/"$target"/* "$corpus"/
    fi
    local options=(-max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix="$work/$target-")
    if [[ -f fuzz/dictionaries/$target.dict ]]; then options+=(-dict=fuzz/dictionaries/$target.dict); fi
    "$build/fuzz/$target" "${options[@]}" "$corpus" >"$log" 2>&1 || status=FAILED
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    echo "$status ${runs:-0} $((SECONDS - started))" >"$work/$target.result"
}

# Two targets at a time by default: the machines have two cores.
jobs="${ZY_FUZZ_JOBS:-2}"
for target in "${targets[@]}"; do
    rm -f "$work/$target.result"
    while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n || true; done
    run_target "$target" &
done
wait

failed=()
total=0
for target in "${targets[@]}"; do
    read -r status runs elapsed <"$work/$target.result" || { status=FAILED runs=0 elapsed=0; }
    total=$((total + runs))
    printf '%-22s %-6s %12s executions in %ss, corpus %s files\n' "$target" "$status" "$runs" "$elapsed" \
        "$(find "$work/$target" -type f | wc -l)"
    if [[ $status == FAILED ]]; then
        failed+=("$target")
        grep -E '^==[0-9]+==|^==fuzz==|SUMMARY|Test unit written|ERROR' "$work/$target.log" | head -20 || true
        echo "  full log: $work/$target.log"
    fi
done
echo "total: $total executions"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    exit 1
fi
