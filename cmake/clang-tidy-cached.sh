#!/usr/bin/env bash
# clang-tidy for the build (CMAKE_CXX_CLANG_TIDY), remembering the sources it
# found nothing in, as the compiler cache remembers objects: a source whose
# whole input is one that clang-tidy passed before is not checked again. The
# input is everything the check reads: clang-tidy's version, its configuration
# for the file, its options, the compiler's options and the source as clang
# preprocesses it, with its headers and its comments (NOLINT is one). The
# checkout's and the build's folders are written as placeholders, so that
# every clone on the machine shares what was passed. Only a pass with nothing
# to say is remembered: a finding fails the build, and comes again each time.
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

# The compiler's command as a preprocessor's: no object, no dependency file.
# Clang preprocesses, whichever compiler builds: it is clang that clang-tidy
# reads the source as (its __clang__ branches).
preprocess=()
for ((i = 1; i < ${#compile[@]}; i++)); do
  case "${compile[i]}" in
    -o | -MF | -MT | -MQ) i=$((i + 1)) ;;
    -c | -MD | -MMD) ;;
    *) preprocess+=("${compile[i]}") ;;
  esac
done

preprocessed="$(mktemp)"
trap 'rm -f "$preprocessed"' EXIT
key=
if clang++ -E -C -w "${preprocess[@]}" -o "$preprocessed" 2> /dev/null; then
  key="$(
    {
      "${tidy[0]}" --version
      "${tidy[0]}" --dump-config "$file"
      printf '%s\n' "${tidy[@]}" -- "${preprocess[@]}"
      cat "$preprocessed"
    } | sed -e "s#$build_dir#@BUILD@#g" -e "s#$source_dir#@SOURCE@#g" | sha256sum | cut -d' ' -f1
  )" || key=
  [ ! -e "$cache/$key" ] || exit 0
fi

status=0
output="$("$@" 2>&1)" || status=$?
[ -z "$output" ] || printf '%s\n' "$output"
if [ -n "$key" ] && [ "$status" -eq 0 ] && ! grep -qE '(warning|error):' <<< "$output"; then
  mkdir -p "$cache"
  : > "$cache/$key"
fi
exit "$status"
