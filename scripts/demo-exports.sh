# What the host application leaves for the suite in FOLDER, fictitious: the
# employer (emp_sai.txt) and four employees (fun_sai.txt), Windows-1252.
#   source scripts/demo-exports.sh; write_demo_exports FOLDER

# Fixed-width fields count Windows-1252 bytes: convert first, then pad.
cp1252() { printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252; }
employer() { LC_ALL=C printf '%-1s%-20s%-50s%-100s\r\n' "$1" "$2" "$(cp1252 "$3")" "$(cp1252 "$4")"; }
employee() { LC_ALL=C printf '%-20s    %-50s%-12s         %s\r\n' "$1" "$(cp1252 "$2")" "$3" "$4"; }

write_demo_exports() {
  employer 0 11222333000181 "Padaria São João Ltda" "Rua das Flores, 100 - São Paulo/SP" > "$1/emp_sai.txt"
  {
    employee 00000000000000001001 "José da Silva" 12012345672 I
    employee 00000000000000001002 "Maria da Conceição" 12345678900 I
    employee 00000000000000001003 "João Gonçalves" 20012345673 I
    employee 00000000000000001004 "Ana Lúcia Araújo" 17000000013 I
  } > "$1/fun_sai.txt"
}
