#!/usr/bin/env bash
# The Windows programs end to end under Wine, on a private X server, against
# SimKronodex over loopback (SimKronodex.exe under Wine too, as on one Windows
# PC, or the Linux one): ConKronodex.exe writes the settings as an
# operator types them, EnvKronodex.exe sends the employees and the employer as
# its buttons are pressed, RecKronodex.exe collects and filters the markings.
# Each window is captured to WORK/*.png to be looked at.
#
#   tests/windows/end-to-end.sh WINDOWS_BIN SIMKRONODEX WORK [x64|x86]
# WINDOWS_BIN is a build's bin folder, or an unpacked package with our
# Kronodex.dll laid beside the programs; SIMKRONODEX a SimKronodex.exe or a
# Linux SimKronodex; x64 by default.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
source "$repo/scripts/windows-common.sh"
# What the run needs and cannot make: without it, status 77 (skipped, to CTest).
missing() { echo "NÃO TESTADO: falta $*" >&2; exit 77; }
[ -x "$2" ] || missing "o SimKronodex ($2)"
bin="$(cd "$1" && pwd)"
sim="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
work="$3"
arch="$(short_arch "${4:-x64}")"
# Under emulation a 32-bit program takes some seconds to start and to paint.
patience=1
[ "$arch" = x86 ] && patience=4

fail() { echo "FALHOU: $*" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" > /dev/null || missing "$tool (xvfb, xdotool, imagemagick)"
done

rm -rf "$work"
mkdir -p "$work/suite"
work="$(cd "$work" && pwd)"
suite="$work/suite"
if [ -f "$bin/Qt6Core.dll" ]; then
  # An unpacked package: everything the programs need is in their folder.
  cp -r "$bin"/. "$suite/"
  export KRONODEX_WINEPATH=""
else
  cp "$bin"/EnvKronodex.exe "$bin"/RecKronodex.exe "$bin"/ConKronodex.exe "$bin"/Kronodex.dll "$suite/"
fi

wine() { "$repo/cmake/wine-run.sh" "$arch" "$@"; }
clock() {
  if [[ "$sim" == *.exe ]]; then wine "$sim" "$@"; else "$sim" "$@"; fi
}
# A Wine prefix of the run's own, so that its Wine server, which knows this
# run's display, is no other program's: the build's other tests run beside
# it. A server left from an earlier run would hold a display that is gone, and
# every program started through it would fail: end it first, and at the end.
export KRONODEX_WINEPREFIX="${KRONODEX_WINEPREFIX:-$work/wine}"
end_wine() { WINEPREFIX="$KRONODEX_WINEPREFIX" /usr/lib/wine/wineserver -k 2> /dev/null || true; }
end_wine
pids=()
cleanup() {
  end_wine
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
}
trap cleanup EXIT

# The display first: a Wine server started without one (by SimKronodex.exe)
# would show no program's window.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb não iniciou"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
clock seed --data "$work/relogio" --exports "$suite" > /dev/null
clock --port 0 --port-file "$work/relogio.porta" --data "$work/relogio" > "$work/relogio.out" 2> "$work/relogio.log" &
pids+=($!)
for _ in $(seq $((100 * patience))); do
  [ -s "$work/relogio.porta" ] && break
  sleep 0.1
done
port=$(cat "$work/relogio.porta" 2> /dev/null || true)
[ -n "$port" ] || fail "SimKronodex não iniciou"
cd "$suite"

# The X window of a program's window, once it shows (no window manager: the X
# window is the client area, so clicks are at the form's own coordinates).
# The first start in the run's prefix, emulated beside the other test phases,
# has taken over two minutes.
# The program last started ($program) gone, or a zombie.
program_ended() { ! ps -p "$program" -o stat= 2> /dev/null | grep -qv Z; }
window_of() {
  for _ in $(seq $((240 * patience))); do
    local found
    found=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1 || true)
    [ -n "$found" ] && { echo "$found"; return; }
    # No use waiting out the bound for a window whose program has ended.
    program_ended && fail "o programa terminou sem que a janela \"$1\" aparecesse"
    sleep 0.25
  done
  fail "a janela \"$1\" não apareceu"
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
# A moment for a window that just showed, or just changed, to settle.
settle() { sleep 0.5; [ "$patience" -eq 1 ] || sleep 2; }
shot() { import -window root -crop 640x420+192+174 "$work/$1.png"; }
wait_until() { # seconds, condition...
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 4))); do "$@" && return; sleep 0.25; done
  fail "esperou ${seconds}s por: $*"
}
log_count() { [ "$(grep -c "$1" "$work/relogio.log" || true)" -ge "$2" ]; }

echo "ConKronodex.exe 7: endereço e porta digitados"
wine ./ConKronodex.exe 7 &
program=$!
form=$(window_of "Configurações do Equipamento")
settle
click "$form" 150 110                           # txtIP
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab
xdotool type --delay 20 "$port"                 # Edit1
sleep 0.3
shot ConKronodex
click "$form" 214 218                           # Concluir
wait "$program" || fail "ConKronodex.exe terminou com erro"
[ "$(od -An -c Config007.ini | tr -s ' ')" = "$(printf '127.0.0.1\r\n007\r\n%s\r\n' "$port" | od -An -c | tr -s ' ')" ] ||
  fail "Config007.ini: $(od -c Config007.ini)"

echo "EnvKronodex.exe 7: funcionários e empresa"
wine ./EnvKronodex.exe 7 &
program=$!
form=$(window_of "Envio de Dados")
settle
click "$form" 52 28                             # Funcionários
wait_until $((30 * patience)) log_count "cadastroFuncionario -> 13" 4
settle
shot EnvKronodex-funcionarios
click "$form" 52 65                             # Empresa
wait_until $((30 * patience)) log_count "cadastroEmpresa -> 15" 1
settle
shot EnvKronodex
click "$form" 52 169                            # Fechar
wait "$program" || fail "EnvKronodex.exe terminou com erro"
[ "$(tr -d '\r' < envio_ok.txt | sort | tr '\n' ' ')" = "12012345672 12345678900 17000000013 20012345673 " ] ||
  fail "envio_ok.txt: $(cat -A envio_ok.txt)"
# The names reach the clock in Windows-1252, untouched.
LC_ALL=C grep -q $'Maria da Concei\xe7\xe3o' "$work/relogio/afd.txt" || fail "nome com acentos não chegou ao relógio"
LC_ALL=C grep -q $'Padaria S\xe3o Jo\xe3o Ltda' "$work/relogio/afd.txt" || fail "empresa não chegou ao relógio"

echo "RecKronodex.exe 7: coleta e filtro"
clock punch --port "$port" --pis 12345678900 --count 3 2> /dev/null
markings=$(LC_ALL=C grep -c '^.........3' "$work/relogio/afd.txt")
wine ./RecKronodex.exe 7 &
program=$!
window_of "Processando" > /dev/null
sleep 1.5
shot RecKronodex
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "RecKronodex.exe: status $status"
[ "$(wc -l < batidas.txt)" -eq "$markings" ] || fail "batidas.txt: $(wc -l < batidas.txt) linhas, esperadas $markings"
LC_ALL=C grep -qv $'^.........3.*\r$' batidas.txt && fail "batidas.txt tem linhas que não são marcações em CR LF"
other=x86 bits=64 other_bits=32
[ "$arch" = x86 ] && other=x64 bits=32 other_bits=64
echo "RecKronodex.exe 7 sem Kronodex.dll, e com um Kronodex.dll de $other_bits bits"
# The program loads the clock library itself: the loader's box never shows,
# and the host gets status 2 with the reason on standard error (in the
# Windows code page: only its plain letters are looked for).
refused_for() {
  local status=0
  wine ./RecKronodex.exe 7 2> "$work/recusa.err" || status=$?
  [ "$status" -eq 2 ] || fail "RecKronodex.exe: status $status, esperado 2 ($1)"
  LC_ALL=C grep -q "$1" "$work/recusa.err" || fail "RecKronodex.exe não disse \"$1\": $(cat "$work/recusa.err")"
}
mv Kronodex.dll "$work/Kronodex.dll"
refused_for "pasta dos programas"
"$(gnu_arch "$other")-w64-mingw32-gcc-posix" -shared -o Kronodex.dll -x c - <<< 'int kronodex_de_outra_largura;'
refused_for "de $other_bits bits; estes programas s.o de $bits bits"
mv "$work/Kronodex.dll" Kronodex.dll

echo "Windows $(arch_title "$arch") ponta a ponta: $markings marcações coletadas; capturas em $work"
