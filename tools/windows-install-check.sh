#!/usr/bin/env bash
# The Windows installer as a technician uses it, under wine in a prefix of its own: installs silently
# (/S) into Program Files, runs the installed client once against this machine's own simulator on
# loopback (its version; a read, byte for byte the same as the Linux client's; a write, whose request must
# be the exact 89-byte frame; a recorded visit and a backup in %LOCALAPPDATA%; a PDF report whose text can
# be searched), then uninstalls silently: every installed file goes, the user's data stays.
#   tools/windows-install-check.sh INSTALLER.exe [LINUX_BUILD_DIR]
# Exits 0 when every check passes, 1 at the first that does not. Loopback only.
set -euo pipefail
installer=$(realpath "$1")
build=$(realpath "${2:-build}")
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(ZyBeaconCfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
work=$(mktemp -d "${TMPDIR:-/tmp}/zy-windows-install.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
simulator=""
cleanup() {
    [ -n "$simulator" ] && kill "$simulator" 2>/dev/null && wait "$simulator" 2>/dev/null
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "PASS: $*"; }
# A Windows program's output with its "\r\n" as "\n".
run() { "$wine" "$@" 2>"$work/errors" | tr -d '\r'; }

started=$SECONDS
"$wine" cmd /c exit >/dev/null 2>&1 || true
# Wine has no fonts of its own here: the PDF writer is given Debian's (a Windows computer has its own).
"$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\dejavu' /f >/dev/null 2>&1
"$wineserver" -w
echo "wine prefix made in $((SECONDS - started)) s"

# Installed silently.
"$wine" "$installer" /S
"$wineserver" -w
folder="$WINEPREFIX/drive_c/Program Files/ZyBeaconCfg"
for file in zybeaconcfg.exe zybeacon.exe zybeacon-sim.exe Qt6Core.dll qt.conf plugins/platforms/qwindows.dll \
    plugins/sqldrivers/qsqlite.dll zyreportpdf.dll Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the installer put no $file in Program Files"
done
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZyBeaconCfg.lnk"
[ -f "$menu" ] || fail "no Start menu entry"
pass "installed silently into Program Files with a Start menu entry ($(find "$folder" -type f | wc -l) files)"
client='C:\Program Files\ZyBeaconCfg\zybeacon.exe'

for program in zybeaconcfg zybeacon zybeacon-sim; do
    said=$(timeout 60 "$wine" "C:\\Program Files\\ZyBeaconCfg\\$program.exe" --version 2>&1 | tr -d '\r')
    [ "$said" = "$program $version" ] || fail "$program.exe --version: $said"
done
pass "zybeaconcfg.exe, zybeacon.exe and zybeacon-sim.exe --version say $version"

# This machine's simulator on loopback, every request in its log.
"$build/src/sim/zybeacon-sim" --listen 127.0.0.1:0 --verbose >"$work/sim.out" 2>"$work/sim.log" &
simulator=$!
for _ in $(seq 50); do
    grep -q "listening on" "$work/sim.out" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
[ -n "$port" ] || fail "the simulator did not start"
beacon=(--beacon "127.0.0.1:$port")
linux() { "$build/src/cli/zybeacon" "${beacon[@]}" "$@"; }

config=$("$build/tests/support/print_canonical_configs" 3 | tail -n 1)
echo "$config" | linux write - >/dev/null
read_hex=$(run "$client" "${beacon[@]}" read --format hex | tr -d ' \n')
[ "$read_hex" = "$config" ] || fail "zybeacon.exe read --format hex: $read_hex, the beacon holds $config"
[ "$(run "$client" "${beacon[@]}" read)" = "$(linux read)" ] || fail "zybeacon.exe read differs from zybeacon's"
pass "zybeacon.exe read: the 86 bytes and the profile as the Linux client reads them"

wiped=$(printf '00%.0s' $(seq 86))
echo "$wiped" | linux write - >/dev/null
echo "$config" >"$work/config.hex"
cp "$work/sim.log" "$work/sim.log.before"
run "$client" "${beacon[@]}" write "Z:${work//\//\\}\\config.hex" >/dev/null || fail "zybeacon.exe write: $(cat "$work/errors")"
request=$(tail -n +"$(($(wc -l <"$work/sim.log.before") + 1))" "$work/sim.log" |
    sed -n 's/.* request \(02 29 .*\)$/\1/p' | head -n 1)
expected="02 29 $(echo "$config" | sed 's/../& /g')03"
[ "$request" = "$expected" ] || fail "zybeacon.exe write sent: $request"
[ "$(echo "$request" | wc -w)" -eq 89 ] || fail "the write frame is not 89 bytes"
[ "$(linux read --format hex | tr -d ' \n')" = "$config" ] || fail "the beacon does not hold what was written"
pass "zybeacon.exe write: the exact 89-byte frame"

# A visit recorded and a backup kept: in the user's own data folder.
run "$client" "${beacon[@]}" read --record --backup >/dev/null || fail "read --record --backup: $(cat "$work/errors")"
data=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/zybeaconcfg' -type d | head -n 1)
[ -n "$data" ] && [ -f "$data/history.sqlite" ] || fail "no history in %LOCALAPPDATA%\\zybeaconcfg"
[ -n "$(find "$data/backups" -name '*.hex')" ] || fail "no backup in %LOCALAPPDATA%\\zybeaconcfg\\backups"
pass "the visit and the backup in %LOCALAPPDATA%\\zybeaconcfg"

run "$client" report --format pdf --output "Z:${work//\//\\}\\fleet.pdf" --lang fr >/dev/null ||
    fail "report --format pdf: $(cat "$work/errors")"
text=$(pdftotext "$work/fleet.pdf" - 2>/dev/null || true)
grep -q "Rapport du parc de balises" <<<"$text" || fail "the PDF's text has no title: $(head -c 300 <<<"$text")"
grep -q "01234" <<<"$text" || fail "the PDF's text does not name the beacon 01234"
pass "zybeacon.exe report --format pdf: a PDF whose text is searchable"

# Uninstalled silently (the uninstaller runs on from a copy of itself: wait for the server to empty).
"$wine" 'C:\Program Files\ZyBeaconCfg\Uninstall.exe' /S
"$wineserver" -w
[ ! -e "$folder" ] || fail "the uninstaller left: $(find "$folder" | head -5)"
[ ! -e "$menu" ] || fail "the uninstaller left the Start menu entry"
[ -f "$data/history.sqlite" ] || fail "the uninstaller removed the user's history"
pass "uninstalled silently: every installed file gone, the user's data kept"
echo "the installer's check took $((SECONDS - started)) s"
