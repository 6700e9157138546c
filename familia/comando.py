"""vorel-familia's command line: the modes, their options, and the one place where a failure
becomes a message and an exit status."""
import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile

from familia import biblioteca, conferencia, graficos, local, membros, saidas, slurm, tabela
from familia.membro import TContexto, rodar_membro
from familia.processos import TCancelado, TControle
from familia.saidas import TErroDeUso, TFalha

AJUDA = """\
Uso: vorel-familia [opcoes] FAMILIA SAIDA [opcoes do vorel-resolve]
     vorel-familia --juntar SAIDA
     vorel-familia --desenhar SAIDA
     vorel-familia --publicar SAIDA PASTA
     vorel-familia --conferir NOME|PASTA [--max-colunas N] [--parametros]

Gera cada membro da FAMILIA (uma linha de opcoes do vorel-gera por membro, "#" comeca um
comentario) num arquivo temporario, resolve-o com vorel-resolve (--cobertura quando nenhum
modelo e dado), guarda em SAIDA a ficha, a resposta, a solucao e o certificado do membro e
apaga o arquivo de colunas. Um membro ja resolvido em SAIDA e pulado; um que falhou ou foi
interrompido roda de novo. No fim escreve SAIDA/familia.csv e os graficos tempo.svg e
memoria.svg com o que terminou e diz quais membros faltam e por que. Sai com 0 quando todos
os membros tem resposta, 1 quando algum falta ou falhou, 2 quando a chamada esta errada.
Uma segunda execucao sobre a mesma SAIDA e recusada enquanto a primeira roda.

Opcoes (padrao entre parenteses; o valor tambem como --opcao=valor):
  --paralelo N      membros ao mesmo tempo nesta maquina, os maiores primeiro, cada um com
                    sua parte dos processadores e da memoria (1)
  --fios N          linhas de execucao de cada membro (a sua parte dos processadores pelas
                    colunas estimadas, de 1 a 8; no Slurm 8)
  --tempo S         limite de cada resolucao em segundos, tambem o pedido de tempo ao
                    Slurm (sem limite)
  --disco GB        espaco que os arquivos de colunas podem ocupar juntos; um membro que
                    nao cabe espera os outros, um que nunca cabe e recusado (o espaco livre)
  --parametros      resolve cada membro pelas suas opcoes do vorel-gera, sem arquivo de
                    colunas (so os de --aceite 99 ou mais; um membro alem do limite de
                    colunas do arquivo e sempre resolvido assim); com --conferir, confere
                    pelos parametros, sem gerar o arquivo
  --temporario DIR  pasta dos arquivos de colunas (a temporaria do sistema; no Slurm a do no)
  --slurm           submete os membros que faltam ao Slurm, um vetor de tarefas com um
                    membro por tarefa; memoria e tempo pedidos vem da estimativa
  --sbatch OPCAO    opcao passada ao sbatch, depois das do vorel-familia (repetivel)
  --esperar         com --slurm: espera o vetor terminar e junta a tabela
  --bin DIR         pasta do vorel-gera e do vorel-resolve (a do vorel-familia)
  --manter          guarda em SAIDA o arquivo de colunas de cada membro e sua ficha
  --juntar          so a tabela e os graficos, do que esta em SAIDA
  --desenhar        so os graficos, de SAIDA/familia.csv (duas tabelas juntas, por exemplo)
  --publicar        a biblioteca de otimos em PASTA: otimos.csv, otimos.solu, solucoes e
                    certificados (SAIDA: a pasta de uma execucao ou uma biblioteca)
  --conferir        gera de novo cada membro da biblioteca NOME (bench/familias/NOME) ou
                    PASTA e confere digesto, otimo, solucao e certificado com vorel-verifica
  --max-colunas N   com --conferir: so os membros de ate N colunas (todos)
  --help, --version
"""

# Options with a value, and flags with the mode they set (None: a flag of its own).
_COM_VALOR = ("--paralelo", "--fios", "--tempo", "--disco", "--temporario", "--max-colunas",
              "--sbatch", "--bin", "--envio", "--membro")
_MODOS = {"--juntar": "juntar", "--desenhar": "desenhar", "--publicar": "publicar",
          "--conferir": "conferir"}
_SINAIS = ("--slurm", "--esperar", "--manter", "--parametros")
# vorel-resolve's options the runner sets itself.
_PROPRIAS = ("--solucao", "--certificado", "--json", "--fios", "--tempo", "--silencioso")


class TOpcoes:
    def __init__(self):
        self.modo = "rodar"
        self.paralelo, self.fios, self.tempo, self.disco = 1, None, None, None
        self.temporario = self.max_colunas = self.envio = self.membro = None
        self.bin = None
        self.sbatch, self.posicionais, self.resolve = [], [], []
        self.slurm = self.esperar = self.manter = self.parametros = False


def _inteiro(opcao, valor, minimo=1):
    if not re.fullmatch(r"[0-9]+", valor) or int(valor) < minimo:
        raise TErroDeUso(f"{opcao} espera um numero inteiro a partir de {minimo}: '{valor}'")
    return int(valor)


def _guardar(o, opcao, valor):
    if opcao in ("--paralelo", "--fios", "--tempo"):
        setattr(o, opcao[2:], _inteiro(opcao, valor))
    elif opcao == "--disco":
        if not re.fullmatch(r"[0-9]+([.][0-9]+)?", valor) or float(valor) == 0:
            raise TErroDeUso(f"--disco espera um numero de GB acima de 0: '{valor}'")
        o.disco = int(f"{float(valor) * 1e9:.0f}")
    elif opcao == "--max-colunas":
        o.max_colunas = _inteiro(opcao, valor, 0)
    elif opcao == "--membro":
        o.membro, o.modo = _inteiro(opcao, valor, 0), "membro"
    elif opcao == "--sbatch":
        o.sbatch.append(valor)
    else:
        setattr(o, opcao[2:], valor)


def ler_opcoes(argumentos):
    """The command line; raises TErroDeUso. Once FAMILIA and SAIDA are read, the rest is
    vorel-resolve's."""
    o, i = TOpcoes(), 0
    while i < len(argumentos):
        a = argumentos[i]
        i += 1
        if len(o.posicionais) >= 2 and o.modo == "rodar":
            o.resolve.append(a)
            continue
        opcao = a.split("=", 1)[0]
        if opcao in ("--help", "--version"):
            return opcao
        if opcao in _COM_VALOR:
            if "=" in a:
                valor = a.split("=", 1)[1]
            elif i < len(argumentos):
                valor, i = argumentos[i], i + 1
            else:
                raise TErroDeUso(f"{opcao} espera um valor")
            _guardar(o, opcao, valor)
        elif opcao in _MODOS:
            o.modo = _MODOS[opcao]
        elif opcao in _SINAIS:
            setattr(o, opcao[2:], True)
        elif a.startswith("--"):
            raise TErroDeUso(f"opcao desconhecida: {a}")
        else:
            o.posicionais.append(a)
    return o


def _conferir_uso(o):
    """What the options say against each other, before anything is read or written."""
    if o.max_colunas is not None and o.modo != "conferir":
        raise TErroDeUso("--max-colunas e so do --conferir")
    n = len(o.posicionais)
    esperado = {"juntar": (1, "--juntar espera a pasta SAIDA"),
                "desenhar": (1, "--desenhar espera a pasta SAIDA"),
                "publicar": (2, "--publicar espera SAIDA e PASTA"),
                "conferir": (1, "--conferir espera o NOME ou a PASTA de uma biblioteca"),
                "membro": (1, "--membro espera a pasta SAIDA"),
                "rodar": (2, "espera FAMILIA e SAIDA")}[o.modo]
    if n != esperado[0]:
        raise TErroDeUso(esperado[1])
    if o.modo != "rodar":
        return
    if o.esperar and not o.slurm:
        raise TErroDeUso("--esperar e do --slurm")
    if o.sbatch and not o.slurm:
        raise TErroDeUso("--sbatch e do --slurm")
    for a in o.resolve:
        if a.split("=", 1)[0] in _PROPRIAS:
            raise TErroDeUso(f"{a} e do vorel-familia, nao cabe nas opcoes do vorel-resolve")


def _programas(bin_, *nomes):
    for p in nomes:
        if not os.access(os.path.join(bin_, p), os.X_OK):
            raise TFalha(f"nao acho '{os.path.join(bin_, p)}'")


def _pasta_existente(caminho):
    if not os.path.exists(caminho):
        raise TFalha(f"nao acho '{caminho}'")
    return os.path.realpath(caminho)


def _temporario(o):
    return o.temporario or os.environ.get("TMPDIR") or "/tmp"


def versao(bin_):
    """vorel-gera's version and commit, the kit's one version."""
    try:
        r = subprocess.run([os.path.join(bin_, "vorel-gera"), "--version"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    except OSError as e:
        raise TFalha(f"nao consigo rodar '{os.path.join(bin_, 'vorel-gera')}': "
                     f"{saidas.razao(e)}") from None
    linhas = r.stdout.splitlines()
    if r.returncode != 0 or not linhas or " (vorel) " not in linhas[0]:
        raise TFalha("o vorel-gera nao disse a sua versao")
    return "\n".join([f"vorel-familia (vorel) {linhas[0].split(' (vorel) ', 1)[1]}",
                      *linhas[1:]])


def _opcoes_do_resolve(o):
    """vorel-resolve's options; the covering model unless a model is named."""
    if any(a in ("--cobertura", "--particao") for a in o.resolve):
        return list(o.resolve)
    return ["--cobertura", *o.resolve]


def _preparar_saida(o, familia, opcoes):
    """SAIDA, its control folder and the lock on it, then what the run asked for."""
    pedido = o.posicionais[1]
    try:
        os.makedirs(pedido, exist_ok=True)
    except OSError:
        raise TFalha(f"nao consigo criar '{pedido}'") from None
    saida = os.path.realpath(pedido)
    controle = os.path.join(saida, ".vorel-familia")
    try:
        os.makedirs(controle, exist_ok=True)
    except OSError:
        raise TFalha(f"nao consigo criar '{controle}'") from None
    trava = saidas.TTrava(controle)
    saidas.escrever(os.path.join(controle, "opcoes"), " ".join(opcoes) + "\n")
    nome = os.path.basename(familia)
    saidas.escrever(os.path.join(controle, "nome"),
                    (nome[:-4] if nome.endswith(".txt") and nome != ".txt" else nome) + "\n")
    if o.tempo is not None:
        saidas.escrever(os.path.join(controle, "tempo"), f"{o.tempo}\n")
    else:
        saidas.remover(os.path.join(controle, "tempo"))
    return saida, controle, trava


def _classificar(ctx, o, lista, temporario):
    """The members left to run, with their estimates and routes; a member whose estimate
    fails, or that can never run, gets its error now."""
    pendentes = []
    for m in lista:
        if membros.resolvido(ctx.saida, m.nome):
            saidas.dizer(f"{m.nome}: ja resolvido")
            continue
        e = slurm.estado(ctx.saida, m.nome) if o.slurm else ""
        if e:
            saidas.dizer(f"{m.nome}: ainda no Slurm ({e})")
            continue
        try:
            m.colunas, m.bytes, cap = membros.estimar(ctx.bin, temporario, m)
        except membros.TLinhaRuim as f:
            saidas.anotar_erro(ctx.saida, m.nome, f"a estimativa falhou: {f}")
            continue
        # From the parameters when asked, and past the file's cap always; the graph route
        # takes only an --aceite of 99 or more (below, the file's columns are a random share).
        if (o.parametros or cap) and m.par["aceite"] >= 99:
            m.rota = "parametros"
        elif cap:
            saidas.anotar_erro(ctx.saida, m.nome, "recusado: as colunas passam do limite do "
                               "arquivo e --aceite abaixo de 99 nao se resolve pelos parametros",
                               m.estimativa())
            continue
        m.disco = 0 if m.rota == "parametros" else m.bytes
        if o.disco is not None and m.disco > o.disco:
            saidas.anotar_erro(ctx.saida, m.nome, f"recusado: o arquivo estimado ({m.bytes} "
                               f"bytes) passa de --disco ({o.disco} bytes)", m.estimativa())
            continue
        pendentes.append(m)
    return pendentes


def _sinais(processos):
    def ao_sinal(numero, _quadro):
        processos.cancelar(numero)

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, ao_sinal)


def rodar(o, aqui, lancador):
    familia = _pasta_existente(o.posicionais[0])
    bin_ = o.bin or aqui
    _programas(bin_, "vorel-gera", "vorel-resolve")
    bin_ = os.path.realpath(bin_)
    if o.slurm:
        for p in ("sbatch", "squeue"):
            if not slurm.tem_programa(p):
                raise TFalha(f"falta {p} (Debian: slurm-client)")
    opcoes = _opcoes_do_resolve(o)
    lista = membros.ler_familia(familia)
    saida, controle, trava = _preparar_saida(o, familia, opcoes)
    processos = TControle()
    _sinais(processos)
    ctx = TContexto(controle, bin_, saida, opcoes, o.tempo, o.manter, trava, processos)
    with tempfile.TemporaryDirectory() if o.slurm else contextlib.nullcontext() as so_estimar:
        temporario = so_estimar or _temporario_local(o)
        saidas.escrever(os.path.join(saida, "membros.txt"),
                        "".join(f"{m.nome}\t{m.linha}\n" for m in lista))
        pendentes = _classificar(ctx, o, lista, temporario)
        if processos.sinal is not None:
            pendentes = []
        if pendentes and o.slurm:
            if not slurm.submeter(ctx, pendentes, o, lancador):
                return 0
        elif pendentes:
            disco = o.disco if o.disco is not None else local.disco_livre(temporario, pendentes,
                                                                          ctx)
            local.TAgenda(ctx, o.paralelo, o.fios, disco, temporario).rodar(pendentes)
    if processos.sinal is not None:
        saidas.avisar("interrompido; a proxima chamada roda os membros que faltam")
        return 130
    return tabela.juntar(saida)


def _temporario_local(o):
    pedido = _temporario(o)
    try:
        os.makedirs(pedido, exist_ok=True)
        return os.path.realpath(pedido)
    except OSError:
        raise TFalha(f"nao acho a pasta temporaria '{pedido}'") from None


def rodar_membro_do_vetor(o, aqui):
    """An array task: its member from the submitted list, its scratch on the node."""
    saida = _pasta_existente(o.posicionais[0])
    controle = os.path.join(saida, ".vorel-familia")
    m = slurm.membro_da_lista(saida, o.envio, o.membro)
    opcoes = (saidas.ler(os.path.join(controle, "opcoes"), "")).split()
    tempo = (saidas.ler(os.path.join(controle, "tempo")) or "").strip()
    base = _pasta_existente(_temporario(o))
    fios = o.fios or int(os.environ.get("SLURM_CPUS_PER_TASK") or 1)
    processos = TControle()
    _sinais(processos)
    ctx = TContexto(controle, os.path.realpath(o.bin or aqui), saida, opcoes,
                    int(tempo) if tempo else None, False, saidas.TSemTrava(), processos)
    try:
        return 0 if rodar_membro(ctx, m, base, fios) else 1
    except TCancelado:
        return 143


def executar(o, aqui, lancador, biblioteca_padrao):
    if o.modo == "juntar":
        return tabela.juntar(_pasta_existente(o.posicionais[0]))
    if o.modo == "desenhar":
        pasta = o.posicionais[0]
        if not saidas.tem(os.path.join(pasta, "familia.csv")):
            raise TFalha(f"nao acho '{os.path.join(pasta, 'familia.csv')}'")
        return 0 if graficos.desenhar(pasta) else 1
    if o.modo == "publicar":
        return biblioteca.publicar(_pasta_existente(o.posicionais[0]), o.posicionais[1],
                                   o.bin or aqui, _temporario(o))
    if o.modo == "conferir":
        bin_ = o.bin or aqui
        _programas(bin_, "vorel-gera", "vorel-verifica")
        return conferencia.conferir(o.posicionais[0], biblioteca_padrao, bin_, _temporario(o),
                                   o.max_colunas, o.parametros)
    if o.modo == "membro":
        return rodar_membro_do_vetor(o, aqui)
    return rodar(o, aqui, lancador)


def principal(argumentos, lancador, biblioteca_padrao):
    """The whole program; its exit status."""
    aqui = os.path.dirname(os.path.realpath(lancador))
    try:
        o = ler_opcoes(argumentos)
        if o == "--help":
            sys.stdout.write(AJUDA)
            return 0
        if o == "--version":
            print(versao(aqui))
            return 0
        _conferir_uso(o)
        return executar(o, aqui, os.path.realpath(lancador), biblioteca_padrao)
    except TErroDeUso as e:
        saidas.avisar(str(e))
        print(f"({saidas.PROGRAMA} --help mostra o uso)", file=sys.stderr)
        return 2
    except TFalha as e:
        saidas.avisar(str(e))
        return 1
    except KeyboardInterrupt:
        # Modes that set no handler of their own (gathering, drawing, publishing).
        saidas.avisar("interrompido")
        return 130
