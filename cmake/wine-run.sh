#!/bin/sh
# Runs a Windows program of the suite under Wine: the Windows builds' test
# runner, and the end-to-end run's.
#
#   cmake/wine-run.sh [x64|x86] PROGRAM.exe [ARGUMENTS...]      (x64 when not given)
#
# x64 calls Wine's own 64-bit loader, not `wine`, which tries the 32-bit one
# first. x86 calls the 32-bit one, in a 32-bit prefix of its own: on machines
# whose kernel runs no 32-bit code it runs under qemu-i386 user-mode emulation
# (../shared/win32-emulation), told to emulate a processor without AVX, as
# qemu 7.2's AVX2 masked loads fault on the lanes they mask off (Qt's AVX2
# blending stops the program at its first paint of a list). Each prefix is made
# on first use.
set -e
case "${1:-}" in
  x86 | i686) arch=i686; shift ;;
  x64 | x86_64) arch=x86_64; shift ;;
  *) arch=x86_64 ;;
esac
cache="${KRONODEX_WINDOWS_CACHE:-/var/cache/kronodex-windows}"
export WINEPREFIX="${KRONODEX_WINEPREFIX:-$cache/wine-$arch}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The Qt and MinGW runtime DLLs, found the way Windows finds DLLs on PATH; a
# packaged suite carries its own (KRONODEX_WINEPATH set empty).
export WINEPATH="${KRONODEX_WINEPATH-Z:$cache/qt-6.4.2-$arch/bin;Z:/usr/lib/gcc/$arch-w64-mingw32/12-posix;Z:/usr/$arch-w64-mingw32/lib}"
if [ "$arch" = i686 ]; then
  export WINEARCH=win32
  export QEMU_CPU="${QEMU_CPU:-max,-avx,-avx2}"
  wine=wine
else
  wine=/usr/lib/wine/wine64
fi
server=/usr/lib/wine/wineserver
mkdir -p "$cache"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.kronodex" ]; then
    "$wine" wineboot --init < /dev/null > /dev/null 2>&1 9>&-
    # Wine hands a program no QT_ variable of ours, so this one lives in the
    # prefix: offscreen, Qt for Windows reads its fonts from one folder, and
    # Debian's DejaVu is what the Linux tests see too.
    "$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\dejavu' /f < /dev/null > /dev/null 2>&1 9>&-
    # Services start slowly under emulation: Wine's 10 s for them is too short.
    "$wine" reg add 'HKLM\System\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_SZ /d 120000 /f < /dev/null > /dev/null 2>&1 9>&-
    "$server" -w
    touch "$WINEPREFIX/.kronodex"
  fi
  # Wine's own background processes start with the first program and keep its
  # output open: started here, on nothing, they cannot hold up whoever waits
  # for a test's output to end.
  # A server already running for this prefix refuses to start a second one.
  if "$server" -p30 < /dev/null > /dev/null 2>&1 9>&-; then
    "$wine" cmd /c exit < /dev/null > /dev/null 2>&1 9>&- || true
  fi
) 9> "$cache/wine-prefix-$arch.lock"
exec "$wine" "$@"
