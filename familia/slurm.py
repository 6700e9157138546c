"""The members on Slurm: one job array of the members left, one member per array task,
asking for the largest member's memory and time; the queue's state of a member; an array
task's own run on its node."""
import os
import shlex
import subprocess
import time

from familia import membros, saidas
from familia.saidas import TFalha

# The states of a task that has not ended.
VIVOS = "PENDING,RUNNING,COMPLETING,CONFIGURING,SUSPENDED"


def _squeue(*argumentos):
    try:
        r = subprocess.run(["squeue", *argumentos], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    except OSError:
        return ""
    return r.stdout.strip()


def _envios(controle):
    """Each submission's list and job, oldest name first."""
    try:
        nomes = sorted(os.listdir(controle))
    except OSError:
        return
    for n in nomes:
        if n.startswith("envio-") and n.endswith(".lista"):
            lista = os.path.join(controle, n)
            job = saidas.ler(lista[: -len(".lista")] + ".job")
            if job:
                yield lista, job.strip()


def estado(saida, membro):
    """The state of a member's array task in the queue, empty when none."""
    controle = os.path.join(saida, ".vorel-familia")
    if not os.path.isdir(controle) or not tem_programa("squeue"):
        return ""
    for lista, job in _envios(controle):
        indice = next((l.split("\t")[0] for l in saidas.ler(lista, "").splitlines()
                       if len(l.split("\t")) > 1 and l.split("\t")[1] == membro), None)
        if indice is None:
            continue
        e = _squeue("-h", "-r", "-j", f"{job}_{indice}", "-t", VIVOS, "-o", "%T")
        if e:
            return f"{e.splitlines()[0]} (tarefa {job}_{indice})"
    return ""


def submeter(ctx, pendentes, o, lancador):
    """Submits the members left as one array; with --esperar waits for it to end. `o` holds
    the command line's options."""
    fios = o.fios or 8
    envio = time.strftime("%Y%m%d%H%M%S") + f"-{os.getpid()}"
    base = os.path.join(ctx.controle, f"envio-{envio}")
    linhas, mem, minutos = [], 0, 0
    for n, m in enumerate(pendentes):
        saidas.remover(os.path.join(ctx.saida, f"{m.nome}.erro"))
        linhas.append(f"{n}\t{m.nome}\t{m.linha}\t{m.rota}\n")
        mem = max(mem, membros.memoria_do_membro(m, fios))
        minutos = max(minutos, membros.minutos_pedidos(m.disco, ctx.tempo))
    saidas.escrever(base + ".lista", "".join(linhas))
    extra = f" --temporario {shlex.quote(o.temporario)}" if o.temporario else ""
    saidas.escrever(base + ".sh", "#!/bin/sh\n"
                    f"# Array task SLURM_ARRAY_TASK_ID of vorel-familia's submission {envio}.\n"
                    f"exec {shlex.quote(lancador)} --bin {shlex.quote(ctx.bin)} --fios {fios}"
                    f"{extra} --envio {envio} --membro \"$SLURM_ARRAY_TASK_ID\" "
                    f"{shlex.quote(ctx.saida)}\n")
    with open(base + ".err", "w") as erros:
        r = subprocess.run(["sbatch", "--parsable", f"--array=0-{len(pendentes) - 1}",
                            "--job-name=vorel-familia", f"--cpus-per-task={fios}",
                            f"--mem={mem}M", f"--time={minutos}",
                            f"--output={base}-%a.log", *o.sbatch, base + ".sh"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=erros,
                           text=True)
    if r.returncode != 0:
        raise TFalha(f"sbatch falhou: {saidas.ultima_linha(saidas.ler(base + '.err'))}")
    job = r.stdout.strip().split(";")[0]
    saidas.escrever(base + ".job", job + "\n")
    saidas.dizer(f"vetor {job} no Slurm: {len(pendentes)} membros, cada um com {fios} "
                 f"processadores, {mem} MiB e {minutos} min")
    if not o.esperar:
        saidas.dizer(f"vorel-familia --juntar {ctx.saida} junta o que terminou")
        return False
    while _squeue("-h", "-j", job, "-t", VIVOS, "-o", "%i"):
        time.sleep(2)
    return True


def membro_da_lista(saida, envio, indice):
    """The array task's member: its name, line and route from the submitted list."""
    lista = os.path.join(saida, ".vorel-familia", f"envio-{envio}.lista")
    for l in saidas.ler(lista, "").splitlines():
        campos = l.split("\t")
        if len(campos) >= 3 and campos[0] == str(indice):
            m = membros.TMembro(0, campos[2])
            m.rota = campos[3] if len(campos) > 3 and campos[3] else "arquivo"
            return m
    raise TFalha(f"a tarefa {indice} nao esta em '{lista}'")


def tem_programa(nome):
    return any(os.access(os.path.join(p, nome), os.X_OK)
               for p in os.environ.get("PATH", "").split(os.pathsep))
