// The page: plain HTML, one style sheet and inline SVG. The chart runs at one pixel per minute,
// so that every bar, even a quarter of an hour followed by a quarter of an hour of rest, has
// room for its two short label lines; it scrolls sideways in its own box while the duty names
// stay put, and the page itself fits 1280 pixels.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/datahora.h"
#include "common/erro.h"
#include "report/relatorio.h"

namespace vorel {
namespace {

// Light enough for dark label text on them and beside them.
const char* const Cores[] = {"#8ecae6", "#ffc857", "#95d5b2", "#f4a6c6",
                             "#bdb2ff", "#ffad87", "#a0c4ff", "#d4e09b"};
const char* CorDaGaragem(int32_t garagem) {
  const size_t n = sizeof(Cores) / sizeof(Cores[0]);
  return Cores[static_cast<size_t>(std::max(garagem, 1) - 1) % n];
}

constexpr int AlturaDaLinha = 30;
constexpr int AlturaDoEixo = 34;
constexpr int LarguraDosNomes = 128;
constexpr int Margem = 18;  // room for the first hour's label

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

std::string Linha(std::string_view nome, const std::string& valor) {
  return "<tr><th>" + std::string(nome) + "</th><td>" + valor + "</td></tr>\n";
}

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
.rolagem{overflow:auto;max-height:88vh;border:1px solid #bbb}.quadro{display:grid}
.quadro svg{display:block}.canto,.eixo,.nomes{position:sticky;background:#fff}
.canto{top:0;left:0;z-index:3;font-size:11px;color:#555;padding:16px 0 0 8px;
  border-right:1px solid #bbb;border-bottom:1px solid #888}
.eixo{top:0;z-index:2}.nomes{left:0;z-index:1;border-right:1px solid #bbb}
svg text{font-family:"DejaVu Sans",Arial,sans-serif}
.custos{font-size:12.5px;font-variant-numeric:tabular-nums}
.custos td,.custos th{border-bottom:1px solid #e4e4e4;padding:2px 6px}
.custos td.n,.custos th.n{text-align:right}.custos tfoot td{font-weight:bold;border-top:2px solid #888}
.custos .repetida{color:#c1121f;font-weight:bold}
</style>
)";

struct THorizonte {
  TDateTime Inicio = 0;
  int32_t Minutos = 0;
  int X(TDateTime t) const { return Margem + MinutosDoIntervalo(t - Inicio); }
  // Minutes from the start to the first whole hour at or after it.
  int32_t PrimeiraHora() const {
    return (60 - MinutosDoIntervalo(Inicio - static_cast<int64_t>(Inicio)) % 60) % 60;
  }
};

// The hours along the line at `y`, their marks and every other label above it.
std::string Eixo(const THorizonte& h, int y) {
  std::string s;
  const int largura = h.Minutos + 2 * Margem;
  s += Formatar("<line x1=\"0\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#888\"/>\n", y, largura, y);
  for (int32_t m = h.PrimeiraHora(); m <= h.Minutos; m += 60) {
    const TDateTime t = h.Inicio + m / 1440.0;
    const THoraMinuto hm = DecodificarHora(t);
    const int x = Margem + m;
    const int marca = hm.Hora % 2 == 0 ? 6 : 3;
    s += Formatar("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#888\"/>\n", x, y, x,
                  y - marca);
    if (hm.Hora % 2 != 0) continue;
    const std::string rotulo =
        hm.Hora == 0 ? FormatarDataHora(t, "DD/MM") : FormatarDataHora(t, "HH:mm");
    s += Formatar("<text x=\"%d\" y=\"%d\" font-size=\"10\" text-anchor=\"middle\"%s>%s</text>\n",
                  x, y - 9, hm.Hora == 0 ? " font-weight=\"bold\"" : "", rotulo.c_str());
  }
  return s;
}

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

std::string Grafico(const TRelatorio& r) {
  const auto& lista = r.Tarefas.Lista;
  THorizonte h;
  h.Inicio = r.Tarefas.Inicio;
  TDateTime fim = r.Tarefas.Fim;
  for (const TTarefa& t : lista) {
    h.Inicio = std::min(h.Inicio, t.Inicio);
    fim = std::max(fim, t.Fim);
  }
  h.Minutos = MinutosDoIntervalo(fim - h.Inicio);
  const int linhas = static_cast<int>(r.Escalas.size());
  const int altura = linhas * AlturaDaLinha;
  const int largura = h.Minutos + 2 * Margem;

  // One scrolling box, the axis and the duty names frozen at its top and left edges.
  std::string t = Formatar(
      "<div class=\"rolagem\"><div class=\"quadro\" style=\"grid-template-columns:%dpx %dpx\">\n"
      "<div class=\"canto\">coluna, garagem</div>\n"
      "<div class=\"eixo\"><svg width=\"%d\" height=\"%d\" aria-hidden=\"true\">\n",
      LarguraDosNomes, largura, largura, AlturaDoEixo);
  t += Eixo(h, AlturaDoEixo - 1);
  t += "</svg></div>\n";
  std::string nomes = Formatar(
      "<div class=\"nomes\"><svg width=\"%d\" height=\"%d\" role=\"img\" "
      "aria-label=\"escalas\">\n",
      LarguraDosNomes, altura);
  std::string quadro = Formatar(
      "<div><svg width=\"%d\" height=\"%d\" role=\"img\" "
      "aria-label=\"tarefas das escalas ao longo do horizonte\">\n"
      "<defs><pattern id=\"hachura\" width=\"6\" height=\"6\" "
      "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
      "<rect width=\"2.5\" height=\"6\" fill=\"#c1121f\" fill-opacity=\"0.45\"/>"
      "</pattern></defs>\n",
      largura, altura);
  for (int i = 0; i < linhas; ++i)
    if (i % 2 == 1) {
      const int y = i * AlturaDaLinha;
      nomes += Formatar("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n", y,
                        LarguraDosNomes, AlturaDaLinha);
      quadro += Formatar("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f4f4f4\"/>\n",
                         y, largura, AlturaDaLinha);
    }
  quadro += Grade(h, 0, altura);

  for (int i = 0; i < linhas; ++i) {
    const TEscala& e = r.Escalas[static_cast<size_t>(i)];
    const int y = i * AlturaDaLinha;
    nomes += Formatar(
        "<text x=\"8\" y=\"%d\" font-size=\"11\"><tspan font-weight=\"bold\">%d</tspan> "
        "<tspan fill=\"#555\">g%d</tspan></text>\n"
        "<rect x=\"%d\" y=\"%d\" width=\"10\" height=\"10\" fill=\"%s\" stroke=\"#666\"/>\n"
        "<text x=\"8\" y=\"%d\" font-size=\"10\" fill=\"#555\">custo %d</text>\n",
        y + 13, e.Coluna, e.Garagem, LarguraDosNomes - 18, y + 4, CorDaGaragem(e.Garagem), y + 25,
        e.Custo);
    const TTarefa& primeira = lista[static_cast<size_t>(e.Tarefas.front() - 1)];
    const TTarefa& ultima = lista[static_cast<size_t>(e.Tarefas.back() - 1)];
    quadro += Formatar("<g class=\"escala\" data-coluna=\"%d\">\n", e.Coluna);
    // The duty's span under its bars: the gaps on it are its idle time.
    quadro += Formatar(
        "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#777\" stroke-dasharray=\"2 "
        "2\"/>\n",
        h.X(primeira.Inicio), y + AlturaDaLinha / 2, h.X(ultima.Fim), y + AlturaDaLinha / 2);
    for (const int32_t numero : e.Tarefas) {
      const TTarefa& t = lista[static_cast<size_t>(numero - 1)];
      const int x = h.X(t.Inicio);
      const int w = std::max(1, h.X(t.Fim) - x);
      const int32_t vezes = r.Vezes[static_cast<size_t>(numero - 1)];
      const bool repetida = vezes > 1;
      quadro += Formatar(
          "<g class=\"tarefa%s\" data-tarefa=\"%d\"><title>tarefa %d: local %d para %d, %s a %s, "
          "custo %d%s</title>\n"
          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"%s\" "
          "stroke-width=\"%s\"/>\n",
          repetida ? " repetida" : "", numero, numero, t.Origem, t.Destino,
          FormatarDataHora(t.Inicio, "DD/MM HH:mm").c_str(),
          FormatarDataHora(t.Fim, "DD/MM HH:mm").c_str(), t.Custo,
          repetida ? Formatar(", coberta %d vezes", vezes).c_str() : "", x, y + 3, w,
          AlturaDaLinha - 6, CorDaGaragem(e.Garagem), repetida ? "#c1121f" : "#555",
          repetida ? "2" : "0.6");
      if (repetida)
        quadro += Formatar(
            "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"url(#hachura)\"/>\n", x,
            y + 3, w, AlturaDaLinha - 6);
      quadro += Formatar(
          "<text x=\"%d\" y=\"%d\" font-size=\"9.5\" font-weight=\"bold\">%d</text>\n"
          "<text x=\"%d\" y=\"%d\" font-size=\"9\">%d&#8594;%d</text></g>\n",
          x + 2, y + 13, numero, x + 2, y + 24, t.Origem, t.Destino);
    }
    quadro += "</g>\n";
  }
  nomes += "</svg></div>\n";
  quadro += "</svg></div>\n";
  return t + nomes + quadro + "</div></div>\n";
}

std::string Legenda(const TRelatorio& r, bool ha_repetidas) {
  std::string s = "<div class=\"legenda\">";
  for (int32_t g = 1; g <= r.Tarefas.NumGaragens; ++g)
    s += Formatar("<div><span style=\"background:%s\"></span>garagem %d (local %d)</div>",
                  CorDaGaragem(g), g, g);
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
  std::string t = "<h2>Instancia</h2>\n";
  t += r.Ficha.empty()
           ? std::string(
                 "<p class=\"nota\">Parametros: sem cartao ao lado do arquivo, os padroes "
                 "dos entregaveis, como o vorel-verifica os toma.</p>\n")
           : "<p class=\"nota\">Parametros do cartao " + Escapar(r.Ficha) + ".</p>\n";
  t += "<div class=\"fichas\"><table>\n";
  t += Linha("tarefas", Inteiro(p.NumTarefas));
  t += Linha("locais", Inteiro(p.NumLocais));
  t += Linha("garagens", Inteiro(p.NumGaragens));
  t += Linha("aceite", Inteiro(p.PercentualAceite) + " %");
  t += Linha("tarefas por coluna",
             "mais de " + Inteiro(p.MinTarefas) + ", no maximo " + Inteiro(p.MaxTarefas));
  t += Linha("semente", Inteiro(p.Semente));
  t += Linha("horizonte", Escapar(p.Inicio) + " a " + Escapar(p.Fim));
  t += Linha("margem final", Escapar(p.MargemFinal));
  t += "</table><table>\n";
  t += Linha("linhas", Inteiro(s.Linhas));
  t += Linha("colunas", Inteiro(s.Colunas));
  t += Linha("nao nulos", Inteiro(s.NaoNulos));
  t += Linha("densidade", Formatar("%.4f %%", 100 * s.Densidade()));
  t +=
      Linha("colunas por tarefa",
            Formatar("minimo %lld, media %.1f, maximo %lld", static_cast<long long>(s.MinPorTarefa),
                     s.MediaPorTarefa(), static_cast<long long>(s.MaxPorTarefa)));
  if (s.Colunas > 0) t += Linha("custo", Formatar("de %d a %d", s.MenorCusto, s.MaiorCusto));
  std::string fora = r.Verificacao.Fora.empty() ? "nenhuma" : "";
  for (const int32_t f : r.Verificacao.Fora) fora += Formatar(fora.empty() ? "%d" : " %d", f);
  t += Linha("fora das colunas", fora);
  t += "</table><table>\n<tr><th>tarefas na coluna</th><td>colunas</td></tr>\n";
  for (const auto& [tamanho, n] : s.PorTamanho)
    t += Linha(Inteiro(static_cast<long long>(tamanho)), Inteiro(n));
  t += "</table></div>\n";
  return t;
}

std::string Veredito(const TRelatorio& r) {
  const TSolucao& s = r.Solucao;
  std::string t = "<h2>Veredito do verificador</h2>\n<table class=\"veredito\">\n";
  t += Linha("solucao", Escapar(r.ArquivoSolucao) + ": " + Escapar(r.VereditoDaSolucao.Mensagem));
  if (!r.Certificado) {
    t += Linha("certificado", "nenhum: sem limite provado, otimo nao provado");
    t += Linha("otima", "<span class=\"nao\">nao provado</span>");
  } else {
    const TVeredito& v = r.VereditoDoCertificado;
    t += Linha("certificado",
               Escapar(r.ArquivoCertificado) + ": " +
                   (v.Valido ? Escapar(v.Mensagem)
                             : "<span class=\"nao\">recusado</span>: " + Escapar(v.Mensagem)));
    if (v.Valido && r.Certificado->Prova != TProva::Inviavel) {
      const long long gap = static_cast<long long>(s.Custo - v.Limite);
      t += Linha("limite provado", Inteiro(v.Limite));
      t += Linha("diferenca",
                 Inteiro(gap) + (s.Custo != 0 ? Formatar(" (%.2f %% do custo)",
                                                         100.0 * static_cast<double>(gap) /
                                                             static_cast<double>(s.Custo))
                                              : std::string()));
    }
    t += Linha("otima", r.Otima() ? "<span class=\"sim\">sim, provado</span>"
                                  : "<span class=\"nao\">nao provado</span>");
  }
  t += "</table>\n";
  return t;
}

std::string Custos(const TRelatorio& r) {
  const auto& lista = r.Tarefas.Lista;
  std::string t =
      "<h2>Custo de cada escala</h2>\n<p class=\"nota\">O custo de uma escala: os custos das "
      "suas tarefas, mais um por cem minutos ociosos inteiros (da primeira partida a ultima "
      "chegada, menos o trabalho), mais a parte fixa.</p>\n"
      "<table class=\"custos\"><thead><tr><th class=\"n\">coluna</th><th class=\"n\">garagem</th>"
      "<th>tarefas: custo</th><th class=\"n\">tarefas</th><th class=\"n\">trabalho (min)</th>"
      "<th class=\"n\">ocioso (min)</th><th class=\"n\">ociosidade</th><th class=\"n\">fixa</th>"
      "<th class=\"n\">custo</th></tr></thead>\n<tbody>\n";
  long long tarefas = 0, ociosidade = 0, fixa = 0, total = 0, minutos = 0, ociosos = 0;
  for (const TEscala& e : r.Escalas) {
    std::string partes;
    for (const int32_t n : e.Tarefas) {
      const bool repetida = r.Vezes[static_cast<size_t>(n - 1)] > 1;
      partes += Formatar("%s%s%d: %d%s", partes.empty() ? "" : ", ",
                         repetida ? "<span class=\"repetida\">" : "", n,
                         lista[static_cast<size_t>(n - 1)].Custo, repetida ? "</span>" : "");
    }
    t += Formatar(
        "<tr data-coluna=\"%d\"><td class=\"n\">%d</td><td class=\"n\">%d</td><td>%s</td>"
        "<td class=\"n\">%d</td><td class=\"n\">%d</td><td class=\"n\">%d</td>"
        "<td class=\"n\">%d</td><td class=\"n\">%d</td><td class=\"n\">%d</td></tr>\n",
        e.Coluna, e.Coluna, e.Garagem, partes.c_str(), e.CustoDasTarefas, e.Minutos,
        e.MinutosOciosos, e.CustoOcioso, e.CustoFixo, e.Custo);
    tarefas += e.CustoDasTarefas;
    ociosidade += e.CustoOcioso;
    fixa += e.CustoFixo;
    total += e.Custo;
    minutos += e.Minutos;
    ociosos += e.MinutosOciosos;
  }
  t += Formatar(
      "</tbody><tfoot><tr><td colspan=\"3\">total de %zu escalas</td><td class=\"n\">%lld</td>"
      "<td class=\"n\">%lld</td><td class=\"n\">%lld</td><td class=\"n\">%lld</td>"
      "<td class=\"n\">%lld</td><td class=\"n\">%lld</td></tr></tfoot></table>\n",
      r.Escalas.size(), tarefas, minutos, ociosos, ociosidade, fixa, total);
  return t;
}

}  // namespace

std::string TextoDaPagina(const TRelatorio& r) {
  const TSolucao& s = r.Solucao;
  int32_t cobertas = 0, repetidas = 0, barras = 0;
  for (const int32_t v : r.Vezes) {
    cobertas += v > 0;
    repetidas += v > 1;
    barras += v;
  }
  std::string t =
      "<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>vorel: " +
      Escapar(r.ArquivoColunas) + "</title>\n" + Estilo + "</head>\n<body>\n";
  t += "<h1>Relatorio de " + Escapar(r.ArquivoColunas) + "</h1>\n";
  t +=
      Formatar("<p>Modelo de %s: %zu escalas, custo %lld, %d tarefas cobertas",
               NomeDoModelo(s.Modelo), r.Escalas.size(), static_cast<long long>(s.Custo), cobertas);
  if (repetidas > 0) t += Formatar(" (%d por mais de uma escala)", repetidas);
  t += Formatar(". %s.</p>\n", r.Otima() ? "Otima, com prova" : "Otimo nao provado");
  t += Veredito(r);
  t += "<h2>Escalas</h2>\n";
  t += Formatar(
      "<p class=\"nota\">Uma linha por escala, em ordem de partida; %d barras, uma por tarefa de "
      "cada escala. O quadro rola nas duas direcoes, com o eixo e os nomes fixos.</p>\n",
      barras);
  t += Legenda(r, repetidas > 0);
  t += Grafico(r);
  t += Custos(r);
  t += Instancia(r);
  t += "<p class=\"nota\">Escrito pelo vorel-relatorio a partir de " + Escapar(r.ArquivoColunas) +
       ", " + Escapar(r.ArquivoSolucao) +
       (r.Certificado ? ", " + Escapar(r.ArquivoCertificado) : std::string()) + ".</p>\n";
  t += "</body>\n</html>\n";
  return t;
}

}  // namespace vorel
