#!/usr/bin/env bash
# vorel-gera on a large instance against the floor of writing the same bytes: the wall time of
# a run in a fresh directory against cp of the columns file it wrote into the same directory,
# its peak memory (/usr/bin/time -v), and the count before a run (--estimar, a whole process)
# against the run. Pending writes are flushed before each timed step, so that neither inherits
# the other's; runs alternate and the medians are reported. Every file goes after its round.
# Usage: bench/gera.sh PROGRAM [REPETITIONS] [OPTIONS...]    (options: --tarefas 200)
set -euo pipefail
programa=$(realpath "$1")
vezes=${2:-5}
shift $(($# >= 2 ? 2 : 1))
opcoes=("$@")
((${#opcoes[@]})) || opcoes=(--tarefas 200)
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT

agora() { date +%s.%N; }
menos() { awk -v a="$1" -v b="$2" 'BEGIN {print b - a}'; }
execucoes=() copias=() estimativas=() memorias=()
for ((i = 0; i < vezes; i++)); do
  dir="$base/$i"
  mkdir "$dir"
  : > "$dir/vazio"
  sync
  t0=$(agora)
  (cd "$dir" && "$programa" "${opcoes[@]}" --estimar < vazio > estimativa)
  t1=$(agora)
  sync
  t2=$(agora)
  (cd "$dir" && /usr/bin/time -v -o tempo "$programa" "${opcoes[@]}" --silencioso --saida colunas.txt < vazio)
  t3=$(agora)
  sync
  t4=$(agora)
  cp "$dir/colunas.txt" "$dir/copia"
  t5=$(agora)
  estimativas+=("$(menos "$t0" "$t1")")
  execucoes+=("$(menos "$t2" "$t3")")
  copias+=("$(menos "$t4" "$t5")")
  memorias+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/tempo")")
  bytes=$(stat -c %s "$dir/colunas.txt")
  colunas=$(sed -n 2p "$dir/colunas.txt" | tr -d ' ')
  rm -rf "$dir"
done
mediana() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maximo() { printf '%s\n' "$@" | sort -g | tail -n 1; }
awk -v p="$(basename "$programa") ${opcoes[*]}" -v r="$(mediana "${execucoes[@]}")" \
  -v c="$(mediana "${copias[@]}")" -v e="$(mediana "${estimativas[@]}")" \
  -v m="$(maximo "${memorias[@]}")" -v n="$vezes" -v b="$bytes" -v k="$colunas" \
  'BEGIN {
    printf "%s: %d columns, %.2f GB\n", p, k, b / 1e9
    printf "run %.3f s, cp %.3f s, ratio %.2f; estimate %.4f s (%.2f %% of the run); peak memory %.1f MiB (medians of %d, peak the largest)\n",
      r, c, r / c, e, 100 * e / r, m / 1024, n
  }'
