#!/usr/bin/env bash
# A family table: each member of a family file generated with vorel-gera, solved with
# vorel-resolve --json, one CSV row per member, then the solve time and the peak memory
# against the number of columns on log axes (SVG, gnuplot; skipped with a warning when
# gnuplot is missing). Reads the JSON with jq.
# Usage: bench/familia.sh BIN FAMILIA SAIDA [opcoes do vorel-resolve]
#        bench/familia.sh --desenhar SAIDA   (only the plots, from SAIDA/familia.csv)
#   BIN      folder of vorel-gera and vorel-resolve (build/release/bin)
#   FAMILIA  one member a line: vorel-gera's options ("#" starts a comment)
#   SAIDA    folder for familia.csv, tempo.svg, memoria.svg and each member's card and answer
#   the vorel-resolve options default to --cobertura
# Each instance file is removed after its solve unless VOREL_MANTER=1. A member that fails
# gets the answer "erro" and the rest still run; the exit status is then 1.
set -euo pipefail

uso() {
  echo "uso: bench/familia.sh BIN FAMILIA SAIDA [opcoes do vorel-resolve]" >&2
  echo "     bench/familia.sh --desenhar SAIDA" >&2
  exit 2
}

# The two plots from SAIDA/familia.csv: columns 9 (colunas), 23 (tempo_total) and 24
# (memoria_pico) of the table.
desenhar() {
  if ! command -v gnuplot > /dev/null; then
    echo "familia.sh: sem gnuplot (Debian: gnuplot-nox), a tabela fica sem os graficos" >&2
    return
  fi
  gnuplot <<GNUPLOT
set terminal svg size 640,420 dynamic font "sans,12"
set datafile separator ","
set logscale xy
set grid
set key off
set xlabel "colunas"
set format x "10^{%L}"
set output "$1/tempo.svg"
set ylabel "segundos do vorel-resolve"
plot "$1/familia.csv" skip 1 using 9:23 with points pointtype 7 pointsize 0.8
set output "$1/memoria.svg"
set ylabel "memoria de pico (MiB)"
plot "$1/familia.csv" skip 1 using 9:(\$24 / 1048576) with points pointtype 7 pointsize 0.8
GNUPLOT
}

# Only the plots, from a table already there (two tables joined, say).
if [[ $# -eq 2 && $1 == --desenhar ]]; then
  [[ -f $2/familia.csv ]] || { echo "familia.sh: nao acho '$2/familia.csv'" >&2; exit 2; }
  desenhar "$2"
  exit 0
fi

[[ $# -ge 3 ]] || uso
bin=$(realpath -e "$1") || uso
familia=$(realpath -e "$2") || uso
mkdir -p "$3"
saida=$(realpath -e "$3")
shift 3
opcoes=("$@")
((${#opcoes[@]})) || opcoes=(--cobertura)
for p in vorel-gera vorel-resolve; do
  [[ -x $bin/$p ]] || { echo "familia.sh: nao acho '$bin/$p'" >&2; exit 2; }
done
command -v jq > /dev/null || { echo "familia.sh: falta jq (Debian: jq)" >&2; exit 2; }

trabalho=$(mktemp -d -p "$saida")
trap 'rm -rf "$trabalho"' EXIT

csv=$saida/familia.csv
campos=(tarefas locais garagens aceite min_tarefas max_tarefas semente)
echo "membro,${campos[*]},colunas,bytes,segundos_gera,limite_linear,resposta,otimo,custo,limite,diferenca,diferenca_relativa,tempo_carga,tempo_limite,tempo_busca,tempo_escrita,tempo_total,memoria_pico" \
  | tr ' ' ',' > "$csv"

falhas=0
while IFS= read -r linha || [[ -n $linha ]]; do
  linha=${linha%%#*}
  read -r -a gera <<< "$linha"
  ((${#gera[@]})) || continue
  # The member is named by its parameters, as vorel-gera names the file.
  if ! (cd "$trabalho" && "$bin/vorel-gera" "${gera[@]}" < /dev/null > gera.txt 2> gera.err); then
    echo "familia.sh: vorel-gera ${gera[*]} falhou:" >&2
    cat "$trabalho/gera.err" >&2
    echo "${gera[*]},,,,,,,,,,,erro,,,,,,,,,,," >> "$csv"
    falhas=$((falhas + 1))
    continue
  fi
  arquivo=$(sed -n 's/^arquivo: //p' "$trabalho/gera.txt")
  segundos=$(sed -n 's/^segundos: //p' "$trabalho/gera.txt")
  membro=${arquivo%.txt}
  cp "$trabalho/$arquivo.json" "$saida/$membro.ficha.json"
  if ! (cd "$trabalho" && "$bin/vorel-resolve" --silencioso "${opcoes[@]}" \
          --json "$saida/$membro.json" "$arquivo" < /dev/null > resolve.txt 2> resolve.err); then
    echo "familia.sh: vorel-resolve de $membro falhou:" >&2
    cat "$trabalho/resolve.err" >&2
    rm -f "$saida/$membro.json"
    jq -r --arg m "$membro" --arg s "$segundos" \
      '[$m, (.parametros | .tarefas, .locais, .garagens, .aceite, .min_tarefas, .max_tarefas,
        .semente), .colunas, .bytes, ($s | tonumber), null, "erro"] | map(. // "") | @csv' \
      "$saida/$membro.ficha.json" >> "$csv"
    falhas=$((falhas + 1))
  else
    jq -r --arg m "$membro" --arg s "$segundos" --slurpfile f "$saida/$membro.ficha.json" \
      'def us: if . == null then null else . * 1e6 | round / 1e6 end;
       [$m, ($f[0].parametros | .tarefas, .locais, .garagens, .aceite, .min_tarefas,
        .max_tarefas, .semente), .colunas, $f[0].bytes, ($s | tonumber), (.limite_linear | us),
        .resposta, (if .resposta == "otimo" then .custo else null end), .custo, .limite,
        .diferenca, .diferenca_relativa, (.tempos | .carga, .limite, .busca, .escrita, .total
        | us), .memoria_pico] | map(. // "") | @csv' \
      "$saida/$membro.json" >> "$csv"
    echo "$membro: $(head -n 1 "$trabalho/resolve.txt")" >&2
  fi
  [[ ${VOREL_MANTER:-0} == 1 ]] && mv "$trabalho/$arquivo" "$trabalho/$arquivo.json" "$saida/"
  rm -f "$trabalho/$arquivo" "$trabalho/$arquivo.json"
done < "$familia"

desenhar "$saida"
((falhas == 0))
