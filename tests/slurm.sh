#!/usr/bin/env bash
# vorel-familia through a real Slurm: a one-node cluster on the loopback, every daemon under
# this test's own folder and stopped by its process id. A small family run here and through
# the cluster gives the same answers; a cancelled array task leaves its member missing, and
# the next call runs that member alone; no scratch is left on the node.
# Usage: tests/slurm.sh BIN   (the folder of vorel-familia, vorel-gera and vorel-resolve)
# Exits 77 (skipped) with a notice when the Debian packages slurmctld, slurmd, slurm-client
# and munge are not installed, or when not run as root.
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin

bin=$(realpath -e "$1")
for p in slurmctld slurmd munged sbatch squeue scancel scontrol python3; do
  if ! command -v "$p" > /dev/null; then
    echo "slurm.sh: pulado: falta $p (Debian: slurmctld slurmd slurm-client munge)"
    exit 77
  fi
done

# slurmd starts each job as its owner, which takes root.
if [[ $(id -u) != 0 ]]; then
  echo "slurm.sh: pulado: o slurmd precisa rodar como root para iniciar as tarefas"
  exit 77
fi

# shellcheck source=tests/slurm_cluster.sh
source "$(dirname "$(realpath "$0")")/slurm_cluster.sh"
subir_cluster
mkdir "$raiz/no" "$raiz/trabalho"

# Whether the job $1 has left the queue, every task of it ended.
acabou() { [[ -z $(squeue -h -j "$1" -t PENDING,RUNNING,COMPLETING -o %i 2> /dev/null) ]]; }
# Whether the node's temporary folder holds anything.
ocupado() { [[ -n $(ls -A "$raiz/no") ]]; }

cd "$raiz/trabalho"
: > vazio
cat > familia.txt <<'FAMILIA'
--tarefas 40 --semente 1
--tarefas 60 --semente 2
--tarefas 80 --semente 3
--tarefas 100 --semente 1
FAMILIA
familia() { "$bin/vorel-familia" "$@" < vazio; }

# The local run, the reference.
familia --paralelo 2 --tempo 60 familia.txt aqui 2> aqui.err || falha "execucao local: $(cat aqui.err)"

# Through the cluster, held, so that one task is cancelled before it can start; the scratch
# goes to the node's temporary folder, the submitter's TMPDIR.
TMPDIR=$raiz/no familia --slurm --fios 1 --tempo 60 --sbatch=--hold familia.txt cluster \
  2> envio.err || falha "envio: $(cat envio.err)"
grep -q "^vetor [0-9]* no Slurm: 4 membros" envio.err || falha "envio: $(cat envio.err)"
job=$(cat cluster/.vorel-familia/envio-*.job)
terceiro=t80_l10_g3_a100_min2_max13_s3
scancel "${job}_2"
scontrol release "$job"
esperar 300 0.2 acabou "$job" || true
if familia --juntar cluster 2> juntar.err; then falha "--juntar com um membro cancelado saiu com 0"; fi
grep -q "tabela em .*: 3 de 4 membros com resposta" juntar.err || falha "juntar: $(cat juntar.err)"
grep -q "sem resposta: $terceiro: " juntar.err || falha "juntar nao nomeia $terceiro: $(cat juntar.err)"
[[ ! -e cluster/$terceiro.json ]] || falha "o membro cancelado tem resposta"

# The next call runs only the cancelled member, and waits for it.
TMPDIR=$raiz/no familia --slurm --esperar --fios 1 --tempo 60 familia.txt cluster 2> retomada.err ||
  falha "retomada: $(cat retomada.err)"
grep -q "^vetor [0-9]* no Slurm: 1 membros" retomada.err || falha "retomada: $(cat retomada.err)"
[[ $(grep -c ": ja resolvido$" retomada.err) == 3 ]] || falha "retomada: $(cat retomada.err)"
grep -qx "$(printf '0\t%s\t--tarefas 80 --semente 3\tarquivo' "$terceiro")" \
  "$(ls -t cluster/.vorel-familia/envio-*.lista | head -n 1)" || falha "a retomada nao enviou so $terceiro"

# The same answers, optima, counts and digests as the local run.
campos() {
  python3 -c 'import csv, sys
for r in csv.reader(open(sys.argv[1])):
    print(",".join(r[:11] + r[12:22]))' "$1"
}
[[ $(campos aqui/familia.csv) == "$(campos cluster/familia.csv)" ]] ||
  falha "as tabelas diferem:"$'\n'"$(diff <(campos aqui/familia.csv) <(campos cluster/familia.csv))"
[[ $(wc -l < cluster/familia.csv) == 5 ]] || falha "a tabela do cluster nao tem 4 membros"
! ocupado || falha "sobrou no no: $(ls -A "$raiz/no")"

# A task cancelled while it runs: SIGTERM reaches the member, whose scratch goes with it.
echo "--tarefas 175 --semente 1" > longa.txt
TMPDIR=$raiz/no familia --slurm --fios 1 longa.txt longa 2> longa.err || falha "envio: $(cat longa.err)"
job=$(cat longa/.vorel-familia/envio-*.job)
esperar 300 0.1 ocupado || falha "a tarefa longa nao comecou: $(squeue 2>&1)"
scancel "$job"
esperar 300 0.2 acabou "$job" || true
! ocupado || falha "o cancelamento deixou no no: $(ls -A "$raiz/no")"
[[ $(cat longa/t175_l10_g3_a100_min2_max13_s1.erro) == "cancelado (sinal)" ]] ||
  falha "o membro cancelado nao diz por que: $(cat longa/*.erro 2>&1)"
echo "slurm.sh: 4 membros pelo Slurm, as mesmas respostas da execucao local; o cancelado rodou sozinho depois; o cancelado enquanto rodava nao deixou nada no no"
