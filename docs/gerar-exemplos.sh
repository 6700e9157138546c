#!/usr/bin/env bash
# shellcheck disable=SC2317  # the exemplo_ functions are called by name
# Writes again every excerpt of output in README.md and docs/*.md from the real tools, run in a
# fresh temporary folder as the pages' commands run them. An excerpt sits between the lines
#   <!-- exemplo: NOME -->   and   <!-- fim -->
# and is made by the function exemplo_NOME below; docs/reescrever-exemplos.py puts them back.
#   docs/gerar-exemplos.sh [--conferir | --tempos] [CONSTRUCAO]
# CONSTRUCAO is a build folder (build/release by default). With --conferir nothing is written:
# each excerpt that differs from what the tools print now is named, and the exit status is 1.
# Times are not compared, since they differ on every run, nor commits, which differ on every
# build; an excerpt whose times alone differ keeps its own; --tempos writes this run's times too
# (on a quiet machine).
set -euo pipefail

uso() {
  printf 'gerar-exemplos.sh: %s\n(gerar-exemplos.sh --help mostra o uso)\n' "$1" >&2
  exit 2
}
falhar() {
  echo "gerar-exemplos.sh: $*" >&2
  exit 1
}

opcoes=()  # reescrever-exemplos.py's
pastas=()
while (($#)); do
  case "$1" in
    --help)
      echo "uso: docs/gerar-exemplos.sh [--conferir | --tempos] [CONSTRUCAO]"
      echo "Escreve de novo os exemplos de saida do README.md e de docs/ com as ferramentas de"
      echo "CONSTRUCAO (build/release); com --conferir nomeia os desatualizados e nao escreve nada;"
      echo "com --tempos escreve tambem os tempos desta execucao."
      exit 0 ;;
    --conferir | --tempos) opcoes+=("$1") ;;
    --) shift; pastas+=("$@"); break ;;
    --*) uso "opcao desconhecida: $1" ;;
    *) pastas+=("$1") ;;
  esac
  shift
done
((${#pastas[@]} <= 1)) || uso "mais de uma pasta de construcao"

raiz=$(cd "$(dirname "$0")/.." && pwd)
construcao=$(realpath "${pastas[0]:-$raiz/build/release}")
bin=$construcao/bin
[[ -x "$bin/vorel-resolve" ]] || falhar "nao ha ferramentas em $bin (construa antes)"
[[ -d "$construcao/python/vorel" ]] || falhar "o modulo Python nao foi construido em $construcao"

temporario=$(mktemp -d)
trap 'rm -rf "$temporario"' EXIT
exemplos=$temporario/exemplos
mkdir "$exemplos" "$temporario/run"
cd "$temporario/run"
: > vazio

# Runs a tool of the build as the pages write it (../build/release/bin/NOME), standard input
# from an empty file; a tool that fails stops the script with its messages.
ferramenta() {
  local nome=$1
  shift
  "$bin/$nome" "$@" < vazio || falhar "falhou: $nome $*"
}

# Lines A to B of standard input, then a line "..." when more follow.
trecho() {
  awk -v a="$1" -v b="$2" 'NR >= a && NR <= b { print } NR > b { mais = 1 } END { if (mais) print "..." }'
}

# The runs the excerpts come from, in the order the pages tell them.
ferramenta vorel100 > vorel100.saida
ferramenta vorel-gera --tarefas 60 --semente 1 > gera.saida 2> /dev/null
ferramenta vorel-gera --estimar --tarefas 300 > estimar.saida 2> /dev/null
ferramenta vorel-verifica 150_3304438.txt > verifica.saida
ferramenta vorel-verifica --resumo 150_3304438.txt > resumo.saida
ferramenta vorel-mps --cobertura 150_3304438.txt modelo.mps > mps.saida
ferramenta vorel-orlib 150_3304438.txt modelo.txt > orlib.saida
ferramenta vorel-resolve --silencioso --cobertura --solucao solucao.txt \
  --certificado certificado.txt 150_3304438.txt > resolve.saida
ferramenta vorel-verifica --cobertura --solucao solucao.txt --certificado certificado.txt \
  150_3304438.txt > verifica-prova.saida
ferramenta vorel-resolve --silencioso --particao 150_3304438.txt > particao.saida
ferramenta vorel-relatorio 150_3304438.txt --solucao solucao.txt --certificado certificado.txt \
  relatorio.html > relatorio.saida
echo "--tarefas 60 --semente 1" > familia.txt
ferramenta vorel-familia familia.txt familia 2> familia.saida
# Three triangles of tasks, each pair and each task alone a column of cost 1: the linear bound
# is 4.5 and the optimum 6, so only a search tree proves it.
{
  printf '9\n18        \n1 1 1.000000\n'
  n=0
  for b in 0 3 6; do
    for par in "1 2" "1 3" "2 3"; do
      read -r x y <<< "$par"
      echo "$((++n)) 1 1 60 2 $((b + x)) $((b + y))"
    done
    for x in 1 2 3; do echo "$((++n)) 1 1 60 1 $((b + x))"; done
  done
} > triangulos.txt
ferramenta vorel-resolve --silencioso --particao --certificado arvore.txt triangulos.txt > /dev/null

python() {
  PYTHONPATH=$construcao/python /usr/bin/python3 "$@" || falhar "falhou: python3 $*"
}

exemplo_vorel100() { trecho 2 10 < vorel100.saida; tail -n 4 vorel100.saida | head -n 2; }
exemplo_gera() { cat gera.saida; }
exemplo_gera-recusa() { tail -n 1 estimar.saida; }
exemplo_verifica() { cat verifica.saida; }
exemplo_resumo() { trecho 1 8 < resumo.saida; tail -n 2 resumo.saida; }
exemplo_mps() { cat mps.saida; head -n 5 modelo.mps; echo "..."; }
exemplo_orlib() { cat orlib.saida; head -n 3 modelo.txt; echo "..."; }
exemplo_resolve() { cat resolve.saida; }
exemplo_verifica-prova() { cat verifica-prova.saida; }
exemplo_particao() { head -n 2 particao.saida; }
exemplo_solucao() { trecho 1 6 < solucao.txt; }
exemplo_certificado() { trecho 1 8 < certificado.txt; }
# The root's block and the first leaf, whole; the other leaves alike.
exemplo_arvore() { trecho 1 27 < arvore.txt; }
exemplo_ficha() { cat t60_l10_g3_a100_min2_max13_s1.txt.json; }
exemplo_relatorio() { cat relatorio.saida; }
# From the parameters: the object's head, which names the instance in place of a file.
exemplo_resolve-parametros() {
  ferramenta vorel-resolve --silencioso --cobertura --json parametros.json --tarefas 40 \
    --semente 3 --max-tarefas 8 --locais 7 > /dev/null
  sed -n '/^  "arquivo"/,/^  "modelo"/p' parametros.json
}
exemplo_familia() { head -n 1 familia.saida; }
exemplo_python() { python -c "import vorel; print(vorel.ler('150_3304438.txt'))" < vazio; }
exemplo_python-highs() {
  python - << 'FIM'
import numpy as np
import vorel
from scipy.optimize import Bounds, LinearConstraint, linprog, milp

inst = vorel.gerar(tarefas=60, semente=1)
A, c = inst.matriz, inst.custos
lp = linprog(c, A_ub=-A, b_ub=-np.ones(A.shape[0]), bounds=(0, 1), method="highs")
ip = milp(c, constraints=LinearConstraint(A, lb=1, ub=np.inf),
          integrality=np.ones(A.shape[1]), bounds=Bounds(0, 1))
r = vorel.resolver(inst, cobertura=True)
print(f"HiGHS: LP {lp.fun:.3f}, MILP {ip.fun:.0f}")
print(f"vorel: {r['resposta']} {r['custo']}, limite linear {r['limite_linear']:.3f}")
FIM
}

for funcao in $(declare -F | awk '$3 ~ /^exemplo_/ { print $3 }'); do
  "$funcao" > "$exemplos/${funcao#exemplo_}"
done

# Each page with its excerpts put back, or with --conferir those that differ named; its status
# is the script's.
/usr/bin/python3 "$raiz/docs/reescrever-exemplos.py" "${opcoes[@]}" "$raiz" "$exemplos"
