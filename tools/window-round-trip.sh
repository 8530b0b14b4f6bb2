#!/usr/bin/env bash
# Drives the real window under Xvfb against a simulated beacon on loopback: for each configuration, a
# click on refresh shows it, the beacon's copy is then wiped, and a click on Apply must write back the
# very same 86 bytes. Needs xvfb and xdotool (apt-get install xvfb xdotool). Loopback only.
#   tools/window-round-trip.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build="${1:-build}"
count="${2:-10}"
port=40791
display=:97
cli="$build/src/cli/zybeacon"
beacon=(--beacon "127.0.0.1:$port")

# The window keeps a backup of each configuration it reads: in a folder of this run, not the user's.
data_home="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$data_home"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 640x700x24 >/dev/null 2>&1 &
pids+=($!)
"$build/src/sim/zybeacon-sim" --listen "127.0.0.1:$port" >/dev/null 2>&1 &
pids+=($!)
sleep 1

wiped=$(printf '00%.0s' $(seq 86))
passed=0
while read -r config; do
    echo "$config" | "$cli" "${beacon[@]}" write - >/dev/null
    DISPLAY=$display XDG_DATA_HOME="$data_home" "$build/src/app/zybeaconcfg" "${beacon[@]}" >/dev/null 2>&1 &
    window=$!
    DISPLAY=$display xdotool search --sync --name "Corvane Services" >/dev/null
    sleep 0.5
    DISPLAY=$display xdotool mousemove 382 150 click 1 # refresh
    sleep 1
    echo "$wiped" | "$cli" "${beacon[@]}" write - >/dev/null
    DISPLAY=$display xdotool mousemove 202 575 click 1 # Apply
    sleep 1
    DISPLAY=$display xdotool key Return # the outcome's message box
    sleep 0.3
    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    written=$("$cli" "${beacon[@]}" read --format hex | tr -d ' \n')
    if [ "$written" = "$config" ]; then
        passed=$((passed + 1))
    else
        echo "MISMATCH: sent $config"
        echo "          got  $written"
    fi
done < <("$build/tests/support/print_canonical_configs" "$count")
echo "$passed of $count configurations came back byte for byte"
[ "$passed" -eq "$count" ]
