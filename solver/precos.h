// Reduced costs of every column against a set of row weights (the duals of the master).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "solver/carga.h"

namespace vorel {

// The `quantas` most negative reduced costs that several threads find: each thread keeps its
// own list, trimmed whenever it doubles, and the lists meet at the end.
class TMelhores {
 public:
  TMelhores(int fios, size_t quantas) : listas_(static_cast<size_t>(fios)), quantas_(quantas) {}
  void Achar(int fio, double rc, int64_t j) {
    std::vector<TPar>& lista = listas_[static_cast<size_t>(fio)];
    lista.emplace_back(rc, j);
    if (lista.size() >= 2 * quantas_ + 1024) Aparar(lista);
  }
  // The columns found, the most negative first; `menor` gets the least reduced cost (0 when
  // none was found).
  std::vector<int64_t> Colunas(double* menor = nullptr) {
    std::vector<TPar> todas;
    for (const auto& l : listas_) todas.insert(todas.end(), l.begin(), l.end());
    if (todas.size() > quantas_) Aparar(todas);
    std::sort(todas.begin(), todas.end());
    if (menor != nullptr) *menor = todas.empty() ? 0.0 : todas.front().first;
    std::vector<int64_t> colunas;
    colunas.reserve(todas.size());
    for (const TPar& p : todas) colunas.push_back(p.second);
    return colunas;
  }

 private:
  using TPar = std::pair<double, int64_t>;
  void Aparar(std::vector<TPar>& lista) const {
    std::nth_element(lista.begin(), lista.begin() + static_cast<ptrdiff_t>(quantas_), lista.end());
    lista.resize(quantas_);
  }
  std::vector<std::vector<TPar>> listas_;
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
