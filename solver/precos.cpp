/*
 * Prices columns in parallel stretches, taking the weights of a column's rows off its cost; one
 * scan keeps the lowest per thread, the other stores every result by column number.
 */
#include "solver/precos.h"

#include <algorithm>
#include <utility>

#include "solver/paralelo.h"

namespace vorel {

std::vector<int64_t> MelhoresColunas(const TColunasCompactas& c, std::span<const double> duais,
                                     bool fase1, const std::vector<uint8_t>& no_mestre,
                                     double tolerancia, size_t quantas, int fios, double& menor) {
  TMelhores<> melhores(fios, quantas);
  ParaCadaFaixa(fios, c.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
      double rc = fase1 ? 0.0 : custo;
      for (const uint16_t l : linhas) rc -= duais[l];
      // Cost 5 with duals 3 and 4 gives -2, or -7 in phase one. no_mestre needs an entry per
      // column, counted from 0.
      if (rc < -tolerancia && !no_mestre[static_cast<size_t>(j)]) melhores.Achar(f, rc, j);
    });
  });
  // The threads have joined by now, so their lists can be merged without a lock.
  return melhores.Colunas(&menor);
}

std::vector<double> CustosReduzidos(const TColunasCompactas& c, std::span<const double> pesos,
                                    int fios) {
  std::vector<double> rc(static_cast<size_t>(c.NumColunas()));
  ParaCadaFaixa(fios, c.NumColunas(), [&](int, int64_t de, int64_t ate) {
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
      double r = custo;
      for (const uint16_t l : linhas) r -= pesos[l];
      // Stretches do not overlap, so no two threads write the same element.
      rc[static_cast<size_t>(j)] = r;
    });
  });
  return rc;
}

}  // namespace vorel
