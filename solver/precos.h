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
  TMelhores(int fios, size_t quantas)
      : listas_(static_cast<size_t>(fios)),
        cortes_(static_cast<size_t>(fios), std::numeric_limits<double>::max()),
        quantas_(quantas) {}
  // Whether a column of reduced cost `rc` can still be among thread `fio`'s best.
  bool Cabe(int fio, double rc) const { return rc <= cortes_[static_cast<size_t>(fio)]; }
  void Achar(int fio, TAchada achada) {
    if (!Cabe(fio, achada.Rc)) return;
    std::vector<TAchada>& lista = listas_[static_cast<size_t>(fio)];
    lista.push_back(std::move(achada));
    if (lista.size() >= 2 * quantas_ + 1024) {
      Aparar(lista);
      double& corte = cortes_[static_cast<size_t>(fio)];
      corte = lista.empty() ? -std::numeric_limits<double>::max() : lista.front().Rc;
      for (const TAchada& a : lista) corte = std::max(corte, a.Rc);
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
    for (auto& l : listas_)
      for (TAchada& a : l) todas.push_back(std::move(a));
    listas_.clear();
    if (todas.size() > quantas_) Aparar(todas);
    return todas;
  }
  void Aparar(std::vector<TAchada>& lista) const {
    std::nth_element(lista.begin(), lista.begin() + static_cast<ptrdiff_t>(quantas_), lista.end(),
                     Menor);
    lista.resize(quantas_);
  }
  std::vector<std::vector<TAchada>> listas_;
  std::vector<double> cortes_;
  size_t quantas_;
};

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
