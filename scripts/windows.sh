#!/usr/bin/env bash
# The whole program for Windows, built on this Debian machine: the Windows libraries
# (scripts/windows-deps.sh, cached), the programs, modules and test programs cross-built with mingw-w64
# into build-windows, the installed folder (stripped) in build-windows/stage, and the installer
# build-windows/ZyBeaconCfg-<version>-setup.exe, whose path is the last line.
#
# ZY_WINDOWS_BUILD_DIR: the build folder (build-windows); ZY_WINDOWS_JOBS: parallel jobs (4);
# ZY_WERROR=ON: warnings are errors; ZY_BUILD_TESTS=OFF: the programs only; ZY_WINDOWS_PREFIX: Windows
# libraries built already (scripts/windows-deps.sh's last line), instead of the cache's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZY_WINDOWS_BUILD_DIR:-build-windows}
jobs=${ZY_WINDOWS_JOBS:-4}

if [ -n "${ZY_WINDOWS_PREFIX:-}" ]; then
    prefix=$ZY_WINDOWS_PREFIX
else
    prefix=$(bash scripts/windows-deps.sh | tee -a /dev/stderr | tail -n 1)
fi
[ -f "$prefix/.complete" ] || { echo "no Windows libraries in $prefix" >&2; exit 1; }

source scripts/apt-packages.sh
install_missing nsis ccache

started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DZY_WINDOWS_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DZY_WERROR="${ZY_WERROR:-OFF}" -DZY_BUILD_TESTS="${ZY_BUILD_TESTS:-ON}" \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" --parallel "$jobs"
echo "built for Windows in $((SECONDS - started)) s"

# The installed folder, stripped: the programs, the modules, and what they need beside them.
stage=$build/stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
find "$stage/bin" \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
cp packaging/windows/zybeaconcfg.ico "$stage/zybeaconcfg.ico"

# One File line per installed file, and one Delete line per file (then RMDir per folder, deepest first)
# for the uninstaller: it removes what was installed and nothing else.
lists=$build/installer
mkdir -p "$lists"
(
    cd "$stage/bin"
    find . -type d | sort | while read -r folder; do
        folder=${folder#./}
        [ "$folder" = . ] && folder=""
        echo "SetOutPath \"\$INSTDIR${folder:+\\${folder//\//\\}}\""
        find "./$folder" -maxdepth 1 -type f | sort | while read -r file; do
            echo "File \"$PWD/${file#./}\""
        done
    done
) >"$lists/install.nsh"
(
    cd "$stage/bin"
    find . -type f | sort | while read -r file; do
        file=${file#./}
        echo "Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    find . -mindepth 1 -type d | sort -r | while read -r folder; do
        folder=${folder#./}
        echo "RMDir \"\$INSTDIR\\${folder//\//\\}\""
    done
) >"$lists/uninstall.nsh"

version=$(sed -n 's/^project(ZyBeaconCfg VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
installer=$PWD/$build/ZyBeaconCfg-$version-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage/bin" -DOUTFILE="$installer" \
    -DINSTALL_LIST="$PWD/$lists/install.nsh" -DUNINSTALL_LIST="$PWD/$lists/uninstall.nsh" \
    packaging/windows/ZyBeaconCfg.nsi
echo "installer: $(du -h "$installer" | cut -f1), payload $(du -sh "$stage/bin" | cut -f1)"
echo "$installer"
