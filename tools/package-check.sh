#!/usr/bin/env bash
# Builds the Debian package and tries it on this machine as a technician's laptop would get it:
#   1. builds zybeaconcfg_<version>_<arch>.deb (installing what the build and the checks need);
#   2. lintian on the package (no error and no warning), its control data and file list;
#   3. apt-get install ./zybeaconcfg_<version>_<arch>.deb;
#   4. the installed programs: zybeacon --version, zybeacon-sim --help, man -w for the three manual
#      pages, zybeaconcfg --version without a display, zybeaconcfg --demo offscreen for a few seconds;
#      appstreamcli and desktop-file-validate on the installed metadata;
#   5. apt-get purge, then checks that no file of the package and no package it pulled in is left.
# Step 5 also runs when a step fails. Loopback only: the window runs in demo mode. Needs root or sudo.
#   tools/package-check.sh [BUILD_DIR]     (default: build, as scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
package=zybeaconcfg

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
started=$SECONDS
step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }
fail() {
    echo "package check: $*" >&2
    exit 1
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

work=$(mktemp -d)
machine_changed=0
demo=""
# However the script ends: stop the window, and once the package was installed, purge it and whatever it
# pulled in, then check that nothing of it is left.
cleanup() {
    local status=$? left=() pulled_in path added
    { set +x; } 2>/dev/null
    trap - EXIT
    set +e
    if [ -n "$demo" ]; then
        kill "$demo" 2>/dev/null
        wait "$demo" 2>/dev/null
    fi
    if [ "$machine_changed" = 1 ]; then
        step "Remove"
        if installed "$package"; then
            DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq "$package" >/dev/null
        fi
        # Only what apt said it would add: others may install packages on this machine meanwhile.
        pulled_in=$(grep -vxF "$package" "$work/apt-adds" || true)
        if [ -n "$pulled_in" ]; then
            echo "Removing what the package pulled in: ${pulled_in//$'\n'/ }"
            # shellcheck disable=SC2086
            DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq $pulled_in >/dev/null
        fi
        while read -r path; do
            if [ -e "$path" ] && ! grep -qxF "$path" "$work/existed-before"; then
                left+=("$path")
            fi
        done <"$work/paths"
        while read -r added; do
            installed "$added" && left+=("package $added")
        done <"$work/apt-adds"
        if [ ${#left[@]} -gt 0 ]; then
            echo "package check: left behind: ${left[*]}" >&2
            status=1
        else
            echo "removed: no file of the package and no package it pulled in is left"
        fi
    fi
    rm -rf "$work"
    if [ "$status" -eq 0 ]; then
        printf '\npackage check passed (%ds)\n' $((SECONDS - started))
    else
        printf '\npackage check FAILED\n' >&2
    fi
    exit "$status"
}
trap cleanup EXIT

step "Tools"
ZY_WITH_PACKAGE=1 bash scripts/install-deps.sh
installed "$package" && fail "$package is already installed here; remove it first (this check removes what it installs)"

step "Build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" --target package >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    fail "the build failed"
fi
grep '^CPack' "$work/build.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$(cd "$build" && pwd)/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
ls -l "$deb"

step "Package: control data and files"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb" | awk '{print $1, $3, $6}'

step "lintian"
# Errors and warnings fail the check; info tags are shown.
lintian_status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v 'root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error or a warning"
echo "lintian: no error, no warning"

# What apt will add (the package and any library it needs that is missing), and which of the package's
# paths exist already (directories it shares with the system).
$sudo apt-get install -s "$deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*/\1/p' >"$work/apt-adds"
grep -qxF "$package" "$work/apt-adds" || fail "apt-get cannot install $deb"
dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep -v '^$' >"$work/paths"
while read -r path; do
    if [ -e "$path" ]; then echo "$path"; fi
done <"$work/paths" >"$work/existed-before"

step "apt-get install $deb"
machine_changed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" 2>&1 | grep -v -e '^N: Download is performed unsandboxed' -e '^(Reading database' || true
installed "$package" || fail "apt-get did not install $package"
dpkg-query -W -f='${Package} ${Version}: ${Status}\n' "$package"

step "The installed programs"
set -x
/usr/bin/zybeacon --version
/usr/bin/zybeacon-sim --help >"$work/sim-help"
man -w zybeacon zybeacon-sim zybeaconcfg
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/zybeaconcfg --version
{ set +x; } 2>/dev/null
head -3 "$work/sim-help"
[ "$(/usr/bin/zybeacon --version)" = "zybeacon $version" ] || fail "zybeacon --version is not $version"
[ "$(man -w zybeacon)" = /usr/share/man/man1/zybeacon.1.gz ] || fail "man finds another zybeacon page"
MANWIDTH=80 man zybeacon >"$work/man" 2>&1
head -6 "$work/man"

echo "+ QT_QPA_PLATFORM=offscreen /usr/bin/zybeaconcfg --demo --lang en, for 5 s"
XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen /usr/bin/zybeaconcfg --demo --lang en >"$work/demo.log" 2>&1 &
demo=$!
sleep 5
if ! kill -0 "$demo" 2>/dev/null; then
    cat "$work/demo.log"
    fail "zybeaconcfg --demo ended by itself"
fi
kill "$demo"
wait "$demo" 2>/dev/null || true
demo=""
echo "zybeaconcfg --demo ran 5 s offscreen and was stopped"

step "Installed metadata"
set -x
appstreamcli validate --no-net /usr/share/metainfo/*zybeaconcfg.metainfo.xml
desktop-file-validate /usr/share/applications/zybeaconcfg.desktop
{ set +x; } 2>/dev/null
echo "desktop-file-validate: no error"
