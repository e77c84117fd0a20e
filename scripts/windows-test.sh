#!/usr/bin/env bash
# Builds the suite for Windows and tests it, where the Windows toolchain is
# present (bash scripts/windows-toolchain.sh sets it up, once per machine):
# the 64-bit build's tests under Wine, an end-to-end run of its programs under
# Wine against SimKronodex, and the 32-bit build's static checks. Says plainly
# what it skips and why.
set -euo pipefail
cd "$(dirname "$0")/.."
cache="${KRONODEX_WINDOWS_CACHE:-/var/cache/kronodex-windows}"
jobs="$(nproc)"

# Why an architecture cannot be built here, or nothing when it can.
missing_toolchain() {
  local arch="$1"
  command -v "$arch-w64-mingw32-g++-posix" > /dev/null || { echo "falta o MinGW-w64 ($arch)"; return; }
  [ -f "$cache/qt-6.4.2-$arch/.complete" ] || { echo "falta o Qt para Windows ($cache/qt-6.4.2-$arch)"; return; }
  [ -f "$cache/googletest-$arch/.complete" ] || { echo "falta o GoogleTest para Windows ($cache/googletest-$arch)"; return; }
  if [ "$arch" = x86_64 ] && [ ! -x /usr/lib/wine/wine64 ]; then echo "falta o Wine (wine64)"; return; fi
}

build_and_test() {
  cmake --preset "$1" > /dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1"
}

why="$(missing_toolchain x86_64)"
if [ -n "$why" ]; then
  echo "Windows 64 bits: NÃO TESTADO: $why. Rode: bash scripts/windows-toolchain.sh"
else
  echo "== Windows 64 bits: compilação e testes sob o Wine"
  build_and_test windows-x64
  echo "== Windows 64 bits: ponta a ponta sob o Wine, com o SimKronodex"
  bash scripts/setup.sh xvfb xauth xdotool imagemagick # to drive the windows on a private X server
  [ -x build/ci/bin/SimKronodex ] || { cmake --preset ci > /dev/null; cmake --build --preset ci -j "$jobs" --target SimKronodex; }
  bash tests/windows/end-to-end.sh build/windows-x64/bin build/ci/bin/SimKronodex build/windows-x64/end-to-end
fi

why="$(missing_toolchain i686)"
if [ -n "$why" ]; then
  echo "Windows 32 bits: NÃO VERIFICADO: $why. Rode: bash scripts/windows-toolchain.sh i686"
else
  # This machine runs no 32-bit code: the build is checked from its headers.
  echo "== Windows 32 bits: compilação e verificação estática"
  build_and_test windows-x86
fi
