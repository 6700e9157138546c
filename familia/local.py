"""The members here: up to --paralelo at once, the largest first (they take longest), each
started only when its file fits in the disk budget beside the files of those running and,
with more than one at once, its memory (the solve's floor, as on Slurm) fits beside theirs."""
import os
import queue
import threading

from familia import membros, saidas
from familia.membro import rodar_membro
from familia.processos import TCancelado


def _memoria_disponivel_mib():
    """What the machine has available now, less 5 %, in MiB."""
    for linha in saidas.ler("/proc/meminfo", "").splitlines():
        if linha.startswith("MemAvailable:"):
            return int(int(linha.split()[1]) / 1024 * 0.95)
    return 0


class TAgenda:
    def __init__(self, ctx, paralelo, fios, disco, temporario):
        self.ctx, self.paralelo, self.fios = ctx, paralelo, fios
        self.disco, self.temporario = disco, temporario
        self.processadores = len(os.sched_getaffinity(0))
        self.rodando = {}  # name: (member, threads, memory counted)
        self.fim = queue.Queue()
        # A member that needs more than the whole memory budget runs alone, with the
        # solver's own plan.
        self.planejar = paralelo > 1 and not any(o.startswith("--memoria") for o in ctx.opcoes)
        self.memoria_livre = _memoria_disponivel_mib() if self.planejar else 0

    def fios_do_membro(self, m):
        """Without --fios, a member's share of the processors by estimated columns among those
        running (so that the largest, which sets the run's length, is not slowed by the small
        ones beside it), or the processors left free shared among the places left, whichever
        is more, from 1 to 8."""
        if self.fios is not None:
            return self.fios
        soma = m.colunas + sum(r[0].colunas for r in self.rodando.values())
        livres = self.processadores - sum(r[1] for r in self.rodando.values())
        # Members whose estimate is no column at all have no share by columns.
        parte = (2 * self.processadores * m.colunas // soma + 1) // 2 if soma > 0 else 0
        igual = int(livres / (self.paralelo - len(self.rodando)))
        return min(max(parte, igual, 1), 8)

    def memoria(self, m, f):
        """The memory counted for the member and the budget planned for it (None: the
        solver's own plan), or None when it must wait."""
        if not self.planejar:
            return 0, None
        precisa = membros.memoria_do_membro(m, f)
        usada = sum(r[2] for r in self.rodando.values())
        if precisa > self.memoria_livre:
            return None if self.rodando else (precisa, None)
        if usada + precisa > self.memoria_livre:
            return None
        # At least its even share: the solver sizes its integer step (and from the parameters
        # its sets) from what the budget leaves above the floor.
        return precisa, max(precisa, self.memoria_livre // self.paralelo)

    def comecar(self, m):
        ocupado = sum(r[0].disco for r in self.rodando.values())
        if len(self.rodando) >= self.paralelo or ocupado + m.disco > self.disco:
            return False
        f = self.fios_do_membro(m)
        plano = self.memoria(m, f)
        if plano is None:
            return False
        precisa, planejada = plano
        if self.paralelo > 1:
            mib = f" e {planejada} MiB" if planejada else ""
            como = ", pelos parametros" if m.rota == "parametros" else ""
            saidas.dizer(f"{m.nome}: comeca com {f} fios{mib}{como}")
        threading.Thread(target=self._rodar, args=(m, f, planejada), daemon=True).start()
        self.rodando[m.nome] = (m, f, precisa)
        return True

    def _rodar(self, m, f, planejada):
        try:
            rodar_membro(self.ctx, m, self.temporario, f, planejada)
        except TCancelado:
            pass
        except Exception as e:  # a fault of the runner's own: the member fails, the run goes on
            saidas.anotar_erro(self.ctx.saida, m.nome, f"falha do vorel-familia: {e!r}")
        finally:
            self.fim.put(m.nome)

    def esperar_um(self):
        while True:
            try:
                nome = self.fim.get(timeout=0.5)
                break
            except queue.Empty:
                continue
        del self.rodando[nome]

    def rodar(self, pendentes):
        """Runs the members; False when a signal ended the run."""
        fila = sorted((m for m in pendentes if m.disco <= self.disco),
                      key=lambda m: (-m.colunas, m.indice))
        while fila or self.rodando:
            if self.ctx.processos.sinal is None:
                fila = [m for m in fila if not self.comecar(m)]
            else:
                fila = []
            if not self.rodando:
                break
            self.esperar_um()
        return self.ctx.processos.sinal is None


def disco_livre(temporario, pendentes, ctx):
    """The free space of the scratch folder as the disk budget; a member that does not fit in
    it is refused now."""
    st = os.statvfs(temporario)
    disco = st.f_bavail * st.f_frsize
    for m in pendentes:
        if m.disco > disco:
            saidas.anotar_erro(ctx.saida, m.nome, f"recusado: o arquivo estimado ({m.bytes} bytes) "
                               f"nao cabe no espaco livre de '{temporario}' ({disco} bytes)",
                               m.estimativa())
    return disco
