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

# How many compilers (KRONODEX_JOBS), and how many tests (KRONODEX_TEST_JOBS),
# one phase runs at once. Phases run side by side (run_phases), so together
# they ask for more than the machine has: most of a test phase is waiting, on
# a bound, a clock or Wine. Half the processors' tests each (2 at least), as
# tests of a bound of a few milliseconds fail on a machine far busier than that.
jobs="${KRONODEX_JOBS:-$(nproc)}"
test_jobs="${KRONODEX_TEST_JOBS:-$((jobs < 4 ? 2 : jobs / 2))}"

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
  # A folder made before the builds moved to Ninja cannot be configured again.
  local cache="build/$preset/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    echo "build/$preset foi feita com outro gerador: refeita com o Ninja"
    rm -rf "build/$preset"
  fi
  cmake --preset "$preset" "$@" > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

# build_and_test PRESET [CONFIGURE OPTIONS...]: build a preset and run its tests.
build_and_test() {
  build "$@"
  ctest --preset "$1" -j "$test_jobs"
}

# Phases side by side. queue_phase NAME TITLE COMMAND... adds one; run_phases
# runs those queued, in that order (the longest first), at most phase_slots at
# once. Each writes build/logs/NAME.log; as one ends, one line says so, with
# its ctest summary and what it did not test, and its whole log when it
# failed. run_phases fails when any phase did, after all have ended, and
# then prints how long each took and the slowest tests.
phase_logs=build/logs
phase_names=()
phase_titles=()
phase_commands=()
phase_seconds=()
phase_results=()
# On 2 cores 3 at once: while one compiles, the others wait on their tests.
phase_slots="${KRONODEX_PHASES:-$((jobs / 2 + 2))}"

queue_phase() {
  phase_names+=("$1")
  phase_titles+=("$2")
  shift 2
  phase_commands+=("$(printf '%q ' "$@")")
}

# The lines of a phase's log that stay in the output when it passes.
phase_summary() {
  grep -E '^[0-9]+% tests passed|^Total Test time|No tests were found|NÃO TESTADO|^-- .*: [0-9]+ s$' "$1" || true
}

run_phases() {
  mkdir -p "$phase_logs"
  local -A pid_of_phase=() started_at=()
  local next=0 running=0 failed=0 i pid status
  while [ "$next" -lt "${#phase_names[@]}" ] || [ "$running" -gt 0 ]; do
    while [ "$next" -lt "${#phase_names[@]}" ] && [ "$running" -lt "$phase_slots" ]; do
      i=$next
      echo "== ${phase_titles[i]} (${phase_logs}/${phase_names[i]}.log)"
      # The processor time of what the phase waited for, as it ends.
      (
        # shellcheck disable=SC2064 # the file is named now: no local is left when it ends
        trap "times > $(printf %q "$phase_logs/${phase_names[i]}.cpu")" EXIT
        eval "${phase_commands[i]}"
      ) > "$phase_logs/${phase_names[i]}.log" 2>&1 < /dev/null &
      pid_of_phase[$!]=$i
      started_at[$i]=$SECONDS
      next=$((next + 1))
      running=$((running + 1))
    done
    status=0
    wait -n -p pid "${!pid_of_phase[@]}" || status=$?
    i=${pid_of_phase[$pid]}
    unset "pid_of_phase[$pid]"
    running=$((running - 1))
    phase_seconds[i]=$((SECONDS - started_at[$i]))
    local log="$phase_logs/${phase_names[i]}.log"
    if [ "$status" -eq 0 ]; then
      phase_results[i]=ok
      echo "-- ${phase_titles[i]}: ${phase_seconds[i]} s, ok"
      phase_summary "$log" | sed 's/^/   /'
    else
      phase_results[i]="FALHOU ($status)"
      failed=$((failed + 1))
      echo "-- ${phase_titles[i]}: ${phase_seconds[i]} s, FALHOU (status $status); o log inteiro:"
      cat "$log"
      echo "-- fim do log de ${phase_titles[i]}"
    fi
  done
  phase_table
  [ "$failed" -eq 0 ] || { echo "$failed fase(s) falharam" >&2; return 1; }
}

# How long each phase took, on the clock and on the processors (its
# programs' user and system time: what it asks of the machine, which bounds
# how fast the phases can go on one with fewer cores), and the slowest tests of
# each, from its ctest output ("  12/321 Test  #40: Suite.name .....   Passed   12.34 sec").
phase_table() {
  local i
  echo
  echo "Fases (lado a lado, até $phase_slots por vez; cada uma compila $jobs e testa $test_jobs por vez):"
  printf '  %-14s %9s %10s\n' "" "relógio" "processador"
  for i in "${!phase_names[@]}"; do
    [ -n "${phase_results[i]:-}" ] || continue
    printf '  %-14s %6s s %8s s  %s\n' "${phase_names[i]}" "${phase_seconds[i]}" \
      "$(processor_seconds "$phase_logs/${phase_names[i]}.cpu")" "${phase_results[i]}"
  done
  for i in "${!phase_names[@]}"; do
    [ -f "$phase_logs/${phase_names[i]}.log" ] || continue
    slowest_tests "$phase_logs/${phase_names[i]}.log" > "$phase_logs/${phase_names[i]}.slowest"
    [ -s "$phase_logs/${phase_names[i]}.slowest" ] || continue
    echo "Os 15 testes mais lentos de ${phase_names[i]}:"
    sed 's/^/  /' "$phase_logs/${phase_names[i]}.slowest"
  done
}

# The user and system seconds in a line of bash's times ("1m2.500s 0m3.250s").
processor_seconds() {
  [ -s "$1" ] || { echo "?"; return; }
  awk 'NR == 2 { total = 0
         for (f = 1; f <= 2; f++) { split($f, part, /[ms]/); total += part[1] * 60 + part[2] }
         printf "%d\n", total + 0.5 }' "$1"
}

# A ctest log's 15 slowest tests, with their seconds.
slowest_tests() {
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$1" |
    sort -rn | sed -n '1,15p' | while read -r seconds test; do
    printf '%8s s  %s\n' "$seconds" "$test"
  done
}
