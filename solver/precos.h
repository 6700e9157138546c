// Reduced costs of every column against a set of row weights (the duals of the master).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "solver/carga.h"

namespace vorel {

// A column a pricing scan found: its reduced cost and number; TColunaAchada also carries its
// cost and rows, so that it can join a store without another look at the file.
struct TParAchado {
  double Rc = 0;
  int64_t J = 0;
};
struct TColunaAchada {
  double Rc = 0;
  int64_t J = 0;
  int32_t Custo = 0;
  std::vector<uint16_t> Linhas;
};

// The `quantas` columns of least reduced cost (ties: the lower number) that several threads
// find: each thread keeps its own list, trimmed whenever it doubles, past which it takes
// nothing above the trimmed list's worst; the lists meet at the end. The same columns on any
// number of threads.
template <class TAchada = TParAchado>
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
  void Achar(int fio, double rc, int64_t j) { Achar(fio, TAchada{rc, j}); }

  // The columns found, the least reduced cost first.
  std::vector<TAchada> PorCusto() {
    std::vector<TAchada> todas = Juntas();
    std::sort(todas.begin(), todas.end(), Menor);
    return todas;
  }
  // The columns found, by number.
  std::vector<TAchada> PorNumero() {
    std::vector<TAchada> todas = Juntas();
    std::sort(todas.begin(), todas.end(),
              [](const TAchada& a, const TAchada& b) { return a.J < b.J; });
    return todas;
  }
  // Their numbers, the least reduced cost first; `menor` gets the least reduced cost (0 when
  // none was found).
  std::vector<int64_t> Colunas(double* menor = nullptr) {
    const std::vector<TAchada> todas = PorCusto();
    if (menor != nullptr) *menor = todas.empty() ? 0.0 : todas.front().Rc;
    std::vector<int64_t> colunas;
    colunas.reserve(todas.size());
    for (const TAchada& a : todas) colunas.push_back(a.J);
    return colunas;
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

// One column priced under `pesos` (by row) and offered to thread `fio`'s list: kept when its
// reduced cost is below -tolerancia and the branching decisions allow it
// (`regras.Permite(numero, linhas)`, solver/fonte.h). `j` counts from 0, the list from 1; the
// decisions are asked last, since most columns fail on the cost alone.
template <class TRegras>
void PrecificarColuna(TMelhores<TColunaAchada>& melhores, int fio, std::span<const double> pesos,
                      bool fase1, double tolerancia, const TRegras& regras, int64_t j,
                      int32_t custo, std::span<const uint16_t> linhas) {
  double rc = fase1 ? 0.0 : custo;
  for (const uint16_t l : linhas) rc -= pesos[l];
  if (rc < -tolerancia && melhores.Cabe(fio, rc) && regras.Permite(j + 1, linhas))
    melhores.Achar(fio, {rc, j + 1, custo, {linhas.begin(), linhas.end()}});
}

// The columns outside the master whose reduced cost is below -tolerancia, the most negative
// first, at most `quantas`. In phase one every column costs 0. `menor` gets the least reduced
// cost seen (0 when none is negative).
std::vector<int64_t> MelhoresColunas(const TColunasCompactas& c, std::span<const double> duais,
                                     bool fase1, const std::vector<uint8_t>& no_mestre,
                                     double tolerancia, size_t quantas, int fios, double& menor);

// The reduced cost of every column.
std::vector<double> CustosReduzidos(const TColunasCompactas& c, std::span<const double> pesos,
                                    int fios);

}  // namespace vorel
