"""The members' programs: started in the runner's process group, each bound to end with the
runner (a parent-death signal set in the child before exec, so that not even a SIGKILL to the
runner leaves a member running), and stopped together when a signal ends the run."""
import ctypes
import functools
import os
import signal
import subprocess
import threading

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def ligar_ao_pai(pai):
    """For a child before exec: end with SIGTERM when the runner `pai` ends (SIGTERM lets
    vorel-gera and vorel-resolve remove their own temporaries), or at once when it is already
    gone. The signal follows the thread that forked, which waits until the child ends."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    if os.getppid() != pai:
        os._exit(143)


class TCancelado(Exception):
    """A signal ends the run: the member stops, its scratch goes, it is noted as cancelled."""


class TControle:
    """The run's signal and its running programs. The signal handler (main thread) only sets
    the flag and sends SIGTERM to what is registered; a program started after it sees the flag
    itself, so none escapes either way."""

    def __init__(self):
        self.sinal = None
        self._rodando = {}
        self._trava = threading.Lock()

    def cancelar(self, sinal):
        self.sinal = sinal
        for p in list(self._rodando.values()):
            try:
                p.send_signal(signal.SIGTERM)
            except OSError:
                pass

    def conferir(self):
        if self.sinal is not None:
            raise TCancelado()

    def rodar(self, argumentos, pasta, saida, erros):
        """Runs a program in `pasta`, standard input empty, standard output and error into the
        open files given (`erros` may be `saida`); returns its exit status and its peak
        memory in bytes."""
        self.conferir()
        p = subprocess.Popen(argumentos, cwd=pasta, stdin=subprocess.DEVNULL, stdout=saida,
                             stderr=erros, preexec_fn=functools.partial(ligar_ao_pai, os.getpid()))
        with self._trava:
            self._rodando[p.pid] = p
        try:
            if self.sinal is not None:
                p.send_signal(signal.SIGTERM)
            _, status, uso = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
        finally:
            with self._trava:
                del self._rodando[p.pid]
        self.conferir()
        return p.returncode, uso.ru_maxrss * 1024
