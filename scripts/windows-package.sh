#!/usr/bin/env bash
# Makes the Windows packages of the suite from a Windows build of their own,
# without the tests (a user's Qt has no Test module), by `cpack -G ZIP`
# (packaging/CMakeLists.txt says what they hold):
#   dist/Kronodex-windows-x86.zip            the three programs and everything they
#                                            need but the clock maker's Kronodex.dll
#   dist/Kronodex-windows-x86-simulador.zip  SimKronodex.exe, our clock emulator, and
#                                            our Kronodex.dll, to try the suite on one
#                                            PC without a clock
# (x64 likewise). Needs the Windows toolchain (scripts/windows-toolchain.sh).
#
#   bash scripts/windows-package.sh [x86|x64]      (x86 by default; i686 and x86_64 mean the same)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-common.sh
target="$(short_arch "${1:-x86}")" || { echo "uso: $0 [x86|x64]" >&2; exit 2; }
qt="$windows_cache/qt-$windows_qt_version-$(gnu_arch "$target")"
[ -f "$qt/.complete" ] || { echo "Falta o Qt para Windows $(arch_title "$target") em $qt. Rode: bash scripts/windows-toolchain.sh $target" >&2; exit 1; }

# The sample exports come from the emulator's own table, written by a build of
# it that runs here.
host_sim="$PWD/build/ci/bin/SimKronodex"
[ -x "$host_sim" ] || { cmake --preset ci > /dev/null; cmake --build --preset ci -j "$(nproc)" --target SimKronodex; }

build="build/package-$target"
cmake --preset "windows-$target" -B "$build" -DKRONODEX_BUILD_TESTS=OFF "-DKRONODEX_HOST_SIMKRONODEX=$host_sim" > /dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$PWD/$build/packages" > /dev/null

mkdir -p dist
for zip in "$build/packages"/*.zip; do
  mv -f "$zip" dist/
  zip="dist/$(basename "$zip")"
  echo "$zip: $(du -k "$zip" | cut -f1) KiB ($(unzip -l "$zip" | awk 'END { print int($1 / 1024) }') KiB descompactado)"
done
