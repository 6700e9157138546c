"""A family's members: a line's parameters, the name vorel-gera gives its file, the estimate,
what a member asks of memory and time, and whether its answer is already in SAIDA."""
import functools
import json
import os
import re
import subprocess

from familia import processos, saidas
from familia.saidas import TFalha

# vorel-gera's seven parameters, in the order of the name and of the table, with its defaults.
PARAMETROS = ("tarefas", "locais", "garagens", "aceite", "min_tarefas", "max_tarefas", "semente")
PADRAO = dict(tarefas=150, locais=10, garagens=3, aceite=100, min_tarefas=2, max_tarefas=13,
              semente=0)
_OPCOES = {"--" + p.replace("_", "-"): p for p in PARAMETROS}
_DE_FORA = ("--saida", "--estimar", "--silencioso", "--listagens", "--ignorar-espaco", "--help",
            "--version")


class TLinhaRuim(Exception):
    pass


def ler_parametros(palavras):
    """The seven parameters of a member line, vorel-gera's defaults where absent."""
    par = dict(PADRAO)
    i = 0
    while i < len(palavras):
        opcao = palavras[i]
        if opcao.startswith("--") and "=" in opcao:
            opcao, valor = opcao.split("=", 1)
        else:
            valor = palavras[i + 1] if i + 1 < len(palavras) else ""
            i += 1
        i += 1
        if opcao in _DE_FORA:
            raise TLinhaRuim(f"a opcao {opcao} nao cabe numa linha de familia")
        if opcao not in _OPCOES:
            raise TLinhaRuim(f"opcao desconhecida numa linha de familia: {opcao}")
        if not re.fullmatch(r"-?[0-9]+", valor):
            raise TLinhaRuim(f"{opcao} espera um numero: '{valor}'")
        par[_OPCOES[opcao]] = int(valor)
    return par


def nome_de(par):
    return ("t{tarefas}_l{locais}_g{garagens}_a{aceite}_min{min_tarefas}_max{max_tarefas}"
            "_s{semente}").format(**par)


class TMembro:
    """One line of the family: its words as given (what vorel-gera gets), its parameters and
    name; the estimate and the route once known."""

    def __init__(self, indice, linha):
        self.indice = indice
        self.linha = linha
        self.palavras = linha.split()
        self.par = ler_parametros(self.palavras)
        self.nome = nome_de(self.par)
        self.colunas = self.bytes = 0
        self.rota = "arquivo"
        self.disco = 0

    def estimativa(self):
        """A refused member's estimated counts, for its row and its mark on the plots."""
        return {"segundos": None, "memoria_pico": None, "colunas": self.colunas,
                "bytes": self.bytes}


def ler_familia(caminho):
    """The members in the family's order; a line that is wrong or names a member twice stops
    the run before anything runs."""
    membros, visto = [], {}
    try:
        with open(caminho, encoding="utf-8", errors="replace") as f:
            texto = f.read()
    except OSError as e:
        raise TFalha(f"nao consigo ler '{caminho}': {saidas.razao(e)}") from None
    for numero, linha in enumerate(texto.splitlines(), 1):
        palavras = linha.split("#", 1)[0].split()
        if not palavras:
            continue
        try:
            m = TMembro(len(membros), " ".join(palavras))
        except TLinhaRuim as e:
            raise TFalha(f"{caminho}:{numero}: {e}") from None
        if m.nome in visto:
            raise TFalha(f"{caminho}:{numero}: o membro {m.nome} repete a linha {visto[m.nome]}")
        visto[m.nome] = numero
        membros.append(m)
    if not membros:
        raise TFalha(f"'{caminho}' nao tem membros")
    return membros


def ler_lista(saida):
    """The list of a run's members (SAIDA/membros.txt: name, tab, line)."""
    caminho = os.path.join(saida, "membros.txt")
    texto = saidas.ler(caminho)
    if not texto:
        raise TFalha(f"nao acho '{caminho}' (a lista de membros de uma execucao)")
    lista = []
    for l in texto.splitlines():
        nome, _, linha = l.partition("\t")
        lista.append((nome, linha))
    return lista


def campo_do_texto(texto, nome):
    """The whole number after `nome: ` at the start of a line of vorel-gera's text."""
    achado = re.search(rf"^{nome}: ([0-9]+)", texto or "", re.M)
    return int(achado.group(1)) if achado else None


def estimar(bin_, pasta, m):
    """Columns and bytes vorel-gera expects for the member, and whether the count passes the
    file's 32-bit cap; raises TLinhaRuim with the reason when the estimate fails."""
    r = subprocess.run([os.path.join(bin_, "vorel-gera"), "--estimar", "--ignorar-espaco",
                        *m.palavras], cwd=pasta, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       errors="replace",
                       preexec_fn=functools.partial(processos.ligar_ao_pai, os.getpid()))
    if r.returncode != 0:
        raise TLinhaRuim(saidas.ultima_linha(r.stdout))
    c, b = campo_do_texto(r.stdout, "colunas"), campo_do_texto(r.stdout, "bytes")
    if c is None or b is None:
        raise TLinhaRuim(f"estimativa ilegivel: {r.stdout.strip()}")
    return c, b, "o numero de colunas passaria de" in r.stdout


def memoria_pedida(colunas, fios):
    """The least the solve needs (13.5 bytes a column, 32 MiB of pages a thread, 128 MiB for
    the linear and integer steps), with half again for the search and the mapped pages, in
    MiB."""
    return ((colunas * 27 // 2) // 1048576 + 32 * fios + 128) * 3 // 2 + 256


def memoria_do_membro(m, fios):
    # From the parameters no column is held: the solve shares its budget out among the graph,
    # the search's chains and the integer step, and keeps to it; 4 GiB holds the largest set
    # of chains with the integer step on a quarter of its largest set (docs/grafo.md).
    return 4096 if m.rota == "parametros" else memoria_pedida(m.colunas, fios)


def minutos_pedidos(disco, tempo):
    """The generation and the load at a slow 50 MB/s each, the time limit (or an hour) and a
    quarter more for what follows the limit, at least ten."""
    s = 2 * disco // 50000000 + (tempo if tempo is not None else 3600)
    return max(s * 5 // 4 // 60 + 1, 10)


def ler_json(caminho):
    try:
        with open(caminho, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def resolvido(saida, membro):
    """Done: the answer is there, every file it names too, and no interruption cut it
    short."""
    j = os.path.join(saida, f"{membro}.json")
    r = ler_json(j) if saidas.tem(j) else None
    if not isinstance(r, dict) or r.get("motivo") == "interrompido":
        return False
    arquivos = r.get("arquivos") or {}
    for chave in ("solucao", "certificado"):
        if arquivos.get(chave) is not None and not saidas.tem(
                os.path.join(saida, os.path.basename(arquivos[chave]))):
            return False
    if saidas.tem(os.path.join(saida, f"{membro}.estimativa.txt")):
        return not r.get("arquivo")
    return all(saidas.tem(os.path.join(saida, f"{membro}.{x}"))
               for x in ("ficha.json", "gera.txt", "sha256"))


def ficha_de(saida, membro, linha):
    """The seven parameters, the columns and the bytes of a member as the card has them: the
    card itself, or for a member solved from its parameters the line and the estimate."""
    estimativa = saidas.ler(os.path.join(saida, f"{membro}.estimativa.txt"))
    if not estimativa:
        return ler_json(os.path.join(saida, f"{membro}.ficha.json"))
    try:
        par = ler_parametros(linha.split())
    except TLinhaRuim:
        return None
    return {"parametros": par, "colunas": campo_do_texto(estimativa, "colunas"),
            "bytes": campo_do_texto(estimativa, "bytes")}
