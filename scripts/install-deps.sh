#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

# The history: Qt SQL's SQLite driver, and Qt Charts, whose CMake package needs the OpenGL one (Debian 12's
# qt6-charts-dev does not pull it in). Qt's own texts in French: qt6-translations-l10n. The PDF report's
# test reads it back with pdftotext (poppler-utils).
# The team's history: Qt SQL's PostgreSQL driver for the programs, and the server for the tests, which start
# one of their own.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6test6 libgl-dev
          libqt6sql6-sqlite qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n poppler-utils libqt6sql6-psql
          postgresql)
# The Wi-Fi tests: a private D-Bus daemon with python-dbusmock's NetworkManager on it.
packages+=(dbus python3-dbusmock)
# Wi-Fi passphrases in the system keyring: QtKeychain, and libsecret, which QtKeychain loads at run time
# (no package dependency says so). The keyring test runs GNOME's keyring daemon on a private bus.
packages+=(qtkeychain-qt6-dev libsecret-1-0 gnome-keyring)
[ "${ZY_WITH_BENCH:-0}" = 1 ] && packages+=(libbenchmark-dev python3)
[ "${ZY_WITH_FUZZ:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)
# The Debian package (dpkg-shlibdeps needs dpkg-dev and file) and the tools that check it.
[ "${ZY_WITH_PACKAGE:-0}" = 1 ] && packages+=(dpkg-dev file lintian appstream desktop-file-utils man-db)

source "$(dirname "$0")/apt-packages.sh"
install_missing "${packages[@]}"
