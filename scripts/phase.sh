# phase TITLE COMMAND...: runs COMMAND under a heading, then says how long it
# took. Sourced by the test scripts.
phase() {
  local title="$1" started=$SECONDS
  shift
  echo "== $title"
  "$@"
  echo "-- $title: $((SECONDS - started)) s"
}
