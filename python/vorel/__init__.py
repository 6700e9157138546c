"""vorel from Python: instances as NumPy and SciPy arrays, the generator and the solver in-process.

    inst = vorel.gerar(tarefas=60, semente=1)   # or vorel.ler("150_3304438.txt")
    inst.matriz, inst.custos                     # the model's rows x columns, the costs
    r = vorel.resolver(inst)                     # {"resposta": "otimo", "custo": ..., ...}

Long calls release the interpreter lock; Ctrl-C ends them with KeyboardInterrupt.
"""

import os
import shutil
import tempfile

import numpy as np
import scipy.sparse

from ._vorel import Erro
from . import _vorel

__all__ = ["Erro", "Instancia", "ler", "gerar", "escrever", "resolver", "verificar"]


class Instancia:
    """A columns file's model as arrays.

    matriz            scipy.sparse.csc_matrix (int8 ones): one row per task that some column
                      holds, in ascending task number, one column per column of the file
    tarefas           task number of each row (int32)
    custos, deposito, minutos, numero
                      each column's cost, depot, working minutes and number (int32)
    num_tarefas       the task count of the file's header
    linha_garagens    the depot line of the header, as written
    parametros        the generator's parameters (the card beside the file, or those of gerar);
                      None without a card
    fora_das_colunas  task numbers the covering pass left out (from the card, or gerar)
    programa          the program that wrote the card, or None
    arquivo           the columns file read, or None
    """

    def __init__(self, campos, arquivo=None):
        self.num_tarefas = campos["num_tarefas"]
        self.linha_garagens = campos["linha_garagens"]
        self.custos = campos["custos"]
        self.deposito = campos["deposito"]
        self.minutos = campos["minutos"]
        self.numero = campos["numero"]
        self.tarefas = campos["tarefas"]
        self.matriz = scipy.sparse.csc_matrix(
            (campos["dados"], campos["indices"], campos["indptr"]),
            shape=(len(self.tarefas), len(self.custos)), copy=False)
        self.matriz.has_sorted_indices = True
        self.parametros = campos["parametros"]
        self.fora_das_colunas = campos["fora_das_colunas"]
        self.programa = campos["programa"]
        self.arquivo = arquivo

    @property
    def num_linhas(self):
        return self.matriz.shape[0]

    @property
    def num_colunas(self):
        return self.matriz.shape[1]

    def __repr__(self):
        origem = f" de {self.arquivo!r}" if self.arquivo else ""
        return (f"<vorel.Instancia{origem}: {self.num_linhas} linhas, {self.num_colunas} colunas, "
                f"{self.matriz.nnz} nao nulos>")

    def __eq__(self, outra):
        """The same model and header; the card's parameters when both have them."""
        if not isinstance(outra, Instancia):
            return NotImplemented
        if (self.num_tarefas, self.linha_garagens) != (outra.num_tarefas, outra.linha_garagens):
            return False
        for nome in ("custos", "deposito", "minutos", "numero", "tarefas"):
            if not np.array_equal(getattr(self, nome), getattr(outra, nome)):
                return False
        a, b = self.matriz, outra.matriz
        if a.shape != b.shape or not (np.array_equal(a.indptr, b.indptr)
                                      and np.array_equal(a.indices, b.indices)
                                      and np.array_equal(a.data, b.data)):
            return False
        if self.parametros is not None and outra.parametros is not None:
            return (self.parametros == outra.parametros
                    and self.fora_das_colunas == outra.fora_das_colunas)
        return True

    __hash__ = None

    def escrever(self, caminho):
        """Writes the instance as a columns file (complete or not at all)."""
        m = self.matriz.tocsc()
        m.sort_indices()
        _vorel._escrever(
            os.fspath(caminho), int(self.num_tarefas), self.linha_garagens,
            np.ascontiguousarray(self.numero, dtype=np.int32),
            np.ascontiguousarray(self.custos, dtype=np.int32),
            np.ascontiguousarray(self.deposito, dtype=np.int32),
            np.ascontiguousarray(self.minutos, dtype=np.int32),
            np.ascontiguousarray(m.indptr, dtype=np.int64),
            np.ascontiguousarray(m.indices, dtype=np.int32),
            np.ascontiguousarray(self.tarefas, dtype=np.int32))


def ler(caminho):
    """Reads a columns file into an Instancia, on several threads. A faulty file raises
    vorel.Erro with the message of the project's reader (file and line)."""
    caminho = os.fspath(caminho)
    return Instancia(_vorel._ler(caminho), arquivo=caminho)


def gerar(tarefas=150, locais=10, garagens=3, aceite=100, min_tarefas=2, max_tarefas=13,
          semente=0):
    """The instance vorel-gera writes for these parameters, straight from the generators,
    with no file. Refuses (vorel.Erro) when its arrays would not fit in the memory available."""
    return Instancia(_vorel._gerar(tarefas, locais, garagens, aceite, min_tarefas, max_tarefas,
                                   semente))


def escrever(instancia, caminho):
    """Writes `instancia` as a columns file."""
    instancia.escrever(caminho)


def resolver(instancia_ou_caminho, cobertura=True, tempo=None, *, solucao=None,
             certificado=None, silencioso=True, fios=0, max_colunas=400_000):
    """Solves the model with proof, as vorel-resolve does, and returns a dict:

    resposta            "otimo", "inviavel", "sem_prova" (a solution, no proof),
                        "sem_solucao" (a bound, no solution) or "sem_resposta"
    motivo, prova       why it ended without proof; the short reason for inviavel (or None)
    custo               the best solution's cost (None without one)
    limite              the bound the certificate proves, rounded up; limite_linear unrounded
    diferenca, diferenca_relativa
                        custo - limite, and that over custo
    linhas, colunas     the model's size
    escolhidas          the chosen column numbers (NumPy int64, ascending)
    colunas_busca, nos  columns of the last integer step, search-tree nodes
    tempos              seconds: carga, limite, busca, escrita, total
    modelo              "cobertura" or "particao"
    pesos, denominador  the certificate: task t weighs pesos[t - 1] / denominador (None when
                        no certificate was made, or for a search-tree certificate)

    An Instancia read from a file is solved from that file; any other is written to a
    temporary columns file first. `solucao` and `certificado` keep those files.
    """
    pasta = tempfile.mkdtemp(prefix="vorel-")
    try:
        if isinstance(instancia_ou_caminho, Instancia):
            colunas = instancia_ou_caminho.arquivo
            if colunas is None:
                colunas = os.path.join(pasta, "colunas.txt")
                instancia_ou_caminho.escrever(colunas)
        else:
            colunas = os.fspath(instancia_ou_caminho)
        arquivo_certificado = (os.fspath(certificado) if certificado is not None
                               else os.path.join(pasta, "certificado.txt"))
        r = _vorel._resolver(colunas, bool(cobertura), None if tempo is None else float(tempo),
                             "" if solucao is None else os.fspath(solucao),
                             arquivo_certificado, bool(silencioso), int(fios), int(max_colunas))
        r.pop("solucao_escrita")
        r["pesos"] = r["denominador"] = None
        if r.pop("certificado_escrito"):
            k = _vorel._ler_certificado(arquivo_certificado)
            r["pesos"], r["denominador"] = k["pesos"], k["denominador"]
        return r
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


def verificar(caminho, solucao=None, certificado=None, cobertura=False):
    """The verifier's verdict on a solution file and/or a certificate file against the columns
    file: {"valido": bool, "mensagem": str, "limite": the bound a valid certificate proves}."""
    return _vorel._verificar(os.fspath(caminho),
                             None if solucao is None else os.fspath(solucao),
                             None if certificado is None else os.fspath(certificado),
                             bool(cobertura))
