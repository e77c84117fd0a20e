# What the test scripts share (sourced).

# phase TITLE COMMAND...: runs COMMAND under a heading, then says how long it took.
phase() {
  local title="$1" started=$SECONDS
  shift
  echo "== $title"
  "$@"
  echo "-- $title: $((SECONDS - started)) s"
}

# build_and_test PRESET [CONFIGURE OPTIONS...]: configure, build and run the tests of a preset.
build_and_test() {
  local preset="$1"
  shift
  cmake --preset "$preset" "$@" > /dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset"
}
