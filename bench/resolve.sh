#!/usr/bin/env bash
# One solve of a columns file measured as a user runs it: vorel-resolve under /usr/bin/time -v
# in a fresh directory (standard input from /dev/null) writing its solution and certificate,
# then vorel-verifica (from the same directory as RESOLVE, or $VERIFICA) on both. Prints one
# line: wall seconds, peak MiB, the first line of the answer, the verifier's verdicts.
# Exits 1 when vorel-resolve fails or the verifier refuses a file it wrote.
# Usage: bench/resolve.sh RESOLVE COLUNAS [--cobertura]
set -euo pipefail

uso() {
  echo "uso: bench/resolve.sh RESOLVE COLUNAS [--cobertura]" >&2
  exit 2
}
[[ $# -eq 2 || ($# -eq 3 && $3 == --cobertura) ]] || uso
resolve=$(realpath -e "$1") || uso
colunas=$(realpath -e "$2") || uso
modelo=()
[[ $# -eq 3 ]] && modelo=(--cobertura)
verifica=${VERIFICA:-$(dirname "$resolve")/vorel-verifica}
[[ -x $verifica ]] || { echo "resolve.sh: nao acho o verificador '$verifica'" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "resolve.sh: falta /usr/bin/time (Debian: time)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

status=0
(cd "$dir" && /usr/bin/time -v -o tempo.txt "$resolve" "${modelo[@]}" --solucao sol.txt \
  --certificado cert.txt "$colunas" < /dev/null > saida.txt 2> erros.txt) || status=$?
if [[ $status -ne 0 ]]; then
  echo "resolve.sh: vorel-resolve saiu com $status:" >&2
  grep -v '^\[' "$dir/erros.txt" | tail -n 5 >&2 || true
  exit 1
fi

# Wall clock as h:mm:ss or m:ss.cc; peak resident set in kilobytes.
segundos=$(awk -F': ' '/Elapsed \(wall clock\)/ {
  n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.2f", s }' \
  "$dir/tempo.txt")
mib=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$dir/tempo.txt")
resposta=$(head -n 1 "$dir/saida.txt")

recusou=0
veredito() {  # FILE OPTION...: the verifier's first line on FILE into FILE.veredito
  local arquivo=$1
  shift
  if [[ ! -e $dir/$arquivo ]]; then
    echo "nao escrito" > "$dir/$arquivo.veredito"
    return
  fi
  local saiu=0
  (cd "$dir" && "$verifica" "${modelo[@]}" "$@" "$colunas" < /dev/null) \
    > "$dir/$arquivo.veredito" 2>&1 || saiu=$?
  if [[ $saiu -ne 0 ]]; then
    recusou=1
    [[ -s $dir/$arquivo.veredito ]] || echo "o verificador saiu com $saiu" > "$dir/$arquivo.veredito"
  fi
}
veredito sol.txt --solucao sol.txt
com_solucao=()
[[ -e $dir/sol.txt ]] && com_solucao=(--solucao sol.txt)
veredito cert.txt --certificado cert.txt "${com_solucao[@]}"
solucao=$(head -n 1 "$dir/sol.txt.veredito")
certificado=$(head -n 1 "$dir/cert.txt.veredito")

printf '%s s, %s MiB, %s | solucao: %s | certificado: %s\n' \
  "$segundos" "$mib" "$resposta" "$solucao" "$certificado"
exit "$recusou"
