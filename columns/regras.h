// The generator's rules, defined once: the enumeration applies them, and whatever follows an
// instance from its parameters without enumerating it (the graph, its numbering, pricing and
// checks) takes them from here. Which task may follow which, how many tasks a column holds,
// which task the covering pass searches from next and which it leaves out, the depot it draws,
// and a column's cost, in the deliverables' doubles and in whole minutes, with the one loop that
// sums a chain for it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

#include "common/datahora.h"
#include "common/sorteio.h"
#include "tasks/tarefas.h"

namespace vorel {

// The longest chain the search builds under `max_tarefas`: it lengthens a chain only while it
// is shorter than that (compared unsigned), and the start task alone is always there.
inline uint64_t LimiteDaCadeia(int32_t max_tarefas) {
  return std::max<uint32_t>(1, static_cast<uint32_t>(max_tarefas));
}

// Calls `seguinte(j)` for each task j that may directly follow task i of `lista` in a chain,
// ascending: a later task that leaves after i ends, from where i arrives.
template <class FSeguinte>
void PercorrerSucessores(std::span<const TTarefa> lista, size_t i, FSeguinte&& seguinte) {
  for (size_t j = i + 1; j < lista.size(); ++j)
    if (lista[j].Inicio > lista[i].Fim && lista[j].Origem == lista[i].Destino)
      seguinte(static_cast<int32_t>(j));
}

// For each of `m` tasks, the most tasks a chain starting there can hold; `sucessores(i, f)`
// calls f(j) for each task j that may follow task i, every j above i.
template <class FSucessores>
std::vector<int32_t> MaioresCadeias(size_t m, FSucessores&& sucessores) {
  // Successors stand after their task, so one backward sweep.
  std::vector<int32_t> alcance(m, 1);
  for (size_t i = m; i-- > 0;)
    sucessores(i, [&alcance, i](int32_t j) {
      alcance[i] = std::max(alcance[i], alcance[static_cast<size_t>(j)] + 1);
    });
  return alcance;
}

// The same over `sucessores` as TColunas::Sucessores.
std::vector<int32_t> MaioresCadeias(const std::vector<std::vector<int32_t>>& sucessores);

// The most tasks a chain of the graph holds, 0 without tasks; `alcance` as MaioresCadeias.
uint64_t MaisLonga(std::span<const int32_t> alcance);

// The most tasks a column holds over chains of at most `mais_longa` tasks, whatever the
// fewest: TComprimentos::Maior.
inline uint64_t MaiorComprimento(int32_t max_tarefas, uint64_t mais_longa) {
  return std::min(LimiteDaCadeia(max_tarefas), mais_longa);
}

// How many tasks a column holds: from Menor to Maior, none when Menor > Maior.
struct TComprimentos {
  // Over chains of at most `mais_longa` tasks.
  TComprimentos(int32_t min_tarefas, int32_t max_tarefas, uint64_t mais_longa)
      : Menor(std::max<uint64_t>(2, uint64_t{static_cast<uint32_t>(min_tarefas)} + 1)),
        Maior(MaiorComprimento(max_tarefas, mais_longa)) {}

  // A candidate holds more tasks than MinTarefas (compared unsigned); the start task alone is
  // never tested.
  uint64_t Menor;
  uint64_t Maior;  // within LimiteDaCadeia(MaxTarefas) and the chains there are

  bool Nenhum() const { return Menor > Maior; }
  // Whether a column of a search, when it accepts every candidate, holds the task at
  // `posicao` (from 1, at most Maior) of its chain, from which the longest chain holds
  // `alcance` tasks: a column's length lies between the position (or Menor, when that is more)
  // and the farthest the chain reaches.
  bool PassaPor(uint64_t posicao, int32_t alcance) const {
    return Menor <= std::min(Maior, posicao - 1 + static_cast<uint64_t>(alcance));
  }
  // Whether the covering pass covers a task from which the longest chain holds `alcance`
  // tasks: some column starts there. None does when the acceptance is negative.
  bool Cobre(int32_t alcance, int32_t percentual_aceite) const {
    return percentual_aceite >= 0 && PassaPor(1, alcance);
  }
};

// The lengths of a run's columns over a graph whose tasks' longest chains are `alcance`
// (MaioresCadeias). Refuses (EVorel) chains longer than the line writer holds, as a run does
// before its first column.
TComprimentos ComprimentosDasColunas(int32_t min_tarefas, int32_t max_tarefas,
                                     const std::vector<int32_t>& alcance);

// TComprimentos::Cobre for one task, from the settings alone.
inline bool PodeSerCoberta(int32_t alcance, int32_t min_tarefas, int32_t max_tarefas,
                           int32_t percentual_aceite) {
  return TComprimentos(min_tarefas, max_tarefas, static_cast<uint64_t>(alcance))
      .Cobre(alcance, percentual_aceite);
}

// The uncovered task indices in the order they were added. Each index is added at most once,
// so that removing one costs O(1) instead of a scan per column.
class TNaoCobertas {
 public:
  void Adicionar(int32_t tarefa);
  // The earliest-added index still held; expects !Vazia().
  int32_t Primeira();
  bool Contem(int32_t tarefa) const {
    const auto i = static_cast<size_t>(tarefa);
    return i < presente_.size() && presente_[i] != 0;
  }
  void Remover(int32_t tarefa) {
    const auto i = static_cast<size_t>(tarefa);
    if (i < presente_.size() && presente_[i] != 0) {
      presente_[i] = 0;
      --quantas_;
    }
  }
  bool Vazia() const { return quantas_ == 0; }
  size_t Tamanho() const { return quantas_; }

 private:
  std::vector<int32_t> ordem_;
  size_t cabeca_ = 0;
  std::vector<uint8_t> presente_;  // by task index
  size_t quantas_ = 0;
};

// The covering pass, once the start pass is over and every task was added in order: while a
// task is uncovered, the lowest of them starts the next search, or, when no search can cover
// it, is left out of every column without a draw (searching again could never end).
// `buscar(t)` runs the search from t and removes from `nao_cobertas` the tasks its columns
// hold; `deixar(t)` hears of a task left out.
template <class FBuscar, class FDeixar>
void PassarCobertura(TNaoCobertas& nao_cobertas, const TComprimentos& comprimentos,
                     std::span<const int32_t> alcance, int32_t percentual_aceite, FBuscar&& buscar,
                     FDeixar&& deixar) {
  while (!nao_cobertas.Vazia()) {
    const int32_t t = nao_cobertas.Primeira();
    if (comprimentos.Cobre(alcance[static_cast<size_t>(t)], percentual_aceite)) {
      buscar(t);
    } else {
      nao_cobertas.Remover(t);
      deixar(t);
    }
  }
}

// The depot of a covering search, drawn before its first candidate: one wide draw over the
// depots, 1 to `garagens`; 1, drawing nothing, when there is none.
inline int32_t SortearGaragem(int32_t garagens, std::mt19937& gerador = detalhe::gerador) {
  return Sortear(gerador, garagens) + 1;
}

// The covering pass's depots drawn again apart from its run, on an engine of their own seeded
// as the run is. After the seeding a run draws once per candidate, the start pass's first, and
// each covering search draws its depot before its own candidates.
class TGaragensDaCobertura {
 public:
  TGaragensDaCobertura(int32_t semente, int32_t garagens)
      : gerador_(static_cast<uint32_t>(semente)), garagens_(garagens) {}

  // The draws a replay takes up to the depot of the covering search that `candidatos`
  // candidates and `buscas` covering searches come before, that depot's included.
  uint64_t Sorteios(uint64_t candidatos, uint64_t buscas) const {
    return garagens_ == 0 ? 0 : candidatos + buscas + 1;
  }
  // The depot of the next covering search, which `candidatos` candidates come before.
  int32_t Proxima(uint64_t candidatos) {
    if (garagens_ != 0) {
      const uint64_t antes = candidatos + buscas_++;
      gerador_.discard(antes - feitos_);
      feitos_ = antes + 1;
    }
    return SortearGaragem(garagens_, gerador_);
  }

 private:
  std::mt19937 gerador_;
  int32_t garagens_;
  uint64_t buscas_ = 0;  // depots drawn
  uint64_t feitos_ = 0;  // draws taken
};

// A column's cost: its tasks' costs, one for each whole hundred of its idle minutes (its span
// less its tasks' durations), and a fixed charge for the duty.
inline constexpr int32_t CustoFixoDaColuna = 800;
inline constexpr int32_t MinutosPorEncargo = 100;

// An idle minute's share of a charge, the factor the deliverables multiply by.
inline constexpr double EncargoPorMinuto = 1.0 / MinutosPorEncargo;
static_assert(EncargoPorMinuto == 0.01, "the deliverables' factor");

// The charge for `ociosos` idle minutes as the deliverables work it out: times the factor in
// doubles, truncated toward zero.
inline int32_t EncargoOcioso(int32_t ociosos) {
  return static_cast<int32_t>(static_cast<double>(ociosos) * EncargoPorMinuto);
}

// The same in whole numbers, equal to EncargoOcioso for every 32-bit count: the doubles'
// product never decreases as the count grows, and the tests check both sides of every hundred.
constexpr int64_t EncargoOciosoInteiro(int64_t ociosos) { return ociosos / MinutosPorEncargo; }

// EncargoOcioso's doubles on a mean count, for an estimate: apart because EncargoOcioso's
// conversion truncates in one instruction, where std::trunc would add several to every column
// written.
inline double EncargoOciosoMedio(double ociosos) { return std::trunc(ociosos * EncargoPorMinuto); }

// What a chain's cost is taken from, in time unit TTempo: its tasks' costs, their durations
// added one by one in chain order, and its span (the last task's end less the first one's
// start).
template <class TTempo>
struct TSomasDaCadeia {
  int32_t Custo = 0;
  TTempo Trabalho{};
  TTempo Duracao{};
};

// The one loop over a chain's tasks for its cost: `custo(t)`, `inicio(t)` and `fim(t)` of the
// task of index t, the times in the unit the sums take.
template <class FCusto, class FInicio, class FFim>
auto SomarCadeia(std::span<const int32_t> cadeia, FCusto&& custo, FInicio&& inicio, FFim&& fim) {
  TSomasDaCadeia<std::decay_t<std::invoke_result_t<FInicio&, int32_t>>> s;
  s.Duracao = fim(cadeia.back()) - inicio(cadeia.front());
  for (const int32_t t : cadeia) {
    s.Custo += custo(t);
    s.Trabalho += fim(t) - inicio(t);
  }
  return s;
}

// A column's cost taken apart.
struct TCustoDaColuna {
  int32_t Tarefas = 0;          // its tasks' costs
  int32_t MinutosTrabalho = 0;  // its tasks' durations, in minutes
  int32_t MinutosOciosos = 0;   // its span's minutes less the working minutes
  int32_t Ocioso = 0;           // the charge for those
  int32_t Custo() const { return Tarefas + (Ocioso + CustoFixoDaColuna); }
};

// TCustoDaColuna::Custo from the means of the tasks' costs and of the idle minutes over some
// columns, for an estimate of the width of their cost fields.
inline double CustoMedioDaColuna(double tarefas, double ociosos) {
  return tarefas + EncargoOciosoMedio(ociosos) + CustoFixoDaColuna;
}

// In the deliverables' doubles: the span and the working time each taken to whole minutes on
// the millisecond grid.
inline TCustoDaColuna CustoDaColuna(const TSomasDaCadeia<TDateTime>& s) {
  const int32_t trabalho = MinutosDoIntervalo(s.Trabalho);
  const int32_t ociosos = MinutosDoIntervalo(s.Duracao) - trabalho;
  return {s.Custo, trabalho, ociosos, EncargoOcioso(ociosos)};
}

// The minute of an instant on the millisecond grid: the whole form's unit.
inline int64_t MinutoDoInstante(TDateTime instante) { return Milissegundos(instante) / 60'000; }

// In whole minutes, the tasks' starts and ends in MinutoDoInstante. Equal to the doubles' form
// while every task lies on whole minutes and no sum of its durations strays half a millisecond
// from them, as TGrafo proves for its parameters before it prices anything.
inline TCustoDaColuna CustoDaColuna(const TSomasDaCadeia<int64_t>& s) {
  const int64_t ociosos = s.Duracao - s.Trabalho;
  return {s.Custo, static_cast<int32_t>(s.Trabalho), static_cast<int32_t>(ociosos),
          static_cast<int32_t>(EncargoOciosoInteiro(ociosos))};
}

// The doubles' sums of a chain of task indices into `lista`.
TSomasDaCadeia<TDateTime> SomasDaCadeia(std::span<const int32_t> cadeia,
                                        const std::vector<TTarefa>& lista);

// A chain of task indices into `lista`, priced in the deliverables' doubles.
inline TCustoDaColuna CustoDaCadeia(std::span<const int32_t> cadeia,
                                    const std::vector<TTarefa>& lista) {
  return CustoDaColuna(SomasDaCadeia(cadeia, lista));
}

}  // namespace vorel
