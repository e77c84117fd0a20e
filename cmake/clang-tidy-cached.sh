#!/usr/bin/env bash
# clang-tidy for the build (CMAKE_CXX_CLANG_TIDY), remembering the sources it
# found nothing in, as the compiler cache remembers objects: a source whose
# whole input is one that clang-tidy passed before is not checked again. The
# input is everything the check reads: clang-tidy's version, its configuration
# for the file, its options, the compiler's options, the source as the clang
# beside clang-tidy preprocesses it, and the text of each of our files it
# reads, as written (a NOLINT on a #define line, a macro never used, what
# stands under #if 0 are in no preprocessed text). The checkout's and the
# build's folders are written as placeholders, so that every clone on the
# machine shares what was passed. Only a pass with nothing to say is
# remembered, and only when the input was the same after the check as before
# it; a finding fails the build, and comes again each time. Where the input
# cannot be read, clang-tidy just runs.
#
#   clang-tidy-cached.sh SOURCE_DIR BUILD_DIR CLANG-TIDY [OPTIONS...] FILE -- COMPILER [ARGUMENTS...]
#
# KRONODEX_TIDY_CACHE: the folder (one empty file per pass), or "off".
set -euo pipefail
source_dir="$1" build_dir="$2"
shift 2
cache="${KRONODEX_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kronodex-tidy}"
[ "$cache" != off ] || exec "$@"

tidy=() compile=()
separator_seen=false
for argument in "$@"; do
  if [ "$separator_seen" = true ]; then
    compile+=("$argument")
  elif [ "$argument" = -- ]; then
    separator_seen=true
  else
    tidy+=("$argument")
  fi
done
file="${tidy[-1]}"
# The clang that clang-tidy is built with reads the source as clang-tidy does
# (its __clang__ branches, its own headers), whichever compiler builds.
clang="$(dirname "$(readlink -f "$(command -v "${tidy[0]}")")")/clang++"
[ -x "$clang" ] || exec "$@"

# The compiler's command as a preprocessor's: no object, no dependency file.
preprocess=()
for ((i = 1; i < ${#compile[@]}; i++)); do
  case "${compile[i]}" in
    -o | -MF | -MT | -MQ) i=$((i + 1)) ;;
    -c | -MD | -MMD) ;;
    *) preprocess+=("${compile[i]}") ;;
  esac
done

# A folder's name as sed reads it in a pattern, its characters taken as they are.
literal() { printf '%s' "$1" | sed 's/[][\.*^$#/&]/\\&/g'; }
source_pattern="$(literal "$source_dir")" build_pattern="$(literal "$build_dir")"

preprocessed="$(mktemp)" || exec "$@"
trap 'rm -f "$preprocessed"' EXIT

# The input's key, or nothing when it cannot be read whole.
input_key() {
  "$clang" -E -C -w "${preprocess[@]}" -o "$preprocessed" 2> /dev/null || return 0
  {
    "${tidy[0]}" --version
    "$clang" --version
    "${tidy[0]}" --dump-config "$file"
    printf '%s\n' "${tidy[@]}" -- "${preprocess[@]}"
    cat "$preprocessed"
    # Our files as written: those of the line markers in the folders.
    sed -n 's/^# [0-9]* "\([^"]*\)".*/\1/p' "$preprocessed" | sort -u | while IFS= read -r read_file; do
      case "$read_file" in
        "$source_dir"/* | "$build_dir"/*) printf '%s\n' "$read_file" && cat -- "$read_file" ;;
      esac
    done
  } | sed -e "s/$build_pattern/@BUILD@/g" -e "s/$source_pattern/@SOURCE@/g" | sha256sum | cut -d' ' -f1
}

key="$(input_key)" || key=
if [ -n "$key" ] && [ -e "$cache/$key" ]; then
  exit 0
fi

status=0
output="$("$@" 2>&1)" || status=$?
[ -z "$output" ] || printf '%s\n' "$output"
if [ -n "$key" ] && [ "$status" -eq 0 ] && ! grep -qE '(warning|error):' <<< "$output" &&
  [ "$(input_key)" = "$key" ]; then
  mkdir -p "$cache"
  : > "$cache/$key"
fi
exit "$status"
