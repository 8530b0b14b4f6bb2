#!/usr/bin/env bash
# The beacon link's socket core and the Wi-Fi layer's Native Wifi path on Windows, from this Linux machine:
# cross-builds each with its Qt-free test driver (tests/link/tst_nativesocket.cpp,
# tests/wifi/tst_nativewifi.cpp) with Debian's mingw-w64 into a static .exe and runs it under wine, the
# sockets on loopback; wine has no Wi-Fi, so the Wi-Fi driver checks that this is said cleanly. Installs the cross compiler and wine when missing. Exits 0 when every
# case passes, 1 when one fails; skips (exit 0, with a message) only when wine itself cannot start.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine64)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

wine=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        wine="$candidate"
        break
    fi
done
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo "")

work=$(mktemp -d /tmp/zy-windows-check.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    # Wine's server outlives its last program for a few seconds; end this prefix's server now.
    if [ -n "$wineserver" ] && [ -d "$WINEPREFIX" ]; then
        "$wineserver" -k 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
# Winsock (ws2_32), the IP Helper API (iphlpapi) and the C++ runtime linked in statically: the .exe needs nothing but wine's own DLLs.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
    -Isrc/link src/link/NativeSocket.cpp src/link/HostAddresses.cpp tests/link/tst_nativesocket.cpp \
    -o "$work/tst_nativesocket.exe" -lws2_32 -liphlpapi
echo "built tst_nativesocket.exe in $((SECONDS - started)) s"
started=$SECONDS
# The Native Wifi API (wlanapi) and the C++ runtime linked in statically, as above.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
    -Isrc/wifi src/wifi/NativeWifiWindows.cpp tests/wifi/tst_nativewifi.cpp \
    -o "$work/tst_nativewifi.exe" -lwlanapi
echo "built tst_nativewifi.exe in $((SECONDS - started)) s"

started=$SECONDS
if [ -z "$wine" ] || ! probe=$(timeout 180 "$wine" cmd /c echo wine-started 2>/dev/null) ||
    ! grep -q wine-started <<<"$probe"; then
    echo "SKIPPED: wine cannot start on this machine (${wine:-no wine found}); the Windows socket path was not run"
    exit 0
fi
echo "wine started (prefix built) in $((SECONDS - started)) s"

started=$SECONDS
set +e
timeout 300 "$wine" "$work/tst_nativesocket.exe" 2>&1 | tr -d '\r'
status=${PIPESTATUS[0]}
set -e
echo "ran under wine in $((SECONDS - started)) s, exit code $status"

started=$SECONDS
set +e
ZY_EXPECT_NO_WIFI=1 timeout 120 "$wine" "$work/tst_nativewifi.exe" 2>&1 | tr -d '\r'
wifiStatus=${PIPESTATUS[0]}
set -e
echo "Wi-Fi ran under wine in $((SECONDS - started)) s, exit code $wifiStatus"
[ "$status" -ne 0 ] && exit "$status"
exit "$wifiStatus"
