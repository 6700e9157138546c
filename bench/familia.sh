#!/usr/bin/env bash
# The family table of a build, under its former command line: vorel-familia (the build's
# bin/) one member at a time, each member's scratch under SAIDA, VOREL_MANTER=1 keeping the
# instances.
# Usage: bench/familia.sh BIN FAMILIA SAIDA [opcoes do vorel-resolve]
#        bench/familia.sh --desenhar SAIDA   (only the plots, from SAIDA/familia.csv)
set -euo pipefail

uso() {
  echo "uso: bench/familia.sh BIN FAMILIA SAIDA [opcoes do vorel-resolve]" >&2
  echo "     bench/familia.sh --desenhar SAIDA" >&2
  exit 2
}
ferramenta=$(dirname "$(realpath "$0")")/../tools/familia.sh
if [[ $# -eq 2 && $1 == --desenhar ]]; then
  exec bash "$ferramenta" --desenhar "$2"
fi
[[ $# -ge 3 ]] || uso
[[ -x $1/vorel-familia ]] || { echo "familia.sh: nao acho '$1/vorel-familia'" >&2; exit 2; }
manter=()
[[ ${VOREL_MANTER:-0} == 1 ]] && manter=(--manter)
mkdir -p "$3"
exec "$1/vorel-familia" --bin "$1" --temporario "$3" "${manter[@]}" "$2" "$3" "${@:4}"
