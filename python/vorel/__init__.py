"""vorel from Python: instances as NumPy and SciPy arrays, the generator and the solver in-process.
Only Instancia.matriz needs SciPy, and imports it when first asked for.

    inst = vorel.gerar(tarefas=60, semente=1)   # or vorel.ler("150_3304438.txt")
    inst.matriz, inst.custos                     # the model's rows x columns, the costs
    r = vorel.resolver(inst)                     # {"resposta": "otimo", "custo": ..., ...}
    r = vorel.resolver(tarefas=400, semente=2)   # from the parameters, with no columns at all
    vorel.precificar({"tarefas": 400}, pesos, 5) # the 5 chains of least reduced cost

Long calls release the interpreter lock; Ctrl-C ends them with KeyboardInterrupt.
"""

# Private names only: `dir(vorel)` shows the API and nothing it happens to use.
import errno as _errno
import inspect as _inspect
import logging as _logging
import numbers as _numbers
import os as _os
import shutil as _shutil
import sys as _sys
import tempfile as _tempfile
import textwrap as _textwrap
import threading as _threading

import numpy as _np

from ._vorel import Erro, __commit__, __version__
from . import _vorel

__all__ = ["Erro", "Instancia", "ler", "gerar", "escrever", "resolver", "verificar",
           "precificar", "__version__", "__commit__"]

_MENOR32, _MAIOR32 = -2**31, 2**31 - 1


def _inteiro(funcao, nome, valor):
    """`valor` as the command line reads an integer option, or TypeError/ValueError naming
    the public function and its argument."""
    if isinstance(valor, bool) or not isinstance(valor, _numbers.Integral):
        raise TypeError(f"{funcao}: {nome} espera um numero inteiro, nao {valor!r}")
    valor = int(valor)
    if not _MENOR32 <= valor <= _MAIOR32:
        raise ValueError(f"{funcao}: {nome} espera um numero inteiro de 32 bits "
                         f"(de {_MENOR32} a {_MAIOR32}), nao {valor}")
    return valor


def _caminho(funcao, nome, valor):
    if not isinstance(valor, (str, bytes, _os.PathLike)):
        raise TypeError(f"{funcao}: {nome} espera um nome de arquivo, nao {valor!r}")
    valor = _os.fsdecode(_os.fspath(valor))
    if not valor:
        raise ValueError(f"{funcao}: {nome} espera um nome de arquivo")
    return valor


def _entrada(funcao, nome, valor):
    """A file to be read, refused as open() would refuse it, with an OSError: missing,
    FileNotFoundError; a folder, IsADirectoryError; unreadable, PermissionError."""
    valor = _caminho(funcao, nome, valor)
    if not _os.path.exists(valor):
        raise FileNotFoundError(_errno.ENOENT, f"{funcao}: {nome}: arquivo nao encontrado", valor)
    if _os.path.isdir(valor):
        raise IsADirectoryError(_errno.EISDIR, f"{funcao}: {nome}: e uma pasta", valor)
    if not _os.access(valor, _os.R_OK):
        raise PermissionError(_errno.EACCES, f"{funcao}: {nome}: sem permissao de leitura", valor)
    return valor


def _caminho_ou_nada(funcao, nome, valor):
    return None if valor is None else _caminho(funcao, nome, valor)


def _entrada_ou_nada(funcao, nome, valor):
    return None if valor is None else _entrada(funcao, nome, valor)


def _sim_ou_nao(funcao, nome, valor):
    if not isinstance(valor, (bool, _np.bool_)):
        raise TypeError(f"{funcao}: {nome} espera True ou False, nao {valor!r}")
    return bool(valor)


def _numero(funcao, nome, valor):
    """A real number of the type the solver's settings take; their values are its to check."""
    if isinstance(valor, bool) or not isinstance(valor, _numbers.Real):
        raise TypeError(f"{funcao}: {nome} espera um numero, nao {valor!r}")
    return valor


class Instancia:
    """A columns file's model as arrays.

    matriz            scipy.sparse.csc_matrix (int8 ones): one row per task that some column
                      holds, in ascending task number, one column per column of the file; made
                      when first asked for, the one use of SciPy
    tarefas           task number of each row (int32)
    custos, deposito, minutos, numero
                      each column's cost, depot, working minutes and number (int32)
    num_tarefas       the task count of the file's header
    linha_garagens    the depot line of the header, as written
    parametros        the generator's parameters (the card beside the file, or those of gerar);
                      None without a card
    fora_das_colunas  task numbers the covering pass left out (from the card, or gerar)
    programa, versao  the program that wrote the card and its version, or None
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
        # Made a SciPy matrix on first use only: nothing else here needs SciPy.
        self._csc = (campos["indptr"], campos["indices"], campos["dados"])
        self._matriz = None
        self.parametros = campos["parametros"]
        self.fora_das_colunas = campos["fora_das_colunas"]
        self.programa = campos["programa"]
        self.versao = campos["versao"]
        self.arquivo = arquivo

    @property
    def matriz(self):
        if self._matriz is None:
            try:
                import scipy.sparse as sparse
            except ImportError as e:
                raise ModuleNotFoundError(
                    "Instancia.matriz e uma scipy.sparse.csc_matrix e precisa do SciPy, que nao "
                    "esta instalado (Debian: python3-scipy; pip: scipy); o resto do modulo vorel "
                    "funciona sem ele", name="scipy") from e
            indptr, indices, dados = self._csc
            self._matriz = sparse.csc_matrix((dados, indices, indptr), shape=self._forma(),
                                             copy=False)
            self._matriz.has_sorted_indices = True
        return self._matriz

    @matriz.setter
    def matriz(self, valor):
        self._matriz = valor

    def _forma(self):
        if self._matriz is not None:
            return self._matriz.shape
        return len(self.tarefas), len(self.custos)

    def _partes(self):
        """(indptr, indices, data) of the matrix as it stands, in compressed columns with each
        column's rows ascending: the arrays read, or those of a matriz set or changed since."""
        if self._matriz is None:
            return self._csc
        m = self._matriz.tocsc()
        m.sort_indices()
        return m.indptr, m.indices, m.data

    @property
    def num_linhas(self):
        return self._forma()[0]

    @property
    def num_colunas(self):
        return self._forma()[1]

    def __repr__(self):
        origem = f" de {self.arquivo!r}" if self.arquivo else ""
        return (f"<vorel.Instancia{origem}: {self.num_linhas} linhas, {self.num_colunas} colunas, "
                f"{len(self._partes()[1])} nao nulos>")

    def __eq__(self, outra):
        """The same model and header; the card's parameters when both have them."""
        if not isinstance(outra, Instancia):
            return NotImplemented
        if (self.num_tarefas, self.linha_garagens) != (outra.num_tarefas, outra.linha_garagens):
            return False
        for nome in ("custos", "deposito", "minutos", "numero", "tarefas"):
            if not _np.array_equal(getattr(self, nome), getattr(outra, nome)):
                return False
        if self._forma() != outra._forma() or not all(
                _np.array_equal(a, b) for a, b in zip(self._partes(), outra._partes())):
            return False
        if self.parametros is not None and outra.parametros is not None:
            return (self.parametros == outra.parametros
                    and self.fora_das_colunas == outra.fora_das_colunas)
        return True

    __hash__ = None

    def escrever(self, caminho):
        """Writes the instance as a columns file (complete or not at all), and beside it the
        card "<caminho>.json" when its parameters are known, so that vorel-verifica checks it
        against them."""
        _escrever(self, _caminho("Instancia.escrever", "caminho", caminho))


def _escrever(inst, caminho):
    indptr, indices, _dados = inst._partes()
    _vorel._escrever(
        caminho, int(inst.num_tarefas), inst.linha_garagens,
        _np.ascontiguousarray(inst.numero, dtype=_np.int32),
        _np.ascontiguousarray(inst.custos, dtype=_np.int32),
        _np.ascontiguousarray(inst.deposito, dtype=_np.int32),
        _np.ascontiguousarray(inst.minutos, dtype=_np.int32),
        _np.ascontiguousarray(indptr, dtype=_np.int64),
        _np.ascontiguousarray(indices, dtype=_np.int32),
        _np.ascontiguousarray(inst.tarefas, dtype=_np.int32),
        inst.parametros, list(inst.fora_das_colunas or []))


def ler(caminho):
    """Reads a columns file into an Instancia, on several threads; a name ending in .gz is
    decompressed into TMPDIR first, never beside the file. A faulty file raises vorel.Erro with
    the message of the project's reader (file and line), a spoiled or cut .gz with the tools'
    own message."""
    caminho = _entrada("ler", "caminho", caminho)
    return Instancia(_vorel._ler(caminho), arquivo=caminho)


# The instance's parameters, from the one table the tools read (generate/opcoes.h): each as
# (keyword, card field, whether an integer, whether gerar takes it), with vorel-gera's defaults.
_TABELA = _vorel._tabela()
_PADROES = _vorel._parametros_padrao()
_DE_GERAR = tuple(palavra for palavra, _campo, _inteiro, de_gerar in _TABELA if de_gerar)


def _parametros(funcao, dados, com_tetos=True, do_grafo=False):
    """The instance's parameters in `dados` (gerar's keywords or the card's fields; the others
    take vorel-gera's defaults) checked as the command line checks them, with the same words,
    as the card names them; `com_tetos`, with vorel-gera's caps, as the calls that draw the
    columns take them; `do_grafo`, for a route from the parameters alone, whose columns come
    from the tasks' graph (aceite 99 or more)."""
    valores = {}
    for palavra, campo, inteiro, _de_gerar in _TABELA:
        valor = dados.get(palavra, dados.get(campo, _PADROES[campo]))
        if inteiro:
            valor = _inteiro(funcao, palavra, valor)
        elif not isinstance(valor, str):
            raise TypeError(f"{funcao}: {palavra} espera um texto, nao {valor!r}")
        valores[campo] = valor
    recusa = _vorel._recusa(valores, com_tetos, do_grafo)
    if recusa:
        raise ValueError(f"{funcao}: {recusa}")
    return valores


def _desconhecidos(funcao, dados, conhecidos):
    estranhos = sorted(map(str, set(dados) - set(conhecidos)))
    if estranhos:
        raise TypeError(f"{funcao}: argumento desconhecido: {', '.join(estranhos)}")


def _com_parametros(padrao):
    """Gives the decorated function's signature the table's keywords of gerar in place of its
    **parametros, with their defaults (or `padrao`), so that help() lists them."""
    def decorar(funcao):
        assinatura = _inspect.signature(funcao)
        antes = [p for p in assinatura.parameters.values() if p.kind != p.VAR_KEYWORD]
        nomeados = [_inspect.Parameter(palavra, _inspect.Parameter.KEYWORD_ONLY,
                                       default=_PADROES[palavra] if padrao is _PADROES
                                       else padrao)
                    for palavra in _DE_GERAR]
        funcao.__signature__ = assinatura.replace(parameters=antes + nomeados)
        return funcao
    return decorar


@_com_parametros(_PADROES)
def gerar(**parametros):
    """The instance vorel-gera writes for these parameters (tarefas, locais, garagens, aceite,
    min_tarefas, max_tarefas, semente), straight from the generators, with no file. Refuses
    (vorel.Erro) when its arrays would not fit in the memory available; arguments that are not
    integers raise TypeError, values the command line refuses ValueError, in its words."""
    _desconhecidos("gerar", parametros, _DE_GERAR)
    return Instancia(_vorel._gerar(_parametros("gerar", parametros)))


def escrever(instancia, caminho):
    """Writes `instancia` as a columns file, with its card (Instancia.escrever)."""
    if not isinstance(instancia, Instancia):
        raise TypeError(f"escrever: instancia espera uma vorel.Instancia, nao {instancia!r}")
    _escrever(instancia, _caminho("escrever", "caminho", caminho))


class _Registro:
    """The solver's log, which it writes to file descriptor 2, taken through a pipe for the
    call and handed to `logger` line by line when it ends: a handler that writes to standard
    error while the pipe stands in for it would feed its own input."""

    def __init__(self, logger):
        self.logger, self.linhas = logger, []

    def __enter__(self):
        if _sys.stderr is not None:
            _sys.stderr.flush()
        leitura, escrita = _os.pipe()
        self.antes = _os.dup(2)
        _os.dup2(escrita, 2)
        _os.close(escrita)
        # Drained all along, so that a full pipe never stops the solve.
        self.leitor = _threading.Thread(target=self._ler, args=(leitura,), daemon=True)
        self.leitor.start()
        return self

    def _ler(self, leitura):
        with open(leitura, "r", errors="replace") as f:
            self.linhas.extend(linha.rstrip("\n") for linha in f)

    def __exit__(self, *excecao):
        _os.dup2(self.antes, 2)
        _os.close(self.antes)
        self.leitor.join()
        for linha in self.linhas:
            self.logger.info("%s", linha)
        return False


class _Nada:
    """An argument not given, where None is a value the checks refuse."""

    def __repr__(self):
        return "<nao dado>"


_NADA = _Nada()


# The solve's settings resolver takes, from the one table of them that vorel-resolve's options
# come from too (solver/ajustes.h): (keyword, whether an integer, default, the option and its
# value's name, its help line, what None means), the default None where the solver chooses.
_AJUSTES = _vorel._ajustes()
_DE_RESOLVER = tuple(linha[0] for linha in _AJUSTES)


def _com_ajustes(funcao):
    """Gives the decorated function's signature the table's settings it does not name itself,
    keyword-only, with their defaults, and its docstring their lines of vorel-resolve --help,
    so that help() lists them."""
    assinatura = _inspect.signature(funcao)
    antes = [p for p in assinatura.parameters.values() if p.kind != p.VAR_KEYWORD]
    resto = [p for p in assinatura.parameters.values() if p.kind == p.VAR_KEYWORD]
    nomeados = [_inspect.Parameter(linha[0], _inspect.Parameter.KEYWORD_ONLY, default=linha[2])
                for linha in _AJUSTES if linha[0] not in assinatura.parameters]
    funcao.__signature__ = assinatura.replace(parameters=antes + nomeados + resto)
    if funcao.__doc__ is None:  # python -OO
        return funcao
    funcao.__doc__ = funcao.__doc__.rstrip() + "\n" + "".join(
        _textwrap.fill(f"{palavra} ({opcao}): {ajuda}"
                       + (f" (None: {nenhum})" if padrao is None else ""), 92,
                       initial_indent="    ", subsequent_indent="        ") + "\n"
        for palavra, _inteiro, padrao, opcao, ajuda, nenhum in _AJUSTES) + "    "
    return funcao


def _ajustes(funcao, dados):
    """The settings in `dados` that were given (None where the default is None is not), each of
    the type its option reads, for the solver's reader to take with its range and words."""
    dados_ = {}
    for palavra, inteiro, padrao, *_ajuda in _AJUSTES:
        valor = dados.get(palavra, padrao)
        if valor is None and padrao is None:
            continue
        if inteiro:
            if isinstance(valor, bool) or not isinstance(valor, _numbers.Integral):
                raise TypeError(f"{funcao}: {palavra} espera um numero inteiro, nao {valor!r}")
            dados_[palavra] = int(valor)
        else:
            dados_[palavra] = float(_numero(funcao, palavra, valor))
    return dados_


@_com_parametros(None)
@_com_ajustes
def resolver(instancia_ou_caminho=_NADA, cobertura=True, tempo=None, *, solucao=None,
             certificado=None, registro=None, **parametros):
    """Solves the model with proof, as vorel-resolve does, and returns the object vorel-resolve
    --json writes (docs/json.md), field for field, as plain lists, numbers and texts (so that
    json.dumps takes it), with "programa": "vorel" and no JSON file; and besides:

    indices_na_matriz   the chosen columns as indices into Instancia.matriz, from 0
                        (escolhidas are their numbers in the file, from 1)
    pesos, denominador  the certificate: task t weighs pesos[t - 1] / denominador (None when
                        no certificate was made, or for a search-tree certificate)

    Among the object's fields: arquivo (the columns file, or None), parametros (the instance's,
    the card's keys, or None), resposta ("otimo", "inviavel", "sem_prova", "sem_solucao",
    "sem_resposta"), custo, limite (what is proven: no solution costs less), limite_linear,
    escolhidas, custos_escolhidas, tempos and opcoes (the settings below, as given; memoria
    in GiB).

    An Instancia read from a file is solved from that file; any other is written to a
    temporary columns file first. In place of either, gerar's parameters (tarefas=,
    semente=, ...; those not given take gerar's defaults) solve the instance vorel-gera would
    write for them, with no columns file: its columns come from the tasks' graph, with the
    numbers they would have in the file, as vorel-resolve --tarefas ... does. That route needs
    aceite 99 or more (ValueError otherwise). `solucao` and `certificado` keep those files.
    Quiet unless `registro` is given: True sends the solver's log to
    logging.getLogger("vorel"), a logging.Logger to that logger, at INFO, when the call ends.

    The solver's settings are vorel-resolve's options, from the same table, read as it reads
    them and refused in its words, named by the keyword (ValueError; TypeError for a value
    of another type); None, where it is the default, leaves the choice to the solver, as
    leaving the option out does:
    """
    _desconhecidos("resolver", parametros, _DE_GERAR + _DE_RESOLVER)
    ajustes = _ajustes("resolver", {"tempo": tempo, **{nome: parametros.pop(nome)
                                                        for nome in _DE_RESOLVER
                                                        if nome in parametros}})
    dados = {nome: valor for nome, valor in parametros.items() if valor is not None}
    grafo = arquivo = parametros = None
    colunas = ""
    if instancia_ou_caminho is _NADA:
        if not dados:
            raise ValueError("resolver: falta a instancia: uma vorel.Instancia, um arquivo de "
                             "colunas ou os parametros de gerar (tarefas=..., semente=...)")
        grafo = _parametros("resolver", dados, do_grafo=True)
    elif dados:
        raise ValueError(f"resolver: a instancia ou os parametros de gerar, nao ambos: "
                         f"instancia_ou_caminho e {', '.join(dados)}")
    elif isinstance(instancia_ou_caminho, Instancia):
        arquivo = colunas = instancia_ou_caminho.arquivo
        parametros = instancia_ou_caminho.parametros
    else:
        arquivo = colunas = _caminho("resolver", "instancia_ou_caminho", instancia_ou_caminho)
    cobertura = _sim_ou_nao("resolver", "cobertura", cobertura)
    solucao = _caminho_ou_nada("resolver", "solucao", solucao)
    certificado = _caminho_ou_nada("resolver", "certificado", certificado)
    if registro is not None and registro is not True and not isinstance(registro, _logging.Logger):
        raise TypeError(f"resolver: registro espera True ou um logging.Logger, nao {registro!r}")
    logger = _logging.getLogger("vorel") if registro is True else registro
    if arquivo is not None:
        _entrada("resolver", "instancia_ou_caminho", arquivo)

    pasta = _tempfile.mkdtemp(prefix="vorel-")
    try:
        if colunas is None:
            colunas = _os.path.join(pasta, "colunas.txt")
            _escrever(instancia_ou_caminho, colunas)
        # Always written, for the weights; kept only when asked for.
        arquivo_certificado = (certificado if certificado is not None
                               else _os.path.join(pasta, "certificado.txt"))

        def chamar(silencioso):
            return _vorel._resolver(colunas, grafo, arquivo, parametros, cobertura,
                                    "" if solucao is None else solucao,
                                    arquivo_certificado, certificado is not None, silencioso,
                                    ajustes)

        if logger is None:
            return chamar(True)
        with _Registro(logger):
            return chamar(False)
    finally:
        _shutil.rmtree(pasta, ignore_errors=True)


@_com_parametros(None)
def verificar(caminho=None, solucao=None, certificado=None, cobertura=None, **parametros):
    """The verifier's answer, as the dict of vorel-verifica --json (docs/json.md), with
    "programa": "vorel":

    verificar(caminho)  the columns file against the tasks drawn again with the parameters of
                        its card (or vorel-gera's defaults), those given here winning, as
                        vorel-verifica --resumo: valido, violacoes, fora_das_colunas, resumo...
    verificar(caminho, solucao=..., certificado=...)
                        a solution file, a certificate file or both against the columns file:
                        valido and mensagem (the verdict), solucao, certificado (each file's
                        own, with the bound a valid certificate proves), otima
    verificar(solucao=..., certificado=..., tarefas=..., semente=...)
                        the same from gerar's parameters, with no columns file, as
                        vorel-verifica --tarefas ...: the columns decoded from the tasks' graph
                        (aceite 99 or more)

    The model is `cobertura`'s when given (False: the partition, as --particao), else the one
    the files were written for (their "modelo" line), as vorel-verifica takes it: files of
    another model than the one asked for, or two files that disagree, fail the check (valido
    False, the mensagem naming both). A file that does not exist raises FileNotFoundError.
    """
    _desconhecidos("verificar", parametros, _DE_GERAR)
    dados = {nome: _inteiro("verificar", nome, valor) for nome, valor in parametros.items()
             if valor is not None}
    solucao = _entrada_ou_nada("verificar", "solucao", solucao)
    certificado = _entrada_ou_nada("verificar", "certificado", certificado)
    if cobertura is not None:
        cobertura = _sim_ou_nao("verificar", "cobertura", cobertura)
    resposta = solucao is not None or certificado is not None
    if caminho is None:
        if not resposta or not dados:
            raise ValueError("verificar: falta o arquivo de colunas (ou, com solucao ou "
                             "certificado, os parametros de gerar: tarefas=..., semente=...)")
        return _vorel._conferir(None, _parametros("verificar", dados, com_tetos=False,
                                                  do_grafo=True),
                                solucao or "", certificado or "", cobertura)
    caminho = _entrada("verificar", "caminho", caminho)
    if resposta:
        if dados:
            raise ValueError(f"verificar: {', '.join(dados)}: nao vale com solucao ou "
                             f"certificado e um arquivo de colunas")
        return _vorel._conferir(caminho, None, solucao or "", certificado or "", cobertura)
    if cobertura is not None:
        raise ValueError("verificar: cobertura vale apenas com solucao ou certificado")
    return _vorel._verificar_arquivo(caminho, dados)


def _pares(nome, pares, tamanhos):
    """`pares` as a list of tuples of task numbers, with a weight when three long."""
    lista = []
    for par in pares:
        if not isinstance(par, (tuple, list)) or len(par) not in tamanhos:
            raise TypeError(f"precificar: {nome} espera pares de tarefas "
                            f"{'(A, B) ou (A, B, peso)' if 3 in tamanhos else '(A, B)'}, "
                            f"nao {par!r}")
        a, b = (_inteiro("precificar", nome, t) for t in par[:2])
        if len(tamanhos) > 1:
            lista.append((a, b, float(_numero("precificar", nome, par[2] if len(par) > 2 else 0))))
        else:
            lista.append((a, b))
    return lista


def precificar(instancia, pesos, k, *, limite=None, sem_custo=False, proibidas=(),
               forcadas=()):
    """The k chains of least reduced cost of an instance under weights per task, found over
    the tasks' graph with no columns file: for a column generation of one's own.

    instancia   the instance's parameters: a dict of gerar's (those left out take gerar's
                defaults), or Instancia.parametros as gerar and ler (with a card) give it, or
                an Instancia that has them. The module keeps the last instance drawn, with
                the pricer's tables, for the next call with the same parameters. aceite
                must be 99 or more (ValueError otherwise).
    pesos       one weight per task of the instance, task 1 first; a chain's reduced cost is
                its cost less its tasks' weights
    k           how many chains, at most
    limite      only chains of reduced cost below this
    sem_custo   phase one: every column costs 0 in the reduced cost
    proibidas   follow-on pairs (A, B): no chain holds task B right after task A
    forcadas    pairs (A, B) or (A, B, peso): a chain that holds A holds B right after it, and
                one that holds B holds A right before it; peso is taken off the reduced cost
                of a chain that holds the pair

    Returns a list, least reduced cost first and equal ones by the lower number, of dicts:
    "tarefas" (task numbers, from 1, in chain order), "custo" (the column's cost in the file,
    also under sem_custo), "numero" (its number in the file vorel-gera would write, from 1)
    and "custo_reduzido". Releases the interpreter lock while it works.
    """
    if isinstance(instancia, Instancia):
        if instancia.parametros is None:
            raise ValueError("precificar: a instancia nao tem parametros (lida sem ficha): "
                             "de os parametros de gerar num dict")
        instancia = instancia.parametros
    if not isinstance(instancia, dict):
        raise TypeError(f"precificar: instancia espera um dict dos parametros de gerar ou uma "
                        f"vorel.Instancia, nao {instancia!r}")
    estranhos = set(instancia) - {nome for linha in _TABELA for nome in linha[:2]}
    if estranhos:
        raise ValueError(f"precificar: instancia tem parametros que gerar nao conhece: "
                         f"{', '.join(sorted(map(str, estranhos)))}")
    parametros = _parametros("precificar", instancia, do_grafo=True)
    try:
        pesos = _np.asarray(pesos, dtype=_np.float64)
    except (TypeError, ValueError):
        raise TypeError(f"precificar: pesos espera uma sequencia de numeros, nao {pesos!r}") \
            from None
    if pesos.ndim != 1:
        raise ValueError(f"precificar: pesos espera uma sequencia de numeros, um por tarefa, "
                         f"nao um arranjo de forma {pesos.shape}")
    if not _np.isfinite(pesos).all():
        raise ValueError("precificar: pesos espera numeros finitos")
    k = _inteiro("precificar", "k", k)
    if k < 1:
        raise ValueError(f"precificar: k espera um inteiro acima de 0, nao {k}")
    if limite is not None:
        limite = float(_numero("precificar", "limite", limite))
    return _vorel._precificar(parametros, pesos.tolist(), k, limite,
                              _sim_ou_nao("precificar", "sem_custo", sem_custo),
                              _pares("proibidas", proibidas, (2,)),
                              _pares("forcadas", forcadas, (2, 3)))
