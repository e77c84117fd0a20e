#!/usr/bin/env bash
# Sets everything up and runs the suite's main job against the emulated clock:
# the suite is laid into demo/suite beside a running SimKronodex that holds a
# fictitious employer, its employees and a day of markings; RecKronodex 7 then
# collects the markings into batidas.txt. With a display, EnvKronodex 7 opens
# afterwards for the operator to press "Empresa" and "Funcionários".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default > /dev/null
cmake --build --preset default -j "$(nproc)" --target EnvKronodex RecKronodex ConKronodex SimKronodex Kronodex

demo="$PWD/demo"
suite="$demo/suite"
rm -rf "$demo"
mkdir -p "$demo"
cmake --install build/default --prefix "$suite" > /dev/null

"$suite/SimKronodex" seed --data "$demo/relogio"
"$suite/SimKronodex" --port 0 --data "$demo/relogio" > "$demo/relogio.out" 2> "$demo/relogio.log" &
clock=$!
trap 'kill "$clock" 2> /dev/null || true; wait "$clock" 2> /dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q porta "$demo/relogio.out" 2> /dev/null && break
  sleep 0.1
done
port=$(sed -n 's/.*porta \([0-9]*\).*/\1/p' "$demo/relogio.out")
[ -n "$port" ] || { echo "SimKronodex não iniciou:"; cat "$demo/relogio.log"; exit 1; }
echo "Relógio emulado em 127.0.0.1, porta $port"

# What the host application leaves for the suite: the clock's settings and its exports.
printf '127.0.0.1\r\n007\r\n%s\r\n' "$port" > "$suite/Config007.ini"
source scripts/demo-exports.sh
write_demo_exports "$suite"

[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$demo/runtime}"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
echo "RecKronodex 7: coletando as marcações..."
status=0
"$suite/RecKronodex" 7 || status=$?
case $status in
  0) echo "Coleta concluída (status 0)." ;;
  1) echo "O relógio não entregou as marcações (status 1); veja $demo/relogio.log." ;;
  *) echo "Erro na coleta (status $status)." ;;
esac
if [ -f "$suite/batidas.txt" ]; then
  echo "batidas.txt ($(wc -l < "$suite/batidas.txt") marcações):"
  iconv -f WINDOWS-1252 -t UTF-8 "$suite/batidas.txt" | tr -d '\r'
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "Abrindo EnvKronodex 7: pressione \"Empresa\" e \"Funcionários\", depois \"Fechar\"."
  "$suite/EnvKronodex" 7 || true
  [ -s "$suite/envio_ok.txt" ] && { echo "envio_ok.txt:"; tr -d '\r' < "$suite/envio_ok.txt"; }
fi
exit "$status"
