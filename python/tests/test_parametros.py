"""The instance from its parameters alone: vorel.resolver against the file vorel.gerar writes and
against vorel-resolve from the same options, and vorel.precificar against a scan of every
column. Run by CTest with PYTHONPATH on the build's package and VOREL_BIN on its programs."""

import json
import os
import subprocess
import threading
import time

import numpy as np
import pytest

import vorel

BIN = os.environ.get("VOREL_BIN", "")


def programa(nome):
    caminho = os.path.join(BIN, nome)
    if not os.access(caminho, os.X_OK):
        pytest.skip(f"{nome} nao encontrado (VOREL_BIN)")
    return caminho


def opcoes(parametros):
    return [a for nome, valor in parametros.items()
            for a in ("--" + nome.replace("_", "-"), str(valor))]


# Small seeded instances; with min_tarefas 1 some partitions exist, others are infeasible.
INSTANCIAS = [
    dict(tarefas=30, semente=3),
    dict(tarefas=40, semente=3, max_tarefas=8, locais=7),
    dict(tarefas=12, semente=4, min_tarefas=1),
    dict(tarefas=25, semente=9, garagens=2, locais=5, min_tarefas=1, max_tarefas=5),
    dict(tarefas=45, semente=12, aceite=99),
    # Its covering optimum takes a search tree (115 nodes), whose branches are follow-on pairs.
    dict(tarefas=80, semente=11),
]

# The run's own fields, and Python's beside vorel-resolve's.
DA_EXECUCAO = {"programa", "tempos", "memoria_pico", "arquivos"}
DO_PYTHON = {"indices_na_matriz", "pesos", "denominador"}


@pytest.mark.parametrize("parametros", INSTANCIAS, ids=str)
def test_resolver_dos_parametros_como_do_arquivo_e_como_o_vorel_resolve(tmp_path, parametros):
    inst = vorel.gerar(**parametros)
    arquivo = tmp_path / "c.txt"
    inst.escrever(arquivo)
    for cobertura in (True, False):
        sol, cert = tmp_path / "s.txt", tmp_path / "k.txt"
        r = vorel.resolver(cobertura=cobertura, solucao=sol, certificado=cert, **parametros)
        f = vorel.resolver(arquivo, cobertura=cobertura, certificado=tmp_path / "kf.txt")
        caso = (parametros, cobertura)
        for campo in ("modelo", "resposta", "custo", "limite", "linhas", "colunas"):
            assert r[campo] == f[campo], (campo, caso)
        # Both name the instance by its parameters; the file's run names its file too.
        assert r["parametros"] == f["parametros"] == inst.parametros, caso
        assert r["arquivo"] is None and f["arquivo"] == str(arquivo), caso
        assert r["resposta"] in ("otimo", "inviavel"), caso
        # Numbered as in the file: the costs and the rows of the columns it names there.
        escolhidas = np.array(r["escolhidas"], dtype=np.int64) - 1
        assert r["indices_na_matriz"] == escolhidas.tolist(), caso
        assert inst.custos[escolhidas].tolist() == r["custos_escolhidas"], caso
        assert inst.custos[escolhidas].sum() == (r["custo"] or 0), caso
        if r["resposta"] == "otimo":
            cobertas = inst.matriz[:, escolhidas].sum(axis=1)
            assert (cobertas >= 1).all() if cobertura else (cobertas == 1).all(), caso
        # The files it wrote hold against the file, as the verifier judges them.
        v = vorel.verificar(arquivo, solucao=sol if r["custo"] is not None else None,
                            certificado=cert, cobertura=cobertura)
        assert v["valido"], (v, caso)
        # vorel-resolve from the same options: the same summary.
        args = [programa("vorel-resolve"), "--silencioso", "--json", "r.json", "--certificado",
                "kr.txt", *opcoes(parametros)]
        c = subprocess.run(args + (["--cobertura"] if cobertura else ["--particao"]), cwd=tmp_path,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        assert c.returncode == 0, c.stderr
        # The files name the instance as vorel-resolve's do, from the parameters and from the
        # file with its card.
        linhas = [[l for l in (tmp_path / k).read_text().splitlines() if l.startswith("instancia")]
                  for k in ("k.txt", "kf.txt", "kr.txt")]
        assert len(linhas[0]) == 1 and linhas[0] == linhas[1] == linhas[2], (linhas, caso)
        j = json.loads((tmp_path / "r.json").read_text())
        # The dict is JSON as it stands, and the object's: the same names, the same values.
        r = json.loads(json.dumps(r))
        assert set(r) == set(j) | DO_PYTHON, caso
        assert r["programa"] == "vorel" and r["arquivos"]["json"] is None, caso
        for campo in set(j) - DA_EXECUCAO:
            assert j[campo] == r[campo], (campo, caso)


def colunas_do_arquivo(inst):
    """Every column of the file as (number, cost, tasks in chain order): the rows of a column
    ascend, and so do the tasks of a chain."""
    m = inst.matriz
    return [(int(inst.numero[j]), int(inst.custos[j]),
             inst.tarefas[m.indices[m.indptr[j]:m.indptr[j + 1]]].tolist())
            for j in range(inst.num_colunas)]


def varredura(colunas, pesos, k, limite=None, sem_custo=False, proibidas=(), forcadas=()):
    """The k least reduced costs by a scan of every column, the pairs applied by hand."""
    achadas = []
    for numero, custo, tarefas in colunas:
        seguidas = set(zip(tarefas, tarefas[1:]))
        if any(p in seguidas for p in proibidas):
            continue
        rc = 0.0 if sem_custo else float(custo)
        for t in tarefas:
            rc -= pesos[t - 1]
        valida = True
        for a, b, peso in forcadas:
            # A without B right after it, or B without A right before it.
            if (a in tarefas or b in tarefas) and (a, b) not in seguidas:
                valida = False
            elif (a, b) in seguidas:
                rc -= peso
        if valida and (limite is None or rc < limite):
            achadas.append((rc, numero, custo, tarefas))
    achadas.sort(key=lambda x: (x[0], x[1]))
    return achadas[:k]


def conferir(dadas, esperadas, caso):
    assert [c["numero"] for c in dadas] == [e[1] for e in esperadas], caso
    for c, (rc, numero, custo, tarefas) in zip(dadas, esperadas):
        assert (c["tarefas"], c["custo"]) == (tarefas, custo), (numero, caso)
        assert c["custo_reduzido"] == pytest.approx(rc, rel=1e-12, abs=1e-9), (numero, caso)


PRECIFICADAS = [
    dict(tarefas=20, semente=1),
    dict(tarefas=30, semente=5, max_tarefas=6, locais=6),
    dict(tarefas=25, semente=8, min_tarefas=1, garagens=2, locais=4),
    dict(tarefas=40, semente=2, max_tarefas=5),
]


@pytest.mark.parametrize("parametros", PRECIFICADAS, ids=str)
def test_precificar_como_a_varredura_de_todas_as_colunas(parametros):
    inst = vorel.gerar(**parametros)
    colunas = colunas_do_arquivo(inst)
    n = inst.num_tarefas
    rng = np.random.default_rng(parametros["semente"])
    media = float(np.mean(inst.custos)) / 4
    casos = [
        # Random weights around a column's share of a task; then the whole list.
        dict(pesos=rng.uniform(0, 2 * media, n), k=7),
        dict(pesos=rng.uniform(0, 2 * media, n), k=10**6),
        # Whole weights, and none at all: ties everywhere, settled by the lower number.
        dict(pesos=rng.integers(0, 3, n).astype(float) * 100, k=25),
        dict(pesos=np.zeros(n), k=40),
        dict(pesos=rng.uniform(0, 2 * media, n), k=50, limite=0.0),
        dict(pesos=rng.uniform(0, 1, n), k=30, sem_custo=True),
        dict(pesos=rng.uniform(0, 1, n), k=30, sem_custo=True, limite=-1.5),
    ]
    for caso in casos:
        pesos = caso.pop("pesos")
        dadas = vorel.precificar(inst.parametros, pesos, **caso)
        conferir(dadas, varredura(colunas, pesos, **caso), (parametros, caso))
    # Pairs that bite: taken from the best chains under the weights, so that forbidding one
    # moves the answer, and forcing one moves it too.
    pesos = rng.uniform(0, 2 * media, n)
    melhores = varredura(colunas, pesos, 10**6)
    longas = [c[3] for c in melhores if len(c[3]) >= 3]
    a, b = longas[0][0], longas[0][1]
    c, d = longas[-1][-2], longas[-1][-1]
    livres = vorel.precificar(parametros, pesos, 12)
    for proibidas, forcadas in [([(a, b)], []), ([], [(c, d, 0.0)]), ([], [(c, d, 250.5)]),
                                ([(a, b)], [(c, d, -40.0)])]:
        caso = dict(k=12, proibidas=proibidas, forcadas=forcadas)
        dadas = vorel.precificar(parametros, pesos, **caso)
        conferir(dadas, varredura(colunas, pesos, **caso), (parametros, caso))
        assert dadas != livres, caso
        if proibidas:
            assert all((a, b) not in set(zip(x["tarefas"], x["tarefas"][1:])) for x in dadas)


def test_precificar_com_os_parametros_de_cada_forma():
    """A dict of gerar's names (the rest at its defaults), the card's dict and the Instancia
    name the same instance."""
    inst = vorel.gerar(tarefas=18, semente=6)
    pesos = np.linspace(0, 600, 18)
    formas = [dict(tarefas=18, semente=6), inst.parametros, inst]
    respostas = [vorel.precificar(f, pesos, 5) for f in formas]
    assert respostas[0] == respostas[1] == respostas[2]
    assert len(respostas[0]) == 5
    # The module keeps the last instance drawn: another one in between changes nothing.
    outra = vorel.precificar(dict(tarefas=18, semente=7), pesos, 5)
    assert outra != respostas[0]
    assert vorel.precificar(formas[0], pesos, 5) == respostas[0]


def resolve_aceite_50(tmp_path, funcao):
    """vorel-resolve's refusal of --aceite 50 from the parameters, in Python's words: the
    keyword where it names the option, and the public function."""
    r = subprocess.run([programa("vorel-resolve"), "--tarefas", "20", "--aceite", "50"],
                       cwd=tmp_path, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert r.returncode == 1 and r.stdout == ""
    mensagem = r.stderr.strip().removeprefix("vorel-resolve: ")
    assert mensagem.startswith("--aceite 50 aceita so uma parte") and "--aceite 99" in mensagem
    return f"{funcao}: " + mensagem.replace("--aceite", "aceite")


RECUSADAS = [
    # (call, exception, message; a function's name alone: the command line's refusal of an
    # acceptance below 99, in that function's words)
    (lambda: vorel.resolver("c.txt", tarefas=20, semente=1), ValueError,
     "resolver: a instancia ou os parametros de gerar, nao ambos: instancia_ou_caminho e "
     "tarefas, semente"),
    (lambda: vorel.resolver(), ValueError,
     "resolver: falta a instancia: uma vorel.Instancia, um arquivo de colunas ou os parametros "
     "de gerar (tarefas=..., semente=...)"),
    (lambda: vorel.resolver(cobertura=False), ValueError,
     "resolver: falta a instancia: uma vorel.Instancia, um arquivo de colunas ou os parametros "
     "de gerar (tarefas=..., semente=...)"),
    (lambda: vorel.resolver(tarefas=20, aceite=50), ValueError, "resolver"),
    (lambda: vorel.resolver(tarefas=20, semente="1"), TypeError,
     "resolver: semente espera um numero inteiro, nao '1'"),
    (lambda: vorel.resolver(tarefas=10001), ValueError,
     "resolver: tarefas aceita ate 10000: '10001'"),
    (lambda: vorel.resolver(tarefas=20, garagens=1), ValueError,
     "resolver: garagens deve estar entre 2 e 10, o numero de locais (recebido 1)."),
    (lambda: vorel.resolver(tarefas=20, garagem=2), TypeError,
     "resolver: argumento desconhecido: garagem"),
    # The budget in GiB, refused in the command line's words (--memoria 0).
    (lambda: vorel.resolver(tarefas=20, memoria=0), ValueError,
     "memoria espera um numero de GiB de 0.001 a 1000000, nao '0'"),
    (lambda: vorel.resolver(tarefas=20, memoria=2e6), ValueError,
     "memoria espera um numero de GiB de 0.001 a 1000000, nao '2000000'"),
    (lambda: vorel.resolver(tarefas=20, memoria="1"), TypeError,
     "resolver: memoria espera um numero, nao '1'"),
    (lambda: vorel.precificar({"tarefas": 20}, [1.0] * 19, 3), ValueError,
     "precificar: pesos tem 19 valores, e a instancia tem 20 tarefas (um peso por tarefa, a "
     "tarefa 1 primeiro)"),
    (lambda: vorel.precificar({"tarefas": 20, "aceite": 50}, [0.0] * 20, 3), ValueError,
     "precificar"),
    (lambda: vorel.verificar(solucao=__file__, tarefas=20, aceite=50), ValueError, "verificar"),
    (lambda: vorel.precificar({"tarefas": 20}, [0.0] * 20, 0), ValueError,
     "precificar: k espera um inteiro acima de 0, nao 0"),
    (lambda: vorel.precificar({"tarefas": 20}, [0.0] * 20, 3, proibidas=[(3, 21)]), ValueError,
     "precificar: a seguida (3, 21) cita uma tarefa fora de 1 a 20"),
    (lambda: vorel.precificar({"tarefas": 20}, [0.0] * 20, 3, forcadas=[(3,)]), TypeError,
     "precificar: forcadas espera pares de tarefas (A, B) ou (A, B, peso), nao (3,)"),
    (lambda: vorel.precificar({"tarefa": 20}, [0.0] * 20, 3), ValueError,
     "precificar: instancia tem parametros que gerar nao conhece: tarefa"),
    (lambda: vorel.precificar(20, [0.0] * 20, 3), TypeError,
     "precificar: instancia espera um dict dos parametros de gerar ou uma vorel.Instancia, "
     "nao 20"),
    (lambda: vorel.precificar({"tarefas": 20}, [[0.0] * 20], 3), ValueError,
     "precificar: pesos espera uma sequencia de numeros, um por tarefa, nao um arranjo de "
     "forma (1, 20)"),
    (lambda: vorel.precificar({"tarefas": 20}, [float("nan")] * 20, 3), ValueError,
     "precificar: pesos espera numeros finitos"),
]


@pytest.mark.parametrize("caso", range(len(RECUSADAS)))
def test_chamadas_recusadas(tmp_path, caso):
    chamada, excecao, mensagem = RECUSADAS[caso]
    with pytest.raises(excecao) as e:
        chamada()
    # An acceptance below 99 is refused in the words of the command line, which name the
    # file route.
    if mensagem in ("resolver", "precificar", "verificar"):
        mensagem = resolve_aceite_50(tmp_path, mensagem)
    assert str(e.value) == mensagem, caso


def test_precificar_solta_o_interpretador_e_atende_linhas_a_vez():
    """Calls from several threads, on two instances in turn, give the answers of calls one at a
    time (the module keeps one instance and its pricer's tables); a long call leaves the
    interpreter to the others."""
    a, b = dict(tarefas=50, semente=1), dict(tarefas=50, semente=2)
    pesos = np.random.default_rng(4).uniform(0, 400, 50)
    esperadas = {0: vorel.precificar(a, pesos, 20), 1: vorel.precificar(b, pesos, 20)}
    falhas = []

    def trabalhar(primeira):
        for i in range(30):
            qual = (primeira + i) % 2
            if vorel.precificar((a, b)[qual], pesos, 20) != esperadas[qual]:
                falhas.append((primeira, i))

    linhas = [threading.Thread(target=trabalhar, args=(i,)) for i in range(4)]
    # A long one beside them: 100 000 chains of 600 tasks.
    longa = []
    linhas.append(threading.Thread(target=lambda: longa.append(vorel.precificar(
        dict(tarefas=600, semente=9), np.random.default_rng(1).uniform(0, 300, 600), 100_000))))
    for linha in linhas:
        linha.start()
    inicio = antes = time.perf_counter()
    maior_espera = 0
    while linhas[-1].is_alive():
        time.sleep(0.001)
        agora = time.perf_counter()
        maior_espera, antes = max(maior_espera, agora - antes), agora
    for linha in linhas:
        linha.join()
    assert not falhas
    assert len(longa[0]) == 100_000
    reduzidos = [c["custo_reduzido"] for c in longa[0]]
    assert reduzidos == sorted(reduzidos)
    # Held through the call, the lock would have kept this thread waiting for all of it.
    assert maior_espera < 0.5 * (antes - inicio)


def test_memoria_como_o_vorel_resolve(tmp_path):
    """memoria= is --memoria: the same budget, in GiB, and the same refusal."""
    r = subprocess.run([programa("vorel-resolve"), "--memoria", "0", "--tarefas", "20"],
                       cwd=tmp_path, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    assert r.returncode == 2
    with pytest.raises(ValueError) as e:
        vorel.resolver(tarefas=20, memoria=0)
    assert "--" + str(e.value) == r.stderr.splitlines()[0].removeprefix("vorel-resolve: ")
    # A budget the file's solve cannot keep to is refused before the solve, as on the
    # command line; one it can keep to is named in GiB.
    inst = vorel.gerar(tarefas=30, semente=3)
    assert vorel.resolver(inst, memoria=1.5)["opcoes"]["memoria"] == 1.5
    with pytest.raises(vorel.Erro, match="memoria insuficiente"):
        vorel.resolver(inst, memoria=0.001)
