#!/usr/bin/env bash
# Sets everything up and runs the suite's main job against the emulated clock:
# the suite is laid into demo/suite beside a running SimKronodex that holds a
# fictitious employer, its employees and yesterday's markings; RecKronodex 7
# then collects the markings into batidas.txt. With a display, EnvKronodex 7
# opens afterwards for the operator to press "Empresa" and "Funcionários".
#
# One line per phase; what each phase prints goes to demo/logs/, and is shown
# only when the phase fails.
set -euo pipefail
cd "$(dirname "$0")/.."

demo="$PWD/demo"
suite="$demo/suite"
logs="$demo/logs"
rm -rf "$demo"
mkdir -p "$logs"

# phase LOG TITLE COMMAND...: runs COMMAND with its output in demo/logs/LOG.
phase() {
  local log="$logs/$1" title="$2" started=$SECONDS
  shift 2
  printf '%s: ' "$title"
  if "$@" > "$log" 2>&1; then
    echo "ok ($((SECONDS - started)) s)"
  else
    echo "FALHOU ($log):"
    cat "$log"
    exit 1
  fi
}

build() {
  cmake --preset default
  cmake --build --preset default -j "$(nproc)" --target EnvKronodex RecKronodex ConKronodex SimKronodex Kronodex
  cmake --install build/default --prefix "$suite"
}

start_clock() {
  # The clock's fictitious employer, employees and day, and what the host
  # application leaves for the suite of the same people: its exports.
  "$suite/SimKronodex" seed --data "$demo/relogio" --exports "$suite"
  "$suite/SimKronodex" --port 0 --port-file "$demo/relogio.porta" --data "$demo/relogio" \
    > "$demo/relogio.out" 2> "$demo/relogio.log" &
  clock=$!
  for _ in $(seq 50); do
    [ -s "$demo/relogio.porta" ] && break
    sleep 0.1
  done
  port=$(cat "$demo/relogio.porta" 2> /dev/null || true)
  [ -n "$port" ] || { echo "SimKronodex não iniciou:"; cat "$demo/relogio.log"; return 1; }
  # And the clock's settings.
  printf '127.0.0.1\r\n007\r\n%s\r\n' "$port" > "$suite/Config007.ini"
}

clock=""
trap '[ -z "$clock" ] || { kill "$clock" 2> /dev/null; wait "$clock" 2> /dev/null; } || true' EXIT

phase pacotes.log "Pacotes do Debian" bash scripts/setup.sh
phase compilacao.log "Compilação" build
start_clock > "$logs/relogio.log" 2>&1 || { echo "Relógio emulado: FALHOU"; cat "$logs/relogio.log"; exit 1; }
printf '%s: %s\n' "Relógio emulado" "ok (127.0.0.1, porta $port; $(sed -n 's/^SimKronodex seed: \(.*\) em .*/\1/p' "$logs/relogio.log"))"

[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$demo/runtime}"
(umask 077 && mkdir -p "$XDG_RUNTIME_DIR")
status=0
"$suite/RecKronodex" 7 > "$logs/coleta.log" 2>&1 || status=$?
case $status in
  0) outcome="ok (status 0)" ;;
  1) outcome="o relógio não entregou as marcações (status 1); veja $demo/relogio.log" ;;
  *) outcome="erro (status $status): $(cat "$logs/coleta.log")" ;;
esac
printf '%s: %s\n' "Coleta (RecKronodex 7)" "$outcome"

if [ -f "$suite/batidas.txt" ]; then
  lines=$(wc -l < "$suite/batidas.txt")
  case $lines in
    0) echo "$suite/batidas.txt: nenhuma marcação" ;;
    1) echo "$suite/batidas.txt: 1 marcação (NSR, tipo, data, hora, PIS):" ;;
    [2-4]) echo "$suite/batidas.txt: $lines marcações (NSR, tipo, data, hora, PIS):" ;;
    *) echo "$suite/batidas.txt: $lines marcações (NSR, tipo, data, hora, PIS); as quatro primeiras:" ;;
  esac
  head -n 4 "$suite/batidas.txt" | tr -d '\r' | sed 's/^\(.\{9\}\)\(.\)\(.\{8\}\)\(.\{4\}\)\(.*\)/  \1 \2 \3 \4 \5/'
  [ "$lines" -le 4 ] || echo "  ..."
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "Abrindo EnvKronodex 7: pressione \"Empresa\" e \"Funcionários\", depois \"Fechar\"."
  "$suite/EnvKronodex" 7 || true
  [ -s "$suite/envio_ok.txt" ] && { echo "envio_ok.txt:"; tr -d '\r' < "$suite/envio_ok.txt"; }
else
  echo "Sem tela (DISPLAY vazio): EnvKronodex 7 não foi aberto. Em uma sessão com tela: bash scripts/demo.sh"
fi
exit "$status"
