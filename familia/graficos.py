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
    return ["_".join(_PREFIXOS[k] + (l.get(k) or "") for k in chaves) for l in linhas]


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
    for grupo, legenda, marca in _GRUPOS:
        dados = [f'{p[1] or xlo:.10g} {p[indice] or ylo:.10g} "{p[4]}"'
                 for p in pontos if p[0] == grupo]
        if not dados:
            continue
        blocos.append(f"${grupo} << FIM\n" + "\n".join(dados) + "\nFIM")
        series.append(f'${grupo} using 1:2 with points {marca} title "{legenda}"')
        series.append(f"${grupo} using 1:2:3 with labels noenhanced offset character 0.6,0.6 "
                      'left font "sans,8" textcolor rgb "#444444" notitle')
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
