#!/usr/bin/env bash
# vorel-familia: a family of instances solved member by member, here (several at once) or as a
# job array on a Slurm cluster, resumable, gathered into one table and two plots; and the
# library of proven optima, published from a run and checked again from its proofs.
#
# Each member's files in SAIDA: MEMBRO.ficha.json (card), MEMBRO.gera.txt (vorel-gera's
# summary), MEMBRO.sha256 (digest of the columns file), MEMBRO.json (answer), MEMBRO.solucao.txt
# and MEMBRO.certificado.txt when written, MEMBRO.erro (why the last attempt failed). A member
# solved from its parameters has no file, so no card, summary or digest: MEMBRO.estimativa.txt
# (vorel-gera --estimar) stands for them. A member is done when its answer is there with every
# file it names and it was not interrupted.
set -uo pipefail

programa=vorel-familia
versao=1.0.0
aqui=$(dirname "$(realpath "$0")")
# Where --conferir finds a library by its name; the build writes the source tree's.
biblioteca_padrao='@VOREL_FAMILIAS@'
[[ $biblioteca_padrao == @*@ ]] && biblioteca_padrao=$aqui/../bench/familias
# An installed copy's, relative to its own folder.
[[ $biblioteca_padrao == /* ]] || biblioteca_padrao=$aqui/$biblioteca_padrao
biblioteca=${VOREL_FAMILIAS:-$biblioteca_padrao}

ajuda() {
  cat <<'AJUDA'
Uso: vorel-familia [opcoes] FAMILIA SAIDA [opcoes do vorel-resolve]
     vorel-familia --juntar SAIDA
     vorel-familia --desenhar SAIDA
     vorel-familia --publicar SAIDA PASTA
     vorel-familia --conferir NOME|PASTA [--max-colunas N] [--parametros]

Gera cada membro da FAMILIA (uma linha de opcoes do vorel-gera por membro, "#" comeca um
comentario) num arquivo temporario, resolve-o com vorel-resolve (--cobertura quando nenhuma
opcao e dada), guarda em SAIDA a ficha, a resposta, a solucao e o certificado do membro e
apaga o arquivo de colunas. Um membro ja resolvido em SAIDA e pulado; um que falhou ou foi
interrompido roda de novo. No fim escreve SAIDA/familia.csv e os graficos tempo.svg e
memoria.svg com o que terminou e diz quais membros faltam e por que. Sai com 0 quando todos
os membros tem resposta, 1 quando algum falta ou falhou, 2 quando a chamada esta errada.

Opcoes (padrao entre parenteses; o valor tambem como --opcao=valor):
  --paralelo N      membros ao mesmo tempo nesta maquina, os maiores primeiro, cada um com
                    sua parte dos processadores e da memoria (1)
  --fios N          linhas de execucao de cada membro (a sua parte dos processadores pelas
                    colunas estimadas, de 1 a 8; no Slurm 8)
  --tempo S         limite de cada resolucao em segundos, tambem o pedido de tempo ao
                    Slurm (sem limite)
  --disco GB        espaco que os arquivos de colunas podem ocupar juntos; um membro que
                    nao cabe espera os outros, um que nunca cabe e recusado (o espaco livre)
  --parametros      resolve cada membro pelas suas opcoes do vorel-gera, sem arquivo de
                    colunas (so os de --aceite 99 ou mais; um membro alem do limite de
                    colunas do arquivo e sempre resolvido assim); com --conferir, confere
                    pelos parametros, sem gerar o arquivo
  --temporario DIR  pasta dos arquivos de colunas (a temporaria do sistema; no Slurm a do no)
  --slurm           submete os membros que faltam ao Slurm, um vetor de tarefas com um
                    membro por tarefa; memoria e tempo pedidos vem da estimativa
  --sbatch OPCAO    opcao passada ao sbatch, depois das do vorel-familia (repetivel)
  --esperar         com --slurm: espera o vetor terminar e junta a tabela
  --bin DIR         pasta do vorel-gera e do vorel-resolve (a do vorel-familia)
  --manter          guarda em SAIDA o arquivo de colunas de cada membro e sua ficha
  --juntar          so a tabela e os graficos, do que esta em SAIDA
  --desenhar        so os graficos, de SAIDA/familia.csv (duas tabelas juntas, por exemplo)
  --publicar        a biblioteca de otimos em PASTA: otimos.csv, solucoes e certificados
  --conferir        gera de novo cada membro da biblioteca NOME (bench/familias/NOME) ou
                    PASTA e confere digesto, otimo, solucao e certificado com vorel-verifica
  --max-colunas N   com --conferir: so os membros de ate N colunas (todos)
  --help, --version
AJUDA
}

erro_uso() {
  echo "$programa: $1" >&2
  echo "($programa --help mostra o uso)" >&2
  exit 2
}
falhar() {
  echo "$programa: $1" >&2
  exit 1
}

# ---------------------------------------------------------------------------------------------
# Members: a family line's parameters, the name vorel-gera gives its file, the estimate.

# Sets the seven parameters of a member line (vorel-gera's defaults where absent) and `nome`.
declare -A par
ler_parametros() {
  par=([tarefas]=150 [locais]=10 [garagens]=3 [aceite]=100 [min_tarefas]=2 [max_tarefas]=13
       [semente]=0)
  local -a a
  read -r -a a <<< "$1"
  local i=0 opcao valor
  while ((i < ${#a[@]})); do
    opcao=${a[i]}
    if [[ $opcao == --*=* ]]; then
      valor=${opcao#*=}
      opcao=${opcao%%=*}
    else
      valor=${a[i + 1]:-}
      i=$((i + 1))
    fi
    i=$((i + 1))
    case $opcao in
      --tarefas | --locais | --garagens | --aceite | --semente | --min-tarefas | --max-tarefas) ;;
      --saida | --estimar | --silencioso | --listagens | --ignorar-espaco | --help | --version)
        echo "a opcao $opcao nao cabe numa linha de familia"
        return 1 ;;
      *) echo "opcao desconhecida numa linha de familia: $opcao"; return 1 ;;
    esac
    [[ $valor =~ ^-?[0-9]+$ ]] || { echo "$opcao espera um numero: '$valor'"; return 1; }
    local sinal=
    [[ $valor == -* ]] && { sinal=-; valor=${valor#-}; }
    valor=$sinal$((10#$valor))
    opcao=${opcao#--}
    par[${opcao//-/_}]=$valor
  done
  nome=t${par[tarefas]}_l${par[locais]}_g${par[garagens]}_a${par[aceite]}_min${par[min_tarefas]}
  nome+=_max${par[max_tarefas]}_s${par[semente]}
}

# Done: the answer is there, every file it names too, and no interruption cut it short.
resolvido() {
  local j=$1/$2.json
  [[ -s $j ]] || return 1
  jq -e '.motivo != "interrompido"' "$j" > /dev/null 2>&1 || return 1
  local f
  for f in $(jq -r '.arquivos.solucao, .arquivos.certificado | select(. != null)' "$j"); do
    [[ -s $1/${f##*/} ]] || return 1
  done
  if [[ -s $1/$2.estimativa.txt ]]; then
    jq -e '(.arquivo // "") == ""' "$j" > /dev/null 2>&1
    return
  fi
  [[ -s $1/$2.ficha.json && -s $1/$2.gera.txt && -s $1/$2.sha256 ]]
}

# The seven parameters, the columns and the bytes of a member, as the card has them: the card
# itself, or for a member solved from its parameters the line and the estimate.
ficha_de() {  # MEMBRO LINHA
  if [[ ! -s $saida/$1.estimativa.txt ]]; then
    cat "$saida/$1.ficha.json"
    return
  fi
  ler_parametros "$2" > /dev/null || return 1
  local c b
  c=$(sed -n 's/^colunas: \([0-9]*\).*/\1/p' "$saida/$1.estimativa.txt")
  b=$(sed -n 's/^bytes: \([0-9]*\).*/\1/p' "$saida/$1.estimativa.txt")
  jq -n --argjson c "${c:-null}" --argjson b "${b:-null}" \
    --argjson p "[${par[tarefas]},${par[locais]},${par[garagens]},${par[aceite]},${par[min_tarefas]},${par[max_tarefas]},${par[semente]}]" \
    '{parametros: ([["tarefas", "locais", "garagens", "aceite", "min_tarefas", "max_tarefas",
                    "semente"], $p] | transpose | map({(.[0]): .[1]}) | add),
      colunas: $c, bytes: $b}'
}

# Columns and bytes vorel-gera expects for a member line, and whether the count passes the
# file's 32-bit cap (1) or not (0), as "COLUNAS BYTES CAP".
estimar() {
  local -a gera
  read -r -a gera <<< "$1"
  local texto c b
  texto=$(cd "$temporario" && "$bin/vorel-gera" --estimar --ignorar-espaco "${gera[@]}" \
            < /dev/null 2>&1) || { echo "${texto##*$'\n'}"; return 1; }
  c=$(sed -n 's/^colunas: \([0-9]*\).*/\1/p' <<< "$texto")
  b=$(sed -n 's/^bytes: \([0-9]*\).*/\1/p' <<< "$texto")
  [[ -n $c && -n $b ]] || { echo "estimativa ilegivel: $texto"; return 1; }
  local cap=0
  [[ $texto == *"o numero de colunas passaria de"* ]] && cap=1
  echo "$c $b $cap"
}

# The least the solve needs (13.5 bytes a column, 32 MiB of pages a thread, 128 MiB for the
# linear and integer steps), with half again for the search and the mapped pages, in MiB.
memoria_pedida() {
  echo $(( (($1 * 27 / 2) / 1048576 + 32 * $2 + 128) * 3 / 2 + 256 ))
}
# From the parameters no column is held: the solve shares its budget out among the graph,
# the search's chains and the integer step, and keeps to it; 4 GiB holds the largest set of
# chains with the integer step on a quarter of its largest set (docs/grafo.md).
memoria_do_membro() {  # MEMBRO FIOS
  if [[ ${rota_de[$1]} == parametros ]]; then
    echo 4096
  else
    memoria_pedida "${colunas_de[$1]}" "$2"
  fi
}
# Minutes: the generation and the load at a slow 50 MB/s each, the time limit (or an hour)
# and a quarter more for what follows the limit, at least ten.
minutos_pedidos() {
  local s=$(( 2 * $1 / 50000000 + ${2:-3600} ))
  s=$(( s * 5 / 4 / 60 + 1 ))
  ((s < 10)) && s=10
  echo "$s"
}

# ---------------------------------------------------------------------------------------------
# One member: generate in a scratch folder, digest, solve, keep the small files, remove the
# scratch, also when a signal ends it.

# From its parameters (ROTA parametros) no file is written: vorel-resolve takes vorel-gera's
# options, and the estimate stands for the card. MEMORIA (MiB), when given, is the budget the
# runner planned for the member, so that its columns are held whatever else runs beside it.
rodar_membro() {  # LINHA NOME BASE FIOS [ROTA [MEMORIA]]
  local linha=$1 membro=$2 base=$3 fios=$4 rota=${5:-arquivo} memoria=${6:-}
  local -a gera
  read -r -a gera <<< "$linha"
  local -a memoria_resolve=()
  [[ -n $memoria ]] && memoria_resolve=(--memoria "$(awk -v m="$memoria" 'BEGIN { printf "%.3f", m / 1024 }')")
  rm -f "$saida/$membro.erro"
  # Global: the traps may run after this function has returned.
  filho= digesto= dir=
  # A signal stops the running step (vorel-gera and vorel-resolve remove their own
  # temporaries) and the folder goes with it. The traps and the folder's name come before the
  # folder, so that a signal right after it appears still removes it.
  trap 'rm -rf "$dir"' EXIT
  trap 'kill -TERM $filho $digesto 2> /dev/null; wait; rm -rf "$dir";
        anotar_erro "$membro" "cancelado (sinal)"; exit 143' TERM INT HUP
  dir=$(mktemp -d -u -p "$base" "vorel-familia.$membro.XXXXXX") && mkdir -m 700 "$dir" || {
    dir=
    anotar_erro "$membro" "nao consigo criar a pasta temporaria em '$base'"
    return 1
  }
  local inicio=$SECONDS
  if [[ $rota == parametros ]]; then
    rodar_pelos_parametros || return 1
    echo "$membro: $(head -n 1 "$dir/resolve.txt") ($((SECONDS - inicio)) s, pelos parametros)" >&2
    return 0
  fi
  passo vorel-gera gera.txt gera.err "$bin/vorel-gera" "${gera[@]}" || return 1
  local arquivo
  arquivo=$(sed -n 's/^arquivo: //p' "$dir/gera.txt")
  if [[ $arquivo != "$membro.txt" ]]; then
    anotar_erro "$membro" "vorel-gera escreveu '$arquivo' em vez de '$membro.txt'"
    return 1
  fi
  publicar_arquivo "$dir/$arquivo.json" "$saida/$membro.ficha.json" || return 1
  publicar_arquivo "$dir/gera.txt" "$saida/$membro.gera.txt" || return 1
  # The digest reads the file beside the solve's load, while its pages are fresh.
  sha256sum "$dir/$arquivo" > "$dir/sha256.txt" &
  digesto=$!
  resolver "$arquivo" || return 1
  cut -d' ' -f1 "$dir/sha256.txt" > "$dir/sha256"
  publicar_arquivo "$dir/sha256" "$saida/$membro.sha256" || return 1
  rm -f "$saida/$membro.estimativa.txt"
  publicar_resposta || return 1
  if ((manter)); then
    mv -f "$dir/$arquivo" "$saida/$arquivo" && mv -f "$dir/$arquivo.json" "$saida/$arquivo.json" ||
      echo "$programa: nao consegui guardar '$arquivo' em '$saida'" >&2
  fi
  echo "$membro: $(head -n 1 "$dir/resolve.txt") ($((SECONDS - inicio)) s)" >&2
}

# The estimate in place of the card, then the solve from vorel-gera's options.
rodar_pelos_parametros() {
  passo "a estimativa" estimativa.txt estimativa.txt \
    "$bin/vorel-gera" --estimar --ignorar-espaco "${gera[@]}" || return 1
  resolver "${gera[@]}" || return 1
  rm -f "$saida/$membro.ficha.json" "$saida/$membro.gera.txt" "$saida/$membro.sha256"
  publicar_arquivo "$dir/estimativa.txt" "$saida/$membro.estimativa.txt" || return 1
  publicar_resposta
}

# A step of the member in its scratch folder, its pid in `filho` while it runs so that the
# traps can stop it; a failure is the member's error, with the step's last line of errors. A
# digest reading beside the step is waited for too, and its failure is the one noted: a file
# it cannot read fails the step as well.
passo() {  # ROTULO SAIDA ERROS PROGRAMA [ARGUMENTOS...]; ERROS may be SAIDA, one file for both
  local rotulo=$1 saida_do_passo=$2 erros=$3
  shift 3
  if [[ $erros == "$saida_do_passo" ]]; then
    (cd "$dir" && exec "$@" < /dev/null > "$saida_do_passo" 2>&1) &
  else
    (cd "$dir" && exec "$@" < /dev/null > "$saida_do_passo" 2> "$erros") &
  fi
  filho=$!
  local ok=1
  wait "$filho" || ok=0
  filho=
  if [[ -n $digesto ]]; then
    wait "$digesto" || { anotar_erro "$membro" "sha256sum falhou"; return 1; }
    digesto=
  fi
  ((ok)) || { anotar_erro "$membro" "$rotulo falhou: $(tail -n 1 "$dir/$erros")"; return 1; }
}

# The solve of a file or of vorel-gera's options, with the runner's options and the member's
# threads, time and memory.
resolver() {  # INSTANCIA...
  passo vorel-resolve resolve.txt resolve.err "$bin/vorel-resolve" --silencioso "${opcoes[@]}" \
    --fios "$fios" "${tempo_resolve[@]}" "${memoria_resolve[@]}" --json resposta.json \
    --solucao solucao.txt --certificado certificado.txt "$@"
}

# The solution and certificate, then the answer, named after the member.
publicar_resposta() {
  local f
  for f in solucao certificado; do
    if [[ -f $dir/$f.txt ]]; then
      publicar_arquivo "$dir/$f.txt" "$saida/$membro.$f.txt" || return 1
    else
      rm -f "$saida/$membro.$f.txt"
    fi
  done
  # The answer last: it is what says the member is done.
  jq --arg m "$membro" '.arquivos.json = ($m + ".json")
      | .arquivos.solucao |= (if . == null then null else $m + ".solucao.txt" end)
      | .arquivos.certificado |= (if . == null then null else $m + ".certificado.txt" end)' \
    "$dir/resposta.json" > "$dir/resposta2.json" || {
    anotar_erro "$membro" "a resposta do vorel-resolve e ilegivel"
    return 1
  }
  publicar_arquivo "$dir/resposta2.json" "$saida/$membro.json"
}

# A file appears under its name only when complete, even from another file system, with the
# permissions the umask gives a new file (mktemp's are the owner's alone).
permissoes=$(printf '%o' $((0666 & ~$(umask))))
publicar_arquivo() {
  local tmp
  tmp=$(mktemp -p "$(dirname "$2")" ".$(basename "$2").XXXXXX") &&
    cp "$1" "$tmp" && chmod "$permissoes" "$tmp" && mv -f "$tmp" "$2" && return 0
  rm -f "${tmp:-}"
  anotar_erro "$membro" "nao consigo escrever '$2'"
  return 1
}

anotar_erro() {
  echo "$programa: $1: $2" >&2
  printf '%s\n' "$2" > "$saida/$1.erro.tmp" && mv -f "$saida/$1.erro.tmp" "$saida/$1.erro"
}

# ---------------------------------------------------------------------------------------------
# The table and the plots, from whatever finished.

cabecalho="membro,tarefas,locais,garagens,aceite,min_tarefas,max_tarefas,semente,colunas,bytes"
cabecalho+=",digesto,segundos_gera,modelo,linhas,limite_linear,resposta,otimo,custo,limite"
cabecalho+=",diferenca,diferenca_relativa,nos,tempo_carga,tempo_limite,tempo_busca"
cabecalho+=",tempo_escrita,tempo_total,memoria_pico,motivo"

# Why a member has no row yet: its error, its place in a Slurm queue, or no trace.
motivo_falta() {
  local membro=$1
  if [[ -s $saida/$membro.erro ]]; then
    head -n 1 "$saida/$membro.erro"
    return
  fi
  local estado
  estado=$(estado_slurm "$membro")
  if [[ -n $estado ]]; then
    echo "no Slurm: $estado"
  else
    echo "sem resposta (nao rodou, ou foi interrompido antes de anotar o motivo)"
  fi
}

# The states of a task that has not ended.
vivos=PENDING,RUNNING,COMPLETING,CONFIGURING,SUSPENDED
# The state of a member's array task in the queue, empty when none.
estado_slurm() {
  local controle=$saida/.vorel-familia lista job
  [[ -d $controle ]] && command -v squeue > /dev/null || return 0
  for lista in "$controle"/envio-*.lista; do
    [[ -f ${lista%.lista}.job ]] || continue
    job=$(cat "${lista%.lista}.job")
    local indice
    indice=$(awk -F'\t' -v m="$1" '$2 == m { print $1; exit }' "$lista")
    [[ -n $indice ]] || continue
    local e
    e=$(squeue -h -r -j "${job}_$indice" -t "$vivos" -o '%T' 2> /dev/null | head -n 1)
    [[ -n $e ]] && { echo "$e (tarefa ${job}_$indice)"; return; }
  done
}

juntar() {
  local membros=$saida/membros.txt
  [[ -s $membros ]] || falhar "nao acho '$membros' (a lista de membros de uma execucao)"
  local csv=$saida/familia.csv tmp
  tmp=$(mktemp -p "$saida" .familia.csv.XXXXXX) || falhar "nao consigo escrever em '$saida'"
  echo "$cabecalho" > "$tmp"
  local membro linha faltam=0 falhas=0
  local -a lista_faltam=()
  while IFS=$'\t' read -r membro linha; do
    if resolvido "$saida" "$membro"; then
      linha_resolvida "$membro" "$linha" >> "$tmp" || falhar "a resposta de $membro e ilegivel"
    elif [[ -s $saida/$membro.erro ]]; then
      linha_de_erro "$membro" "$linha" "$(head -n 1 "$saida/$membro.erro")" >> "$tmp"
      falhas=$((falhas + 1))
      lista_faltam+=("$membro: $(head -n 1 "$saida/$membro.erro")")
    else
      faltam=$((faltam + 1))
      lista_faltam+=("$membro: $(motivo_falta "$membro")")
    fi
  done < "$membros"
  chmod "$permissoes" "$tmp" && mv -f "$tmp" "$csv" || falhar "nao consigo escrever '$csv'"
  desenhar "$saida"
  local total
  total=$(wc -l < "$membros")
  echo "tabela em $csv: $((total - faltam - falhas)) de $total membros com resposta" >&2
  local m
  for m in "${lista_faltam[@]}"; do echo "  sem resposta: $m" >&2; done
  ((faltam + falhas == 0))
}

# A member solved from its parameters has its columns from the estimate, and no file: no bytes,
# digest or generation time.
linha_resolvida() {  # MEMBRO LINHA
  local m=$1 ficha s= d=
  ficha=$(ficha_de "$m" "$2") || return 1
  if [[ ! -s $saida/$m.estimativa.txt ]]; then
    s=$(sed -n 's/^segundos: //p' "$saida/$m.gera.txt")
    d=$(cat "$saida/$m.sha256")
  fi
  jq -r --arg m "$m" --argjson f "[$ficha]" --arg s "$s" --arg d "$d" \
    'def us: if . == null then null else . * 1e6 | round / 1e6 end;
     [$m, ($f[0].parametros | .tarefas, .locais, .garagens, .aceite, .min_tarefas,
      .max_tarefas, .semente), (if (.arquivo // "") == "" then $f[0].colunas else .colunas end),
      (if (.arquivo // "") == "" then null else $f[0].bytes end), $d,
      (if $s == "" then null else $s | tonumber end), .modelo, .linhas,
      (.limite_linear | us), .resposta, (if .resposta == "otimo" then .custo else null end),
      .custo, .limite, .diferenca, .diferenca_relativa, .nos,
      (.tempos | .carga, .limite, .busca, .escrita, .total | us), .memoria_pico, .motivo]
     | map(. // "") | @csv' "$saida/$m.json"
}

# An error row is a full row: the parameters from the line, the card's counts when the
# file was written, the model asked for, and the reason.
linha_de_erro() {
  local m=$1 motivo=$3 colunas= bytes= segundos=
  ler_parametros "$2" > /dev/null || true
  if [[ -s $saida/$m.ficha.json ]]; then
    colunas=$(jq -r '.colunas' "$saida/$m.ficha.json")
    bytes=$(jq -r '.bytes' "$saida/$m.ficha.json")
  fi
  [[ -s $saida/$m.gera.txt ]] && segundos=$(sed -n 's/^segundos: //p' "$saida/$m.gera.txt")
  local modelo=particao
  [[ " $(cat "$saida/.vorel-familia/opcoes" 2> /dev/null) " == *" --cobertura "* ]] &&
    modelo=cobertura
  jq -rn --arg m "$m" --arg c "$colunas" --arg b "$bytes" --arg s "$segundos" \
    --arg mo "$modelo" --arg r "$motivo" \
    --argjson p "[${par[tarefas]},${par[locais]},${par[garagens]},${par[aceite]},${par[min_tarefas]},${par[max_tarefas]},${par[semente]}]" \
    '[$m] + $p + [$c, $b, "", $s, $mo, "", "", "erro", "", "", "", "", "", "", "", "", "",
      "", "", "", $r] | @csv'
}

# Time and peak memory against the columns, log axes: proven (otimo or inviavel), unproven
# (a time limit or an interruption) and failed members each with a mark of their own, the
# failed ones on the bottom edge; the time limit as a line.
desenhar() {
  local pasta=$1
  if ! command -v gnuplot > /dev/null; then
    echo "$programa: sem gnuplot (Debian: gnuplot-nox), a tabela fica sem os graficos" >&2
    return
  fi
  local dados titulo tempo
  dados=$(mktemp -d -p "$pasta" .graficos.XXXXXX) || return
  titulo=$(cat "$pasta/.vorel-familia/nome" 2> /dev/null || basename "$pasta")
  tempo=$(cat "$pasta/.vorel-familia/tempo" 2> /dev/null || true)
  # Three blocks of columns, time, memory in MiB; a failed member's figures are blank.
  # (motivo, the one field with commas, is the last: the others split cleanly.)
  awk -F, -v d="$dados" 'function v(x) { return x == "" ? "nan" : x }
    NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
    { for (i = 1; i <= NF; i++) gsub(/"/, "", $i)
      r = $c["resposta"]
      f = (r == "erro") ? "falhou" : (r == "otimo" || r == "inviavel") ? "provado" : "aberto"
      m = $c["memoria_pico"] == "" ? "nan" : $c["memoria_pico"] / 1048576
      print v($c["colunas"]), v($c["tempo_total"]), m > (d "/" f) }' \
    "$pasta/familia.csv"
  local b
  for b in provado aberto falhou; do [[ -f $dados/$b ]] || echo "nan nan nan" > "$dados/$b"; done
  # Failed members without a count are drawn at the least count of the others.
  local xmin tmin mmin
  xmin=$(cat "$dados"/provado "$dados"/aberto | awk '$1 ~ /^[0-9.e+]+$/ && $1 > 0 && (m == "" || $1 + 0 < m) { m = $1 + 0 } END { print (m == "" ? 1 : m) }')
  tmin=$(cat "$dados"/provado "$dados"/aberto | awk '$2 ~ /^[0-9.e+]+$/ && $2 > 0 && (m == "" || $2 + 0 < m) { m = $2 + 0 } END { print (m == "" ? 1 : m / 2) }')
  mmin=$(cat "$dados"/provado "$dados"/aberto | awk '$3 ~ /^[0-9.e+]+$/ && $3 > 0 && (m == "" || $3 + 0 < m) { m = $3 + 0 } END { print (m == "" ? 1 : m / 2) }')
  # Log axes with no point above 0 on both to scale them by (a family of members without
  # columns) have no range: a fixed decade keeps the plot, empty.
  local xt="*:*" xm="*:*" tfaixa="$tmin:*" mfaixa="$mmin:*"
  desenhavel() {
    cat "$dados"/provado "$dados"/aberto |
      awk -v c="$1" '$1 ~ /^[0-9.e+]+$/ && $1 > 0 && $c ~ /^[0-9.e+]+$/ && $c > 0 { s = 1 } END { exit !s }'
  }
  desenhavel 2 || { xt="1:10" tfaixa="1:10"; }
  desenhavel 3 || { xm="1:10" mfaixa="1:10"; }
  local limite=""
  if [[ -n $tempo ]]; then
    limite=", $tempo with lines dashtype 2 linecolor rgb \"#888888\" title \"limite de tempo ($tempo s)\""
  fi
  gnuplot <<GNUPLOT 2> "$dados/gnuplot.err" || { echo "$programa: gnuplot falhou: $(grep -v '^[[:space:]]*$' "$dados/gnuplot.err" | tail -n 1)" >&2; }
set terminal svg size 680,460 dynamic font "sans,12"
set logscale xy
set grid
set key bottom right box opaque
set xlabel "colunas"
set format x "10^{%L}"
set title "$titulo" noenhanced
set output "$pasta/tempo.svg"
set ylabel "segundos do vorel-resolve"
set xrange [$xt]
set yrange [$tfaixa]
plot "$dados/provado" using 1:2 with points pointtype 7 pointsize 0.9 linecolor rgb "#1b7837" title "provado", \
     "$dados/aberto" using 1:2 with points pointtype 6 pointsize 1.1 linecolor rgb "#d95f02" title "sem prova (limite ou interrupcao)", \
     "$dados/falhou" using (column(1) > 0 ? column(1) : $xmin):($tmin) with points pointtype 2 pointsize 1.2 linecolor rgb "#b2182b" title "falhou"$limite
set output "$pasta/memoria.svg"
set ylabel "memoria de pico (MiB)"
set xrange [$xm]
set yrange [$mfaixa]
plot "$dados/provado" using 1:3 with points pointtype 7 pointsize 0.9 linecolor rgb "#1b7837" title "provado", \
     "$dados/aberto" using 1:3 with points pointtype 6 pointsize 1.1 linecolor rgb "#d95f02" title "sem prova (limite ou interrupcao)", \
     "$dados/falhou" using (column(1) > 0 ? column(1) : $xmin):($mmin) with points pointtype 2 pointsize 1.2 linecolor rgb "#b2182b" title "falhou"
GNUPLOT
  rm -rf "$dados"
}

# ---------------------------------------------------------------------------------------------
# The library of proven optima: a table of each member's parameters, count, optimum, bound and
# the digest of its columns file, with the solution and certificate beside it (gzipped when
# large); checked again by regenerating each member.

publicar() {
  local destino=$2 csv=$saida/familia.csv
  [[ -s $csv ]] || falhar "nao acho '$csv' (vorel-familia --juntar '$saida' a escreve)"
  mkdir -p "$destino" || falhar "nao consigo criar '$destino'"
  local tmp
  tmp=$(mktemp -p "$destino" .otimos.csv.XXXXXX) || falhar "nao consigo escrever em '$destino'"
  echo "membro,tarefas,locais,garagens,aceite,min_tarefas,max_tarefas,semente,modelo,colunas,otimo,limite,digesto" > "$tmp"
  local membro linha f ficha
  while IFS=$'\t' read -r membro linha; do
    resolvido "$saida" "$membro" || { echo "$programa: $membro sem resposta, fica fora" >&2; continue; }
    ficha=$(ficha_de "$membro" "$linha") || falhar "nao consigo ler os parametros de $membro"
    # No digest for a member solved from its parameters: no file was written.
    jq -r --arg m "$membro" --argjson f "[$ficha]" \
      --arg d "$(cat "$saida/$membro.sha256" 2> /dev/null)" \
      '[$m, ($f[0].parametros | .tarefas, .locais, .garagens, .aceite, .min_tarefas,
        .max_tarefas, .semente), .modelo,
        (if (.arquivo // "") == "" then $f[0].colunas else .colunas end),
        (if .resposta == "otimo" then .custo else null end), .limite, $d]
       | map(. // "") | @csv' "$saida/$membro.json" | tr -d '"' >> "$tmp"
    for f in solucao certificado; do
      rm -f "$destino/$membro.$f.txt" "$destino/$membro.$f.txt.gz"
      [[ -f $saida/$membro.$f.txt ]] || continue
      if (($(stat -c %s "$saida/$membro.$f.txt") > 65536)); then
        gzip -9 -n -c "$saida/$membro.$f.txt" > "$destino/$membro.$f.txt.gz" ||
          falhar "nao consigo escrever '$destino/$membro.$f.txt.gz'"
      else
        cp "$saida/$membro.$f.txt" "$destino/" && chmod "$permissoes" "$destino/$membro.$f.txt" ||
          falhar "nao consigo escrever em '$destino'"
      fi
    done
  done < "$saida/membros.txt"
  chmod "$permissoes" "$tmp" && mv -f "$tmp" "$destino/otimos.csv" || falhar "nao consigo escrever '$destino/otimos.csv'"
  echo "biblioteca em $destino: $(($(wc -l < "$destino/otimos.csv") - 1)) membros" >&2
}

# The one file of a name, plain or gzipped (unpacked into the scratch folder as $2), or
# nothing.
um_dos() {
  if [[ -f $1 ]]; then
    echo "$1"
  elif [[ -f $1.gz ]]; then
    gzip -dc "$1.gz" > "$dir/$2" && echo "$dir/$2"
  fi
}

conferir() {
  local pasta=$1
  [[ $pasta == */* || -d $pasta ]] || pasta=$biblioteca/$pasta
  local tabela=$pasta/otimos.csv
  [[ -s $tabela ]] || falhar "nao acho '$tabela'"
  pasta=$(realpath "$pasta")
  local base=${temporario_pedido:-${TMPDIR:-/tmp}}
  dir=$(mktemp -d -p "$(realpath "$base")" vorel-familia.conferir.XXXXXX) ||
    falhar "nao consigo criar a pasta temporaria em '$base'"
  trap 'rm -rf "$dir"' EXIT
  trap 'rm -rf "$dir"; exit 143' TERM INT HUP
  local falhas=0 conferidos=0 pulados=0
  local membro t l g a mi ma s modelo colunas otimo limite digesto
  while IFS=, read -r membro t l g a mi ma s modelo colunas otimo limite digesto; do
    [[ $membro == membro ]] && continue
    if [[ -n $max_colunas ]] && ((colunas > max_colunas)); then
      echo "$membro: pulado ($colunas colunas, mais que $max_colunas)"
      pulados=$((pulados + 1))
      continue
    fi
    local inicio=$SECONDS
    local -a cobertura=()
    [[ $modelo == cobertura ]] && cobertura=(--cobertura)
    local problema= pelos_parametros=0
    local -a instancia=(membro.txt)
    # No digest: the member was solved from its parameters and has no file to regenerate.
    if [[ -z $digesto ]] || ((parametros && a >= 99)); then
      pelos_parametros=1
      instancia=(--tarefas "$t" --locais "$l" --garagens "$g" --aceite "$a" --min-tarefas "$mi"
                 --max-tarefas "$ma" --semente "$s")
    elif ! (cd "$dir" && "$bin/vorel-gera" --silencioso --tarefas "$t" --locais "$l" \
            --garagens "$g" --aceite "$a" --min-tarefas "$mi" --max-tarefas "$ma" \
            --semente "$s" --saida membro.txt < /dev/null > /dev/null 2> gera.err); then
      problema="vorel-gera falhou: $(tail -n 1 "$dir/gera.err")"
    elif [[ $(sha256sum < "$dir/membro.txt" | cut -d' ' -f1) != "$digesto" ]]; then
      problema="o arquivo gerado nao tem o digesto $digesto"
    fi
    if [[ -z $problema ]]; then
      local sol cert esperado
      sol=$(um_dos "$pasta/$membro.solucao.txt" solucao.txt)
      cert=$(um_dos "$pasta/$membro.certificado.txt" certificado.txt)
      local -a provas=()
      if [[ -z $cert ]]; then
        problema="falta o certificado"
      elif [[ -n $otimo ]]; then
        [[ -n $sol ]] || problema="falta a solucao"
        provas=(--solucao "$sol" --certificado "$cert")
        esperado="certificado valido: a solucao de custo $otimo e otima"
      else
        provas=(--certificado "$cert")
        esperado="certificado valido: nenhuma solucao custa menos que $limite"
      fi
      if [[ -z $problema ]]; then
        local veredito
        veredito=$(cd "$dir" && "$bin/vorel-verifica" "${cobertura[@]}" "${provas[@]}" \
                     "${instancia[@]}" < /dev/null 2> verifica.err)
        [[ $veredito == "$esperado" ]] ||
          problema="vorel-verifica disse '$veredito' $(tail -n 1 "$dir/verifica.err"), nao '$esperado'"
      fi
    fi
    rm -f "$dir/membro.txt" "$dir/membro.txt.json" "$dir/solucao.txt" "$dir/certificado.txt"
    if [[ -n $problema ]]; then
      echo "$membro: FALHOU: $problema"
      falhas=$((falhas + 1))
    else
      local prova="limite $limite"
      [[ -n $otimo ]] && prova="otimo $otimo"
      local como=
      ((pelos_parametros)) && como=" pelos parametros"
      echo "$membro: $prova conferido$como ($((SECONDS - inicio)) s)"
      conferidos=$((conferidos + 1))
    fi
  done < "$tabela"
  echo "$conferidos conferidos, $falhas falharam, $pulados pulados"
  ((falhas == 0))
}

# ---------------------------------------------------------------------------------------------
# The command line.

modo=rodar manter=0 parametros=0 paralelo=1 fios= tempo= disco= temporario_pedido= slurm=0 esperar=0 bin=$aqui
max_colunas= indice_membro= envio=
sbatch_opcoes=()
posicionais=()
opcoes=()
valor_de() {  # OPCAO "$@": the value, from --opcao=valor or the next word
  if [[ $2 == *=* ]]; then
    echo "${2#*=}"
  elif (($# >= 3)); then
    echo "$3"
  else
    erro_uso "$1 espera um valor"
  fi
}
numero() {
  [[ $2 =~ ^[0-9]+$ ]] && (($2 >= ${3:-1})) || erro_uso "$1 espera um numero inteiro a partir de ${3:-1}: '$2'"
  echo "$((10#$2))"
}
while (($#)); do
  if ((${#posicionais[@]} >= 2)) && [[ $modo == rodar ]]; then
    opcoes+=("$1")
    shift
    continue
  fi
  a=$1
  n=2
  [[ $a == --*=* ]] && n=1
  case ${a%%=*} in
    --help) ajuda; exit 0 ;;
    --version) echo "$programa $versao"; exit 0 ;;
    --paralelo) v=$(valor_de --paralelo "$@") || exit 2; paralelo=$(numero --paralelo "$v") || exit 2 ;;
    --fios) v=$(valor_de --fios "$@") || exit 2; fios=$(numero --fios "$v") || exit 2 ;;
    --tempo) v=$(valor_de --tempo "$@") || exit 2; tempo=$(numero --tempo "$v") || exit 2 ;;
    --disco)
      v=$(valor_de --disco "$@") || exit 2
      [[ $v =~ ^[0-9]+([.][0-9]+)?$ ]] && [[ $v != 0 && ! $v =~ ^0+([.]0+)?$ ]] ||
        erro_uso "--disco espera um numero de GB acima de 0: '$v'"
      disco=$(awk -v g="$v" 'BEGIN { printf "%.0f", g * 1e9 }') ;;
    --temporario) temporario_pedido=$(valor_de --temporario "$@") || exit 2 ;;
    --max-colunas) v=$(valor_de --max-colunas "$@") || exit 2; max_colunas=$(numero --max-colunas "$v" 0) || exit 2 ;;
    --sbatch) v=$(valor_de --sbatch "$@") || exit 2; sbatch_opcoes+=("$v") ;;
    --bin) bin=$(valor_de --bin "$@") || exit 2 ;;
    --slurm) slurm=1; n=1 ;;
    --esperar) esperar=1; n=1 ;;
    --juntar) modo=juntar; n=1 ;;
    --desenhar) modo=desenhar; n=1 ;;
    --manter) manter=1; n=1 ;;
    --parametros) parametros=1; n=1 ;;
    --publicar) modo=publicar; n=1 ;;
    --conferir) modo=conferir; n=1 ;;
    --envio) envio=$(valor_de --envio "$@") || exit 2 ;;
    --membro) v=$(valor_de --membro "$@") || exit 2; indice_membro=$(numero --membro "$v" 0) || exit 2; modo=membro ;;
    --*) erro_uso "opcao desconhecida: $a" ;;
    *) posicionais+=("$a"); n=1 ;;
  esac
  shift "$n" 2> /dev/null || shift $#
done
command -v jq > /dev/null || falhar "falta jq (Debian: jq)"
[[ -n $max_colunas && $modo != conferir ]] && erro_uso "--max-colunas e so do --conferir"

case $modo in
  juntar)
    ((${#posicionais[@]} == 1)) || erro_uso "--juntar espera a pasta SAIDA"
    saida=$(realpath -e "${posicionais[0]}" 2> /dev/null) || falhar "nao acho '${posicionais[0]}'"
    juntar
    exit ;;
  desenhar)
    ((${#posicionais[@]} == 1)) || erro_uso "--desenhar espera a pasta SAIDA"
    [[ -s ${posicionais[0]}/familia.csv ]] || falhar "nao acho '${posicionais[0]}/familia.csv'"
    desenhar "${posicionais[0]}"
    exit ;;
  publicar)
    ((${#posicionais[@]} == 2)) || erro_uso "--publicar espera SAIDA e PASTA"
    saida=$(realpath -e "${posicionais[0]}" 2> /dev/null) || falhar "nao acho '${posicionais[0]}'"
    publicar "$saida" "${posicionais[1]}"
    exit ;;
  conferir)
    ((${#posicionais[@]} == 1)) || erro_uso "--conferir espera o NOME ou a PASTA de uma biblioteca"
    for p in vorel-gera vorel-verifica; do
      [[ -x $bin/$p ]] || falhar "nao acho '$bin/$p'"
    done
    conferir "${posicionais[0]}"
    exit ;;
esac

# A member of a Slurm array: its line from the submitted list, its scratch on the node.
if [[ $modo == membro ]]; then
  ((${#posicionais[@]} == 1)) || erro_uso "--membro espera a pasta SAIDA"
  saida=$(realpath -e "${posicionais[0]}") || falhar "nao acho '${posicionais[0]}'"
  controle=$saida/.vorel-familia
  lista=$controle/envio-$envio.lista
  IFS=$'\t' read -r _ membro linha rota < <(awk -F'\t' -v i="$indice_membro" '$1 == i' "$lista")
  [[ -n ${membro:-} ]] || falhar "a tarefa $indice_membro nao esta em '$lista'"
  read -r -a opcoes < "$controle/opcoes"
  tempo=$(cat "$controle/tempo" 2> /dev/null || true)
  tempo_resolve=()
  [[ -n $tempo ]] && tempo_resolve=(--tempo "$tempo")
  base=$(realpath "${temporario_pedido:-${TMPDIR:-/tmp}}") || falhar "nao acho a pasta temporaria"
  rodar_membro "$linha" "$membro" "$base" "${fios:-${SLURM_CPUS_PER_TASK:-1}}" "${rota:-arquivo}"
  exit
fi

((${#posicionais[@]} == 2)) || erro_uso "espera FAMILIA e SAIDA"
familia=$(realpath -e "${posicionais[0]}" 2> /dev/null) || falhar "nao acho '${posicionais[0]}'"
for p in vorel-gera vorel-resolve; do
  [[ -x $bin/$p ]] || falhar "nao acho '$bin/$p'"
done
bin=$(realpath "$bin")
((esperar == 1 && slurm == 0)) && erro_uso "--esperar e do --slurm"
((${#sbatch_opcoes[@]} && slurm == 0)) && erro_uso "--sbatch e do --slurm"
if ((slurm)); then
  for p in sbatch squeue; do command -v "$p" > /dev/null || falhar "falta $p (Debian: slurm-client)"; done
fi
((${#opcoes[@]})) || opcoes=(--cobertura)
for o in "${opcoes[@]}"; do
  case ${o%%=*} in
    --solucao | --certificado | --json | --fios | --tempo | --silencioso)
      erro_uso "$o e do vorel-familia, nao cabe nas opcoes do vorel-resolve" ;;
  esac
done
mkdir -p "${posicionais[1]}" || falhar "nao consigo criar '${posicionais[1]}'"
saida=$(realpath -e "${posicionais[1]}")
controle=$saida/.vorel-familia
mkdir -p "$controle" || falhar "nao consigo criar '$controle'"
printf '%s\n' "${opcoes[*]}" > "$controle/opcoes"
basename "$familia" .txt > "$controle/nome"
if [[ -n $tempo ]]; then echo "$tempo" > "$controle/tempo"; else rm -f "$controle/tempo"; fi
tempo_resolve=()
[[ -n $tempo ]] && tempo_resolve=(--tempo "$tempo")
temporario=${temporario_pedido:-${TMPDIR:-/tmp}}
if ((slurm == 0)); then
  mkdir -p "$temporario" && temporario=$(realpath -e "$temporario") ||
    falhar "nao acho a pasta temporaria '$temporario'"
else
  temporario=$(mktemp -d) || falhar "nao consigo criar uma pasta temporaria"
  trap 'rm -rf "$temporario"' EXIT
fi

# The members, in the family's order; the list the table follows.
declare -a linhas=() nomes=()
declare -A visto=()
numero_linha=0
while IFS= read -r l || [[ -n $l ]]; do
  numero_linha=$((numero_linha + 1))
  l=${l%%#*}
  read -r -a palavras <<< "$l"
  ((${#palavras[@]})) || continue
  motivo=$(ler_parametros "${palavras[*]}") || falhar "$familia:$numero_linha: $motivo"
  ler_parametros "${palavras[*]}"
  [[ -z ${visto[$nome]:-} ]] || falhar "$familia:$numero_linha: o membro $nome repete a linha ${visto[$nome]}"
  visto[$nome]=$numero_linha
  linhas+=("${palavras[*]}")
  nomes+=("$nome")
done < "$familia"
((${#nomes[@]})) || falhar "'$familia' nao tem membros"
for i in "${!nomes[@]}"; do printf '%s\t%s\n' "${nomes[i]}" "${linhas[i]}"; done > "$saida/membros.txt"

# What is left to run, with its estimate; a member whose estimate fails is an error now.
declare -a pendentes=()
declare -A bytes_de=() colunas_de=() rota_de=() disco_de=()
for i in "${!nomes[@]}"; do
  m=${nomes[i]}
  if resolvido "$saida" "$m"; then
    echo "$m: ja resolvido" >&2
    continue
  fi
  if ((slurm)) && [[ -n $(estado_slurm "$m") ]]; then
    echo "$m: ainda no Slurm ($(estado_slurm "$m"))" >&2
    continue
  fi
  if ! motivo=$(estimar "${linhas[i]}"); then
    membro=$m anotar_erro "$m" "a estimativa falhou: $motivo"
    continue
  fi
  read -r est_colunas est_bytes est_cap <<< "$motivo"
  bytes_de[$m]=$est_bytes
  colunas_de[$m]=$est_colunas
  # From the parameters when asked, and past the file's cap always; the graph route takes only
  # an --aceite of 99 or more (below, the file's columns are a random share).
  ler_parametros "${linhas[i]}"
  rota_de[$m]=arquivo
  if ((parametros || est_cap)) && ((par[aceite] >= 99)); then
    rota_de[$m]=parametros
  elif ((est_cap)); then
    anotar_erro "$m" "recusado: as colunas passam do limite do arquivo e --aceite abaixo de 99 nao se resolve pelos parametros"
    continue
  fi
  disco_de[$m]=$est_bytes
  [[ ${rota_de[$m]} == parametros ]] && disco_de[$m]=0
  if [[ -n $disco ]] && ((disco_de[$m] > disco)); then
    anotar_erro "$m" "recusado: o arquivo estimado ($est_bytes bytes) passa de --disco ($disco bytes)"
    continue
  fi
  pendentes+=("$i")
done

if ((${#pendentes[@]} == 0)); then
  juntar
  exit
fi

# ---------------------------------------------------------------------------------------------
# Slurm: one array task per member left, asking for the largest member's memory and time.
if ((slurm)); then
  fios=${fios:-8}
  mem=0 minutos=0 n=0
  envio=$(date +%Y%m%d%H%M%S)-$$
  lista=$controle/envio-$envio.lista
  : > "$lista"
  for i in "${pendentes[@]}"; do
    m=${nomes[i]}
    rm -f "$saida/$m.erro"
    printf '%s\t%s\t%s\t%s\n' "$n" "$m" "${linhas[i]}" "${rota_de[$m]}" >> "$lista"
    n=$((n + 1))
    x=$(memoria_do_membro "$m" "$fios")
    ((x > mem)) && mem=$x
    x=$(minutos_pedidos "${disco_de[$m]}" "$tempo")
    ((x > minutos)) && minutos=$x
  done
  extra=()
  [[ -n $temporario_pedido ]] && extra=(--temporario "$(printf '%q' "$temporario_pedido")")
  script=$controle/envio-$envio.sh
  {
    echo '#!/bin/sh'
    echo "# Array task SLURM_ARRAY_TASK_ID of vorel-familia's submission $envio."
    printf 'exec %q --bin %q --fios %q %s --envio %q --membro "$SLURM_ARRAY_TASK_ID" %q\n' \
      "$aqui/$(basename "$0")" "$bin" "$fios" "${extra[*]}" "$envio" "$saida"
  } > "$script" || falhar "nao consigo escrever '$script'"
  job=$(sbatch --parsable --array="0-$((n - 1))" --job-name="vorel-familia" \
          --cpus-per-task="$fios" --mem="${mem}M" --time="$minutos" \
          --output="$controle/envio-$envio-%a.log" "${sbatch_opcoes[@]}" "$script" \
          < /dev/null 2> "$controle/envio-$envio.err") ||
    falhar "sbatch falhou: $(tail -n 1 "$controle/envio-$envio.err")"
  job=${job%%;*}
  echo "$job" > "$controle/envio-$envio.job"
  echo "vetor $job no Slurm: $n membros, cada um com $fios processadores, ${mem} MiB e $minutos min" >&2
  if ((esperar == 0)); then
    echo "vorel-familia --juntar $saida junta o que terminou" >&2
    exit 0
  fi
  while [[ -n $(squeue -h -j "$job" -t "$vivos" -o %i 2> /dev/null) ]]; do sleep 2; done
  juntar
  exit
fi

# ---------------------------------------------------------------------------------------------
# Here: up to --paralelo members at once, the largest first (they take longest), each started
# only when its file fits in the disk budget beside the files of those running and, with more
# than one at once, its memory (the solve's floor, as on Slurm) fits beside theirs. Without
# --fios, a member's threads are its share of the processors by estimated columns among those
# running (so that the largest, which sets the run's length, is not slowed by the small ones
# beside it), or the processors left free shared among the places left, whichever is more,
# from 1 to 8.
processadores=$(nproc)
if [[ -z $disco ]]; then
  disco=$(df -P -B1 "$temporario" | awk 'NR == 2 { print $4 }')
  for i in "${pendentes[@]}"; do
    m=${nomes[i]}
    if ((disco_de[$m] > disco)); then
      anotar_erro "$m" "recusado: o arquivo estimado (${bytes_de[$m]} bytes) nao cabe no espaco livre de '$temporario' ($disco bytes)"
    fi
  done
fi
# The memory budget: what the machine has available now, less 5 %, in MiB; a member that needs
# more than all of it runs alone, with the solver's own plan.
memoria_livre=0
planejar_memoria=0
if ((paralelo > 1)) && [[ " ${opcoes[*]} " != *" --memoria"* ]]; then
  planejar_memoria=1
  memoria_livre=$(awk '$1 == "MemAvailable:" { printf "%d", $2 / 1024 * 0.95 }' /proc/meminfo)
fi
fila=()
while IFS= read -r i; do fila+=("$i"); done < <(
  for i in "${pendentes[@]}"; do
    m=${nomes[i]}
    ((disco_de[$m] <= disco)) && echo "${colunas_de[$m]} $i"
  done | sort -k1,1nr -k2,2n | cut -d' ' -f2)

fios_do_membro() {  # MEMBRO
  if [[ -n $fios ]]; then
    echo "$fios"
    return
  fi
  local c=${colunas_de[$1]} soma=${colunas_de[$1]} livres=$processadores pid
  for pid in "${!rodando[@]}"; do
    soma=$((soma + colunas_de[${nomes[${rodando[$pid]}]}]))
    livres=$((livres - fios_de[$pid]))
  done
  # Members whose estimate is no column at all have no share by columns.
  local parte=0
  ((soma > 0)) && parte=$(( (2 * processadores * c / soma + 1) / 2 ))
  local igual=$(( livres / (paralelo - ${#rodando[@]}) ))
  local f=$(( parte > igual ? parte : igual ))
  ((f < 1)) && f=1
  ((f > 8)) && f=8
  echo "$f"
}

declare -A rodando=() fios_de=() memoria_de=()
ocupado=0 memoria_ocupada=0
parar() {
  trap '' TERM INT HUP
  local pid
  for pid in "${!rodando[@]}"; do kill -TERM "$pid" 2> /dev/null; done
  wait
  echo "$programa: interrompido; a proxima chamada roda os membros que faltam" >&2
  exit 130
}
trap parar TERM INT HUP
while ((${#fila[@]} || ${#rodando[@]})); do
  restantes=()
  for i in "${fila[@]}"; do
    m=${nomes[i]}
    if ((${#rodando[@]} >= paralelo || ocupado + disco_de[$m] > disco)); then
      restantes+=("$i")
      continue
    fi
    f=$(fios_do_membro "$m")
    precisa=0 planejada=
    if ((planejar_memoria)); then
      precisa=$(memoria_do_membro "$m" "$f")
      if ((precisa > memoria_livre)); then
        # Beyond the whole budget: alone, with the solver's own plan.
        if ((${#rodando[@]})); then restantes+=("$i"); continue; fi
      elif ((memoria_ocupada + precisa > memoria_livre)); then
        restantes+=("$i")
        continue
      else
        # At least its even share: the solver sizes its integer step (and from the
        # parameters its sets) from what the budget leaves above the floor.
        planejada=$(( precisa > memoria_livre / paralelo ? precisa : memoria_livre / paralelo ))
      fi
    fi
    if ((paralelo > 1)); then
      como=
      [[ ${rota_de[$m]} == parametros ]] && como=", pelos parametros"
      echo "$m: comeca com $f fios${planejada:+ e $planejada MiB}$como" >&2
    fi
    (trap - TERM INT HUP
     membro=$m rodar_membro "${linhas[i]}" "$m" "$temporario" "$f" "${rota_de[$m]}" $planejada) &
    rodando[$!]=$i
    fios_de[$!]=$f
    memoria_de[$!]=$precisa
    ocupado=$((ocupado + disco_de[$m]))
    memoria_ocupada=$((memoria_ocupada + precisa))
  done
  fila=("${restantes[@]}")
  ((${#rodando[@]})) || break
  wait -n -p pid
  [[ -n ${pid:-} && -n ${rodando[$pid]:-} ]] || continue
  i=${rodando[$pid]}
  ocupado=$((ocupado - disco_de[${nomes[i]}]))
  memoria_ocupada=$((memoria_ocupada - memoria_de[$pid]))
  unset "rodando[$pid]" "fios_de[$pid]" "memoria_de[$pid]"
done
juntar
