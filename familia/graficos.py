"""The plots of a table, tempo.svg and memoria.svg: solve time and peak memory against the
columns on log axes, proven, unproven and failed members each with a mark of their own and
every point with its member's label; the time limit as a line."""
import csv
import io
import math
import os
import shutil
import subprocess

from familia import membros, saidas
from familia.saidas import TFalha

_PREFIXOS = dict(tarefas="t", locais="l", garagens="g", aceite="a", min_tarefas="min",
                 max_tarefas="max", semente="s")
# Category, its legend, its mark.
_GRUPOS = (
    ("provado", "provado", 'pointtype 7 pointsize 0.9 linecolor rgb "#1b7837"'),
    ("aberto", "sem prova (limite ou interrupcao)",
     'pointtype 6 pointsize 1.1 linecolor rgb "#d95f02"'),
    ("falhou", "falhou", 'pointtype 2 pointsize 1.2 linewidth 2 linecolor rgb "#b2182b"'),
)


def _valor(texto):
    try:
        v = float(texto)
    except (TypeError, ValueError):
        return None
    return v if v > 0 and math.isfinite(v) else None


def _rotulos(linhas):
    """Each member's label: the parameters that vary within the table (tasks and seed when
    none do), as in the member's name."""
    variam = [k for k in membros.PARAMETROS if len({l.get(k) for l in linhas}) > 1]
    chaves = variam or ["tarefas", "semente"]
    return [" ".join(_PREFIXOS[k] + (l.get(k) or "") for k in chaves) for l in linhas]


def _faixa(valores):
    """Whole decades around the values, so that even one point has a readable axis."""
    if not valores:
        return 1.0, 10.0
    lo = 10 ** math.floor(math.log10(min(valores) / 1.5))
    hi = 10 ** math.ceil(math.log10(max(valores) * 1.5))
    return lo, hi


def _pontos(pasta):
    texto = saidas.ler(os.path.join(pasta, "familia.csv"))
    if not texto:
        raise TFalha(f"nao acho '{os.path.join(pasta, 'familia.csv')}'")
    linhas = list(csv.DictReader(io.StringIO(texto)))
    pontos = []
    for l, rotulo in zip(linhas, _rotulos(linhas)):
        r = l.get("resposta", "")
        grupo = "falhou" if r == "erro" else "provado" if r in ("otimo", "inviavel") else "aberto"
        memoria = _valor(l.get("memoria_pico"))
        pontos.append((grupo, _valor(l.get("colunas")), _valor(l.get("tempo_total")),
                       memoria / 1048576 if memoria else None, rotulo))
    return pontos


# The plot's area in pixels and a label's character, roughly: enough to keep labels apart.
_LARGURA, _ALTURA, _LETRA, _LINHA = 570.0, 360.0, 4.9, 10.0
# Where a label may sit beside its point: offset in characters of the plot's font, alignment.
_LUGARES = ((0.6, 0.5, "left"), (0.6, -0.9, "left"), (-0.6, 0.5, "right"),
            (-0.6, -0.9, "right"), (0.6, 1.4, "left"), (-0.6, 1.4, "right"))


def _posicionar(pontos, faixa_x, faixa_y):
    """One `set label` per point, each put where it covers no label placed before it (the
    least covered place when none is free)."""
    def fracao(v, faixa):
        return (math.log(v) - math.log(faixa[0])) / (math.log(faixa[1]) - math.log(faixa[0]))

    centros = [(fracao(x, faixa_x) * _LARGURA, fracao(y, faixa_y) * _ALTURA)
               for x, y, _ in sorted(pontos)]
    # The marks themselves are covered by no label either.
    caixas = [(px - 5, py - 5, px + 5, py + 5) for px, py in centros]
    comandos = []
    for n, ((x, y, rotulo), (px, py)) in enumerate(zip(sorted(pontos), centros), 1):
        largura = len(rotulo) * _LETRA
        melhor = None
        for dx, dy, lado in _LUGARES:
            x0 = px + dx * 7 - (largura if lado == "right" else 0)
            caixa = (x0, py + dy * 14 - 2, x0 + largura, py + dy * 14 + _LINHA - 2)
            fora = caixa[0] < 0 or caixa[2] > _LARGURA or caixa[3] > _ALTURA or caixa[1] < 0
            coberto = sum(max(0, min(a[2], caixa[2]) - max(a[0], caixa[0])) *
                          max(0, min(a[3], caixa[3]) - max(a[1], caixa[1])) for a in caixas)
            custo = coberto + (1e6 if fora else 0)
            if melhor is None or custo < melhor[0]:
                melhor = (custo, caixa, dx, dy, lado)
            if custo == 0:
                break
        _, caixa, dx, dy, lado = melhor
        caixas.append(caixa)
        comandos.append(f'set label {n} "{rotulo}" at {x:.10g},{y:.10g} {lado} offset character '
                        f'{dx},{dy} font "sans,8" textcolor rgb "#444444" noenhanced front')
    return comandos


def _script(pontos, indice, titulo, ylabel, tempo):
    """The gnuplot script of one plot (`indice` 2 time, 3 memory), the SVG to standard
    output. A member without a count or a figure (a failure before it ran) sits on the
    axis's lower edge."""
    xs = [p[1] for p in pontos if p[1]]
    ys = [p[indice] for p in pontos if p[indice]]
    if indice == 2 and tempo:
        ys.append(float(tempo))
    (xlo, xhi), (ylo, yhi) = _faixa(xs), _faixa(ys)
    blocos, series = [], []
    marcados = [(grupo, p[1] or xlo * 1.02, p[indice] or ylo * 1.02, p[4])
                for grupo, *_ in _GRUPOS for p in pontos if p[0] == grupo]
    rotulos = _posicionar([(x, y, r) for _, x, y, r in marcados], (xlo, xhi), (ylo, yhi))
    for grupo, legenda, marca in _GRUPOS:
        # A hair inside the edge: a point on it is clipped.
        linhas = [f"{x:.10g} {y:.10g}" for g, x, y, _ in marcados if g == grupo]
        if linhas:
            blocos.append(f"${grupo} << FIM\n" + "\n".join(linhas) + "\nFIM")
            series.append(f'${grupo} using 1:2 with points {marca} title "{legenda}"')
    if indice == 2 and tempo:
        series.append(f'{tempo} with lines dashtype 2 linecolor rgb "#888888" '
                      f'title "limite de tempo ({tempo} s)"')
    if not series:
        series.append("NaN notitle")
    return "\n".join([
        *blocos,
        'set terminal svg size 680,520 dynamic font "sans,12"',
        "set logscale xy", "set grid",
        # Below the plot, outside it: the legend never covers a point.
        "set key outside below center horizontal box",
        'set xlabel "colunas"', 'set format x "10^{%L}"',
        f'set title "{titulo}" noenhanced', f'set ylabel "{ylabel}"',
        f"set xrange [{xlo:.10g}:{xhi:.10g}]", f"set yrange [{ylo:.10g}:{yhi:.10g}]",
        *rotulos,
        "plot " + ", \\\n     ".join(series), ""])


def _svg(script, titulo):
    r = subprocess.run(["gnuplot"], input=script.encode(), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    svg = r.stdout.decode(errors="replace")
    if r.returncode != 0 or "</svg>" not in svg:
        raise RuntimeError(saidas.ultima_linha(r.stderr.decode(errors="replace")))
    # The page's title is the plot's, not the plotting program's.
    seguro = titulo.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return svg.replace("<title>Gnuplot</title>", f"<title>{seguro}</title>", 1)


def desenhar(pasta):
    """Both plots from PASTA/familia.csv; False when one could not be written (said why).
    Without gnuplot the table stays without them, with a notice."""
    if shutil.which("gnuplot") is None:
        saidas.avisar("sem gnuplot (Debian: gnuplot-nox), a tabela fica sem os graficos")
        return True
    controle = os.path.join(pasta, ".vorel-familia")
    titulo = (saidas.ler(os.path.join(controle, "nome")) or os.path.basename(
        os.path.abspath(pasta))).strip()
    tempo = (saidas.ler(os.path.join(controle, "tempo")) or "").strip() or None
    pontos = _pontos(pasta)
    ok = True
    for nome, indice, ylabel in (("tempo.svg", 2, "segundos do vorel-resolve"),
                                 ("memoria.svg", 3, "memoria de pico (MiB)")):
        try:
            svg = _svg(_script(pontos, indice, titulo, ylabel, tempo), titulo)
            saidas.escrever(os.path.join(pasta, nome), svg)
        except RuntimeError as e:
            saidas.avisar(f"gnuplot falhou em '{os.path.join(pasta, nome)}': {e}")
            ok = False
        except TFalha as e:
            saidas.avisar(str(e))
            ok = False
    return ok
