#!/usr/bin/env bash
# docs/gerar-exemplos.sh on pages of its own, in a fresh folder: --conferir names the excerpt
# that no longer matches, the unknown one, and a copy of an excerpt whose times differ from its
# first page's, but not an excerpt whose times alone differ from the tools'; a run without it
# writes the stale excerpts again and leaves the other page as it was; an excerpt without its
# closing line is named and its page keeps its text.
# Arguments: the script, the build folder.
set -euo pipefail
script=$(realpath "$1")
construcao=$(realpath "$2")
[[ -d "$construcao/python/vorel" ]] || { echo "o modulo Python nao foi construido: pulado"; exit 77; }

raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
mkdir "$raiz/docs"
cp "$script" "$(dirname "$script")/reescrever-exemplos.py" "$raiz/docs/"
cd "$raiz"
: > vazio

falha() { echo "FALHOU: $*" >&2; exit 1; }

cat > README.md << 'FIM'
# t

<!-- exemplo: verifica -->

    1503324 colunas verificadas, 150 tarefas cobertas

<!-- fim -->
FIM
cat > docs/a.md << 'FIM'
<!-- exemplo: particao -->

    inviavel
    prova: toda coluna com a tarefa 21 tem tambem a tarefa 8, toda coluna com a tarefa 31 tem tambem a tarefa 8, e nenhuma coluna tem as tarefas 21 e 31 juntas: cobrir 21 e 31 exige duas colunas com a tarefa 8, que so pode ser coberta uma vez

<!-- fim -->

<!-- exemplo: resolve -->

    otimo 62900
    limite da relaxacao linear: 62899.138682 (arredondado: 62900)
    colunas escolhidas: 31
    solucao escrita em solucao.txt
    certificado escrito em certificado.txt
    tempo: 99.99 s

<!-- fim -->
FIM
cat > docs/b.md << 'FIM'
<!-- exemplo: nada -->
<!-- fim -->
FIM
sed 's/tempo: 99.99 s/tempo: 11.11 s/' docs/a.md > docs/c.md
cp docs/a.md a.antes

status=0
docs/gerar-exemplos.sh --conferir "$construcao" < vazio > saida 2> erros || status=$?
((status == 1)) || falha "--conferir: status $status"
[[ ! -s saida ]] || falha "--conferir escreveu na saida: $(cat saida)"
esperado=$'exemplo desatualizado em README.md: verifica\ndocs/b.md: exemplo desconhecido: nada
exemplo desatualizado em docs/c.md: resolve'
[[ "$(sort erros)" == "$(sort <<< "$esperado")" ]] || falha "--conferir disse: $(cat erros)"
grep -q 1503324 README.md || falha "--conferir mudou README.md"

rm docs/b.md
docs/gerar-exemplos.sh "$construcao" < vazio > saida 2> erros || falha "reescrita: $(cat erros)"
[[ "$(cat saida)" == $'exemplo reescrito em README.md: verifica\nexemplo reescrito em docs/c.md: resolve' ]] ||
  falha "reescrita disse: $(cat saida)"
grep -qx "    1503325 colunas verificadas, 150 tarefas cobertas" README.md ||
  falha "README.md nao foi reescrito: $(cat README.md)"
cmp -s docs/a.md a.antes || falha "docs/a.md mudou: $(diff a.antes docs/a.md)"
cmp -s docs/c.md a.antes || falha "docs/c.md nao ficou como docs/a.md: $(diff a.antes docs/c.md)"

# An excerpt without its closing line is named, and its page keeps the text after the marker.
mkdir -p solto/docs solto-exemplos
printf 'a\n<!-- exemplo: x -->\n\n    antigo\n' > solto/README.md
echo novo > solto-exemplos/x
cp solto/README.md solto.antes
status=0
/usr/bin/python3 docs/reescrever-exemplos.py solto solto-exemplos > saida 2> erros || status=$?
((status == 1)) || falha "sem <!-- fim -->: status $status"
[[ "$(cat erros)" == "README.md: exemplo x sem <!-- fim -->" ]] || falha "sem fim disse: $(cat erros)"
cmp -s solto/README.md solto.antes || falha "sem fim mudou a pagina: $(diff solto.antes solto/README.md)"
echo "ok"
