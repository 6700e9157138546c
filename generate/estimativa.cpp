#include "generate/estimativa.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "columns/colunas.h"
#include "common/erro.h"

namespace vorel {
namespace {

constexpr uint64_t Saturado = std::numeric_limits<uint64_t>::max();

uint64_t Somar(uint64_t a, uint64_t b) { return a > Saturado - b ? Saturado : a + b; }

int Digitos(double x) {
  int d = 1;
  for (double p = 10; x >= p && d < 20; p *= 10) ++d;
  return d;
}

// What the chains of one length from each task add up to: how many, and the sums that their
// lines' lengths follow from. Sums are doubles: they only size the file.
struct TNivel {
  std::vector<uint64_t> Cadeias;
  std::vector<double> Texto;     // bytes of " <task number>" over the chains
  std::vector<double> Trabalho;  // working minutes
  std::vector<double> Custo;     // the tasks' costs
  std::vector<double> Fim;       // the last task's end, in minutes

  explicit TNivel(size_t m) : Cadeias(m), Texto(m), Trabalho(m), Custo(m), Fim(m) {}
};

// The tasks searches cover when they accept every candidate, taken off the uncovered list:
// those at some position of a chain from where a search starts that a column passes through.
struct TCobertura {
  const std::vector<std::vector<int32_t>>& Sucessores;
  const std::vector<int32_t>& Alcance;  // the longest chain from each task
  const TComprimentos& Comprimentos;
  TNaoCobertas& NaoCobertas;

  void Cobrir(std::span<const int32_t> origens) {
    if (Comprimentos.Nenhum()) return;
    const size_t m = Sucessores.size();
    const uint64_t maior = Comprimentos.Maior;
    std::vector<uint8_t> nivel(m, 0), seguinte(m, 0);
    bool algum = false;
    for (const int32_t o : origens) nivel[static_cast<size_t>(o)] = algum = 1;
    for (uint64_t a = 1; algum && a <= maior; ++a) {
      algum = false;
      for (size_t i = 0; i < m; ++i) {
        if (nivel[i] == 0) continue;
        if (Comprimentos.PassaPor(a, Alcance[i])) NaoCobertas.Remover(static_cast<int32_t>(i));
        if (a < maior)
          for (const int32_t j : Sucessores[i]) seguinte[static_cast<size_t>(j)] = algum = 1;
      }
      std::swap(nivel, seguinte);
      std::fill(seguinte.begin(), seguinte.end(), 0);
    }
  }
};

// What each task's chains of a column's lengths add to the file, length by length from 1 up: the
// chains of length L from i are i followed by those of length L - 1 from its successors. Each
// task's candidates and their bytes, less the column number and the depot, which the pass decides;
// and their task entries.
struct TPorTarefa {
  std::vector<uint64_t> Candidatos;
  std::vector<double> Bytes, Entradas;
};

TPorTarefa SomarCadeias(const std::vector<TTarefa>& lista,
                        const std::vector<std::vector<int32_t>>& sucessores,
                        const TComprimentos& comprimentos) {
  const size_t m = lista.size();
  // Each task alone, which every longer chain from it adds to those of its successors.
  TNivel um(m);
  std::vector<double> inicio(m);
  for (size_t i = 0; i < m; ++i) {
    um.Cadeias[i] = 1;
    um.Texto[i] = 1 + Digitos(static_cast<double>(i + 1));
    um.Trabalho[i] = MinutosDoIntervalo(lista[i].Fim - lista[i].Inicio);
    um.Custo[i] = lista[i].Custo;
    um.Fim[i] = std::round(lista[i].Fim * 1440);
    inicio[i] = std::round(lista[i].Inicio * 1440);
  }
  TPorTarefa r{std::vector<uint64_t>(m, 0), std::vector<double>(m, 0), std::vector<double>(m, 0)};
  TNivel anterior = um, atual(m);
  for (uint64_t l = 2; l <= comprimentos.Maior; ++l) {
    for (size_t i = 0; i < m; ++i) {
      uint64_t n = 0;
      double texto = 0, minutos = 0, soma_custo = 0, soma_fim = 0;
      for (const int32_t s : sucessores[i]) {
        const auto j = static_cast<size_t>(s);
        n = Somar(n, anterior.Cadeias[j]);
        texto += anterior.Texto[j];
        minutos += anterior.Trabalho[j];
        soma_custo += anterior.Custo[j];
        soma_fim += anterior.Fim[j];
      }
      const auto cadeias = static_cast<double>(n);
      atual.Cadeias[i] = n;
      atual.Texto[i] = texto + cadeias * um.Texto[i];
      atual.Trabalho[i] = minutos + cadeias * um.Trabalho[i];
      atual.Custo[i] = soma_custo + cadeias * um.Custo[i];
      atual.Fim[i] = soma_fim;
      if (l < comprimentos.Menor || n == 0) continue;
      r.Candidatos[i] = Somar(r.Candidatos[i], n);
      r.Entradas[i] += cadeias * static_cast<double>(l);
      // Each field's width from the chains' mean: the fields vary little within one length.
      const double media_trabalho = atual.Trabalho[i] / cadeias;
      const double ociosos = std::max(0.0, soma_fim / cadeias - inicio[i] - media_trabalho);
      const double media_custo = CustoMedioDaColuna(atual.Custo[i] / cadeias, ociosos);
      r.Bytes[i] += cadeias * (5 + Digitos(media_custo) + Digitos(media_trabalho) +
                               Digitos(static_cast<double>(l))) +
                    atual.Texto[i];
    }
    std::swap(anterior, atual);
  }
  return r;
}

}  // namespace

double TaxaDeAceite(int32_t percentual) {
  if (percentual < 0) return 0;
  if (percentual >= 99) return 1;
  return (percentual + 1) / 100.0;
}

bool PassaDoContador(const TEstimativa& e) {
  return e.Colunas - 6 * e.Desvio > std::numeric_limits<int32_t>::max();
}

void RecusarColunasDemais(TLeitor leitor) {
  throw EVorel(Formatar(
      "o numero de colunas passaria de %d; reduza %s ou %s.", std::numeric_limits<int32_t>::max(),
      NomeDoParametro(ParametroDoCampo(&TParametrosInstancia::MaxTarefas), leitor).c_str(),
      NomeDoParametro(ParametroDoCampo(&TParametrosInstancia::PercentualAceite), leitor).c_str()));
}

double DigitosAte(double n) {
  double total = 0;
  double inicio = 1;
  for (int d = 1; inicio <= n && d < 20; ++d, inicio *= 10)
    total += d * (std::min(n, inicio * 10 - 1) - inicio + 1);
  return total;
}

TTamanhoDoGrafo MedirGrafo(const TTarefas& tarefas, int32_t max_tarefas) {
  // The links as TColunas::MontarGrafo draws them, counted rather than stored.
  const auto& lista = tarefas.Lista;
  TTamanhoDoGrafo g;
  const std::vector<int32_t> alcance = MaioresCadeias(lista.size(), [&](size_t i, auto&& seguinte) {
    PercorrerSucessores(lista, i, [&](int32_t j) {
      ++g.Ligacoes;
      seguinte(j);
    });
  });
  g.Comprimento = MaiorComprimento(max_tarefas, MaisLonga(alcance));
  return g;
}

void RecusarEstimativaCara(const TTamanhoDoGrafo& g, TLeitor leitor) {
  const auto nome = [leitor](int32_t TParametrosInstancia::*campo) {
    return NomeDoParametro(ParametroDoCampo(campo), leitor);
  };
  // Measured: four bytes a link held, and each link visited once per chain length.
  constexpr uint64_t MaisLigacoes = 8'000'000;
  constexpr uint64_t MaisPassos = 70'000'000;
  if (g.Ligacoes > MaisLigacoes || g.Ligacoes * g.Comprimento > MaisPassos)
    throw EVorel(Formatar(
        "as tarefas formam %llu ligacoes e cadeias de ate %llu tarefas: grande demais para "
        "estimar (ate %llu ligacoes, ou menos com cadeias longas); menos %s, mais %s ou um %s "
        "menor",
        static_cast<unsigned long long>(g.Ligacoes), static_cast<unsigned long long>(g.Comprimento),
        static_cast<unsigned long long>(MaisLigacoes),
        nome(&TParametrosInstancia::NumTarefas).c_str(),
        nome(&TParametrosInstancia::NumLocais).c_str(),
        nome(&TParametrosInstancia::MaxTarefas).c_str()));
}

TEstimativa Estimar(const TTarefas& tarefas, int32_t min_tarefas, int32_t max_tarefas,
                    int32_t percentual) {
  TColunas grafo;
  grafo.MontarGrafo(tarefas);
  const auto& sucessores = grafo.Sucessores;
  const auto& lista = tarefas.Lista;
  const size_t m = lista.size();

  const std::vector<int32_t> alcance = MaioresCadeias(sucessores);
  // The run's lengths, without its refusal of chains longer than its line writer holds: the
  // run gives that itself, before its first column.
  const TComprimentos comprimentos(min_tarefas, max_tarefas, MaisLonga(alcance));

  const TPorTarefa cadeias = SomarCadeias(lista, sucessores, comprimentos);

  TEstimativa e;
  e.Taxa = TaxaDeAceite(percentual);
  e.Exata = e.Taxa == 0 || e.Taxa == 1;
  double bytes_colunas = 0, entradas_colunas = 0;
  for (const int32_t s : grafo.TarefasIniciais) {
    const auto i = static_cast<size_t>(s);
    e.CandidatosIniciais = Somar(e.CandidatosIniciais, cadeias.Candidatos[i]);
    entradas_colunas += cadeias.Entradas[i];
    bytes_colunas +=
        cadeias.Bytes[i] + static_cast<double>(cadeias.Candidatos[i]) * Digitos(lista[i].Origem);
  }

  // The covering pass as the generator runs it, after a start pass that covers only what it
  // accepts.
  TNaoCobertas nao_cobertas;
  for (size_t t = 0; t < m; ++t) nao_cobertas.Adicionar(static_cast<int32_t>(t));
  TCobertura cobertura{sucessores, alcance, comprimentos, nao_cobertas};
  if (e.Taxa > 0) cobertura.Cobrir(grafo.TarefasIniciais);
  const int32_t garagens = tarefas.NumGaragens;
  const double digitos_garagem = garagens > 0 ? DigitosAte(garagens) / garagens : 1;
  PassarCobertura(
      nao_cobertas, comprimentos, alcance, percentual,
      [&](int32_t t) {
        const auto i = static_cast<size_t>(t);
        e.CandidatosCobertura = Somar(e.CandidatosCobertura, cadeias.Candidatos[i]);
        entradas_colunas += cadeias.Entradas[i];
        bytes_colunas +=
            cadeias.Bytes[i] + static_cast<double>(cadeias.Candidatos[i]) * digitos_garagem;
        cobertura.Cobrir(std::span(&t, 1));
      },
      [&](int32_t t) { e.ForaDasColunas.push_back(t); });
  if (!e.Exata) e.ForaDasColunas.clear();
  e.Saturada = e.CandidatosIniciais == Saturado || e.CandidatosCobertura == Saturado ||
               e.CandidatosIniciais > Saturado - e.CandidatosCobertura;
  if (e.Saturada && e.Taxa > 0) e.Exata = false;

  const double candidatos_total =
      static_cast<double>(e.CandidatosIniciais) + static_cast<double>(e.CandidatosCobertura);
  e.Colunas = candidatos_total * e.Taxa;
  e.Desvio = std::sqrt(candidatos_total * e.Taxa * (1 - e.Taxa));
  e.Entradas = entradas_colunas * e.Taxa;
  const double cabecalho = Digitos(tarefas.NumTarefas) + 1 + 11 +
                           static_cast<double>(LinhaDasGaragens(garagens).size()) + 1;
  e.Bytes = cabecalho + bytes_colunas * e.Taxa + DigitosAte(std::round(e.Colunas));
  return e;
}

}  // namespace vorel
