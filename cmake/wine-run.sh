#!/bin/sh
# Runs a 64-bit Windows program of the suite under Wine: the Windows build's
# test runner. Wine's own 64-bit loader is called, not `wine`, which tries the
# 32-bit one first; the prefix is made on first use.
set -e
cache="${KRONODEX_WINDOWS_CACHE:-/var/cache/kronodex-windows}"
export WINEPREFIX="${KRONODEX_WINEPREFIX:-$cache/wine-x86_64}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The Qt and MinGW runtime DLLs, found the way Windows finds DLLs on PATH; a
# packaged suite carries its own (KRONODEX_WINEPATH set empty).
export WINEPATH="${KRONODEX_WINEPATH-Z:$cache/qt-6.4.2-x86_64/bin;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib}"
wine=/usr/lib/wine/wine64
mkdir -p "$cache"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.kronodex" ]; then
    "$wine" wineboot --init < /dev/null > /dev/null 2>&1 9>&-
    # Wine hands a program no QT_ variable of ours, so this one lives in the
    # prefix: offscreen, Qt for Windows reads its fonts from one folder, and
    # Debian's DejaVu is what the Linux tests see too.
    "$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'Z:\usr\share\fonts\truetype\dejavu' /f < /dev/null > /dev/null 2>&1 9>&-
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.kronodex"
  fi
  # Wine's own background processes start with the first program and keep its
  # output open: started here, on nothing, they cannot hold up whoever waits
  # for a test's output to end.
  if ! pgrep -u "$(id -u)" wineserver > /dev/null; then
    /usr/lib/wine/wineserver -p30 < /dev/null > /dev/null 2>&1 9>&-
    "$wine" cmd /c exit < /dev/null > /dev/null 2>&1 9>&- || true
  fi
) 9> "$cache/wine-prefix.lock"
exec "$wine" "$@"
