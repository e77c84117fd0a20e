#!/bin/sh
# Runs a 64-bit Windows program of the suite under Wine: the Windows build's
# test runner. Wine's own 64-bit loader is called, not `wine`, which tries the
# 32-bit one first; the prefix is made on first use.
set -e
cache="${KRONODEX_WINDOWS_CACHE:-/var/cache/kronodex-windows}"
export WINEPREFIX="${KRONODEX_WINEPREFIX:-$cache/wine-x86_64}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The Qt and MinGW runtime DLLs, found the way Windows finds DLLs on PATH.
export WINEPATH="Z:$cache/qt-6.4.2-x86_64/bin;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$cache"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot --init > /dev/null 2>&1
    /usr/lib/wine/wineserver -w
  ) 9> "$cache/wine-prefix.lock"
fi
exec /usr/lib/wine/wine64 "$@"
