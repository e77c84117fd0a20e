#!/bin/sh
# One fuzz target's short run, as CTest's fuzz tests run it:
#   fuzz/short-run.sh LOG CORPUS COMMAND...
# makes the CORPUS folder that COMMAND grows, keeps everything COMMAND says in
# LOG, and prints its summary line; when COMMAND fails, the end of LOG instead
# (libFuzzer's report and the input that failed), and COMMAND's status.
set -u
log="$1" corpus="$2"
shift 2
mkdir -p "$corpus" || exit 1
status=0
"$@" > "$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "($1: status $status; the whole log in $log)"
  exit "$status"
fi
grep -E '^#[0-9]+.*DONE' "$log" || tail -n 1 "$log"
