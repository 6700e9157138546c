"""The family's table, SAIDA/familia.csv, from whatever finished: one full row per member with
an answer or an error, in the family's order, and the list of the members missing."""
import math
import os

from familia import graficos, membros, saidas, slurm
from familia.saidas import TFalha

CABECALHO = ("membro", "tarefas", "locais", "garagens", "aceite", "min_tarefas", "max_tarefas",
             "semente", "colunas", "bytes", "digesto", "segundos_gera", "modelo", "linhas",
             "limite_linear", "resposta", "otimo", "custo", "limite", "diferenca",
             "diferenca_relativa", "nos", "tempo_carga", "tempo_limite", "tempo_busca",
             "tempo_escrita", "tempo_total", "memoria_pico", "motivo")


def numero(x):
    """A number as the table has always written it: whole values without a point, others in
    their shortest exact form."""
    if isinstance(x, float):
        if x.is_integer() and abs(x) < 1e16:
            return str(int(x))
        return repr(x)
    return str(x)


def campo(x):
    """A CSV field: numbers bare, text quoted (and nothing as empty text)."""
    if x is None or x is False:
        return '""'
    if isinstance(x, (int, float)) and not isinstance(x, bool):
        return numero(x)
    return '"' + str(x).replace('"', '""') + '"'


def _us(x):
    if x is None:
        return None
    return math.copysign(math.floor(abs(x) * 1e6 + 0.5), x) / 1e6


def _segundos_gera(saida, m):
    """The generator's seconds as its summary has them."""
    for l in (saidas.ler(os.path.join(saida, f"{m}.gera.txt"), "")).splitlines():
        if l.startswith("segundos: "):
            return l[len("segundos: "):]
    return None


def _numero_ou_nada(texto):
    try:
        return float(texto)
    except (TypeError, ValueError):
        return None


def linha_resolvida(saida, m, linha):
    """A member with an answer. One solved from its parameters has its columns from the
    estimate, and no file: no bytes, digest or generation time."""
    ficha = membros.ficha_de(saida, m, linha)
    r = membros.ler_json(os.path.join(saida, f"{m}.json"))
    if not isinstance(ficha, dict) or not isinstance(r, dict):
        raise TFalha(f"a resposta de {m} e ilegivel")
    de_arquivo = bool(r.get("arquivo"))
    digesto = s = None
    if not saidas.tem(os.path.join(saida, f"{m}.estimativa.txt")):
        s = _numero_ou_nada(_segundos_gera(saida, m))
        digesto = (saidas.ler(os.path.join(saida, f"{m}.sha256"), "")).strip()
    t = r.get("tempos") or {}
    p = ficha["parametros"]
    valores = [m, *(p[k] for k in membros.PARAMETROS),
               r.get("colunas") if de_arquivo else ficha.get("colunas"),
               ficha.get("bytes") if de_arquivo else None, digesto or "", s, r.get("modelo"),
               r.get("linhas"), _us(r.get("limite_linear")), r.get("resposta"),
               r.get("custo") if r.get("resposta") == "otimo" else None, r.get("custo"),
               r.get("limite"), r.get("diferenca"), r.get("diferenca_relativa"), r.get("nos"),
               *(_us(t.get(k)) for k in ("carga", "limite", "busca", "escrita", "total")),
               r.get("memoria_pico"), r.get("motivo")]
    return ",".join(campo(v) for v in valores)


def modelo_pedido(controle):
    """The model the run asked vorel-resolve for: the partition only when named."""
    opcoes = (saidas.ler(os.path.join(controle, "opcoes"), "")).split()
    return "particao" if "--particao" in opcoes else "cobertura"


def linha_de_erro(saida, m, linha, motivo):
    """A full row: the parameters from the line, the card's counts when the file was written,
    the model asked for, what the attempt used when it ran, and the reason."""
    try:
        par = membros.ler_parametros(linha.split())
    except membros.TLinhaRuim:
        par = dict(membros.PADRAO)
    uso = membros.ler_json(os.path.join(saida, ".vorel-familia", f"{m}.uso")) or {}
    ficha = uso if "colunas" in uso else membros.ler_json(
        os.path.join(saida, f"{m}.ficha.json")) or {}
    segundos = uso.get("segundos_gera") or _segundos_gera(saida, m)
    vazio = [""] * 10
    # The card's counts and the summary's seconds as text, as they have always been here.
    valores = [m, *(par[k] for k in membros.PARAMETROS), _texto(ficha.get("colunas")),
               _texto(ficha.get("bytes")), "", segundos or "",
               modelo_pedido(os.path.join(saida, ".vorel-familia")), "", "", "erro", *vazio,
               uso.get("segundos", ""), uso.get("memoria_pico", ""), motivo]
    return ",".join(campo(v) for v in valores)


def _texto(x):
    return "" if x is None else str(x)


def motivo_falta(saida, m):
    """Why a member has no row yet: its place in a Slurm queue, or no trace."""
    e = slurm.estado(saida, m)
    if e:
        return f"no Slurm: {e}"
    return "sem resposta (nao rodou, ou foi interrompido antes de anotar o motivo)"


def juntar(saida):
    """Writes the table and the plots; the exit status: 0 when every member has its answer
    and both are written, else 1."""
    lista = membros.ler_lista(saida)
    linhas, faltam, completos = [",".join(CABECALHO)], [], 0
    for m, linha in lista:
        erro = saidas.ler(os.path.join(saida, f"{m}.erro"), "")
        if membros.resolvido(saida, m):
            linhas.append(linha_resolvida(saida, m, linha))
            completos += 1
        elif erro.strip():
            motivo = erro.splitlines()[0]
            linhas.append(linha_de_erro(saida, m, linha, motivo))
            faltam.append(f"{m}: {motivo}")
        else:
            faltam.append(f"{m}: {motivo_falta(saida, m)}")
    csv = os.path.join(saida, "familia.csv")
    saidas.escrever(csv, "\n".join(linhas) + "\n")
    desenhado = graficos.desenhar(saida)
    saidas.dizer(f"tabela em {csv}: {completos} de {len(lista)} membros com resposta")
    for f in faltam:
        saidas.dizer(f"  sem resposta: {f}")
    return 0 if desenhado and not faltam else 1
