#!/usr/bin/env bash
# Builds the suite for Windows and tests it, where the Windows toolchain is in
# its cache (bash scripts/windows-toolchain.sh, or --import of a team's
# archives):
#  - x64 (64 bits): the tests under Wine, among them the three programs end
#    to end against SimKronodex (tests/windows/end-to-end.sh, a CTest test of
#    the Windows builds);
#  - x86 (32 bits): the static checks of its binaries and, where 32-bit
#    Windows programs run (a probe says; ../shared/win32-emulation makes them
#    run on machines whose kernel runs no 32-bit code), the tests and the
#    end-to-end run under 32-bit Wine.
#
#   scripts/windows-test.sh [x64|x86]...      (both, one after the other, when none is named)
#
# scripts/test.sh runs one of these per phase, side by side. What the two
# share is set up once, by whichever comes first: the Debian packages and,
# where KRONODEX_WINDOWS_SETUP names a script (.ci/run's), what that script
# sets up (the toolchain's cache, 32-bit Windows programs).
# Says plainly what it skips and why. With CI=true, a phase that could have
# run (its toolchain is in the cache, or the 32-bit probe passed) and did not
# fails the run, and so does a skip of what CI set up to run
# (KRONODEX_EXPECT_WINDOWS=1: the toolchain was imported; KRONODEX_EXPECT_32BIT=1:
# 32-bit Windows programs were made to run).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/windows-common.sh
ci="${CI:-false}"

source scripts/test-steps.sh

skipped() { # what was not run, why, and whether that fails CI
  local expected="$3"
  echo "Windows $1: NÃO TESTADO: $2"
  if [ "$ci" = true ] && [ "$expected" = 1 ]; then
    echo "CI: a fase Windows $1 era esperada e não rodou" >&2
    exit 1
  fi
}

# windows_tests ARCH PRESET: a Windows build's tests, through PRESET. The
# end-to-end test skips where what it needs is missing; this script has set
# all of that up, so its skip here is told as one (and fails CI). Some tests
# skip on purpose (those that need a file size limit, which Windows lacks).
windows_tests() {
  local arch="$1" preset="$2"
  local log="build/windows-$arch/ctest-$preset.log"
  ctest --preset "$preset" -j "$test_jobs" | tee "$log"
  grep -q 'windows_end_to_end' "$log" || { echo "Windows $(arch_title "$arch"): o teste ponta a ponta não foi registrado" >&2; exit 1; }
  if grep -q ' - windows_end_to_end (Skipped)$' "$log"; then
    skipped "$(arch_title "$arch"), ponta a ponta" \
      "$(sed -n 's/^NÃO TESTADO: //p' "build/windows-$arch/Testing/Temporary/LastTest.log" | sort -u | paste -sd ' ')" 1
  fi
}

# A build's test programs list their tests under Wine, each twice (its fast
# tests and its slow ones), which ctest does one after another as it starts:
# done here side by side, ctest finds the lists made. One that fails here is
# made again by ctest, which says why.
list_tests() {
  find "build/windows-$1/tests" -maxdepth 1 -name '*_include.cmake' -print0 |
    xargs -0 -P "$jobs" -I{} cmake -DINCLUDE={} -P tests/windows/Discover.cmake ||
    echo "Windows $(arch_title "$1"): a lista de algum programa de testes ficou para o ctest"
}

x64_tests() { # under Wine, the end-to-end run among them
  cmake --preset windows-x64 > /dev/null
  cmake --build --preset windows-x64 -j "$jobs"
  list_tests x64
  windows_tests x64 windows-x64
}

x86_tests() { # the static check, then the rest under 32-bit Wine
  cmake --preset windows-x86 -DKRONODEX_WINE=ON > /dev/null
  cmake --build --preset windows-x86 -j "$jobs"
  list_tests x86
  ctest --preset windows-x86 -L '^static$' -j "$test_jobs"
  # The probe passed: the tests under Wine must be registered and run, not
  # the static check alone (that preset finding none is an error).
  windows_tests x86 windows-x86-wine
}

# Whether 32-bit Windows programs run here: a tiny one, under 32-bit Wine in
# the suite's own 32-bit prefix, must end with the status it returns.
runs_32bit_programs() {
  [ -e /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version > /dev/null 2>&1 || return 1
  command -v i686-w64-mingw32-gcc-posix > /dev/null || return 1
  local probe
  probe="$(mktemp -d)"
  printf 'int main(void) { return 42; }\n' > "$probe/probe.c"
  i686-w64-mingw32-gcc-posix -o "$probe/probe.exe" "$probe/probe.c"
  local status=0
  (cd "$probe" && timeout 300 "$repo/cmake/wine-run.sh" x86 ./probe.exe > /dev/null 2>&1) || status=$?
  rm -rf "$probe"
  [ "$status" -eq 42 ]
}

# What both architectures need, once for both in a run of scripts/test.sh
# (KRONODEX_RUN), whichever asks first: the other waits for it. A failure
# fails both.
setup_once() {
  local run="${KRONODEX_RUN:-$$}" done=build/logs/windows-setup.done
  mkdir -p build/logs
  exec 8> build/logs/windows-setup.lock
  flock 8
  if [ "$(cat "$done" 2> /dev/null || true)" != "$run" ]; then
    if [ -n "${KRONODEX_WINDOWS_SETUP:-}" ]; then
      bash "$KRONODEX_WINDOWS_SETUP"
    fi
    if [ -z "$(windows_cache_missing x64)" ] || [ -z "$(windows_cache_missing x86)" ]; then
      bash scripts/setup.sh "${windows_packages[@]}"
    fi
    echo "$run" > "$done"
  fi
  exec 8>&-
}

x64() {
  local why
  why="$(windows_cache_missing x64)"
  if [ -n "$why" ]; then
    skipped "x64 (64 bits)" "$why. Rode: bash scripts/windows-toolchain.sh x64" "${KRONODEX_EXPECT_WINDOWS:-0}"
  else
    phase "Windows x64 (64 bits): compilação, testes e ponta a ponta sob o Wine, com o SimKronodex" x64_tests
  fi
}

x86() {
  local why
  why="$(windows_cache_missing x86)"
  if [ -n "$why" ]; then
    skipped "x86 (32 bits)" "$why. Rode: bash scripts/windows-toolchain.sh x86" "${KRONODEX_EXPECT_WINDOWS:-0}"
  elif runs_32bit_programs; then
    phase "Windows x86 (32 bits): compilação, verificação estática, testes e ponta a ponta sob o Wine de 32 bits" x86_tests
  else
    phase "Windows x86 (32 bits): compilação e verificação estática" \
      build_and_test windows-x86 -DKRONODEX_WINE=OFF "-DCMAKE_CROSSCOMPILING_EMULATOR="
    skipped "x86 (32 bits), testes e ponta a ponta" \
      "esta máquina não roda programas Windows de 32 bits (veja ../shared/win32-emulation); só a verificação estática rodou" \
      "${KRONODEX_EXPECT_32BIT:-0}"
  fi
}

[ $# -gt 0 ] || set -- x64 x86
for arch in "$@"; do
  case "$arch" in
    x64 | x86) ;;
    *) echo "Arquitetura desconhecida: $arch (use x86 ou x64)" >&2; exit 2 ;;
  esac
done
setup_once
for arch in "$@"; do
  "$arch"
done
