"""The Python module against the project's programs and a plain parse, and its answers against
SciPy's HiGHS. Run by CTest with PYTHONPATH on the build's package and VOREL_BIN on its
programs."""

import errno
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest
from scipy.optimize import Bounds, LinearConstraint, milp

import vorel

BIN = os.environ.get("VOREL_BIN", "")


def programa(nome):
    caminho = os.path.join(BIN, nome)
    if not os.access(caminho, os.X_OK):
        pytest.skip(f"{nome} nao encontrado (VOREL_BIN)")
    return caminho


def gera(pasta, **parametros):
    """The file vorel-gera writes for these parameters, with its card."""
    saida = os.path.join(pasta, "colunas.txt")
    args = [programa("vorel-gera"), "--silencioso", "--saida", saida]
    for nome, valor in parametros.items():
        args += ["--" + nome.replace("_", "-"), str(valor)]
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, cwd=pasta)
    return saida


def ler_em_python(caminho):
    """The plain line-by-line parse a Python user would write."""
    with open(caminho) as f:
        num_tarefas = int(f.readline())
        num_colunas = int(f.readline())
        f.readline()
        colunas = [[int(x) for x in linha.split()] for linha in f]
    assert len(colunas) == num_colunas
    linhas = sorted({t for c in colunas for t in c[5:]})
    return num_tarefas, colunas, linhas


def conferir_com_python(inst, caminho):
    num_tarefas, colunas, linhas = ler_em_python(caminho)
    assert inst.num_tarefas == num_tarefas
    assert inst.tarefas.tolist() == linhas
    assert inst.matriz.shape == (len(linhas), len(colunas))
    for nome, campo in (("numero", 0), ("custos", 1), ("deposito", 2), ("minutos", 3)):
        arranjo = getattr(inst, nome)
        assert arranjo.dtype == np.int32
        assert arranjo.tolist() == [c[campo] for c in colunas], nome
    densa = np.zeros(inst.matriz.shape, dtype=np.int8)
    linha_da_tarefa = {t: i for i, t in enumerate(linhas)}
    for j, c in enumerate(colunas):
        assert c[4] == len(c) - 5
        for t in c[5:]:
            densa[linha_da_tarefa[t], j] = 1
    assert np.array_equal(inst.matriz.toarray(), densa)


# Several sizes, acceptance levels and seeds; some leave tasks out of the columns.
INSTANCIAS = [
    dict(tarefas=40, semente=1),
    dict(tarefas=60, aceite=50, semente=2),
    dict(tarefas=30, max_tarefas=6, semente=5),
    dict(tarefas=80, locais=6, garagens=2, semente=7),
    dict(tarefas=20, min_tarefas=1, semente=4),
    dict(tarefas=25, aceite=-1, semente=3),
]


@pytest.mark.parametrize("parametros", INSTANCIAS, ids=str)
def test_ler_e_gerar_como_o_arquivo_do_vorel_gera(tmp_path, parametros):
    caminho = gera(str(tmp_path), **parametros)
    lida = vorel.ler(caminho)
    conferir_com_python(lida, caminho)
    assert lida.parametros["tarefas"] == parametros["tarefas"]
    gerada = vorel.gerar(**parametros)
    assert gerada == lida
    assert gerada.fora_das_colunas == lida.fora_das_colunas
    assert gerada.parametros == lida.parametros
    # Written back, the same bytes as vorel-gera's.
    copia = tmp_path / "copia.txt"
    gerada.escrever(copia)
    assert copia.read_bytes() == open(caminho, "rb").read()


def test_ficha_que_nao_confere_com_o_arquivo(tmp_path):
    """A card is read only when it holds for its file: one that lies is refused, naming what
    disagrees, so that Instancia.parametros (and precificar, and the JSON) never name another
    instance. At 50 % acceptance only the file's reading can tell the tasks left out."""
    import json
    caminho = gera(str(tmp_path), tarefas=40, semente=1, aceite=50)
    ficha = tmp_path / "colunas.txt.json"
    verdadeira = json.loads(ficha.read_text())
    prefixo = f"ficha '{caminho}.json' nao confere com o arquivo '{caminho}': "
    casos = [
        (dict(parametros=dict(verdadeira["parametros"], semente=2)),
         "a primeira coluna do arquivo nao e a que os parametros da ficha geram"),
        (dict(colunas=verdadeira["colunas"] + 1),
         f"'colunas' e {verdadeira['colunas'] + 1} na ficha e {verdadeira['colunas']} no arquivo"),
        (dict(fora_das_colunas=[3]),
         "'fora_das_colunas' nao sao as tarefas que nenhuma coluna do arquivo tem"),
    ]
    for mentira, motivo in casos:
        ficha.write_text(json.dumps(dict(verdadeira, **mentira)))
        with pytest.raises(vorel.Erro) as e:
            vorel.ler(caminho)
        assert str(e.value) == prefixo + motivo, mentira
    ficha.write_text(json.dumps(dict(verdadeira, parametros=dict(verdadeira["parametros"],
                                                                  tarefas=-1))))
    with pytest.raises(vorel.Erro) as e:
        vorel.ler(caminho)
    assert str(e.value) == (f"ficha '{caminho}.json' malformada: 'tarefas' deve ser 0 ou mais "
                            f"(recebido -1).")
    ficha.write_text(json.dumps(verdadeira))
    assert vorel.ler(caminho).parametros == verdadeira["parametros"]


def test_gerar_com_os_padroes_e_o_arquivo_do_vorel100(tmp_path):
    subprocess.run([programa("vorel100")], check=True, cwd=tmp_path,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    lida = vorel.ler(tmp_path / "150_3304438.txt")
    gerada = vorel.gerar()
    assert gerada == lida
    assert gerada.matriz.shape == (150, 1503325)
    assert gerada.matriz.nnz == 14095486
    padrao = vorel.ler(gera(str(tmp_path)))
    assert padrao.parametros is not None and gerada == padrao


def test_leitura_sem_ficha_e_fora_de_ordem(tmp_path):
    # No card; a header claiming far more tasks than the columns hold; tasks out of order.
    caminho = tmp_path / "c.txt"
    caminho.write_text("65536\n3         \n1 1 0.400000\n"
                       "1 900 1 60 2 9 4\n2 950 1 70 1 65536\n3 800 1 50 2 4 7\n")
    inst = vorel.ler(caminho)
    assert inst.parametros is None
    assert inst.tarefas.tolist() == [4, 7, 9, 65536]
    assert inst.matriz.toarray().tolist() == [[1, 0, 1], [0, 0, 1], [1, 0, 0], [0, 1, 0]]
    assert inst.custos.tolist() == [900, 950, 800]


QUEBRADOS = {
    "tarefa repetida": "3\n1         \n1 1 0.400000\n1 900 1 60 3 1 2 1\n",
    "tarefas demais na coluna": "3\n1         \n1 1 0.400000\n1 900 1 60 99999 1 2\n",
    "tarefas demais no campo": "3\n1         \n1 1 0.400000\n1 900 1 60 2000000000 1\n",
    "tarefa acima do cabecalho": "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 9 1 6 1 4\n",
    "linha truncada": "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 9 1 6 1",
    "byte nulo": "3\n1         \n1 1 0.400000\n1 900 1 60 2 1\x002\n",
    "contagem em branco": "3\n          \n1 1 0.400000\n1 900 1 60 2 1 2\n",
    "contagem errada": "3\n5         \n1 1 0.400000\n1 900 1 60 2 1 2\n",
    "contagem malformada": "3\n1 2       \n1 1 0.400000\n1 900 1 60 2 1 2\n",
    "arquivo vazio": "",
    "sem garagens": "3\n1         \n",
    "campo a mais": "3\n1         \n1 1 0.400000\n1 900 1 60 1 2 3\n",
    "espaco duplo": "3\n1         \n1 1 0.400000\n1 900  1 60 1 2\n",
    "tarefas demais no cabecalho": "65537\n1         \n1 1 0.400000\n1 900 1 60 1 2\n",
    # Fewer spaces than a sound line: the count before the reading gives the stretch less room
    # than the sound line before it takes, and the fault is still the faulty line's.
    "campos a menos depois de uma boa":
        "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 9 1 6\n",
}


def erro_do_resolvedor(caminho):
    """What vorel-resolve's reader, which vorel.ler reads through, says of the file; None when
    it takes the file. The clock stops the solve as soon as a small file is read whole; the
    partition, unlike the covering, takes a column of any cost, so the reader alone speaks."""
    r = subprocess.run([programa("vorel-resolve"), "--silencioso", "--particao", "--tempo",
                        "0.000001", str(caminho)], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    return None if r.returncode == 0 else r.stderr.splitlines()[-1].removeprefix("vorel-resolve: ")


@pytest.mark.parametrize("nome", QUEBRADOS)
def test_arquivos_quebrados_dao_a_mensagem_do_leitor(tmp_path, nome):
    caminho = tmp_path / "c.txt"
    caminho.write_bytes(QUEBRADOS[nome].encode())
    mensagem = erro_do_resolvedor(caminho)
    assert mensagem is not None and mensagem.startswith(f"{caminho}")
    with pytest.raises(vorel.Erro) as e:
        vorel.ler(caminho)
    assert str(e.value) == mensagem


def test_arquivos_estragados_ao_acaso_como_o_leitor_do_resolvedor(tmp_path):
    # Seeded byte edits of a small file: vorel.ler fails exactly when vorel-resolve's reader
    # does, with its message, and otherwise gives the model vorel-orlib writes (rows sorted in
    # a column).
    orlib = programa("vorel-orlib")
    base = tmp_path / "base.txt"
    vorel.gerar(tarefas=12, semente=21, min_tarefas=1).escrever(base)
    original = base.read_bytes()
    rng = np.random.default_rng(2018)
    letras = b" \n0123456789-+x\0"
    caminho, modelo = tmp_path / "c.txt", tmp_path / "m.txt"
    falhas = 0
    for caso in range(100):
        texto = bytearray(original)
        for _ in range(rng.integers(1, 3)):
            i = int(rng.integers(len(texto)))
            acao = rng.integers(3)
            if acao == 0:
                texto[i] = letras[rng.integers(len(letras))]
            elif acao == 1:
                del texto[i]
            else:
                texto.insert(i, letras[rng.integers(len(letras))])
        caminho.write_bytes(bytes(texto))
        mensagem = erro_do_resolvedor(caminho)
        if mensagem is not None:
            falhas += 1
            with pytest.raises(vorel.Erro) as e:
                vorel.ler(caminho)
            assert str(e.value) == mensagem, caso
            continue
        subprocess.run([orlib, str(caminho), str(modelo)], check=True, capture_output=True,
                       stdin=subprocess.DEVNULL)
        inst = vorel.ler(caminho)
        linhas = modelo.read_text().splitlines()
        assert linhas[0] == f"{inst.num_linhas} {inst.num_colunas}", caso
        m = inst.matriz
        for j, linha in enumerate(linhas[1:]):
            campos = [int(x) for x in linha.split()]
            assert campos[0] == inst.custos[j], caso
            linhas_j = m.indices[m.indptr[j]:m.indptr[j + 1]] + 1
            assert sorted(campos[2:]) == linhas_j.tolist(), caso
    assert 20 < falhas < 100


def test_gzip_lido_como_pelas_ferramentas(tmp_path):
    # A sound .gz gives the plain file's model; a spoiled one (a stored block: the text reads
    # wrong before the check at the end) and a cut one give every tool's message, and nothing
    # is written beside the file.
    import gzip
    plano = gera(str(tmp_path), tarefas=40)
    texto = open(plano, "rb").read()
    pasta = tmp_path / "gz"
    pasta.mkdir()
    (pasta / "c.txt.gz").write_bytes(gzip.compress(texto))
    lida, esperada = vorel.ler(pasta / "c.txt.gz"), vorel.ler(plano)
    assert (lida.custos == esperada.custos).all()
    assert (lida.matriz != esperada.matriz).nnz == 0
    estragado = bytearray(gzip.compress(texto, compresslevel=0))
    estragado[len(estragado) // 2] ^= 0x11
    cortado = gzip.compress(texto)[:-8]
    for nome, conteudo in (("estragado", bytes(estragado)), ("cortado", cortado)):
        (pasta / "x.txt.gz").write_bytes(conteudo)
        r = subprocess.run([programa("vorel-verifica"), "--tarefas", "40", "x.txt.gz"],
                           capture_output=True, text=True, stdin=subprocess.DEVNULL, cwd=pasta)
        assert r.returncode == 1, nome
        mensagem = r.stderr.strip().removeprefix("vorel-verifica: ")
        assert mensagem.startswith("arquivo gzip 'x.txt.gz' "), mensagem
        with pytest.raises(vorel.Erro) as e:
            vorel.ler(str(pasta / "x.txt.gz"))
        assert str(e.value) == mensagem.replace("'x.txt.gz'", f"'{pasta / 'x.txt.gz'}'"), nome
    assert sorted(os.listdir(pasta)) == ["c.txt.gz", "x.txt.gz"]


def test_arquivo_que_nao_existe():
    # As open() says it: an OSError, with the file.
    for chamada in (lambda: vorel.ler("/nao/existe"), lambda: vorel.resolver("/nao/existe"),
                    lambda: vorel.verificar("/nao/existe")):
        with pytest.raises(FileNotFoundError) as e:
            chamada()
        assert e.value.filename == "/nao/existe" and e.value.errno == errno.ENOENT
        assert str(e.value).endswith("arquivo nao encontrado: '/nao/existe'")


def test_sem_scipy_tudo_menos_a_matriz(tmp_path):
    """./instalar puts NumPy in, not SciPy: the module loads and works without it (SciPy
    hidden from the import system in a fresh interpreter), and only Instancia.matriz asks for
    it, naming the package."""
    codigo = textwrap.dedent("""
        import sys

        class SemScipy:
            def find_spec(self, nome, caminho=None, alvo=None):
                if nome == "scipy" or nome.startswith("scipy."):
                    raise ModuleNotFoundError(f"No module named {nome!r}", name=nome)

        sys.meta_path.insert(0, SemScipy())
        import vorel
        inst = vorel.gerar(tarefas=30, semente=3)
        inst.escrever("c.txt")
        assert vorel.ler("c.txt") == inst
        print(inst.num_linhas, inst.num_colunas, repr(inst))
        r = vorel.resolver(inst, solucao="s.txt")
        print(r["resposta"], vorel.verificar("c.txt", solucao="s.txt")["valido"])
        try:
            inst.matriz
        except ModuleNotFoundError as e:
            print(e.name, "|", e)
        print("scipy" in sys.modules)
    """)
    r = subprocess.run([sys.executable, "-c", codigo], capture_output=True, text=True,
                       cwd=tmp_path, stdin=subprocess.DEVNULL, timeout=120)
    assert r.returncode == 0, r.stderr
    linhas = r.stdout.splitlines()
    inst = vorel.gerar(tarefas=30, semente=3)
    assert linhas[0] == f"{inst.num_linhas} {inst.num_colunas} {inst!r}"
    assert linhas[1] == "otimo True"
    nome, mensagem = linhas[2].split(" | ")
    assert nome == "scipy" and "python3-scipy" in mensagem
    assert linhas[3] == "False"


def test_tamanho_recusado_antes_de_alocar():
    # A fresh interpreter, so that its peak memory tells whether anything was allocated.
    codigo = textwrap.dedent("""
        import resource, vorel
        antes = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        try:
            vorel.gerar(tarefas=400)
        except vorel.Erro as e:
            print(e)
        print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - antes)
    """)
    r = subprocess.run([sys.executable, "-c", codigo], capture_output=True, text=True,
                       check=True, timeout=60)
    mensagem, crescimento = r.stdout.strip().splitlines()
    assert mensagem.startswith("a instancia ocuparia cerca de ")
    assert " TB na memoria (" in mensagem and " GB disponiveis" in mensagem
    assert int(crescimento) < 20_000  # kB


def milp_otimo(inst, cobertura):
    restricao = LinearConstraint(inst.matriz, 1, np.inf if cobertura else 1)
    r = milp(inst.custos, constraints=restricao, integrality=np.ones(inst.num_colunas),
             bounds=Bounds(0, 1))
    assert r.status in (0, 2), r.message
    return None if r.status == 2 else round(r.fun)


# Small instances, with and without a partition; seeded, so that a failure can be replayed.
RESOLVIDAS = [dict(tarefas=12, semente=4, min_tarefas=1), dict(tarefas=12, semente=21),
              dict(tarefas=12, semente=11, min_tarefas=1), dict(tarefas=30, semente=3),
              dict(tarefas=40, semente=7, max_tarefas=8), dict(tarefas=35, semente=6)]
RESOLVIDAS += [dict(tarefas=int(t), semente=int(s), aceite=int(a))
               for t, s, a in zip(*np.random.default_rng(18).integers(
                   [12, 0, 30], [45, 1000, 101], size=(6, 3)).T)]


@pytest.mark.parametrize("parametros", RESOLVIDAS, ids=str)
def test_resolver_e_o_otimo_do_milp(parametros):
    inst = vorel.gerar(**parametros)
    particoes = 0
    for cobertura in (True, False):
        r = vorel.resolver(inst, cobertura=cobertura)
        otimo = milp_otimo(inst, cobertura)
        assert r["modelo"] == ("cobertura" if cobertura else "particao")
        assert (r["linhas"], r["colunas"]) == inst.matriz.shape
        if otimo is None:
            assert r["resposta"] == "inviavel"
            continue
        particoes += not cobertura
        assert r["resposta"] == "otimo"
        assert r["custo"] == otimo
        indices = r["indices_na_matriz"]
        assert inst.custos[indices].sum() == otimo
        cobertas = inst.matriz[:, indices].sum(axis=1)
        assert (cobertas >= 1).all() if cobertura else (cobertas == 1).all()
        # The certificate: no column's weights add up above its cost, and their total is the
        # bound it proves.
        y = [r["pesos"][t - 1] for t in inst.tarefas]
        d = r["denominador"]
        m = inst.matriz
        for j in range(inst.num_colunas):
            linhas = m.indices[m.indptr[j]:m.indptr[j + 1]]
            assert sum(y[i] for i in linhas) <= int(inst.custos[j]) * d
        assert -(-sum(y) // d) == r["limite"] <= otimo
    if parametros.get("min_tarefas") == 1:
        assert particoes == 1


def test_resolver_e_verificar_com_os_arquivos(tmp_path):
    inst = vorel.gerar(tarefas=40, semente=1)
    caminho = tmp_path / "c.txt"
    inst.escrever(caminho)
    sol, cert = tmp_path / "sol.txt", tmp_path / "cert.txt"
    r = vorel.resolver(caminho, solucao=sol, certificado=cert)
    assert r["resposta"] == "otimo"
    v = vorel.verificar(caminho, solucao=sol, certificado=cert, cobertura=True)
    assert (v["valido"], v["otima"], v["certificado"]["limite"]) == (True, True, r["custo"])
    assert v["mensagem"] == f"certificado valido: a solucao de custo {r['custo']} e otima"
    assert v["solucao"]["escolhidas"] == r["escolhidas"]
    assert vorel.verificar(caminho, solucao=sol)["valido"]
    # The partition model is not what the files were made for: asking for it fails the check.
    v = vorel.verificar(caminho, certificado=cert, cobertura=False)
    assert (v["valido"], v["modelo"]) == (False, "particao")
    assert v["mensagem"] == ("o certificado e do modelo cobertura, a verificacao pedida e do "
                             "modelo particao")
    # A weight raised by one breaks some column.
    linhas = cert.read_text().splitlines()
    i = next(i for i, l in enumerate(linhas) if l.split()[-1] != "0" and l[0].isdigit())
    tarefa, peso = linhas[i].split()
    linhas[i] = f"{tarefa} {int(peso) + 10**6}"
    cert.write_text("\n".join(linhas) + "\n")
    v = vorel.verificar(caminho, certificado=cert, cobertura=True)
    assert not v["valido"] and v["certificado"]["limite"] is None


def test_resolver_sem_tempo_nao_diz_otimo():
    r = vorel.resolver(vorel.gerar(tarefas=100, semente=2), tempo=1e-6)
    assert r["resposta"] in ("sem_prova", "sem_solucao", "sem_resposta")
    assert r["motivo"] == "tempo esgotado"


def test_chamadas_longas_soltam_o_interpretador():
    inst = vorel.gerar(tarefas=130)
    respostas = []
    linha = threading.Thread(target=lambda: respostas.append(vorel.resolver(inst)))
    linha.start()
    inicio = antes = time.perf_counter()
    maior_espera = 0
    while linha.is_alive():
        time.sleep(0.001)
        agora = time.perf_counter()
        maior_espera, antes = max(maior_espera, agora - antes), agora
    linha.join()
    assert respostas[0]["resposta"] == "otimo"
    # Held through the call, the lock would have kept this thread waiting for all of it.
    assert maior_espera < 0.5 * (antes - inicio)


def test_ctrl_c_interrompe_com_keyboardinterrupt(tmp_path):
    codigo = textwrap.dedent("""
        import signal, sys, time, vorel
        signal.signal(signal.SIGINT, signal.default_int_handler)
        inst = vorel.gerar()
        print("pronto", flush=True)
        inicio = time.time()
        try:
            vorel.resolver(inst)
            fim = "terminou"
        except KeyboardInterrupt:
            fim = "interrompido"
        # Python's own handler is back. The line goes out inside the try, so that a second
        # SIGINT sent as soon as it is read is caught, however soon that is.
        try:
            print(fim, time.time() - inicio, flush=True)
            time.sleep(30)
        except KeyboardInterrupt:
            print("de novo", flush=True)
    """)
    p = subprocess.Popen([sys.executable, "-c", codigo], stdout=subprocess.PIPE, text=True,
                         cwd=tmp_path, stdin=subprocess.DEVNULL)
    try:
        assert p.stdout.readline().strip() == "pronto"
        time.sleep(0.5)
        p.send_signal(signal.SIGINT)
        linha = p.stdout.readline().split()
        assert linha[0] == "interrompido"
        p.send_signal(signal.SIGINT)
        assert p.stdout.readline().strip() == "de novo"
        assert p.wait(timeout=30) == 0
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


# What vorel-gera refuses, Python refuses in the same words with its keywords; what it takes
# (an instance of no tasks, a minimum above the maximum: no columns), Python takes.
LIMITES = [
    (dict(garagens=1), 1), (dict(garagens=11), 1), (dict(locais=1), 1), (dict(tarefas=-1), 1),
    (dict(tarefas=10001), 2), (dict(locais=501), 2),
    (dict(tarefas=0), 0), (dict(tarefas=12, min_tarefas=5, max_tarefas=3), 0),
]


@pytest.mark.parametrize("argumentos, status", LIMITES, ids=str)
def test_gerar_tem_os_limites_do_vorel_gera(tmp_path, argumentos, status):
    opcoes = [a for nome, valor in argumentos.items()
              for a in ("--" + nome.replace("_", "-"), str(valor))]
    gera = subprocess.run([programa("vorel-gera"), "--silencioso", "--saida", "c.txt", *opcoes],
                          capture_output=True, text=True, cwd=tmp_path, stdin=subprocess.DEVNULL)
    assert gera.returncode == status, gera.stderr
    if status == 0:
        assert vorel.gerar(**argumentos) == vorel.ler(tmp_path / "c.txt")
        return
    with pytest.raises(ValueError) as e:
        vorel.gerar(**argumentos)
    mensagem = gera.stderr.splitlines()[0].removeprefix("vorel-gera: ")
    for nome in argumentos:
        mensagem = mensagem.replace("--" + nome.replace("_", "-"), nome)
    assert str(e.value) == "gerar: " + mensagem
