"""The runner's outputs: messages, files that appear under their name only when whole, the
lock on an output folder, and the member's error note."""
import fcntl
import hashlib
import json
import os
import shutil
import socket
import sys
import tempfile
import threading

PROGRAMA = "vorel-familia"


class TErroDeUso(Exception):
    """A wrong command line: two lines on standard error, exit status 2."""


class TFalha(Exception):
    """A run that cannot go on: one line on standard error, exit status 1."""


def avisar(texto):
    dizer(f"{PROGRAMA}: {texto}")


def dizer(texto):
    # One write a line: print writes the text and its end apart, and members report from
    # their own threads, so two lines could run into each other.
    sys.stderr.write(texto + "\n")
    sys.stderr.flush()


def razao(erro):
    return erro.strerror or str(erro)


def _permissoes():
    # What the umask gives a new file; mkstemp's are the owner's alone.
    mascara = os.umask(0)
    os.umask(mascara)
    return 0o666 & ~mascara


PERMISSOES = _permissoes()


def escrever(caminho, conteudo):
    """Writes `conteudo` (text or bytes) to `caminho` whole or not at all: a temporary beside
    it, every write and the close checked, then renamed; on failure the temporary goes and
    TFalha names the file and the reason."""
    dados = conteudo.encode() if isinstance(conteudo, str) else conteudo
    pasta, nome = os.path.split(os.path.abspath(caminho))
    tmp = None
    try:
        fd, tmp = tempfile.mkstemp(prefix=f".{nome}.", dir=pasta)
        with os.fdopen(fd, "wb") as f:
            f.write(dados)
        os.chmod(tmp, PERMISSOES)
        os.replace(tmp, caminho)
    except OSError as e:
        if tmp is not None:
            remover(tmp)
        raise TFalha(f"nao consigo escrever '{caminho}': {razao(e)}") from None


def copiar(origem, destino):
    with open(origem, "rb") as f:
        escrever(destino, f.read())


def mover(origem, destino):
    """A large file into place: renamed on one file system, else copied whole beside its name
    and renamed."""
    try:
        os.replace(origem, destino)
        return
    except OSError:
        pass
    pasta, nome = os.path.split(os.path.abspath(destino))
    tmp = None
    try:
        fd, tmp = tempfile.mkstemp(prefix=f".{nome}.", dir=pasta)
        with os.fdopen(fd, "wb") as f, open(origem, "rb") as o:
            while bloco := o.read(1 << 22):
                f.write(bloco)
        os.chmod(tmp, PERMISSOES)
        os.replace(tmp, destino)
        os.remove(origem)
    except OSError as e:
        if tmp is not None:
            remover(tmp)
        raise TFalha(f"nao consigo escrever '{destino}': {razao(e)}") from None


def remover(caminho):
    try:
        os.remove(caminho)
    except FileNotFoundError:
        pass
    except OSError as e:
        raise TFalha(f"nao consigo apagar '{caminho}': {razao(e)}") from None


def ler(caminho, padrao=None):
    try:
        with open(caminho, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return padrao


def tem(caminho):
    """A file with something in it."""
    try:
        return os.path.getsize(caminho) > 0
    except OSError:
        return False


def digesto(caminho, parar=lambda: False):
    """The SHA-256 of a file, in hex; None when `parar` said so partway. Raises OSError."""
    h = hashlib.sha256()
    with open(caminho, "rb") as f:
        while bloco := f.read(1 << 22):
            if parar():
                return None
            h.update(bloco)
    return h.hexdigest()


def ultima_linha(texto):
    linhas = [l for l in (texto or "").splitlines() if l.strip()]
    return linhas[-1] if linhas else ""


def anotar_erro(saida, membro, motivo, uso=None):
    """Why the member's last attempt failed, in MEMBRO.erro, with what the attempt used (its
    seconds and peak memory) beside it for the plots. False when the note could not be
    written."""
    avisar(f"{membro}: {motivo}")
    try:
        escrever(os.path.join(saida, f"{membro}.erro"), motivo + "\n")
        arquivo_de_uso = os.path.join(saida, ".vorel-familia", f"{membro}.uso")
        if uso is None:
            remover(arquivo_de_uso)
        else:
            escrever(arquivo_de_uso, json.dumps(uso) + "\n")
        return True
    except TFalha as e:
        avisar(str(e))
        return False


class TTrava:
    """The lock on an output folder: one runner at a time. Held by the kernel while the
    runner lives (it goes with the process, also on SIGKILL, so a dead runner's lock is taken
    over); the file names the holder and the scratch folders it has open, so that the next
    runner can name the first one and remove what a killed one left."""

    def __init__(self, controle):
        self.caminho = os.path.join(controle, "trava")
        self.rascunhos = []
        # Members open and close their scratch from their own threads.
        self._mutex = threading.Lock()
        try:
            self.fd = os.open(self.caminho, os.O_RDWR | os.O_CREAT, 0o644)
        except OSError as e:
            raise TFalha(f"nao consigo abrir '{self.caminho}': {razao(e)}") from None
        try:
            fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            dono = os.pread(self.fd, 4096, 0).decode(errors="replace").split("\n")[0].split()
            os.close(self.fd)
            quem = f"processo {dono[0]} em {dono[1]}" if len(dono) >= 2 else "outro processo"
            pasta = os.path.dirname(controle)
            raise TFalha(f"a pasta '{pasta}' ja esta com outro vorel-familia ({quem}); "
                         "espere-o terminar") from None
        anterior = os.pread(self.fd, 1 << 20, 0).decode(errors="replace").split("\n")[1:]
        for pasta in anterior:
            # Scratch a killed runner left: only its own folders, by their name.
            if os.path.basename(pasta).startswith("vorel-familia.") and os.path.isdir(pasta):
                shutil.rmtree(pasta, ignore_errors=True)
        self._gravar()

    def _gravar(self):
        texto = f"{os.getpid()} {socket.gethostname()}\n" + "".join(
            p + "\n" for p in self.rascunhos)
        try:
            os.ftruncate(self.fd, 0)
            os.pwrite(self.fd, texto.encode(), 0)
        except OSError as e:
            avisar(f"nao consigo escrever '{self.caminho}': {razao(e)}")

    def rascunho(self, pasta, aberto):
        with self._mutex:
            if aberto:
                self.rascunhos.append(pasta)
            elif pasta in self.rascunhos:
                self.rascunhos.remove(pasta)
            self._gravar()


class TSemTrava:
    """For an array task on a node: the submitting call holds no lock while tasks run."""

    def rascunho(self, pasta, aberto):
        pass
