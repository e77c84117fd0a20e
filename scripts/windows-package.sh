#!/usr/bin/env bash
# Makes the Windows packages of the suite from its Windows build:
#   dist/Kronodex-windows-x86.zip            the three programs and everything they
#                                            need but the clock maker's Kronodex.dll
#   dist/Kronodex-windows-x86-simulador.zip  our Kronodex.dll, to try the suite with
#                                            SimKronodex instead of a clock
# (x64 likewise). Needs the Windows toolchain (scripts/windows-toolchain.sh).
#
#   bash scripts/windows-package.sh [x86|x64]      (x86 by default; i686 and x86_64 mean the same)
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
source scripts/windows-common.sh
cache="$windows_cache"
target="$(short_arch "${1:-x86}")" || { echo "uso: $0 [x86|x64]" >&2; exit 2; }
arch="$(gnu_arch "$target")"
case "$target" in
  x86) runtime=libgcc_s_dw2-1.dll bits=32 ;;
  x64) runtime=libgcc_s_seh-1.dll bits=64 ;;
esac
qt="$cache/qt-$windows_qt_version-$arch"
[ -f "$qt/.complete" ] || { echo "Falta o Qt para Windows $(arch_title "$target") ($qt). Rode: bash scripts/windows-toolchain.sh $target" >&2; exit 1; }
command -v zip > /dev/null || { echo "Falta o zip (apt-get install zip)" >&2; exit 1; }

# A build of its own, without the tests: a user's Qt has no Test module.
build="build/package-$target"
cmake --preset "windows-$target" -B "$build" -DKRONODEX_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target EnvKronodex RecKronodex ConKronodex Kronodex

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
name="Kronodex-windows-$target"
suite="$stage/$name"
mkdir -p "$suite/platforms" "$suite/styles"
cp "$build/bin/EnvKronodex.exe" "$build/bin/RecKronodex.exe" "$build/bin/ConKronodex.exe" "$suite/"
cp "$qt/plugins/platforms/qwindows.dll" "$suite/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$suite/styles/"

# Every DLL the programs and plugins import, found where the build found it;
# the ones not found there are Windows' own, and the clock library is the maker's.
search=("$qt/bin" "/usr/lib/gcc/$arch-w64-mingw32/12-posix" "/usr/$arch-w64-mingw32/lib")
objdump="$arch-w64-mingw32-objdump"
pending=("$suite"/*.exe "$suite"/platforms/*.dll "$suite"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file="${pending[0]}"
  pending=("${pending[@]:1}")
  for dll in $("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ "${dll,,}" = kronodex.dll ] && continue
    [ -e "$suite/$dll" ] && continue
    for folder in "${search[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$suite/"
        pending+=("$suite/$dll")
        break
      fi
    done
  done
done
[ -f "$suite/$runtime" ] || { echo "O runtime do MinGW ($runtime) não foi encontrado" >&2; exit 1; }
find "$suite" -name '*.exe' -o -name '*.dll' | xargs "$arch-w64-mingw32-strip" --strip-unneeded

# The texts for Windows users: Windows-1252 with CR LF, as Notepad expects.
windows_text() { iconv -f UTF-8 -t WINDOWS-1252 | sed 's/$/\r/'; }
windows_text > "$suite/LEIA-ME.txt" <<EOF
Kronodex para Windows ($bits bits)
==================================

EnvKronodex.exe N   envia a empresa (emp_sai.txt) e os funcionários (fun_sai.txt)
                    ao relógio N e grava os aceitos em envio_ok.txt.
RecKronodex.exe N   coleta as marcações do relógio N em batidas.txt.
ConKronodex.exe N   edita o endereço e a porta do relógio N (ConfigNNN.ini).

Requisitos
----------
Windows 10 versão 1809 ou mais nova, ou Windows 11. O pacote de 32 bits (x86)
roda também no Windows de 64 bits.

Instalação
----------
1. Copie o conteúdo desta pasta (os arquivos .exe e .dll e as pastas platforms
   e styles) diretamente para a pasta onde o sistema de folha de pagamento
   grava emp_sai.txt e fun_sai.txt e lê envio_ok.txt e batidas.txt; não para
   uma subpasta dela. Os programas leem e gravam esses arquivos na pasta deles
   mesmos.
2. Essa pasta precisa permitir gravação a quem usa os programas: não use uma
   pasta dentro de "Arquivos de Programas" (Program Files).
3. Coloque ao lado dos programas o Kronodex.dll do fabricante do relógio. Ele
   não vem neste pacote.
4. Rode ConKronodex.exe com o número do relógio (por exemplo: ConKronodex.exe 7)
   e informe o endereço IP e a porta do relógio.
5. A porta do relógio precisa estar liberada no firewall entre o computador e o
   relógio.

Os programas não são assinados digitalmente: na primeira vez, o SmartScreen
ou o antivírus podem pedir confirmação antes de executá-los.

Como o sistema de folha chama os programas
------------------------------------------
Cada programa recebe o número do relógio como primeiro argumento e trabalha na
pasta dele mesmo:
    ConKronodex.exe 7   uma vez, para informar o endereço e a porta do relógio 7
    EnvKronodex.exe 7   janela do operador; esvazia envio_ok.txt ao abrir e grava
                        nele o PIS de cada funcionário aceito
    RecKronodex.exe 7   sem operador; ao terminar, o código de saída diz o que houve:
                        0  marcações recebidas em batidas.txt (ou nenhuma a coletar)
                        1  o relógio não entregou as marcações, ou outra coleta
                           estava em andamento nesta pasta
                        2  erro (argumento, ConfigNNN.ini ou batidas.txt); o texto
                           sai também na saída de erro (stderr)

32 ou 64 bits
-------------
Os programas e o Kronodex.dll precisam ter o mesmo número de bits, e este
pacote é de $bits bits. A maioria dos Kronodex.dll de fabricantes é de 32 bits:
para esses, use o pacote x86. Se os bits não combinarem, o Windows não inicia
EnvKronodex.exe nem RecKronodex.exe (erro 0xc000007b, ou aviso de que o
Kronodex.dll não é compatível); use então o outro pacote.

Para ver de quantos bits é um Kronodex.dll, abra o PowerShell na pasta dele e
rode:
    \$b = [IO.File]::ReadAllBytes("Kronodex.dll"); [BitConverter]::ToUInt16(\$b, [BitConverter]::ToInt32(\$b, 60) + 4)
332 quer dizer 32 bits (pacote x86); 34404 quer dizer 64 bits (pacote x64).
EOF

demo="$stage/$name-simulador"
mkdir -p "$demo"
cp "$build/bin/Kronodex.dll" "$demo/"
"$arch-w64-mingw32-strip" --strip-unneeded "$demo/Kronodex.dll"
windows_text > "$demo/LEIA-ME.txt" <<EOF
Kronodex.dll de demonstração ($bits bits)
=========================================

Este Kronodex.dll não fala com um relógio de verdade: fala com o SimKronodex,
o relógio emulado do Kronodex, para experimentar os programas sem relógio.

1. Copie o Kronodex.dll para a pasta dos programas ($name), no lugar do
   Kronodex.dll do fabricante.
2. Numa máquina Linux da rede (ou no WSL), compile o Kronodex e inicie o
   relógio emulado com dados de exemplo:
       SimKronodex seed --data relogio
       SimKronodex --listen 0.0.0.0 --port 7510 --data relogio
3. Rode ConKronodex.exe 7 e informe o endereço dessa máquina e a porta 7510.
4. RecKronodex.exe 7 coleta as marcações de exemplo; EnvKronodex.exe 7 envia
   emp_sai.txt e fun_sai.txt.

Para voltar ao relógio de verdade, coloque de novo o Kronodex.dll do fabricante.
EOF

mkdir -p dist
rm -f "dist/$name.zip" "dist/$name-simulador.zip"
(cd "$stage" && zip -qr9 "$repo/dist/$name.zip" "$name" && zip -qr9 "$repo/dist/$name-simulador.zip" "$name-simulador")
echo "dist/$name.zip: $(du -k "dist/$name.zip" | cut -f1) KiB ($(du -sk "$suite" | cut -f1) KiB descompactado)"
echo "dist/$name-simulador.zip: $(du -k "dist/$name-simulador.zip" | cut -f1) KiB"
