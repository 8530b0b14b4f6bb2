#!/usr/bin/env bash
# Runs one Windows program of the cross-built tree under wine, as CTest's emulator for every test there
# (CMAKE_CROSSCOMPILING_EMULATOR): wine-run.sh PROGRAM.exe [ARGUMENTS...]; exits with the program's code.
#
# Each run has a wine prefix of its own (a linked copy of one made on first use), so programs running
# side by side share no registry, no user folders and no wine server, and a server started without a
# display never stands in another run's way. Wine hands the program no variable whose name begins with
# QT_, so those a test needs are in the prefix's registry (HKCU\Environment): the offscreen platform,
# QtTest's output on stderr rather than the debugger's channel, and a folder of fonts for the offscreen
# platform (which draws no text without one).
#
# ZY_WINE_TEMPLATE: where the prefix to copy lives (made when missing); ZY_WINE_PATH: the folders of the
# DLLs the programs need (Windows' PATH, as WINEPATH).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
template=${ZY_WINE_TEMPLATE:?ZY_WINE_TEMPLATE names the template prefix}
fonts=${ZY_WINE_FONTS:-/usr/share/fonts/truetype/dejavu}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH="${ZY_WINE_PATH:-}"

# The template, made once under a lock by whichever run comes first.
mkdir -p "$(dirname "$template")"
(
    flock 9
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template"
        export WINEPREFIX=$template
        "$wine" cmd /c exit >/dev/null 2>&1 || true
        for setting in "QT_QPA_PLATFORM=offscreen" "QT_FORCE_STDERR_LOGGING=1" "QT_QPA_FONTDIR=Z:${fonts//\//\\}"; do
            "$wine" reg add 'HKCU\Environment' /v "${setting%%=*}" /d "${setting#*=}" /f >/dev/null 2>&1
        done
        "$wineserver" -w
        touch "$template/.ready"
    fi
) 9>"$template.lock"

# This run's prefix: the template's files linked, its registry (which wine rewrites) copied.
run=$(mktemp -d "$(dirname "$template")/run.XXXXXX")
cleanup() {
    WINEPREFIX=$run "$wineserver" -k 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
rmdir "$run"
cp -al "$template" "$run"
for registry in "$run"/*.reg; do
    rm "$registry"
    cp "$template/$(basename "$registry")" "$registry"
done
export WINEPREFIX=$run

set +e
"$wine" "$@"
status=$?
set -e
exit $status
