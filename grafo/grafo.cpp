#include "grafo/grafo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "columns/colunas.h"
#include "columns/linhas.h"
#include "columns/regras.h"
#include "common/erro.h"
#include "generate/opcoes.h"

namespace vorel {
namespace {

constexpr uint64_t Teto = uint64_t{std::numeric_limits<int64_t>::max()};

uint64_t Somar(uint64_t a, uint64_t b) {
  if (a > Teto - b)
    throw EVorel("o numero de colunas passaria de 2^63; reduza as tarefas ou MaxTarefas.");
  return a + b;
}

}  // namespace

TParametrosInstancia ParametrosDoComando(const std::vector<std::string>& args) {
  return LerOpcoes(args).Parametros;
}

TGrafo::TGrafo(const TParametrosInstancia& p) : parametros_(p) {
  if (p.PercentualAceite < 99)
    throw EVorel(Formatar(
        "--aceite %d aceita so uma parte das candidatas, e so os sorteios da enumeracao dizem "
        "quais: as colunas existem apenas no arquivo. Escreva-o com vorel-gera e resolva pelo "
        "arquivo (ou use --aceite 99 ou mais).",
        p.PercentualAceite));
  tarefas_ = GerarTarefas(p);
  {
    TColunas grafo;
    grafo.MontarGrafo(tarefas_);
    sucessores_ = std::move(grafo.Sucessores);
    iniciais_ = std::move(grafo.TarefasIniciais);
  }
  const size_t m = sucessores_.size();
  alcance_ = MaioresCadeias(sucessores_);
  const TComprimentos comprimentos = ComprimentosDasColunas(p.MinTarefas, p.MaxTarefas, alcance_);
  maior_ = static_cast<uint32_t>(comprimentos.Maior);
  menor_ = static_cast<uint32_t>(
      std::min<uint64_t>(comprimentos.Menor, std::numeric_limits<uint32_t>::max()));

  inicio_.resize(m);
  fim_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    inicio_[i] = MinutoDoInstante(tarefas_.Lista[i].Inicio);
    fim_[i] = MinutoDoInstante(tarefas_.Lista[i].Fim);
  }
  ConferirMinutos();
  Contar();

  // Every candidate is accepted, so a search covers the tasks of all its chains, and the
  // covering pass is known without a draw; only its depots are drawn.
  busca_de_.assign(m, -1);
  TNaoCobertas nao_cobertas;
  for (size_t t = 0; t < m; ++t) nao_cobertas.Adicionar(static_cast<int32_t>(t));
  std::vector<uint8_t> coberta(m, 0);
  const auto buscar = [&](int32_t inicial, bool cobertura, int32_t garagem) {
    const uint64_t colunas = Contagem(inicial, 1);
    if (colunas > 0) busca_de_[static_cast<size_t>(inicial)] = static_cast<int32_t>(buscas_.size());
    buscas_.push_back({inicial, cobertura, garagem, num_colunas_, static_cast<int64_t>(colunas)});
    num_colunas_ = static_cast<int64_t>(Somar(static_cast<uint64_t>(num_colunas_), colunas));
    Cobrir(inicial, coberta);
    // Marked in bytes first: the marking runs once per position, the list's removal once.
    for (size_t t = static_cast<size_t>(inicial); t < m; ++t)
      if (coberta[t] != 0) nao_cobertas.Remover(static_cast<int32_t>(t));
  };
  for (const int32_t s : iniciais_) buscar(s, false, tarefas_.Lista[static_cast<size_t>(s)].Origem);
  PassarCobertura(
      nao_cobertas, comprimentos, alcance_, p.PercentualAceite,
      [&](int32_t t) { buscar(t, true, 0); }, [&](int32_t t) { fora_.push_back(t); });
}

void TGrafo::ConferirMinutos() const {
  // The graph prices in whole minutes, the deliverables in doubles taken to the millisecond
  // grid: the two forms of CustoDaColuna agree while no sum of the doubles strays half a
  // millisecond from its minutes.
  constexpr double MsPorDia = static_cast<double>(MilissegundosPorDia);
  double pior = 0, maior_duracao = 0;
  for (size_t i = 0; i < sucessores_.size(); ++i) {
    const TTarefa& t = tarefas_.Lista[i];
    const double desvio_inicio = std::abs(t.Inicio * MsPorDia - inicio_[i] * 60'000.0);
    const double desvio_fim = std::abs(t.Fim * MsPorDia - fim_[i] * 60'000.0);
    const double duracao = t.Fim - t.Inicio;
    const double desvio = std::abs(duracao * MsPorDia - (fim_[i] - inicio_[i]) * 60'000.0);
    pior = std::max({pior, desvio_inicio, desvio_fim, desvio});
    maior_duracao = std::max(maior_duracao, duracao);
    if (fim_[i] < inicio_[i] || MinutosDoIntervalo(duracao) != fim_[i] - inicio_[i])
      throw EVorel(Formatar("a tarefa %zu nao fica em minutos inteiros", i + 1));
  }
  // Each addition of a chain's working time may round by half an ulp of the sum so far.
  const double n = maior_;
  const double soma = n * maior_duracao * MsPorDia;
  const double erro = n * pior + n * soma * std::numeric_limits<double>::epsilon() + 1e-6;
  if (erro >= 0.25)
    throw EVorel(
        "as duracoes das tarefas nao somam minutos exatos; o custo pelo grafo nao e "
        "exato para estes parametros.");
}

void TGrafo::Contar() {
  // By position from the last one up: the chains from v at d are v's own (a column when d is
  // a column's length) and those through each successor at d + 1.
  const size_t m = sucessores_.size();
  contagem_.assign((static_cast<size_t>(maior_) + 2) * m, 0);
  for (uint32_t d = maior_; d >= 1; --d) {
    const uint64_t propria = d >= menor_ ? 1 : 0;
    for (size_t v = 0; v < m; ++v) {
      uint64_t n = 0;
      if (d < maior_)
        for (const int32_t w : sucessores_[v]) n = Somar(n, Contagem(w, d + 1));
      contagem_[static_cast<size_t>(d) * m + v] = Somar(n, propria);
    }
  }
}

void TGrafo::Cobrir(int32_t origem, std::vector<uint8_t>& coberta) const {
  // A task at position a of a chain from the origin lies on a column when some length from
  // max(a, menor) to min(maior, a - 1 + its longest chain) exists.
  if (menor_ > maior_) return;
  const size_t m = sucessores_.size();
  std::vector<uint8_t> nivel(m, 0), seguinte(m, 0);
  nivel[static_cast<size_t>(origem)] = 1;
  bool algum = true;
  for (uint32_t a = 1; algum && a <= maior_; ++a) {
    algum = false;
    for (size_t i = static_cast<size_t>(origem); i < m; ++i) {
      if (nivel[i] == 0) continue;
      if (uint64_t{a} - 1 + static_cast<uint64_t>(alcance_[i]) >= menor_) coberta[i] = 1;
      if (a < maior_)
        for (const int32_t j : sucessores_[i]) seguinte[static_cast<size_t>(j)] = algum = true;
    }
    std::swap(nivel, seguinte);
    std::fill(seguinte.begin(), seguinte.end(), 0);
  }
}

std::vector<int32_t> TGrafo::TarefasNasColunas() const {
  std::vector<int32_t> tarefas;
  size_t k = 0;
  for (int32_t t = 0; t < NumTarefas(); ++t) {
    if (k < fora_.size() && fora_[k] == t) {
      ++k;
      continue;
    }
    tarefas.push_back(t);
  }
  return tarefas;
}

bool TGrafo::EhColuna(std::span<const int32_t> cadeia) const {
  if (cadeia.size() < menor_ || cadeia.size() > maior_) return false;
  const int32_t m = NumTarefas();
  for (const int32_t t : cadeia)
    if (t < 0 || t >= m) return false;
  if (BuscaDe(cadeia[0]) < 0) return false;
  for (size_t k = 0; k + 1 < cadeia.size(); ++k) {
    const auto& s = sucessores_[static_cast<size_t>(cadeia[k])];
    if (!std::binary_search(s.begin(), s.end(), cadeia[k + 1])) return false;
  }
  return true;
}

int64_t TGrafo::Numero(std::span<const int32_t> cadeia) const {
  // Depth first, successors ascending: before the chain come each of its shorter prefixes
  // that is a column, and every chain through an earlier sibling of its next task.
  uint64_t antes = 0;
  for (size_t k = 0; k + 1 < cadeia.size(); ++k) {
    const auto d = static_cast<uint32_t>(k + 1);
    if (d >= menor_) ++antes;
    for (const int32_t w : sucessores_[static_cast<size_t>(cadeia[k])]) {
      if (w >= cadeia[k + 1]) break;
      antes += Contagem(w, d + 1);
    }
  }
  const TBuscaGrafo& b = buscas_[static_cast<size_t>(BuscaDe(cadeia[0]))];
  return b.Antes + static_cast<int64_t>(antes) + 1;
}

std::vector<int32_t> TGrafo::Cadeia(int64_t numero) const {
  if (numero < 1 || numero > num_colunas_)
    throw EVorel(Formatar("nao ha coluna %lld: as colunas vao de 1 a %lld",
                          static_cast<long long>(numero), static_cast<long long>(num_colunas_)));
  // The last search that starts at or before the number.
  const auto b = std::upper_bound(buscas_.begin(), buscas_.end(), numero - 1,
                                  [](int64_t n, const TBuscaGrafo& x) { return n < x.Antes; }) -
                 1;
  auto resto = static_cast<uint64_t>(numero - 1 - b->Antes);
  std::vector<int32_t> cadeia{b->Inicial};
  for (uint32_t d = 1;; ++d) {
    if (d >= menor_) {
      if (resto == 0) return cadeia;
      --resto;
    }
    bool desceu = false;
    for (const int32_t w : sucessores_[static_cast<size_t>(cadeia.back())]) {
      const uint64_t n = Contagem(w, d + 1);
      if (resto < n) {
        cadeia.push_back(w);
        desceu = true;
        break;
      }
      resto -= n;
    }
    if (!desceu) throw EVorel("contagem das colunas inconsistente");
  }
}

int32_t TGrafo::Custo(std::span<const int32_t> cadeia, int32_t* minutos_trabalho) const {
  const TCustoDaColuna c = CustoDaColuna(SomarCadeia(
      cadeia, [this](int32_t t) { return CustoDaTarefa(t); },
      [this](int32_t t) { return MinutoDoInicio(t); },
      [this](int32_t t) { return MinutoDoFim(t); }));
  if (minutos_trabalho != nullptr) *minutos_trabalho = c.MinutosTrabalho;
  return c.Custo();
}

TColunaGrafo TGrafo::Coluna(int64_t numero) const {
  TColunaGrafo c;
  c.Numero = numero;
  c.Tarefas = Cadeia(numero);
  c.Custo = Custo(c.Tarefas, &c.MinutosTrabalho);
  c.Garagem = buscas_[static_cast<size_t>(BuscaDe(c.Tarefas[0]))].Garagem;
  return c;
}

bool TGrafo::SortearGaragens(uint64_t sorteios) {
  // Every candidate is accepted: the candidates before a search are the columns before it.
  TGaragensDaCobertura garagens(parametros_.Semente, tarefas_.NumGaragens);
  uint64_t cobertura = 0;
  const TBuscaGrafo* ultima = nullptr;
  for (const TBuscaGrafo& b : buscas_)
    if (b.Cobertura) {
      ultima = &b;
      ++cobertura;
    }
  if (ultima != nullptr &&
      garagens.Sorteios(static_cast<uint64_t>(ultima->Antes), cobertura - 1) > sorteios)
    return false;
  for (TBuscaGrafo& b : buscas_)
    if (b.Cobertura) b.Garagem = garagens.Proxima(static_cast<uint64_t>(b.Antes));
  return true;
}

std::string TGrafo::Linha(int64_t numero) const {
  if (numero > std::numeric_limits<int32_t>::max())
    throw EVorel(
        Formatar("a coluna %lld passa do contador do arquivo", static_cast<long long>(numero)));
  const TColunaGrafo c = Coluna(numero);
  return LinhaDaColuna(static_cast<int32_t>(numero), c.Custo, c.Garagem, c.MinutosTrabalho,
                       c.Tarefas);
}

}  // namespace vorel
