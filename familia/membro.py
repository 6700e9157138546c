"""One member: generated in a scratch folder, digested and solved there; the runner then keeps
its small files in SAIDA (unless a stronger answer of the member is there) and removes the
scratch, also when a signal ends it. Nothing but the runner writes into SAIDA."""
import fcntl
import json
import os
import shutil
import tempfile
import threading
import time

from familia import membros, saidas
from familia.processos import TCancelado
from familia.saidas import TFalha

# How far an answer goes: a proof, a solution without one, a bound alone, nothing.
_FORCA = {"otimo": 3, "inviavel": 3, "sem_prova": 2, "sem_solucao": 1, "sem_resposta": 0}


class TFalhaDoMembro(Exception):
    pass


def mais_fraca(nova, guardada):
    """Whether answer `nova` is weaker than `guardada`: it proves less, or it proves as much
    with a worse bound or a worse solution."""
    fn, fg = _FORCA.get(nova.get("resposta"), 0), _FORCA.get(guardada.get("resposta"), 0)
    if fn != fg:
        return fn < fg
    pior = False
    for campo, melhor in (("limite", max), ("custo", min)):
        a, b = nova.get(campo), guardada.get(campo)
        if b is not None and (a is None or melhor(a, b) != a):
            pior = True
    return pior


class TContexto:
    """What every member of a run shares."""

    def __init__(self, controle, bin_, saida, opcoes, tempo, manter, trava, processos):
        self.controle, self.bin, self.saida = controle, bin_, saida
        self.opcoes, self.tempo, self.manter, self.trava = opcoes, tempo, manter, trava
        self.processos = processos


class TExecucao:
    """A member's attempt: its scratch folder, its steps, what they used."""

    def __init__(self, ctx, m, fios, memoria):
        self.ctx, self.m, self.fios, self.memoria = ctx, m, fios, memoria
        self.dir = None
        self.inicio = time.monotonic()
        self.pico = 0
        self.gerado = {}

    def uso(self):
        """What the attempt used and, once its file was written, the card's counts: a failed
        member's row and its mark on the plots."""
        return {"segundos": round(time.monotonic() - self.inicio, 3),
                "memoria_pico": self.pico or None, **self.gerado}

    def passo(self, rotulo, saida, erros, argumentos):
        """A step in the scratch folder; a failure is the member's, with the step's last line
        of errors."""
        with open(os.path.join(self.dir, saida), "wb") as so:
            if erros == saida:
                status, pico = self.ctx.processos.rodar(argumentos, self.dir, so, so)
            else:
                with open(os.path.join(self.dir, erros), "wb") as se:
                    status, pico = self.ctx.processos.rodar(argumentos, self.dir, so, se)
        self.pico = max(self.pico, pico)
        if status != 0:
            texto = saidas.ler(os.path.join(self.dir, erros), "")
            raise TFalhaDoMembro(f"{rotulo} falhou: {saidas.ultima_linha(texto)}")

    def resolver(self, instancia):
        tempo = ["--tempo", str(self.ctx.tempo)] if self.ctx.tempo is not None else []
        memoria = ["--memoria", f"{self.memoria / 1024:.3f}"] if self.memoria else []
        self.passo("vorel-resolve", "resolve.txt", "resolve.err",
                   [os.path.join(self.ctx.bin, "vorel-resolve"), "--silencioso",
                    *self.ctx.opcoes, "--fios", str(self.fios), *tempo, *memoria,
                    "--json", "resposta.json", "--solucao", "solucao.txt",
                    "--certificado", "certificado.txt", *instancia])

    def pelos_parametros(self):
        """The estimate in place of the card, then the solve from vorel-gera's options."""
        self.passo("a estimativa", "estimativa.txt", "estimativa.txt",
                   [os.path.join(self.ctx.bin, "vorel-gera"), "--estimar", "--ignorar-espaco",
                    *self.m.palavras])
        self.resolver(self.m.palavras)
        return {"estimativa.txt": "estimativa.txt"}, ("ficha.json", "gera.txt", "sha256")

    def do_arquivo(self):
        nome = self.m.nome
        self.passo("vorel-gera", "gera.txt", "gera.err",
                   [os.path.join(self.ctx.bin, "vorel-gera"), *self.m.palavras])
        texto = saidas.ler(os.path.join(self.dir, "gera.txt"), "")
        arquivo = next((l[len("arquivo: "):] for l in texto.splitlines()
                        if l.startswith("arquivo: ")), "")
        if arquivo != f"{nome}.txt":
            raise TFalhaDoMembro(f"vorel-gera escreveu '{arquivo}' em vez de '{nome}.txt'")
        ficha = membros.ler_json(os.path.join(self.dir, f"{arquivo}.json")) or {}
        segundos = [l[len("segundos: "):] for l in texto.splitlines() if l.startswith("segundos: ")]
        self.gerado = {"colunas": ficha.get("colunas"), "bytes": ficha.get("bytes"),
                       "segundos_gera": segundos[0] if segundos else None}
        # The digest reads the file beside the solve's load, while its pages are fresh.
        digesto = TDigesto(os.path.join(self.dir, arquivo), self.ctx.processos)
        digesto.start()
        try:
            self.resolver([arquivo])
        finally:
            digesto.join()
        self.ctx.processos.conferir()
        if digesto.erro:
            raise TFalhaDoMembro(digesto.erro)
        saidas.escrever(os.path.join(self.dir, "sha256"), digesto.hex + "\n")
        self.arquivo = arquivo
        return ({"ficha.json": f"{arquivo}.json", "gera.txt": "gera.txt", "sha256": "sha256"},
                ("estimativa.txt",))

    def manter(self):
        saida = self.ctx.saida
        for f in (self.arquivo, self.arquivo + ".json"):
            try:
                saidas.mover(os.path.join(self.dir, f), os.path.join(saida, f))
            except TFalha:
                saidas.avisar(f"nao consegui guardar '{self.arquivo}' em '{saida}'")
                return


class TDigesto(threading.Thread):
    """SHA-256 of the columns file, beside the solve."""

    def __init__(self, caminho, controle):
        super().__init__(daemon=True)
        self.caminho, self.controle = caminho, controle
        self.hex, self.erro = None, None

    def run(self):
        try:
            self.hex = saidas.digesto(self.caminho, lambda: self.controle.sinal is not None)
        except OSError as e:
            self.erro = f"o digesto de '{self.caminho}' falhou: {saidas.razao(e)}"


def rodar_membro(ctx, m, base, fios, memoria=None):
    """Runs member `m` with `fios` threads (and `memoria` MiB planned for it, or the solver's
    own plan); True when it has its answer. A signal raises TCancelado once the member's
    scratch is gone and its note written."""
    saidas.remover(os.path.join(ctx.saida, f"{m.nome}.erro"))
    e = TExecucao(ctx, m, fios, memoria)
    try:
        e.dir = tempfile.mkdtemp(prefix=f"vorel-familia.{m.nome}.", dir=base)
    except OSError:
        saidas.anotar_erro(ctx.saida, m.nome, f"nao consigo criar a pasta temporaria em '{base}'")
        return False
    ctx.trava.rascunho(e.dir, True)
    try:
        arquivos, outros = e.pelos_parametros() if m.rota == "parametros" else e.do_arquivo()
        publicar_resposta(ctx, m.nome, e.dir, arquivos, outros)
        if ctx.manter and m.rota != "parametros":
            e.manter()
        como = ", pelos parametros" if m.rota == "parametros" else ""
        primeira = (saidas.ler(os.path.join(e.dir, "resolve.txt"), "").splitlines() or [""])[0]
        saidas.dizer(f"{m.nome}: {primeira} ({int(time.monotonic() - e.inicio)} s{como})")
        return True
    except TCancelado:
        saidas.anotar_erro(ctx.saida, m.nome, "cancelado (sinal)", e.uso())
        raise
    except TFalhaDoMembro as f:
        saidas.anotar_erro(ctx.saida, m.nome, str(f), e.uso())
    except TFalha as f:
        saidas.anotar_erro(ctx.saida, m.nome, str(f), e.uso())
    finally:
        shutil.rmtree(e.dir, ignore_errors=True)
        ctx.trava.rascunho(e.dir, False)
    return False


def _resposta_nomeada(dir_, membro):
    try:
        with open(os.path.join(dir_, "resposta.json"), encoding="utf-8") as f:
            r = json.load(f)
        a = r["arquivos"]
        a["json"] = f"{membro}.json"
        for chave in ("solucao", "certificado"):
            if a.get(chave) is not None:
                a[chave] = f"{membro}.{chave}.txt"
        return r
    except (OSError, ValueError, KeyError, TypeError):
        raise TFalhaDoMembro("a resposta do vorel-resolve e ilegivel") from None


def publicar_resposta(ctx, membro, dir_, arquivos, outros):
    """The member's files in SAIDA, the answer last (it is what says the member is done), all
    under the folder's publishing lock: the answer there is kept when the new one is weaker
    (an array task and a runner may end the same member)."""
    saida = ctx.saida
    r = _resposta_nomeada(dir_, membro)
    with open(os.path.join(ctx.controle, "publicacao"), "a") as trava:
        fcntl.flock(trava, fcntl.LOCK_EX)
        guardada = _ler_guardada(saida, membro)
        if guardada is not None and mais_fraca(r, guardada):
            saidas.dizer(f"{membro}: a resposta guardada ({_resumo(guardada)}) vale mais que a "
                         f"nova ({_resumo(r)}); fica a guardada")
            return
        for destino, origem in arquivos.items():
            saidas.copiar(os.path.join(dir_, origem), os.path.join(saida, f"{membro}.{destino}"))
        for outro in outros:
            saidas.remover(os.path.join(saida, f"{membro}.{outro}"))
        for f in ("solucao", "certificado"):
            origem = os.path.join(dir_, f"{f}.txt")
            destino = os.path.join(saida, f"{membro}.{f}.txt")
            if os.path.isfile(origem):
                saidas.copiar(origem, destino)
            else:
                saidas.remover(destino)
        saidas.remover(os.path.join(ctx.controle, f"{membro}.uso"))
        saidas.escrever(os.path.join(saida, f"{membro}.json"),
                        json.dumps(r, indent=2, ensure_ascii=False) + "\n")


def _ler_guardada(saida, membro):
    try:
        with open(os.path.join(saida, f"{membro}.json"), encoding="utf-8") as f:
            r = json.load(f)
        return r if isinstance(r, dict) else None
    except (OSError, ValueError):
        return None


def _resumo(r):
    partes = [str(r.get("resposta"))]
    if r.get("custo") is not None:
        partes.append(f"custo {r['custo']}")
    if r.get("limite") is not None:
        partes.append(f"limite {r['limite']}")
    return ", ".join(partes)
