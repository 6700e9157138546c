// The page: plain HTML, one style sheet, inline SVG and one small script that only sorts.
// The overview squeezes the whole horizon into the page's width, one thin row per duty, so
// that no duty hides beyond the edge. The detailed chart runs at one pixel per minute, so that
// every bar, even a quarter of an hour followed by a quarter of an hour of rest, has room for
// its two short label lines; it scrolls sideways in its own box while the axes and the duty
// names stay put, and the page itself fits 1280 pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "common/datahora.h"
#include "common/erro.h"
#include "common/versao.h"
#include "report/relatorio.h"

namespace vorel {
namespace {

// Light enough for dark label text on them and beside them.
const char* const Cores[] = {"#8ecae6", "#ffc857", "#95d5b2", "#f4a6c6",
                             "#bdb2ff", "#ffad87", "#a0c4ff", "#d4e09b"};
// Depot 0: drawn by the covering pass and not replayed (a page from the parameters).
const char* const CorSemGaragem = "#cfcfcf";
// The eight colours repeat: depot 1 takes the first, depot 8 the last and depot 9 the first again.
// Numbers below 1 are tested before the subtraction, because 0 - 1 cast to size_t becomes a huge
// index that the modulo would bring back to the last colour, making depot 0 look like depot 8.
const char* CorDaGaragem(int32_t garagem) {
  const size_t n = sizeof(Cores) / sizeof(Cores[0]);
  return garagem < 1 ? CorSemGaragem : Cores[static_cast<size_t>(garagem - 1) % n];
}
// Uses the same limit as CorDaGaragem, so that the question mark and the grey go together in the
// names, the legend and the tables.
std::string NomeDaGaragem(int32_t garagem) {
  return garagem < 1 ? std::string("?") : Formatar("%d", garagem);
}

// The detailed chart.
constexpr int AlturaDaLinha = 30;
constexpr int AlturaDoEixo = 34;
constexpr int LarguraDosNomes = 128;
// It is added on both sides of the hours: X() shifts each minute by one margin, and the widths of
// the chart and its axes count two.
constexpr int Margem = 36;  // room for the first hour's label
// The overview: its whole width holds the horizon.
constexpr int LarguraDaVisao = 1200;
// A minimum: Visao widens the column when the numbers have more than seven digits.
constexpr int NomesDaVisao = 52;
constexpr int DireitaDaVisao = 10;
constexpr int EixoDaVisao = 20;
// The row is four pixels taller than its bar, which leaves a gap of two above and two below.
constexpr int LinhaDaVisao = 14;
constexpr int BarraDaVisao = 10;
// The overview's frame, in a colour nothing else on the page has, so that a picture of the
// page can find the overview's rows.
const char* const CorDaMoldura = "#3d405b";

// One pass over the input, so the ampersand of an entity just written is not escaped again. Single
// quotes pass through, so the result suits element text and attributes in double quotes. Bytes of
// multi-byte UTF-8 characters match no case and are copied unchanged.
std::string Escapar(std::string_view texto) {
  std::string r;
  for (const char c : texto) {
    switch (c) {
      case '&':
        r += "&amp;";
        break;
      case '<':
        r += "&lt;";
        break;
      case '>':
        r += "&gt;";
        break;
      case '"':
        r += "&quot;";
        break;
      default:
        r += c;
    }
  }
  return r;
}

std::string Inteiro(long long n) { return Formatar("%lld", n); }

// The widest column number's digits: from the parameters a number may take fourteen, and the
// duties' names make room for it.
int Digitos(const TRelatorio& r) {
  // Starting from 1 gives a width of one digit even when there is no duty.
  int64_t maior = 1;
  for (const TEscala& e : r.Escalas) maior = std::max(maior, e.Coluna);
  return static_cast<int>(Inteiro(maior).size());
}

// Both arguments go into the page as HTML. A caller must pass text from files or options through
// Escapar first; in return it may give a value with its own markup, as Veredito does with its
// coloured spans.
std::string Linha(std::string_view nome, const std::string& valor) {
  return "<tr><th>" + std::string(nome) + "</th><td>" + valor + "</td></tr>\n";
}

// The frozen parts depend on their stacking: the corners (3) cover the axes (2), which cover the
// duty names (1), and the bars scroll beneath them all. Their white background is what hides the
// bars. The class names and the id "ordem" are written by the functions below, so a name changed
// here must change there too.
const char* const Estilo = R"(<style>
body{font-family:"DejaVu Sans",Arial,sans-serif;font-size:14px;color:#1a1a1a;margin:16px 20px;
  max-width:1240px}
h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:22px 0 8px;border-bottom:1px solid #ccc}
p{margin:4px 0}.nota{color:#555;font-size:13px}
table{border-collapse:collapse}th,td{padding:2px 8px;text-align:left;vertical-align:top}
.fichas{display:flex;gap:40px;flex-wrap:wrap}.fichas th{font-weight:normal;color:#555}
.veredito td,.veredito th{border:1px solid #ccc;padding:4px 10px}
.sim{color:#13752e;font-weight:bold}.nao{color:#a4161a;font-weight:bold}
.legenda{display:flex;gap:18px;flex-wrap:wrap;margin:6px 0;font-size:13px}
.legenda span{display:inline-block;width:22px;height:12px;margin-right:5px;vertical-align:-1px;
  border:1px solid #666}
#ordem{margin:8px 0;font-size:13px}#ordem button{font:inherit;margin-left:4px;padding:1px 8px}
#ordem button[aria-pressed="true"]{font-weight:bold}
.visao{display:block;max-width:100%;height:auto;margin:6px 0}
.rolagem{overflow:auto;max-height:88vh;border:1px solid #bbb}.quadro{display:grid}
.quadro svg{display:block}.canto,.eixo,.nomes{position:sticky;background:#fff}
.canto{top:0;left:0;z-index:3;font-size:11px;color:#555;padding:16px 0 0 8px;
  border-right:1px solid #bbb;border-bottom:1px solid #888}
.canto.baixo{top:auto;bottom:0;padding:0;border-bottom:0;border-top:1px solid #888}
.eixo{top:0;z-index:2}.eixo.baixo{top:auto;bottom:0}
.nomes{left:0;z-index:1;border-right:1px solid #bbb}
svg text{font-family:"DejaVu Sans",Arial,sans-serif}
.custos,.garagens{font-size:12.5px;font-variant-numeric:tabular-nums}
.custos td,.custos th,.garagens td,.garagens th{border-bottom:1px solid #e4e4e4;padding:2px 6px}
.n{text-align:right}.custos tfoot td,.garagens tfoot td{font-weight:bold;border-top:2px solid #888}
.custos .repetida{color:#c1121f;font-weight:bold}
</style>
)";

// Sorts the duties wherever they are drawn: the cost table's rows carry the keys, and every
// drawing of the duties (svg[data-altura]) puts its rows (g[data-coluna]) in the table's order.
// The order is kept in the address ("#ordem=custo"), so that a sorted page can be linked.
const char* const Script = R"(<script>
(function () {
  var corpo = document.querySelector('table.custos tbody');
  var controles = document.getElementById('ordem');
  if (!corpo || !controles) return;
  var linhas = Array.prototype.slice.call(corpo.rows);
  function n(tr, chave) { return Number(tr.getAttribute('data-' + chave)); }
  var ordens = {
    inicio: function (a, b) { return n(a, 'inicio') - n(b, 'inicio'); },
    custo: function (a, b) { return n(b, 'custo') - n(a, 'custo'); },
    garagem: function (a, b) { return n(a, 'garagem') - n(b, 'garagem'); },
    ocioso: function (a, b) { return n(b, 'ocioso') - n(a, 'ocioso'); }
  };
  function ordenar(chave) {
    if (!ordens[chave]) chave = 'inicio';
    var posicao = {};
    linhas.slice().sort(ordens[chave]).forEach(function (tr, i) {
      corpo.appendChild(tr);
      posicao[tr.getAttribute('data-coluna')] = i;
    });
    document.querySelectorAll('svg[data-altura]').forEach(function (svg) {
      var altura = Number(svg.getAttribute('data-altura'));
      var topo = Number(svg.getAttribute('data-topo'));
      svg.querySelectorAll('g[data-coluna]').forEach(function (g) {
        var y = topo + altura * posicao[g.getAttribute('data-coluna')];
        g.setAttribute('transform', 'translate(0,' + y + ')');
      });
    });
    controles.querySelectorAll('button').forEach(function (b) {
      b.setAttribute('aria-pressed', String(b.value === chave));
    });
  }
  function lerEndereco() {
    var m = /^#ordem=([a-z]+)$/.exec(location.hash);
    ordenar(m ? m[1] : 'inicio');
  }
  controles.addEventListener('click', function (e) {
    if (e.target.value) location.hash = 'ordem=' + e.target.value;
  });
  window.addEventListener('hashchange', lerEndereco);
  controles.hidden = false;
  lerEndereco();
})();
</script>
)";

// The time scale shared by the overview, the chart and the cost table. Inicio is a date in days
// with the time as its fraction, and everything drawn is placed by its minutes from there.
struct THorizonte {
  TDateTime Inicio = 0;
  int32_t Minutos = 0;
  int32_t Minuto(TDateTime t) const { return MinutosDoIntervalo(t - Inicio); }
  // One minute is one pixel, after the left margin: a task that starts 90 minutes into the horizon
  // is drawn at x = 126.
  int X(TDateTime t) const { return Margem + Minuto(t); }
  // Minutes from the start to the first whole hour at or after it.
  int32_t PrimeiraHora() const {
    // Taking away the whole days leaves the time of day. A start at 05:20 is 320 minutes, 20 past
    // the hour, so the first mark is 40 minutes in. The outer modulo turns the 60 of a start at
    // 06:00 into 0, which keeps the mark on the very first minute.
    return (60 - MinutosDoIntervalo(Inicio - static_cast<int64_t>(Inicio)) % 60) % 60;
  }
};

// Starts from the limits of the instance and widens them to take in each task, so that no task
// gets a negative minute or ends beyond the width of the drawings. The length is measured only
// after both ends are settled.
THorizonte Horizonte(const TRelatorio& r) {
  THorizonte h;
  h.Inicio = r.Tarefas.Inicio;
  TDateTime fim = r.Tarefas.Fim;
  for (const TTarefa& t : r.Tarefas.Lista) {
    h.Inicio = std::min(h.Inicio, t.Inicio);
    fim = std::max(fim, t.Fim);
  }
  h.Minutos = MinutosDoIntervalo(fim - h.Inicio);
  return h;
}

// Task numbers count from 1 and the list from 0. The index is not checked here, so the number must
// lie between 1 and the size of the list. The reference points into the report and is valid as
// long as the report is.
const TTarefa& Tarefa(const TRelatorio& r, int32_t numero) {
  return r.Tarefas.Lista[static_cast<size_t>(numero - 1)];
}

// The hours along the line at `y`, their marks and every other one labelled with its day and
// hour: above the line at the top of the chart, below it at the bottom.
std::string Eixo(const THorizonte& h, int y, bool embaixo) {
  std::string s;
  // Must be the same width that Grafico gives its chart; otherwise the hours would drift from the
  // bars when the box scrolls.
  const int largura = h.Minutos + 2 * Margem;
  // SVG's y grows downwards, so -1 draws the marks upwards from the line and 1 draws them
  // downwards.
  const int lado = embaixo ? 1 : -1;
  s += Formatar("<line x1=\"0\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#888\"/>\n", y, largura, y);
  // The steps start at the first whole hour, not at the start of the horizon: for a start at 05:20
  // the marks fall at minutes 40, 100, 160 and so on. The last minute is included.
  for (int32_t m = h.PrimeiraHora(); m <= h.Minutos; m += 60) {
    // The divisor turns minutes into a fraction of a day, and it must be a floating-point number:
    // with integers, each mark of the first day would fall back to the start.
    const TDateTime t = h.Inicio + m / 1440.0;
    const THoraMinuto hm = DecodificarHora(t);
    const int x = Margem + m;
    // Even hours get the long mark and the label, odd hours the short mark alone, so labels stand
    // 120 pixels apart. The clock decides this, not the position in the loop, since the horizon
    // may start at an odd hour.
    const int marca = hm.Hora % 2 == 0 ? 6 : 3;
    s += Formatar("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#888\"/>\n", x, y, x,
                  y + lado * marca);
    if (hm.Hora % 2 != 0) continue;
    s += Formatar(
        "<text class=\"hora\" x=\"%d\" y=\"%d\" font-size=\"10\" text-anchor=\"middle\"%s>%s"
        "</text>\n",
        x, embaixo ? y + 19 : y - 9, hm.Hora == 0 ? " font-weight=\"bold\"" : "",
        FormatarDataHora(t, "DD/MM HH:mm").c_str());
  }
  return s;
}

// Vertical lines from y0 to y1 at the even hours, found with the same steps and test as in Eixo,
// so that each line meets a labelled mark. Midnight is darker to set the days apart.
std::string Grade(const THorizonte& h, int y0, int y1) {
  std::string s;
  for (int32_t m = h.PrimeiraHora(); m <= h.Minutos; m += 60) {
    const THoraMinuto hm = DecodificarHora(h.Inicio + m / 1440.0);
    if (hm.Hora % 2 != 0) continue;
    s += Formatar("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\"/>\n", Margem + m, y0,
                  Margem + m, y1, hm.Hora == 0 ? "#9a9a9a" : "#e6e6e6");
  }
  return s;
}

// The whole horizon in the page's width, one row per duty: bars only, every six hours marked.
std::string Visao(const TRelatorio& r, const THorizonte& h) {
  // The row count is narrowed to int once here, because the coordinates below are int and are
  // printed with %d.
  const int linhas = static_cast<int>(r.Escalas.size());
  // Six pixels a digit plus ten of padding: seven digits just fill the minimum of 52, and fourteen
  // need 94. What the names take is lost by the bars, as the total width is fixed.
  const int nomes = std::max(NomesDaVisao, 6 * Digitos(r) + 10);
  const int largura = LarguraDaVisao - nomes - DireitaDaVisao;
  // The four extra pixels keep the lower edge of the frame inside the picture. Three duties give
  // 20 + 42 + 4 = 66.
  const int altura = EixoDaVisao + linhas * LinhaDaVisao + 4;
  // Pixels per minute. With short names 1138 pixels are left, so a week of 10080 minutes gets
  // about 0.11 a minute and an hour not quite 7. The minimum of 1 avoids a division by zero when
  // the horizon has no length.
  const double escala = static_cast<double>(largura) / std::max(1, h.Minutos);
  // Positions stay fractional here, unlike in THorizonte::X: at a tenth of a pixel a minute,
  // rounding would shift a bar by several minutes.
  const auto x = [&](TDateTime t) { return nomes + escala * h.Minuto(t); };
  // data-altura and data-topo hand the script the row height and the top of the first row. It
  // places row i at topo + altura * i, the formula used for the transforms below, so a change to
  // one must reach the other.
  std::string s = Formatar(
      "<svg class=\"visao\" viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\" "
      "data-altura=\"%d\" data-topo=\"%d\" role=\"img\" "
      "aria-label=\"visao geral: as escalas ao longo de todo o horizonte\">\n",
      LarguraDaVisao, altura, LarguraDaVisao, altura, LinhaDaVisao, EixoDaVisao);
  // The stripes belong to the positions and not to the duties. They are drawn outside the row
  // groups so that sorting leaves them in place.
  for (int i = 1; i < linhas; i += 2)
    s += Formatar("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n",
                  EixoDaVisao + i * LinhaDaVisao, nomes + largura, LinhaDaVisao);
  const int fundo = EixoDaVisao + linhas * LinhaDaVisao;
  // Goes through each hour and keeps those that the clock puts at 0, 6, 12 or 18, since the
  // horizon may begin at any hour and steps of six from its start could miss them.
  for (int32_t m = h.PrimeiraHora(); m <= h.Minutos; m += 60) {
    const TDateTime t = h.Inicio + m / 1440.0;
    const THoraMinuto hm = DecodificarHora(t);
    if (hm.Hora % 6 != 0) continue;
    const double xm = nomes + escala * m;
    // At midnight the label is the date, in bold; at the other marks it is the time. There is no
    // room for both at this scale.
    const bool dia = hm.Hora == 0;
    s += Formatar(
        "<line x1=\"%.2f\" y1=\"%d\" x2=\"%.2f\" y2=\"%d\" stroke=\"%s\"/>\n"
        "<text x=\"%.2f\" y=\"%d\" font-size=\"%s\" text-anchor=\"middle\"%s>%s</text>\n",
        xm, EixoDaVisao - 4, xm, fundo, dia ? "#9a9a9a" : "#e2e2e2", xm, EixoDaVisao - 7,
        dia ? "10" : "9", dia ? " font-weight=\"bold\"" : " fill=\"#555\"",
        FormatarDataHora(t, dia ? "DD/MM" : "HH:mm").c_str());
  }
  // Drawn after the stripes and before the rows, so that bars touching the edge are painted over
  // the frame. It has no fill and leaves the stripes visible.
  s += Formatar(
      "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"%s\" "
      "shape-rendering=\"crispEdges\"/>\n",
      nomes, EixoDaVisao, largura, linhas * LinhaDaVisao, CorDaMoldura);
  // Each duty is one group moved by its transform, with coordinates inside that start at zero. The
  // script can therefore move the name, the tooltip and the bars together by changing one
  // attribute.
  for (int i = 0; i < linhas; ++i) {
    const TEscala& e = r.Escalas[static_cast<size_t>(i)];
    s += Formatar(
        "<g class=\"visao-escala\" data-coluna=\"%lld\" transform=\"translate(0,%d)\">"
        "<title>coluna %lld, garagem %s, custo %d</title>\n"
        "<text x=\"%d\" y=\"%d\" font-size=\"9\" text-anchor=\"end\">%lld</text>\n",
        static_cast<long long>(e.Coluna), EixoDaVisao + i * LinhaDaVisao,
        static_cast<long long>(e.Coluna), NomeDaGaragem(e.Garagem).c_str(), e.Custo, nomes - 4,
        LinhaDaVisao - 4, static_cast<long long>(e.Coluna));
    for (const int32_t numero : e.Tarefas) {
      const TTarefa& t = Tarefa(r, numero);
      // The bar runs between two scaled times and is at least one pixel wide: at 0.11 pixels a
      // minute, a task of five minutes would be about half a pixel and could vanish.
      const double x0 = x(t.Inicio);
      s += Formatar(
          "<rect class=\"barra\" data-tarefa=\"%d\" x=\"%.2f\" y=\"%d\" width=\"%.2f\" "
          "height=\"%d\" fill=\"%s\" shape-rendering=\"crispEdges\"/>\n",
          numero, x0, (LinhaDaVisao - BarraDaVisao) / 2, std::max(1.0, x(t.Fim) - x0), BarraDaVisao,
          CorDaGaragem(e.Garagem));
    }
    s += "</g>\n";
  }
  return s + "</svg>\n";
}

// Builds a grid of two columns and three rows: corner and top axis, names and chart, corner and
// bottom axis. No cell names its place, so the grid fills them in the order they are written. The
// names and the chart grow side by side in two strings and are joined at the end.
std::string Grafico(const TRelatorio& r, const THorizonte& h) {
  const int linhas = static_cast<int>(r.Escalas.size());
  const int altura = linhas * AlturaDaLinha;
  // Seven pixels a digit plus 60 for the depot, the coloured square and the padding. Up to nine
  // digits fit the minimum of 128; fourteen need 158.
  const int largura_dos_nomes = std::max(LarguraDosNomes, 7 * Digitos(r) + 60);
  const int largura = h.Minutos + 2 * Margem;

  // One scrolling box, the axes and the duty names frozen at its edges.
  std::string t = Formatar(
      "<div class=\"rolagem\"><div class=\"quadro\" style=\"grid-template-columns:%dpx %dpx\">\n"
      "<div class=\"canto\">coluna, garagem</div>\n"
      "<div class=\"eixo\"><svg width=\"%d\" height=\"%d\" aria-hidden=\"true\">\n",
      largura_dos_nomes, largura, largura, AlturaDoEixo);
  // The line sits on the last pixel row of the axis, so that it touches the chart below it.
  t += Eixo(h, AlturaDoEixo - 1, false);
  t += "</svg></div>\n";
  // The top is 0 here and in the chart, because the axis is a separate drawing; in the overview
  // the rows start below the hours. The names and the chart share one row height, which keeps them
  // level after sorting.
  std::string nomes = Formatar(
      "<div class=\"nomes\"><svg width=\"%d\" height=\"%d\" data-altura=\"%d\" data-topo=\"0\" "
      "role=\"img\" aria-label=\"escalas\">\n",
      largura_dos_nomes, altura, AlturaDaLinha);
  // The hatching is defined once in this drawing, and the repeated tasks refer to it by its id.
  std::string quadro = Formatar(
      "<div><svg width=\"%d\" height=\"%d\" data-altura=\"%d\" data-topo=\"0\" role=\"img\" "
      "aria-label=\"tarefas das escalas ao longo do horizonte\">\n"
      "<defs><pattern id=\"hachura\" width=\"6\" height=\"6\" "
      "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
      "<rect width=\"2.5\" height=\"6\" fill=\"#c1121f\" fill-opacity=\"0.45\"/>"
      "</pattern></defs>\n",
      largura, altura, AlturaDaLinha);
  // The same stripe goes into both drawings, so that a row reads as one band across the frozen
  // names and the scrolling chart.
  for (int i = 1; i < linhas; i += 2) {
    const int y = i * AlturaDaLinha;
    nomes += Formatar("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", y,
                      largura_dos_nomes, AlturaDaLinha);
    quadro += Formatar("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", y,
                       largura, AlturaDaLinha);
  }
  // SVG paints in the order of writing: the grid comes after the stripes and before the rows, so
  // it shows in the gaps and stays behind the bars.
  quadro += Grade(h, 0, altura);

  for (int i = 0; i < linhas; ++i) {
    const TEscala& e = r.Escalas[static_cast<size_t>(i)];
    const int y = i * AlturaDaLinha;
    nomes += Formatar(
        "<g data-coluna=\"%lld\" transform=\"translate(0,%d)\">"
        "<text x=\"8\" y=\"13\" font-size=\"11\"><tspan font-weight=\"bold\">%lld</tspan> "
        "<tspan fill=\"#555\">g%s</tspan></text>\n"
        "<rect x=\"%d\" y=\"4\" width=\"10\" height=\"10\" fill=\"%s\" stroke=\"#666\"/>\n"
        "<text x=\"8\" y=\"25\" font-size=\"10\" fill=\"#555\">custo %d</text></g>\n",
        static_cast<long long>(e.Coluna), y, static_cast<long long>(e.Coluna),
        NomeDaGaragem(e.Garagem).c_str(), largura_dos_nomes - 18, CorDaGaragem(e.Garagem),
        e.Custo);
    // The first and last tasks give the ends of the dashed line. This relies on each duty having
    // at least one task, since front() and back() have no meaning on an empty list, and on its
    // tasks being in order of time.
    const TTarefa& primeira = Tarefa(r, e.Tarefas.front());
    const TTarefa& ultima = Tarefa(r, e.Tarefas.back());
    quadro += Formatar("<g class=\"escala\" data-coluna=\"%lld\" transform=\"translate(0,%d)\">\n",
                       static_cast<long long>(e.Coluna), y);
    // The duty's span under its bars: the gaps on it are its idle time.
    quadro += Formatar(
        "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#777\" stroke-dasharray=\"2 "
        "2\"/>\n",
        h.X(primeira.Inicio), AlturaDaLinha / 2, h.X(ultima.Fim), AlturaDaLinha / 2);
    for (const int32_t numero : e.Tarefas) {
      const TTarefa& t = Tarefa(r, numero);
      const int x = h.X(t.Inicio);
      // Both ends are whole pixels, so bars that follow each other without a gap share an edge. A
      // task without duration still gets one pixel.
      const int w = std::max(1, h.X(t.Fim) - x);
      // Vezes counts how many duties cover each task and is indexed like the task list, by number
      // minus one. The bar is drawn in every duty that has the task, with the red mark in each of
      // them.
      const int32_t vezes = r.Vezes[static_cast<size_t>(numero - 1)];
      const bool repetida = vezes > 1;
      // The texts behind the c_str() calls are temporaries that last until the end of this whole
      // statement. Keeping such a pointer in a variable of its own beforehand would leave it
      // dangling.
      quadro += Formatar(
          "<g class=\"tarefa%s\" data-tarefa=\"%d\"><title>tarefa %d: local %d para %d, %s a %s, "
          "custo %d%s</title>\n"
          "<rect x=\"%d\" y=\"3\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"%s\"/>\n",
          repetida ? " repetida" : "", numero, numero, t.Origem, t.Destino,
          FormatarDataHora(t.Inicio, "DD/MM HH:mm").c_str(),
          FormatarDataHora(t.Fim, "DD/MM HH:mm").c_str(), t.Custo,
          repetida ? Formatar(", coberta %d vezes", vezes).c_str() : "", x, w, AlturaDaLinha - 6,
          CorDaGaragem(e.Garagem), repetida ? "#c1121f" : "#555", repetida ? "2" : "0.6");
      // The hatching goes over the colour of the depot and under the labels, which are written
      // next, so both the depot and the text can still be read.
      if (repetida)
        quadro +=
            Formatar("<rect x=\"%d\" y=\"3\" width=\"%d\" height=\"%d\" fill=\"url(#hachura)\"/>\n",
                     x, w, AlturaDaLinha - 6);
      quadro += Formatar(
          "<text x=\"%d\" y=\"13\" font-size=\"9.5\" font-weight=\"bold\">%d</text>\n"
          "<text x=\"%d\" y=\"24\" font-size=\"9\">%d&#8594;%d</text></g>\n",
          x + 2, numero, x + 2, t.Origem, t.Destino);
    }
    quadro += "</g>\n";
  }
  nomes += "</svg></div>\n";
  quadro += "</svg></div>\n";
  std::string baixo = Formatar(
      "<div class=\"canto baixo\"></div>\n"
      "<div class=\"eixo baixo\"><svg width=\"%d\" height=\"%d\" aria-hidden=\"true\">\n",
      largura, AlturaDoEixo);
  // Here the line is at the top of its drawing, against the last row, and the marks and labels
  // hang below it.
  baixo += Eixo(h, 0, true);
  baixo += "</svg></div>\n";
  // This order is what puts each piece in its grid cell; exchanging two of them would part the
  // names from their bars.
  return t + nomes + quadro + baixo + "</div></div>\n";
}

// The depots of the instance are all listed, with or without duties. With more than eight, some
// share a colour and the number has to tell them apart.
std::string Legenda(const TRelatorio& r, bool ha_repetidas) {
  std::string s = "<div class=\"legenda\">";
  for (int32_t g = 1; g <= r.Tarefas.NumGaragens; ++g)
    s += Formatar("<div><span style=\"background:%s\"></span>garagem %d (local %d)</div>",
                  CorDaGaragem(g), g, g);
  // This entry and the next appear only when the page has something drawn that way, so that the
  // legend explains no mark the reader cannot find.
  if (std::any_of(r.Escalas.begin(), r.Escalas.end(), [](const TEscala& e) { return e.Garagem < 1; }))
    s += Formatar(
        "<div><span style=\"background:%s\"></span>garagem ?: sorteada pela passada de "
        "cobertura e nao reproduzida (sorteios demais antes dela)</div>",
        CorSemGaragem);
  if (ha_repetidas)
    s += "<div><span style=\"background:repeating-linear-gradient(45deg,#f3b6b9 0 3px,#fff 3px "
         "6px);border:2px solid #c1121f\"></span>tarefa coberta por mais de uma escala</div>";
  s += "<div>rotulo: numero da tarefa, origem&#8594;destino; intervalos na linha tracejada: "
       "tempo ocioso</div></div>\n";
  return s;
}

std::string Instancia(const TRelatorio& r) {
  const TParametrosInstancia& p = r.Parametros;
  const TResumoInstancia& s = r.Verificacao.Resumo;
  std::string dadas;
  for (const std::string& opcao : r.Dadas) dadas += (dadas.empty() ? "" : ", ") + opcao;
  // No columns file means that the instance was built from the parameters. That changes the
  // opening note and ends the summary early, after the columns outside.
  const bool do_grafo = r.ArquivoColunas.empty();
  std::string t = "<h2>Instancia</h2>\n<p class=\"nota\">Parametros";
  if (do_grafo)
    t += ", sem arquivo de colunas, os das opcoes " + Escapar(dadas) +
         " e, no resto, os padroes do vorel-gera: as colunas saem do grafo das tarefas, com os "
         "numeros que teriam no arquivo " + Escapar(r.Nome) + ".";
  else if (r.Ficha.empty())
    t += dadas.empty() ? std::string(
                             ": sem cartao ao lado do arquivo, os padroes dos "
                             "entregaveis, como o vorel-verifica os toma.")
                       : ": sem cartao ao lado do arquivo, os das opcoes " + Escapar(dadas) +
                             " e, no resto, os padroes dos entregaveis.";
  else
    t += " do cartao " + Escapar(r.Ficha) +
         (dadas.empty() ? std::string(".")
                        : ", menos os das opcoes " + Escapar(dadas) + ", que prevalecem.");
  t += "</p>\n<div class=\"fichas\"><table>\n";
  t += Linha("tarefas", Inteiro(p.NumTarefas));
  t += Linha("locais", Inteiro(p.NumLocais));
  t += Linha("garagens", Inteiro(p.NumGaragens));
  t += Linha("aceite", FormatarAceite(p.PercentualAceite) + " (--aceite " +
                           Inteiro(p.PercentualAceite) + ")");
  // The minimum is exclusive and the maximum inclusive: a minimum of 2 and a maximum of 5 describe
  // columns of 3, 4 or 5 tasks.
  t += Linha("tarefas por coluna",
             "mais de " + Inteiro(p.MinTarefas) + ", no maximo " + Inteiro(p.MaxTarefas));
  t += Linha("semente", Inteiro(p.Semente));
  t += Linha("horizonte", Escapar(p.Inicio) + " a " + Escapar(p.Fim));
  t += Linha("margem final", Escapar(p.MargemFinal));
  t += "</table><table>\n";
  t += Linha("linhas", Inteiro(s.Linhas));
  t += Linha("colunas", Inteiro(s.Colunas));
  // When the list is empty the word is set here and the loop adds nothing. Otherwise the text
  // starts empty, and that is how the loop knows to put no space before the first number: 4 and 9
  // give "4 9".
  std::string fora = r.Verificacao.Fora.empty() ? "nenhuma" : "";
  for (const int32_t f : r.Verificacao.Fora) fora += Formatar(fora.empty() ? "%d" : " %d", f);
  // The graph counts the columns without listing them: the rest of the summary is the file's.
  if (do_grafo) return t + Linha("fora das colunas", fora) + "</table></div>\n";
  t += Linha("nao nulos", Inteiro(s.NaoNulos));
  // Densidade() is a fraction, so it is multiplied by 100 for the percentage; the doubled percent
  // sign prints one.
  t += Linha("densidade", Formatar("%.4f %%", 100 * s.Densidade()));
  t +=
      Linha("colunas por tarefa",
            Formatar("minimo %lld, media %.1f, maximo %lld", static_cast<long long>(s.MinPorTarefa),
                     s.MediaPorTarefa(), static_cast<long long>(s.MaxPorTarefa)));
  // Without columns there is no lowest or highest cost to show, so the row is left out.
  if (s.Colunas > 0) t += Linha("custo", Formatar("de %d a %d", s.MenorCusto, s.MaiorCusto));
  t += Linha("fora das colunas", fora);
  t += "</table><table>\n<tr><th>tarefas na coluna</th><td>colunas</td></tr>\n";
  for (const auto& [tamanho, n] : s.PorTamanho)
    t += Linha(Inteiro(static_cast<long long>(tamanho)), Inteiro(n));
  t += "</table></div>\n";
  return t;
}

// The percentage is dropped when the cost is 0, as FormatarDiferencaRelativa would answer "0 %"
// there even for a difference that is not zero.
std::string Diferenca(int64_t diferenca, int64_t custo) {
  return Inteiro(static_cast<long long>(diferenca)) +
         (custo != 0 ? " (" + FormatarDiferencaRelativa(diferenca, custo) + " do custo)"
                     : std::string());
}

std::string Veredito(const TRelatorio& r) {
  const TSolucao& s = r.Solucao;
  std::string t = "<h2>Veredito do verificador</h2>\n<table class=\"veredito\">\n";
  t += Linha("solucao", Escapar(r.ArquivoSolucao) + ": " + Escapar(r.VereditoDaSolucao.Mensagem));
  // The verdict on the certificate is read only when there is one; without it both rows are filled
  // with fixed text.
  if (!r.Certificado) {
    t += Linha("certificado", "nenhum: sem limite provado, otimo nao provado");
    t += Linha("otima", "<span class=\"nao\">nao provado</span>");
  } else {
    const TVeredito& v = r.VereditoDoCertificado;
    t += Linha("certificado",
               Escapar(r.ArquivoCertificado) + ": " +
                   (v.Valido ? Escapar(v.Mensagem)
                             : "<span class=\"nao\">recusado</span>: " + Escapar(v.Mensagem)));
    // A bound is shown only when the certificate was accepted and proves something other than
    // infeasibility, because a refused one proves no limit and an infeasibility proof has none to
    // compare with the cost.
    if (v.Valido && r.Certificado->Prova != TProva::Inviavel) {
      t += Linha("limite provado", Inteiro(v.Limite));
      // With a cost of 1050 and a limit of 1000 the row reads "50 (4.76 % do custo)".
      t += Linha("diferenca", Diferenca(s.Custo - v.Limite, s.Custo));
    }
    // Acceptance alone does not settle this: a valid certificate may prove a limit below the cost,
    // so the answer comes from Otima().
    t += Linha("otima", r.Otima() ? "<span class=\"sim\">sim, provado</span>"
                                  : "<span class=\"nao\">nao provado</span>");
  }
  t += "</table>\n";
  return t;
}

// Below a millisecond three decimals would show little but zeros: 0.00042 prints as "0.000420 s",
// while 1.5 prints as "1.500 s".
std::string Segundos(double s) { return Formatar(s < 0.001 ? "%.6f s" : "%.3f s", s); }

// A JSON name as words: "primeira_solucao" as "primeira solucao".
std::string Nome(std::string nome) {
  // Works on its own copy of the name, so the caller's text keeps its underscores.
  std::replace(nome.begin(), nome.end(), '_', ' ');
  return Escapar(nome);
}

// What the solve's JSON says; a field it lacks is left out.
std::string Execucao(const TRelatorio& r) {
  // Dereferenced without a test: the caller must check that the report has an execution, as
  // TextoDaPagina does.
  const TExecucao& x = *r.Execucao;
  std::string t = "<h2>Execucao do vorel-resolve</h2>\n<p class=\"nota\">Do arquivo " +
                  Escapar(r.ArquivoJson) + ".</p>\n<table class=\"veredito execucao\">\n";
  // The rows are gathered apart from the heading so that an empty result can be noticed at the end
  // and replaced by a sentence.
  std::string linhas;
  if (x.Resposta)
    linhas += Linha("resposta", Escapar(*x.Resposta) +
                                    (x.Motivo ? " (" + Escapar(*x.Motivo) + ")" : std::string()));
  if (x.Modelo) linhas += Linha("modelo", Escapar(*x.Modelo));
  // The cost in the JSON is compared with that of the solution read. If they differ, the row shows
  // both, which tells the reader that the two files may not belong to the same run.
  if (x.Custo)
    linhas += Linha(
        "custo", Inteiro(*x.Custo) + (*x.Custo != r.Solucao.Custo
                                          ? Formatar(" <span class=\"nao\">(a solucao lida custa "
                                                     "%lld)</span>",
                                                     static_cast<long long>(r.Solucao.Custo))
                                          : std::string()));
  if (x.Limite) linhas += Linha("limite", Inteiro(*x.Limite));
  // The percentage needs the JSON's own cost. When that is absent, 0 stands in for it and
  // Diferenca shows the plain number alone.
  if (x.Diferenca) linhas += Linha("diferenca", Diferenca(*x.Diferenca, x.Custo.value_or(0)));
  if (x.Nos) linhas += Linha("nos", Inteiro(*x.Nos));
  if (x.Segundos) linhas += Linha("tempo", Segundos(*x.Segundos));
  std::string partes;
  for (const auto& [nome, s] : x.Tempos)
    partes += (partes.empty() ? "" : ", ") + Nome(nome) + " " + Segundos(s);
  if (!partes.empty()) linhas += Linha("tempos", partes);
  std::string opcoes;
  for (const auto& [nome, valor] : x.Opcoes)
    opcoes += (opcoes.empty() ? "" : ", ") + Nome(nome) + " " + Escapar(valor);
  if (!opcoes.empty()) linhas += Linha("opcoes", opcoes);
  if (linhas.empty())
    linhas =
        "<tr><td>o arquivo nao traz resposta, custo, limite, nos, tempos nem opcoes</td></tr>\n";
  return t + linhas + "</table>\n";
}

// The duties, cost, tasks and idle time of each depot.
std::string Garagens(const TRelatorio& r) {
  // The same sum serves each depot and the total, so the last row is the sum of those above it.
  // The fields are long long because they add up 32-bit values over many duties.
  struct TSoma {
    long long Escalas = 0, Custo = 0, Tarefas = 0, Minutos = 0, Ociosos = 0;
    void Somar(const TEscala& e) {
      ++Escalas;
      Custo += e.Custo;
      // Counts tasks in duties, not distinct tasks: one covered by two duties counts twice.
      Tarefas += static_cast<long long>(e.Tarefas.size());
      Minutos += e.Minutos;
      Ociosos += e.MinutosOciosos;
    }
  };
  // An ordered map, so the rows come out by depot number, with the unknown depot 0 ahead of depot
  // 1. Only depots that have a duty get a row.
  std::map<int32_t, TSoma> por_garagem;
  TSoma total;
  for (const TEscala& e : r.Escalas) {
    por_garagem[e.Garagem].Somar(e);
    total.Somar(e);
  }
  const auto celulas = [](const TSoma& s) {
    return Formatar(
        "<td class=\"n\">%lld</td><td class=\"n\">%lld</td><td class=\"n\">%lld</td>"
        "<td class=\"n\">%lld</td><td class=\"n\">%lld</td>",
        s.Escalas, s.Custo, s.Tarefas, s.Minutos, s.Ociosos);
  };
  std::string t =
      "<h2>Por garagem</h2>\n<table class=\"garagens\"><thead><tr><th>garagem</th>"
      "<th class=\"n\">escalas</th><th class=\"n\">custo</th>"
      "<th class=\"n\">tarefas nas escalas</th><th class=\"n\">trabalho (min)</th>"
      "<th class=\"n\">tempo ocioso (min)</th></tr></thead>\n<tbody>\n";
  for (const auto& [garagem, s] : por_garagem)
    t += Formatar("<tr data-garagem=\"%d\"><td><span style=\"color:%s\">&#9632;</span> %s</td>",
                  garagem, CorDaGaragem(garagem), NomeDaGaragem(garagem).c_str()) +
         celulas(s) + "</tr>\n";
  t += "</tbody><tfoot><tr><td>total</td>" + celulas(total) + "</tr></tfoot></table>\n";
  return t;
}

// Writes one row per duty with the parts of its cost, and the totals. These rows are also the sort
// keys for the whole page: the script reads their data attributes and moves the drawings to match,
// so the table has to exist for sorting to work.
std::string Custos(const TRelatorio& r, const THorizonte& h) {
  std::string t =
      "<h2>Custo de cada escala</h2>\n<p class=\"nota\">O custo de uma escala: os custos das "
      "suas tarefas, mais um por cem minutos ociosos inteiros (da primeira partida a ultima "
      "chegada, menos o trabalho), mais a parte fixa.</p>\n"
      "<table class=\"custos\"><thead><tr><th class=\"n\">coluna</th><th class=\"n\">garagem</th>"
      "<th>tarefa: seu custo</th><th class=\"n\">custo das tarefas</th>"
      "<th class=\"n\">trabalho (min)</th><th class=\"n\">ocioso (min)</th>"
      "<th class=\"n\">custo do ocioso</th><th class=\"n\">custo fixo</th>"
      "<th class=\"n\">custo da escala</th></tr></thead>\n<tbody>\n";
  long long tarefas = 0, ociosidade = 0, fixa = 0, total = 0, minutos = 0, ociosos = 0;
  for (const TEscala& e : r.Escalas) {
    std::string partes;
    for (const int32_t n : e.Tarefas) {
      const bool repetida = r.Vezes[static_cast<size_t>(n - 1)] > 1;
      // The comma goes before the coloured span, so only the repeated task turns red: "12: 340,
      // 15: 200".
      partes += Formatar("%s%s%d: %d%s", partes.empty() ? "" : ", ",
                         repetida ? "<span class=\"repetida\">" : "", n, Tarefa(r, n).Custo,
                         repetida ? "</span>" : "");
    }
    // The attributes hold plain numbers because the script compares them as numbers: the start is
    // in minutes from the horizon, and the depot is 0 where the cell shows a question mark.
    // data-coluna must match the value on the drawn groups, since it is the key by which the
    // script finds the new position of a row.
    t += Formatar(
        "<tr data-coluna=\"%lld\" data-inicio=\"%d\" data-custo=\"%d\" data-garagem=\"%d\" "
        "data-ocioso=\"%d\"><td class=\"n\">%lld</td><td class=\"n\">%s</td><td>%s</td>"
        "<td class=\"n\">%d</td><td class=\"n\">%d</td><td class=\"n\">%d</td>"
        "<td class=\"n\">%d</td><td class=\"n\">%d</td><td class=\"n\">%d</td></tr>\n",
        static_cast<long long>(e.Coluna), h.Minuto(Tarefa(r, e.Tarefas.front()).Inicio), e.Custo,
        e.Garagem, e.MinutosOciosos, static_cast<long long>(e.Coluna),
        NomeDaGaragem(e.Garagem).c_str(), partes.c_str(), e.CustoDasTarefas, e.Minutos,
        e.MinutosOciosos, e.CustoOcioso, e.CustoFixo, e.Custo);
    tarefas += e.CustoDasTarefas;
    ociosidade += e.CustoOcioso;
    fixa += e.CustoFixo;
    total += e.Custo;
    minutos += e.Minutos;
    ociosos += e.MinutosOciosos;
  }
  // The totals stand in the footer because the script reorders only the rows of the body. The
  // first cell spans column, depot and tasks; the arguments then follow the headings, with the
  // minutes before the costs of idle time.
  t += Formatar(
      "</tbody><tfoot><tr><td colspan=\"3\">total de %zu escalas</td><td class=\"n\">%lld</td>"
      "<td class=\"n\">%lld</td><td class=\"n\">%lld</td><td class=\"n\">%lld</td>"
      "<td class=\"n\">%lld</td><td class=\"n\">%lld</td></tr></tfoot></table>\n",
      r.Escalas.size(), tarefas, minutos, ociosos, ociosidade, fixa, total);
  return t;
}

}  // namespace

// Small gaps get more decimals so that they do not read as zero. A difference of 1 on a cost of
// 32000 is 0.003125 %: its logarithm rounds down to -3, which gives four decimals and "0.0031 %".
// At 12.5 % the formula gives none, and the minimum of two makes it "12.50 %".
std::string FormatarDiferencaRelativa(int64_t diferenca, int64_t custo) {
  // Avoids both the division by a zero cost and the logarithm of zero, which is minus infinity and
  // could not be turned into a number of decimals.
  if (diferenca == 0 || custo == 0) return "0 %";
  const double p = 100.0 * static_cast<double>(diferenca) / static_cast<double>(custo);
  // Two significant digits at least, two decimals at least.
  const int casas = std::clamp(1 - static_cast<int>(std::floor(std::log10(std::fabs(p)))), 2, 15);
  return Formatar("%.*f %%", casas, p);
}

// The value stands for one percent more than it says: 0 reads as 1 % and 98 as 99 %. From 99 on it
// covers all candidates, and a negative value accepts none.
std::string FormatarAceite(int32_t percentual) {
  if (percentual < 0) return "nenhuma candidata";
  if (percentual >= 99) return "todas as candidatas";
  return Formatar("%d %% das candidatas", percentual + 1);
}

// Puts the page together from top to bottom and returns it as one string. The sections read the
// same report and do not change it, so their order matters only to the reader, except for the
// script, which has to come last.
std::string TextoDaPagina(const TRelatorio& r) {
  const TSolucao& s = r.Solucao;
  // Computed once and passed on, so that the overview, the chart and the start times in the table
  // agree on minute zero.
  const THorizonte h = Horizonte(r);
  int32_t cobertas = 0, repetidas = 0, barras = 0;
  // A comparison adds 1 when true. Counts of 1, 2 and 0 give two tasks covered, one of them
  // repeated, and three bars, one for each time a task is drawn in a chart.
  for (const int32_t v : r.Vezes) {
    cobertas += v > 0;
    repetidas += v > 1;
    barras += v;
  }
  std::string t =
      "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>vorel: " +
      Escapar(r.Nome) + "</title>\n" + Estilo + "</head>\n<body>\n";
  t += "<h1>Relatorio de " + Escapar(r.Nome) +
       (r.ArquivoColunas.empty() ? ", pelos parametros" : "") + "</h1>\n";
  t +=
      Formatar("<p>Modelo de %s: %zu escalas, custo %lld, %d tarefas cobertas",
               NomeDoModelo(s.Modelo), r.Escalas.size(), static_cast<long long>(s.Custo), cobertas);
  if (repetidas > 0) t += Formatar(" (%d por mais de uma escala)", repetidas);
  t += Formatar(". %s.</p>\n", r.Otima() ? "Otima, com prova" : "Otimo nao provado");
  // The buttons start hidden and the script reveals them, so a browser without scripts does not
  // show controls that do nothing. Each value must be one of the keys in the script's table of
  // orders; an unknown one falls back to the start time.
  t += "<div id=\"ordem\" hidden>Ordenar as escalas por"
       "<button type=\"button\" value=\"inicio\">partida</button>"
       "<button type=\"button\" value=\"custo\">custo</button>"
       "<button type=\"button\" value=\"garagem\">garagem</button>"
       "<button type=\"button\" value=\"ocioso\">tempo ocioso</button></div>\n";
  t += "<h2>Visao geral</h2>\n<p class=\"nota\">Todo o horizonte na largura da pagina, uma "
       "linha por escala (o numero da coluna a esquerda), uma barra por tarefa; o quadro "
       "detalhado vem abaixo.</p>\n";
  t += Visao(r, h);
  t += Veredito(r);
  // The run has a section only when its JSON was given; this test is the one Execucao relies on.
  if (r.Execucao) t += Execucao(r);
  t += Garagens(r);
  t += "<h2>Escalas</h2>\n";
  t += Formatar(
      "<p class=\"nota\">Uma linha por escala, em ordem de partida ou na escolhida no alto; %d "
      "barras, uma por tarefa de cada escala. O quadro rola nas duas direcoes, com os eixos e os "
      "nomes fixos.</p>\n",
      barras);
  t += Legenda(r, repetidas > 0);
  t += Grafico(r, h);
  t += Custos(r, h);
  t += Instancia(r);
  // Names the program, its commit and the inputs that were used, leaving out the certificate and
  // the JSON when there are none, so that the page can be traced back to its sources.
  t += "<p class=\"nota\">Escrito pelo vorel-relatorio (vorel) " + Escapar(VersaoDoVorel()) +
       ", commit " + Escapar(CommitDoVorel()) + ", a partir " +
       (r.ArquivoColunas.empty() ? "das opcoes da instancia" : "de " + Escapar(r.ArquivoColunas)) +
       ", " + Escapar(r.ArquivoSolucao) +
       (r.Certificado ? ", " + Escapar(r.ArquivoCertificado) : std::string()) +
       (r.Execucao ? ", " + Escapar(r.ArquivoJson) : std::string()) + ".</p>\n";
  // The script runs as soon as the browser reaches it and looks up the table, the buttons and the
  // drawings at once. Placed any earlier it would find no table and stop, leaving the buttons
  // hidden.
  t += Script;
  t += "</body>\n</html>\n";
  return t;
}

}  // namespace vorel
