#!/usr/bin/env bash
# The report page in a real browser: a 40-task instance written by vorel-gera, solved by
# vorel-resolve, its page rendered by headless Chromium. The picture must not be blank (many
# colours, the duties' bars painted), and the document the browser builds must hold one row per
# chosen column and one bar per task of each.
#   tests/navegador.sh CHROMIUM VOREL-RELATORIO VOREL-GERA VOREL-RESOLVE
set -euo pipefail
navegador=$(command -v "$1") relatorio=$(realpath "$2") gera=$(realpath "$3")
resolve=$(realpath "$4")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
: > vazio
"$gera" --tarefas 40 --semente 1 --saida colunas.txt --silencioso < vazio
"$resolve" --silencioso --cobertura --solucao sol.txt --certificado cert.txt colunas.txt \
  < vazio > /dev/null
"$relatorio" colunas.txt --solucao sol.txt --certificado cert.txt pagina.html < vazio > /dev/null

# A fresh profile each time, nothing fetched or updated in the background; the sandbox cannot
# start as root.
abrir() {
  local perfil
  perfil=$(mktemp -d -p "$dir")
  local opcoes=(--headless --disable-gpu --disable-quic --no-first-run
                --disable-background-networking --disable-component-update --disable-sync
                --user-data-dir="$perfil" --hide-scrollbars --window-size=1280,1600)
  [[ $(id -u) == 0 ]] && opcoes+=(--no-sandbox)
  timeout 120 "$navegador" "${opcoes[@]}" "$@" "file://$dir/pagina.html" 2> chromium.log || {
    cat chromium.log >&2
    echo "chromium falhou" >&2
    exit 1
  }
}

falhar() { echo "navegador: $*" >&2; exit 1; }

abrir --screenshot="$dir/pagina.png" > /dev/null
[[ -s pagina.png ]] || falhar "nenhuma imagem"
read -r largura altura <<< "$(identify -format '%w %h' pagina.png)"
[[ "$largura $altura" == "1280 1600" ]] || falhar "imagem de ${largura}x${altura}"
cores=$(convert pagina.png -format %k info:)
((cores >= 50)) || falhar "imagem em branco: $cores cores"
# The depots' bar colours and the mark of a task covered twice, as pixels of the picture.
histograma=$(convert pagina.png -format %c histogram:info:-)
pintados=$(grep -iE '#(8ECAE6|FFC857|95D5B2) ' <<< "$histograma" | awk '{s += $1} END {print s + 0}')
((pintados >= 2000)) || falhar "as barras das escalas nao aparecem: $pintados pixels"
grep -qi '#C1121F ' <<< "$histograma" || falhar "a marca de tarefa repetida nao aparece"

# What the browser parsed, against the solution and the columns file.
abrir --dump-dom > dom.html
escolhidas=$(awk '/^colunas / {print $2}' sol.txt)
tail -n +5 sol.txt > numeros
awk 'NR == FNR {n[$1] = 1; next} FNR > 3 && ($1 in n) {barras += $5; for (i = 6; i <= NF; ++i) t[$i] = 1}
     END {print barras, length(t)}' numeros colunas.txt > esperado
read -r barras tarefas < esperado
linhas=$(grep -o '<g class="escala" data-coluna="[0-9]*"' dom.html | sort -u | wc -l)
desenhadas=$(grep -o '<g class="tarefa[ a-z]*" data-tarefa="[0-9]*"' dom.html | wc -l)
distintas=$(grep -o '<g class="tarefa[ a-z]*" data-tarefa="[0-9]*"' dom.html | grep -o '[0-9]*"$' | sort -u | wc -l)
((linhas == escolhidas)) || falhar "$linhas linhas no quadro para $escolhidas colunas escolhidas"
((desenhadas == barras)) || falhar "$desenhadas barras para $barras tarefas das escalas"
((distintas == tarefas)) || falhar "$distintas tarefas desenhadas para $tarefas cobertas"
echo "navegador: $cores cores, $pintados pixels de barras; $linhas escalas, $desenhadas barras, $distintas tarefas"
