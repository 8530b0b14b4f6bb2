# Sourced by the scripts that install Debian packages: install_missing PACKAGE... installs those not yet
# installed (nothing, not even apt-get update, when all are). $sudo is "sudo" unless run as root.

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# apt's lists may be locked for a while by another apt-get on a shared machine.
apt_update() {
    local attempt
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        $sudo apt-get update -qq && return 0
        sleep 20
    done
    return 1
}

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
}
