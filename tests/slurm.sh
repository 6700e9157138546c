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

raiz=$(mktemp -d "${TMPDIR:-/tmp}/vorel-slurm.XXXXXX")
pids=()
parar() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  rm -rf "$raiz"
}
trap parar EXIT
falha() {
  echo "slurm.sh: FALHOU: $*" >&2
  for f in "$raiz"/*.log; do
    [[ -f $f ]] && { echo "== $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

porta() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

mkdir -p "$raiz/munge" "$raiz/ctld" "$raiz/spool" "$raiz/no" "$raiz/trabalho"
chmod 711 "$raiz/munge"
head -c 1024 /dev/urandom > "$raiz/munge/munge.key"
chmod 400 "$raiz/munge/munge.key"
munged --foreground --force --socket="$raiz/munge/munge.socket" \
  --key-file="$raiz/munge/munge.key" --pid-file="$raiz/munge/munged.pid" \
  --log-file="$raiz/munged.log" --seed-file="$raiz/munge/munge.seed" \
  > "$raiz/munged.saida.log" 2>&1 &
pids+=($!)

memoria=$(awk '/^MemTotal:/ { print int($2 / 1024 / 2) }' /proc/meminfo)
cat > "$raiz/slurm.conf" <<CONF
ClusterName=vorel
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$(porta)
SlurmdPort=$(porta)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$raiz/munge/munge.socket
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
StateSaveLocation=$raiz/ctld
SlurmdSpoolDir=$raiz/spool
SlurmctldPidFile=$raiz/slurmctld.pid
SlurmdPidFile=$raiz/slurmd.pid
SlurmctldLogFile=$raiz/slurmctld.log
SlurmdLogFile=$raiz/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
KillWait=5
MinJobAge=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memoria State=UNKNOWN
PartitionName=teste Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$raiz/slurm.conf

for _ in $(seq 50); do [[ -S $raiz/munge/munge.socket ]] && break; sleep 0.1; done
[[ -S $raiz/munge/munge.socket ]] || falha "munged nao abriu seu socket"
slurmctld -D -i -f "$SLURM_CONF" > "$raiz/slurmctld.saida.log" 2>&1 &
pids+=($!)
slurmd -D -N localhost -f "$SLURM_CONF" > "$raiz/slurmd.saida.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  sinfo -h -N -o %t 2> /dev/null | grep -qx idle && break
  sleep 0.2
done
sinfo -h -N -o %t 2> /dev/null | grep -qx idle || falha "o no nao ficou livre: $(sinfo -h -N 2>&1)"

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
for _ in $(seq 300); do
  [[ -z $(squeue -h -j "$job" -t PENDING,RUNNING,COMPLETING -o %i 2> /dev/null) ]] && break
  sleep 0.2
done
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
[[ -z $(ls -A "$raiz/no") ]] || falha "sobrou no no: $(ls -A "$raiz/no")"

# A task cancelled while it runs: SIGTERM reaches the member, whose scratch goes with it.
echo "--tarefas 175 --semente 1" > longa.txt
TMPDIR=$raiz/no familia --slurm --fios 1 longa.txt longa 2> longa.err || falha "envio: $(cat longa.err)"
job=$(cat longa/.vorel-familia/envio-*.job)
for _ in $(seq 300); do [[ -n $(ls -A "$raiz/no") ]] && break; sleep 0.1; done
[[ -n $(ls -A "$raiz/no") ]] || falha "a tarefa longa nao comecou: $(squeue 2>&1)"
scancel "$job"
for _ in $(seq 300); do
  [[ -z $(squeue -h -j "$job" -t PENDING,RUNNING,COMPLETING -o %i 2> /dev/null) ]] && break
  sleep 0.2
done
[[ -z $(ls -A "$raiz/no") ]] || falha "o cancelamento deixou no no: $(ls -A "$raiz/no")"
[[ $(cat longa/t175_l10_g3_a100_min2_max13_s1.erro) == "cancelado (sinal)" ]] ||
  falha "o membro cancelado nao diz por que: $(cat longa/*.erro 2>&1)"
echo "slurm.sh: 4 membros pelo Slurm, as mesmas respostas da execucao local; o cancelado rodou sozinho depois; o cancelado enquanto rodava nao deixou nada no no"
