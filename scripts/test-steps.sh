# What the test scripts share (sourced).
# shellcheck shell=bash

# The builds' compiler cache (ccache, which CMake uses where it is installed)
# lives outside the clone, so that every clone on this machine shares it: each
# CI run is a fresh one. Paths are hashed relative to the clone, wherever it
# lies; an object built with debug information in one clone then names that
# clone's folders, which only a debugger would see.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kronodex-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# phase TITLE COMMAND...: runs COMMAND under a heading, then says how long it took.
phase() {
  local title="$1" started=$SECONDS
  shift
  echo "== $title"
  "$@"
  echo "-- $title: $((SECONDS - started)) s"
}

# build PRESET [CONFIGURE OPTIONS...]: configure and build a preset.
build() {
  local preset="$1"
  shift
  cmake --preset "$preset" "$@" > /dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

# build_and_test PRESET [CONFIGURE OPTIONS...]: build a preset and run its tests.
build_and_test() {
  build "$@"
  ctest --preset "$1"
}
