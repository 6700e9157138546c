// The columns of least reduced cost that several threads find in one scan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "solver/carga.h"

namespace vorel {

// A column a pricing scan found: its reduced cost and number, its cost and rows, so that it can
// join a master or a store without another look at its source.
struct TColunaAchada {
  double Rc = 0;
  int64_t J = 0;
  int32_t Custo = 0;
  std::vector<uint16_t> Linhas;
};

// Sorted by number, each column once: copies of one column differ in their Rc alone.
inline void UmaVezCada(std::vector<TColunaAchada>& colunas) {
  std::sort(colunas.begin(), colunas.end(),
            [](const TColunaAchada& a, const TColunaAchada& b) { return a.J < b.J; });
  colunas.erase(
      std::unique(colunas.begin(), colunas.end(),
                  [](const TColunaAchada& a, const TColunaAchada& b) { return a.J == b.J; }),
      colunas.end());
}

// The `quantas` columns of least reduced cost (ties: the lower number) that several threads
// find: each thread keeps its own list, trimmed whenever it doubles, past which it takes
// nothing above the trimmed list's worst; the lists meet at the end. The same columns on any
// number of threads.
template <class TAchada>
class TMelhores {
 public:
  TMelhores(int fios, size_t quantas) : fios_(static_cast<size_t>(fios)), quantas_(quantas) {}
  // Whether a column of reduced cost `rc` can still be among thread `fio`'s best.
  bool Cabe(int fio, double rc) const { return rc <= fios_[static_cast<size_t>(fio)].Corte; }
  void Achar(int fio, TAchada achada) {
    TDoFio& f = fios_[static_cast<size_t>(fio)];
    if (achada.Rc > f.Corte) return;
    f.Lista.push_back(std::move(achada));
    if (f.Lista.size() >= 2 * quantas_ + 1024) {
      Aparar(f.Lista);
      f.Corte = f.Lista.empty() ? -std::numeric_limits<double>::max() : f.Lista.front().Rc;
      for (const TAchada& a : f.Lista) f.Corte = std::max(f.Corte, a.Rc);
    }
  }

  // The columns found, the least reduced cost first.
  std::vector<TAchada> PorCusto() {
    std::vector<TAchada> todas = Juntas();
    std::sort(todas.begin(), todas.end(), Menor);
    return todas;
  }
 private:
  static bool Menor(const TAchada& a, const TAchada& b) {
    return a.Rc < b.Rc || (a.Rc == b.Rc && a.J < b.J);
  }
  std::vector<TAchada> Juntas() {
    std::vector<TAchada> todas;
    for (TDoFio& f : fios_)
      for (TAchada& a : f.Lista) todas.push_back(std::move(a));
    fios_.clear();
    if (todas.size() > quantas_) Aparar(todas);
    return todas;
  }
  void Aparar(std::vector<TAchada>& lista) const {
    std::nth_element(lista.begin(), lista.begin() + static_cast<ptrdiff_t>(quantas_), lista.end(),
                     Menor);
    lista.resize(quantas_);
  }
  // Each thread's list and cut on cache lines of their own: one thread's writes must not evict
  // what the others read on every column they find.
  struct alignas(64) TDoFio {
    std::vector<TAchada> Lista;
    double Corte = std::numeric_limits<double>::max();
  };
  std::vector<TDoFio> fios_;
  size_t quantas_;
};

}  // namespace vorel
