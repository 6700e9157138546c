#!/usr/bin/env bash
# Whole-process cost of a deliverable against the floor of writing the same bytes: the wall
# time of a full run in a fresh directory (standard input from an empty file) divided by that
# of cp copying the columns file it wrote into the same directory. Runs alternate so that both
# see the same machine; the medians are reported.
# Usage: bench/razao.sh PROGRAM COLUMNS_FILE [REPETITIONS]
set -euo pipefail
programa=$(realpath "$1")
arquivo=$2
vezes=${3:-11}
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT

agora() { date +%s.%N; }
execucoes=()
copias=()
for ((i = 0; i < vezes; i++)); do
  dir="$base/$i"
  mkdir "$dir"
  : > "$dir/vazio"
  t0=$(agora)
  (cd "$dir" && "$programa" < vazio > saida 2> erros)
  t1=$(agora)
  cp "$dir/$arquivo" "$dir/copia"
  t2=$(agora)
  execucoes+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')")
  copias+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {print b - a}')")
  rm -rf "$dir"
done
mediana() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
run=$(mediana "${execucoes[@]}")
copy=$(mediana "${copias[@]}")
awk -v p="$(basename "$programa")" -v r="$run" -v c="$copy" -v n="$vezes" \
  'BEGIN {printf "%s: run %.3f s, cp %.3f s, ratio %.2f (median of %d)\n", p, r, c, r / c, n}'
