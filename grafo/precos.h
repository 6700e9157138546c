// Pricing over the graph: the chains of least reduced cost under weights per task, found by a
// labelling pass instead of a scan of the columns. A backward pass gives, for every task,
// chain length and remainder of the idle minutes modulo 100, the least cost of any way to end
// the chain from there; the chains themselves then come out best first, each extension ranked
// by its exact completion bound, so nothing is pruned that could still be among the best.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "grafo/grafo.h"

namespace vorel {

// A follow-on pair, as the search branches on it: task B directly after task A.
struct TSeguida {
  enum class TRegra {
    Proibida,  // no chain holds A then B
    // A chain that holds A holds B right after it, and one that holds B holds A right before
    // it (the partition's side 1).
    Forcada,
    Livre,  // nothing is forbidden; only the weight counts (the covering form's side 1)
  };
  int32_t A = 0;
  int32_t B = 0;
  TRegra Regra = TRegra::Proibida;
  // Forcada and Livre: the side's weight, which a chain with B right after A adds to its
  // tasks' weights.
  double Peso = 0;
};

struct TPedidoPrecos {
  std::span<const double> Pesos;  // one per task: a chain's reduced cost is its cost less these
  bool SemCusto = false;          // phase one: every column costs 0
  size_t Quantas = 1;             // at most this many chains
  // Only chains of reduced cost below this.
  double Limite = std::numeric_limits<double>::infinity();
  std::span<const TSeguida> Seguidas;
  // Tasks no chain may hold, by task (empty: none).
  std::span<const uint8_t> Proibidas;
  // Chains not to give, by column number (those the caller already holds); may be empty.
  std::function<bool(int64_t numero)> Excluir;
  unsigned Fios = 0;  // 0: as the machine's cores allow, where the pass is large enough to pay
  // Ties among the chains given settled by the lower number, as a scan of the file settles
  // them: the walk takes equal bounds in number order (each way's subtree holds a range of
  // numbers of its own), so no tie is gathered to be settled. Off, equal bounds are taken depth
  // first, which needs no table of numbers.
  bool Desempatar = true;
  // The walk's tables (the prefixes, their ways on, the queue and the chains found) never grow
  // past this many bytes: the walk stops first (TRespostaPrecos::Cortada), and the chains given
  // are the best ones still, perhaps fewer. 0: no cap.
  size_t MaxBytes = 0;
  // Asked every few thousand steps of the walk; true stops it (TRespostaPrecos::Parada).
  std::function<bool()> Parar;
};

struct TCadeiaPrecificada {
  // Custo less the chain's weights, its tasks' in chain order, then its pairs' along it.
  double CustoReduzido = 0;
  int32_t Custo = 0;   // as the generator computes it (0 under SemCusto)
  int64_t Numero = 0;  // in the file vorel-gera would write
  std::vector<int32_t> Tarefas;
};

struct TRespostaPrecos {
  // The chains of least reduced cost, least first; among equals, the lower column numbers.
  std::vector<TCadeiaPrecificada> Cadeias;
  // The least reduced cost of any chain the pairs allow, excluded or not; +inf when none.
  double Menor = std::numeric_limits<double>::infinity();
  // The walk stopped at MaxBytes: chains past the last one given may be missing.
  bool Cortada = false;
  bool Parada = false;  // Parar stopped the walk: the same, for the caller to end
};

class TPrecificadorGrafo {
 public:
  // Keeps a reference to `grafo`, which must outlive it.
  explicit TPrecificadorGrafo(const TGrafo& grafo);

  // Throws EVorel when the weights do not match the tasks or a pair names no task. One
  // request at a time: the pass keeps its tables in the object, for the next request to reuse.
  TRespostaPrecos Precificar(const TPedidoPrecos& pedido);

  // What the pass's own tables hold at their largest, in bytes, besides a walk's (MaxBytes).
  // The table of numbers that settles ties (TPedidoPrecos::Desempatar) is counted once built.
  size_t Bytes() const {
    const size_t arcos = destino_.size(), m = m_ + 1;
    return arcos * (2 * sizeof(int32_t) + sizeof(uint8_t) + sizeof(double)) +
           m * (sizeof(uint32_t) + sizeof(double) + 2 * sizeof(int32_t)) +
           (static_cast<size_t>(maior_) + 2) * m * restos_todos_ * sizeof(double) +
           antes_do_arco_.size() * sizeof(uint64_t);
  }

 private:
  friend class TPasseioGrafo;

  void Preparar(const TPedidoPrecos& pedido);
  // antes_do_arco_, built on the first request that settles ties.
  void Numerar();
  uint64_t AntesDoArco(uint32_t tamanho, size_t arco) const {
    return antes_do_arco_[static_cast<size_t>(tamanho) * destino_.size() + arco];
  }
  void Completar(unsigned fios);
  void CompletarTarefa(size_t v, uint32_t tamanho);
  double& Completa(uint32_t tamanho, size_t v, uint32_t resto) {
    return completa_[(static_cast<size_t>(tamanho) * m_ + v) * restos_ + resto];
  }
  double Completa(uint32_t tamanho, size_t v, uint32_t resto) const {
    return completa_[(static_cast<size_t>(tamanho) * m_ + v) * restos_ + resto];
  }
  bool Proibida(size_t t) const { return !proibida_.empty() && proibida_[t] != 0; }
  // The arc from v to w; expects one.
  size_t Arco(int32_t v, int32_t w) const;
  bool Permitido(size_t arco, size_t v) const {
    const auto w = static_cast<size_t>(destino_[arco]);
    return permitido_[arco] != 0 && (apos_[v] < 0 || static_cast<size_t>(apos_[v]) == w) &&
           (antes_[w] < 0 || static_cast<size_t>(antes_[w]) == v);
  }

  const TGrafo& grafo_;
  size_t m_ = 0;
  uint32_t menor_ = 0, maior_ = 0;
  std::vector<uint32_t> inicio_arcos_;  // by task, one more at the end
  std::vector<int32_t> destino_;
  std::vector<int32_t> folga_;  // idle minutes between the two tasks of each arc
  uint32_t passo_ = 1;          // every sum of idle minutes is a multiple of this, modulo 100
  uint32_t restos_todos_ = 1;   // 100 / passo_
  // By prefix length l and arc v -> w: the columns through v's earlier successors at l + 1,
  // which a chain going on to w steps over in the numbering.
  std::vector<uint64_t> antes_do_arco_;

  // Per request.
  bool sem_custo_ = false;
  uint32_t restos_ = 1;
  double fixo_ = 0;
  std::vector<double> valor_;  // each task's cost less its weight
  std::vector<uint8_t> permitido_;
  std::vector<double> peso_arco_;      // the pairs' weights, by arc
  std::vector<int32_t> apos_, antes_;  // the forced partner after / before each task, or -1
  std::vector<uint8_t> proibida_;      // tasks no chain may hold
  std::vector<double> completa_;       // by length, task and residue: the least completion
};

}  // namespace vorel
