#!/bin/sh
# Runs a Windows program of the suite under Wine for the scripts (the
# end-to-end run, the 32-bit probe), without a build of the architecture at
# hand: the runner a Windows build writes for itself (cmake/wine-run.sh.in),
# written for the architecture in the checkout's build/wine/ first.
#
#   cmake/wine-run.sh [x64|x86] PROGRAM.exe [ARGUMENTS...]      (x64 when not given)
set -e
repo="$(cd "$(dirname "$0")/.." && pwd)"
. "$repo/cmake/windows-toolchain.env"
case "${1:-}" in
  x86 | "$windows_arch_x86") arch="$windows_arch_x86"; shift ;;
  x64 | "$windows_arch_x64") arch="$windows_arch_x64"; shift ;;
  *) arch="$windows_arch_x64" ;;
esac
runner="$repo/build/wine/wine-run-$arch.sh"
mkdir -p "$repo/build/wine"
# Written again each time, so that it follows KRONODEX_WINDOWS_CACHE and the
# template; one at a time, as programs start side by side.
flock "$repo/build/wine/.lock" \
  cmake "-DKRONODEX_MINGW_ARCH=$arch" "-DKRONODEX_WINE_RUNNER=$runner" -P "$repo/cmake/WineRunner.cmake" > /dev/null
exec "$runner" "$@"
