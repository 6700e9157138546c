#!/usr/bin/env bash
# The family table of a build, under its former command line: vorel-familia (the build's
# bin/) one member at a time, each member's scratch under SAIDA, VOREL_MANTER=1 keeping the
# instances.
# Usage: bench/familia.sh BIN FAMILIA SAIDA [--parametros] [opcoes do vorel-resolve]
#        bench/familia.sh --desenhar SAIDA   (only the plots, from SAIDA/familia.csv)
set -euo pipefail

uso() {
  echo "uso: bench/familia.sh BIN FAMILIA SAIDA [opcoes do vorel-resolve]" >&2
  echo "     bench/familia.sh --desenhar SAIDA" >&2
  exit 2
}
if [[ $# -eq 2 && $1 == --desenhar ]]; then
  exec "$(dirname "$(realpath "$0")")/../familia/vorel-familia" --desenhar "$2"
fi
[[ $# -ge 3 ]] || uso
[[ -x $1/vorel-familia ]] || { echo "familia.sh: nao acho '$1/vorel-familia'" >&2; exit 2; }
manter=()
[[ ${VOREL_MANTER:-0} == 1 ]] && manter=(--manter)
# The former line passed --tempo among vorel-resolve's options; vorel-familia takes it as its
# own (it also sizes each member's request from it), and --parametros (members solved from
# vorel-gera's options, with no file).
proprias=() resolve=()
bin=$1 familia=$2 saida=$3
shift 3
while [[ $# -gt 0 ]]; do
  case $1 in
    --tempo) [[ $# -ge 2 ]] || uso; proprias+=(--tempo "$2"); shift 2 ;;
    --tempo=*) proprias+=("$1"); shift ;;
    --parametros) proprias+=("$1"); shift ;;
    *) resolve+=("$1"); shift ;;
  esac
done
mkdir -p "$saida"
exec "$bin/vorel-familia" --bin "$bin" --temporario "$saida" "${manter[@]}" "${proprias[@]}" \
  "$familia" "$saida" "${resolve[@]}"
