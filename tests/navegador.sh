#!/usr/bin/env bash
# The report page in a real browser: a 40-task instance written by vorel-gera, solved by
# vorel-resolve, its page rendered by headless Chromium. The picture must not be blank (many
# colours, the duties' bars painted), every row of the overview must show its bars, and the
# document the browser builds must hold one row per chosen column and one bar per task of each;
# sorted by cost through the address, its rows must follow the cost. Then the page of a
# 600-task member of the F300-600 library, drawn from its parameters (no columns file), must
# show every one of its duties in the overview at 1280 pixels.
#   tests/navegador.sh CHROMIUM VOREL-RELATORIO VOREL-GERA VOREL-RESOLVE BIBLIOTECA
set -euo pipefail
navegador=$(command -v "$1") relatorio=$(realpath "$2") gera=$(realpath "$3")
resolve=$(realpath "$4") biblioteca=$(realpath "$5")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
: > vazio
"$gera" --tarefas 40 --semente 1 --saida colunas.txt --silencioso < vazio
"$resolve" --silencioso --cobertura --solucao sol.txt --certificado cert.txt --json r.json \
  colunas.txt < vazio > /dev/null
"$relatorio" colunas.txt --solucao sol.txt --certificado cert.txt --json r.json pagina.html \
  < vazio > /dev/null

# A fresh profile each time, nothing fetched or updated in the background; the sandbox cannot
# start as root. The first argument follows the page's address ("" or "#ordem=custo"); the page
# is pagina.html unless PAGINA names another.
abrir() {
  local endereco="file://$dir/${PAGINA:-pagina.html}$1"
  shift
  local perfil
  perfil=$(mktemp -d -p "$dir")
  local opcoes=(--headless --disable-gpu --disable-quic --no-first-run
                --disable-background-networking --disable-component-update --disable-sync
                --user-data-dir="$perfil" --hide-scrollbars --window-size=1280,1600)
  [[ $(id -u) == 0 ]] && opcoes+=(--no-sandbox)
  timeout 120 "$navegador" "${opcoes[@]}" "$@" "$endereco" 2> chromium.log || {
    cat chromium.log >&2
    echo "chromium falhou" >&2
    exit 1
  }
}

falhar() { echo "navegador: $*" >&2; exit 1; }

abrir "" --screenshot="$dir/pagina.png" > /dev/null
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
abrir "" --dump-dom > dom.html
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

# The overview's rows in a picture ($1) of the page whose document is $2, $3 rows: its frame
# has a colour of its own; each row, 14 pixels high, must hold the depot colour of its bars over
# their width, give or take a pixel column of each (10 pixels high), so that no bar lies beyond
# the page's edge.
conferir_visao() {
  local imagem=$1 documento=$2 linhas=$3 mw mh mx my
  read -r mw mh mx my <<< "$(convert "$imagem" -fill white +opaque '#3D405B' -format '%@' info: |
    tr 'x+' '  ')"
  ((mh >= linhas * 14 && mh <= linhas * 14 + 2)) || falhar "a visao geral tem $mh pixels de altura"
  awk '/<g class="visao-escala"/ {if (n) print n, w; n = 0; w = 0}
       /<rect class="barra"/ {++n; match($0, / width="[0-9.]*"/); w += substr($0, RSTART + 8, RLENGTH - 9)}
       END {print n, w}' "$documento" > por_linha
  (($(wc -l < por_linha) == linhas)) || falhar "a visao geral nao tem $linhas linhas"
  local i=0 barras_da_linha largura_das_barras cor minimo maximo
  while read -r barras_da_linha largura_das_barras; do
    cor=$(convert "$imagem" -crop "${mw}x14+${mx}+$((my + 14 * i))" +repage \
      -format %c histogram:info:- |
      awk 'toupper($0) ~ /#(8ECAE6|FFC857|95D5B2|F4A6C6|BDB2FF|FFAD87|A0C4FF|D4E09B) / {s += $1}
           END {print s + 0}')
    minimo=$(awk -v w="$largura_das_barras" -v n="$barras_da_linha" 'BEGIN {print int(10 * (w - n))}')
    maximo=$(awk -v w="$largura_das_barras" -v n="$barras_da_linha" 'BEGIN {print int(10 * (w + n))}')
    ((cor >= minimo && cor <= maximo && cor > 0)) ||
      falhar "$documento, linha $((i + 1)) da visao geral: $cor pixels para $barras_da_linha" \
        "barras de $largura_das_barras pixels de largura"
    i=$((i + 1))
  done < por_linha
}
conferir_visao pagina.png dom.html "$linhas"

# Sorted by cost: the table's rows by decreasing cost, and each drawing's rows in the table's
# order, one row height apart.
abrir "#ordem=custo" --dump-dom > ordenado.html
grep -o '<tr data-coluna="[0-9]*" data-inicio="[0-9]*" data-custo="[0-9]*"' ordenado.html |
  tr -dc '0-9 \n' | awk '{print $1, $3}' > por_custo
sort -k2,2nr -s por_custo | cmp -s - por_custo || falhar "a tabela nao segue o custo"
(($(wc -l < por_custo) == linhas)) || falhar "a tabela ordenada nao tem $linhas linhas"
grep -q 'value="custo" aria-pressed="true"' ordenado.html || falhar "o botao do custo nao marcado"
for classe in visao-escala escala; do
  grep -o "<g class=\"$classe\" data-coluna=\"[0-9]*\" transform=\"translate(0,[0-9]*)\"" \
    ordenado.html | sed 's/.*data-coluna="\([0-9]*\)".*,\([0-9]*\))"$/\1 \2/' > posicoes
  awk 'NR == FNR {y[$1] = $2; next} {print y[$1]}' posicoes por_custo |
    awk -v classe="$classe" 'NR > 1 && $1 - antes != (classe == "escala" ? 30 : 14) {exit 1}
                             {antes = $1}' || falhar "as linhas de $classe nao seguem a tabela"
done
echo "navegador: visao geral de $linhas linhas, cada uma com as suas barras; ordem por custo"

# A 600-task member from its parameters, with the library's own solution and certificate:
# columns numbered past 32 bits, every one of its 52 duties a row of the overview, the chart
# and the cost table, with all its bars.
membro=t600_l10_g3_a100_min2_max13_s2
"$relatorio" --solucao "$biblioteca/$membro.solucao.txt" \
  --certificado "$biblioteca/$membro.certificado.txt" --tarefas 600 --semente 2 grande.html \
  < vazio > grande.saida
grep -q ': 52 escalas, custo 189067, otima (provado)$' grande.saida ||
  falhar "o relatorio do membro disse: $(cat grande.saida)"
PAGINA=grande.html abrir "" --screenshot="$dir/grande.png" > /dev/null
PAGINA=grande.html abrir "" --dump-dom > grande-dom.html
for classe in visao-escala escala; do
  n=$(grep -o "<g class=\"$classe\" data-coluna=\"[0-9]*\"" grande-dom.html | sort -u | wc -l)
  ((n == 52)) || falhar "$n linhas de $classe na pagina do membro, nao 52"
done
conferir_visao grande.png grande-dom.html 52
echo "navegador: o membro de 600 tarefas, pelos parametros: 52 escalas na visao geral, cada uma com as suas barras"
