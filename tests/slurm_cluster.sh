# shellcheck shell=bash
# A one-node Slurm cluster on the loopback, for tests/slurm.sh (sourced): every daemon under a
# folder of its own and stopped by its process id when the test ends.

# Runs COMANDO... until it succeeds, at most VEZES times PAUSA seconds apart; 1 when it never
# did.
esperar() {
  local vezes=$1 pausa=$2
  shift 2
  until "$@"; do
    ((--vezes > 0)) || return 1
    sleep "$pausa"
  done
}

# "slurm.sh: FALHOU: mensagem" on standard error, with the last lines of every daemon's log;
# status 1.
falha() {
  echo "slurm.sh: FALHOU: $*" >&2
  for f in "$raiz"/*.log; do
    [[ -f $f ]] && { echo "== $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

porta() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Writes $raiz/slurm.conf: one node of this machine's processors and half its memory, one
# partition, free ports, every state and log under $raiz.
escrever_configuracao() {
  local memoria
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
}

no_livre() { sinfo -h -N -o %t 2> /dev/null | grep -qx idle; }

# Starts munged, slurmctld and slurmd under a fresh $raiz (their process ids in `pids`, each
# stopped at exit with $raiz removed) and waits until the node is idle; exports SLURM_CONF.
subir_cluster() {
  raiz=$(mktemp -d "${TMPDIR:-/tmp}/vorel-slurm.XXXXXX")
  pids=()
  trap parar EXIT
  mkdir -p "$raiz/munge" "$raiz/ctld" "$raiz/spool"
  chmod 711 "$raiz/munge"
  head -c 1024 /dev/urandom > "$raiz/munge/munge.key"
  chmod 400 "$raiz/munge/munge.key"
  munged --foreground --force --socket="$raiz/munge/munge.socket" \
    --key-file="$raiz/munge/munge.key" --pid-file="$raiz/munge/munged.pid" \
    --log-file="$raiz/munged.log" --seed-file="$raiz/munge/munge.seed" \
    > "$raiz/munged.saida.log" 2>&1 &
  pids+=($!)
  escrever_configuracao
  export SLURM_CONF=$raiz/slurm.conf
  esperar 50 0.1 test -S "$raiz/munge/munge.socket" || falha "munged nao abriu seu socket"
  slurmctld -D -i -f "$SLURM_CONF" > "$raiz/slurmctld.saida.log" 2>&1 &
  pids+=($!)
  slurmd -D -N localhost -f "$SLURM_CONF" > "$raiz/slurmd.saida.log" 2>&1 &
  pids+=($!)
  esperar 150 0.2 no_livre || falha "o no nao ficou livre: $(sinfo -h -N 2>&1)"
}

parar() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  rm -rf "$raiz"
}
