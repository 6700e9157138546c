"""One answer, three renderings: vorel-resolve's text and JSON and vorel.resolver's dict agree
field by field; and the module's own surface: argument checks, the card escrever writes, the
log, the namespace. Run by CTest with PYTHONPATH on the build's package and VOREL_BIN on its
programs."""

import json
import logging
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import vorel

BIN = os.environ.get("VOREL_BIN", "")


def programa(nome):
    caminho = os.path.join(BIN, nome)
    if not os.access(caminho, os.X_OK):
        pytest.skip(f"{nome} nao encontrado (VOREL_BIN)")
    return caminho


def rodar(pasta, *args):
    """A program run as a user runs it: in `pasta`, standard input from an empty file."""
    vazio = pasta / "vazio"
    vazio.write_text("")
    with open(vazio) as entrada:
        return subprocess.run([str(a) for a in args], cwd=pasta, stdin=entrada,
                              capture_output=True, text=True)


RAIZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def validar(pasta, esquema, objeto):
    """`objeto` against docs/schemas/<esquema>.schema.json, as the C++ tests validate the
    tools' files; skipped without python3-jsonschema."""
    arquivo = pasta / f"{esquema}.objeto.json"
    arquivo.write_text(json.dumps(objeto))
    r = subprocess.run([sys.executable, os.path.join(RAIZ, "tests", "validar_json.py"),
                        os.path.join(RAIZ, "docs", "schemas", f"{esquema}.schema.json"),
                        str(arquivo)], capture_output=True, text=True)
    if r.returncode == 77:
        pytest.skip(r.stderr)
    assert r.returncode == 0, r.stdout + r.stderr


# Three triangles: every pair of a triangle and every single task is a column of cost 1. The
# relaxation is 4.5; the partition's optimum, 6, takes a search tree to prove.
TRIANGULOS = "9\n18        \n1 1 1.000000\n" + "".join(
    f"{6 * k + i + 1} 1 1 60 {len(c)} {' '.join(str(3 * k + t) for t in c)}\n"
    for k in range(3) for i, c in enumerate([(1, 2), (1, 3), (2, 3), (1,), (2,), (3,)]))


def do_texto(texto):
    """The fields the console's lines give."""
    linhas = texto.splitlines()
    d = {}
    primeira = linhas[0]
    if m := re.fullmatch(r"otimo (-?\d+)", primeira):
        d.update(resposta="otimo", custo=int(m[1]), limite=int(m[1]), diferenca=0, motivo=None)
    elif primeira == "inviavel":
        d.update(resposta="inviavel", custo=None, limite=None, diferenca=None, motivo=None)
    elif m := re.fullmatch(r"sem prova de otimo \((.+)\): melhor custo (-?\d+), limite (-?\d+), "
                           r"diferenca (-?\d+)", primeira):
        d.update(resposta="sem_prova", motivo=m[1], custo=int(m[2]), limite=int(m[3]),
                 diferenca=int(m[4]))
    elif m := re.fullmatch(r"sem solucao conhecida \((.+)\): limite (-?\d+)", primeira):
        d.update(resposta="sem_solucao", motivo=m[1], custo=None, limite=int(m[2]),
                 diferenca=None)
    else:
        m = re.fullmatch(r"sem resposta \((.+)\)", primeira)
        assert m, texto
        d.update(resposta="sem_resposta", motivo=m[1], custo=None, limite=None, diferenca=None)
    d.update(limite_linear=None, limite_pesos=None, relaxacao_completa=False, limite_busca=None,
             nos=0, colunas_busca=0, prova=None)
    for linha in linhas[1:]:
        if m := re.fullmatch(r"limite da relaxacao linear: (-?[\d.]+) \(arredondado: -?\d+\)",
                             linha):
            d.update(limite_linear=float(m[1]), limite_pesos=float(m[1]), relaxacao_completa=True)
        elif m := re.fullmatch(r"limite dos pesos da relaxacao linear nao terminada \((.+)\): "
                               r"(-?[\d.]+) \(arredondado: -?\d+\)", linha):
            assert m[1] == d["motivo"], texto
            d["limite_pesos"] = float(m[2])
        elif m := re.fullmatch(r"limite provado pela busca inteira: (-?\d+)", linha):
            d["limite_busca"] = int(m[1])
        elif m := re.fullmatch(r"nos da arvore de busca: (\d+)", linha):
            d["nos"] = int(m[1])
        elif m := re.fullmatch(r"colunas no passo inteiro: (\d+) de \d+", linha):
            d["colunas_busca"] = int(m[1])
        elif m := re.fullmatch(r"prova: (.+)", linha):
            d["prova"] = m[1]
    return d


def conferir(texto, j, py, mesma_resolucao):
    """The text against the JSON of the same run; the dict against the JSON, all of it when
    both solves must give the same answer, and its form otherwise."""
    for campo, valor in do_texto(texto).items():
        if isinstance(valor, float):
            assert j[campo] == pytest.approx(valor, abs=1e-6), campo
        else:
            assert j[campo] == valor, campo
    # JSON as it stands: json.dumps takes it, and it reads back the same.
    assert json.loads(json.dumps(py)) == py
    assert set(py) == set(j) | {"indices_na_matriz", "pesos", "denominador"}
    assert py["programa"] == "vorel" and j["programa"] == "vorel-resolve"
    assert py["indices_na_matriz"] == [c - 1 for c in py["escolhidas"]]
    campos = set(j) - {"programa", "arquivo", "memoria_pico", "arquivos"}
    for campo in campos:
        a, b = j[campo], py[campo]
        if campo == "tempos":
            assert set(a) == set(b)
            continue
        if mesma_resolucao:
            assert a == b, campo
        else:
            assert type(a) is type(b) or None in (a, b), campo
    # What follows from the fields, whichever way the solve went.
    assert (py["diferenca"] is None) == (py["custo"] is None or py["limite"] is None)
    if py["diferenca"] is not None:
        assert py["diferenca"] == py["custo"] - py["limite"]
    assert (py["limite_linear"] is not None) == (py["limite_pesos"] is not None
                                                 and py["relaxacao_completa"])
    if py["resposta"] == "otimo":
        assert py["limite"] == py["custo"] and py["diferenca"] == 0


def test_um_resumo_no_texto_no_json_e_no_python(tmp_path):
    gera = rodar(tmp_path, programa("vorel-gera"), "--silencioso", "--tarefas", "60",
                 "--saida", "c.txt")
    assert gera.returncode == 0, gera.stderr
    (tmp_path / "t.txt").write_text(TRIANGULOS)
    casos = [
        # A proven optimum above the rounded relaxation: its bound is its cost.
        dict(arquivo="t.txt", opcoes=["--particao"], cobertura=False, tempo=None,
             resposta={"otimo"}),
        dict(arquivo="c.txt", opcoes=["--particao"], cobertura=False, tempo=None,
             resposta={"inviavel"}),
        # Stopped before anything is known, and somewhere on the way.
        dict(arquivo="c.txt", opcoes=["--cobertura", "--tempo", "0.000001"], cobertura=True,
             tempo=1e-6, resposta={"sem_resposta"}),
        dict(arquivo="c.txt", opcoes=["--cobertura", "--tempo", "0.002"], cobertura=True,
             tempo=0.002, resposta={"otimo", "sem_prova", "sem_solucao", "sem_resposta"}),
    ]
    for c in casos:
        r = rodar(tmp_path, programa("vorel-resolve"), "--silencioso", "--json", "r.json",
                  *c["opcoes"], c["arquivo"])
        assert r.returncode == 0, r.stderr
        j = json.loads((tmp_path / "r.json").read_text())
        assert j["resposta"] in c["resposta"], c
        py = vorel.resolver(tmp_path / c["arquivo"], cobertura=c["cobertura"], tempo=c["tempo"])
        conferir(r.stdout, j, py, mesma_resolucao=c["tempo"] is None or c["tempo"] < 1e-3)
        validar(tmp_path, "resolve", py)
        if c["arquivo"] == "t.txt":
            assert (j["limite"], j["diferenca"], py["limite"], py["diferenca"]) == (6, 0, 6, 0)
            assert j["limite_linear"] == py["limite_linear"] == 4.5


def test_indices_na_matriz_de_0_escolhidas_de_1():
    inst = vorel.gerar(tarefas=30, semente=3)
    r = vorel.resolver(inst)
    assert r["resposta"] == "otimo"
    assert inst.custos[r["indices_na_matriz"]].sum() == r["custo"]
    assert inst.custos[r["indices_na_matriz"]].tolist() == r["custos_escolhidas"]
    assert (inst.matriz[:, r["indices_na_matriz"]].sum(axis=1) >= 1).all()


def test_escrever_deixa_a_ficha_que_o_vorel_verifica_le(tmp_path):
    inst = vorel.gerar(tarefas=40, semente=5, max_tarefas=8)
    vorel.escrever(inst, tmp_path / "c.txt")
    ficha = json.loads((tmp_path / "c.txt.json").read_text())
    assert ficha["parametros"] == inst.parametros
    assert ficha["fora_das_colunas"] == inst.fora_das_colunas
    assert ficha["colunas"] == inst.num_colunas
    assert ficha["bytes"] == (tmp_path / "c.txt").stat().st_size
    assert (ficha["programa"], ficha["versao"]) == ("vorel", vorel.__version__)
    assert (ficha["formato"], ficha["commit"]) == (2, vorel.__commit__)
    validar(tmp_path, "ficha", ficha)
    v = rodar(tmp_path, programa("vorel-verifica"), "c.txt")
    assert v.returncode == 0, v.stdout + v.stderr
    assert "colunas verificadas" in v.stdout
    lida = vorel.ler(tmp_path / "c.txt")
    assert lida == inst and lida.parametros == inst.parametros
    assert (lida.programa, lida.versao) == ("vorel", vorel.__version__)


RECUSADAS = [
    # (call, exception, message)
    (lambda: vorel.gerar(tarefas=True), TypeError, "gerar: tarefas espera um numero inteiro, nao True"),
    (lambda: vorel.gerar(tarefas="40"), TypeError, "gerar: tarefas espera um numero inteiro, nao '40'"),
    (lambda: vorel.gerar(semente=1.5), TypeError, "gerar: semente espera um numero inteiro, nao 1.5"),
    (lambda: vorel.gerar(tarefas=2**31), ValueError,
     "gerar: tarefas espera um numero inteiro de 32 bits (de -2147483648 a 2147483647), "
     "nao 2147483648"),
    (lambda: vorel.gerar(semente=None), TypeError,
     "gerar: semente espera um numero inteiro, nao None"),
    (lambda: vorel.gerar(sementes=1), TypeError, "gerar: argumento desconhecido: sementes"),
    (lambda: vorel.escrever("x", "c.txt"), TypeError,
     "escrever: instancia espera uma vorel.Instancia, nao 'x'"),
    (lambda: vorel.escrever(vorel.gerar(tarefas=12), 3), TypeError,
     "escrever: caminho espera um nome de arquivo, nao 3"),
    (lambda: vorel.gerar(tarefas=12).escrever(""), ValueError,
     "Instancia.escrever: caminho espera um nome de arquivo"),
    (lambda: vorel.resolver("c.txt", tempo="1"), TypeError,
     "resolver: tempo espera um numero, nao '1'"),
    (lambda: vorel.resolver("c.txt", cobertura=1), TypeError,
     "resolver: cobertura espera True ou False, nao 1"),
    (lambda: vorel.resolver(None), TypeError,
     "resolver: instancia_ou_caminho espera um nome de arquivo, nao None"),
    (lambda: vorel.resolver("c.txt", registro="sim"), TypeError,
     "resolver: registro espera True ou um logging.Logger, nao 'sim'"),
    (lambda: vorel.ler(3), TypeError, "ler: caminho espera um nome de arquivo, nao 3"),
    (lambda: vorel.ler(""), ValueError, "ler: caminho espera um nome de arquivo"),
    (lambda: vorel.verificar("c.txt", solucao=7), TypeError,
     "verificar: solucao espera um nome de arquivo, nao 7"),
    (lambda: vorel.verificar(), ValueError,
     "verificar: falta o arquivo de colunas (ou, com solucao ou certificado, os parametros de "
     "gerar: tarefas=..., semente=...)"),
    (lambda: vorel.verificar(tarefas=20), ValueError,
     "verificar: falta o arquivo de colunas (ou, com solucao ou certificado, os parametros de "
     "gerar: tarefas=..., semente=...)"),
    (lambda: vorel.verificar(tarefas=20, solucao=__file__, garagens=1), ValueError,
     "verificar: garagens deve estar entre 2 e 10, o numero de locais (recebido 1)."),
    (lambda: vorel.verificar(__file__, solucao=__file__, tarefas=20), ValueError,
     "verificar: tarefas: nao vale com solucao ou certificado e um arquivo de colunas"),
    (lambda: vorel.verificar(__file__, cobertura=True), ValueError,
     "verificar: cobertura vale apenas com solucao ou certificado"),
]


@pytest.mark.parametrize("caso", range(len(RECUSADAS)))
def test_argumentos_recusados_pela_funcao_publica(caso):
    chamada, excecao, mensagem = RECUSADAS[caso]
    with pytest.raises(excecao) as e:
        chamada()
    assert str(e.value) == mensagem


def test_registro_vai_para_o_logging_quando_pedido(tmp_path, caplog, capfd):
    inst = vorel.gerar(tarefas=30, semente=3)
    vorel.resolver(inst)
    assert capfd.readouterr().err == ""
    with caplog.at_level(logging.INFO, logger="vorel"):
        r = vorel.resolver(inst, registro=True)
    assert r["resposta"] == "otimo"
    assert capfd.readouterr().err == ""
    linhas = [x.getMessage() for x in caplog.records if x.name == "vorel"]
    assert linhas and all(re.match(r"\[ *[\d.]+ s\] ", x) for x in linhas), linhas
    # Or to a logger of the caller's.
    caplog.clear()
    with caplog.at_level(logging.INFO, logger="teste.vorel"):
        vorel.resolver(inst, registro=logging.getLogger("teste.vorel"))
    assert [x for x in caplog.records if x.name == "teste.vorel"]


def test_nomes_publicos_e_versao():
    publicos = {n for n in dir(vorel) if not n.startswith("_")}
    assert publicos == set(vorel.__all__) - {"__version__", "__commit__"}
    assert re.fullmatch(r"\d+\.\d+\.\d+", vorel.__version__)
    # The same version as the generator's.
    r = subprocess.run([programa("vorel-gera"), "--version"], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    assert r.stdout.splitlines() == [f"vorel-gera (vorel) {vorel.__version__}",
                                     f"commit {vorel.__commit__}"]


def test_verificar_e_resolver_com_o_mesmo_modelo(tmp_path):
    inst = vorel.gerar(tarefas=40, semente=1)
    caminho = tmp_path / "c.txt"
    inst.escrever(caminho)
    sol, cert = tmp_path / "s.txt.gz", tmp_path / "k.txt.gz"
    r = vorel.resolver(caminho, solucao=sol, certificado=cert)
    assert r["modelo"] == "cobertura"
    # Both defaults the covering; the files compressed, as named.
    assert sol.read_bytes()[:2] == b"\x1f\x8b" and cert.read_bytes()[:2] == b"\x1f\x8b"
    v = vorel.verificar(caminho, solucao=sol, certificado=cert)
    assert v["valido"] and v["otima"], v
    assert v["modelo"] == "cobertura"
    assert v["certificado"]["limite"] == r["custo"]


# The fields of one run alone: who wrote it, how long it took, how much memory it held.
DA_EXECUCAO = {"programa", "tempos", "memoria_pico"}


def test_verificar_como_o_vorel_verifica(tmp_path, monkeypatch):
    """verificar gives vorel-verifica --json's object, field for field, on each route."""
    monkeypatch.chdir(tmp_path)  # so that both name the files alike
    opcoes = ["--tarefas", "40", "--semente", "1"]
    assert rodar(tmp_path, programa("vorel-gera"), "--silencioso", "--saida", "c.txt",
                 *opcoes).returncode == 0
    r = vorel.resolver("c.txt", solucao="s.txt", certificado="k.txt")
    assert r["resposta"] == "otimo"
    verifica = programa("vorel-verifica")
    casos = [
        # (the command line's arguments, verificar's, the schema)
        (["--resumo", "c.txt"], dict(caminho="c.txt"), "verifica"),
        # An option given wins over the card: columns of more than 4 tasks break it.
        (["--max-tarefas", "4", "c.txt"], dict(caminho="c.txt", max_tarefas=4), "verifica"),
        (["--cobertura", "--solucao", "s.txt", "--certificado", "k.txt", "c.txt"],
         dict(caminho="c.txt", solucao="s.txt", certificado="k.txt"), "conferencia"),
        (["--cobertura", "--certificado", "k.txt", "c.txt"],
         dict(caminho="c.txt", certificado="k.txt"), "conferencia"),
    ]
    for args, argumentos, esquema in casos:
        v = rodar(tmp_path, verifica, "--json", "v.json", *args)
        j = json.loads((tmp_path / "v.json").read_text())
        py = vorel.verificar(**argumentos)
        assert json.loads(json.dumps(py)) == py, args
        assert set(py) == set(j) and py["programa"] == "vorel", args
        for campo in set(j) - DA_EXECUCAO:
            assert py[campo] == j[campo], (campo, args)
        assert v.returncode == (0 if py["valido"] else 1), args
        validar(tmp_path, esquema, py)
    assert not vorel.verificar("c.txt", max_tarefas=4)["valido"]
    # From the parameters: the same verdict as the command line's, with no file.
    py = vorel.verificar(solucao="s.txt", certificado="k.txt", tarefas=40, semente=1)
    v = rodar(tmp_path, verifica, "--cobertura", "--solucao", "s.txt", "--certificado", "k.txt",
              *opcoes)
    assert v.returncode == 0, v.stderr
    assert (py["valido"], py["otima"], py["mensagem"] + "\n") == (True, True, v.stdout)
    assert py["arquivo"] is None
    assert py["parametros"] == vorel.ler("c.txt").parametros
    validar(tmp_path, "conferencia", py)


def test_verificar_com_o_modelo_dos_arquivos(tmp_path):
    """The model is the files' own, else the one asked for: files of another model than the
    one asked, or two files that disagree, fail the check naming both, as vorel-verifica's
    verdict does."""
    inst = vorel.gerar(tarefas=20, semente=2, min_tarefas=1)
    c = tmp_path / "c.txt"
    inst.escrever(c)
    arquivos = {}
    for cobertura in (True, False):
        modelo = "cobertura" if cobertura else "particao"
        arquivos[modelo] = (tmp_path / f"s_{modelo}.txt", tmp_path / f"k_{modelo}.txt")
        vorel.resolver(c, cobertura=cobertura, solucao=arquivos[modelo][0],
                       certificado=arquivos[modelo][1])
        assert vorel.verificar(c, certificado=arquivos[modelo][1])["modelo"] == modelo
        assert vorel.verificar(c, certificado=arquivos[modelo][1],
                               cobertura=cobertura)["modelo"] == modelo
    s_cobertura, k_particao = arquivos["cobertura"][0], arquivos["particao"][1]
    verifica = programa("vorel-verifica")
    casos = [
        (dict(solucao=s_cobertura, certificado=k_particao),
         ["--solucao", s_cobertura, "--certificado", k_particao],
         "a solucao e do modelo cobertura e o certificado do modelo particao"),
        (dict(solucao=s_cobertura, cobertura=False), ["--particao", "--solucao", s_cobertura],
         "a solucao e do modelo cobertura, a verificacao pedida e do modelo particao"),
    ]
    for argumentos, args, mensagem in casos:
        py = vorel.verificar(c, **argumentos)
        v = rodar(tmp_path, verifica, *args, c)
        assert (py["valido"], py["mensagem"]) == (False, mensagem), args
        assert (v.returncode, v.stdout) == (1, mensagem + "\n"), args
