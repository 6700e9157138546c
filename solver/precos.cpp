#include "solver/precos.h"

#include <algorithm>
#include <utility>

#include "solver/paralelo.h"

namespace vorel {

std::vector<int64_t> MelhoresColunas(const TColunasCompactas& c, std::span<const double> duais,
                                     bool fase1, const std::vector<uint8_t>& no_mestre,
                                     double tolerancia, size_t quantas, int fios, double& menor) {
  using TPar = std::pair<double, int64_t>;
  std::vector<std::vector<TPar>> achadas(static_cast<size_t>(fios));
  // Each thread keeps its own best `quantas`, trimmed whenever its list doubles.
  ParaCadaFaixa(fios, c.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    std::vector<TPar>& lista = achadas[static_cast<size_t>(f)];
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
      double rc = fase1 ? 0.0 : custo;
      for (const uint16_t l : linhas) rc -= duais[l];
      if (rc < -tolerancia && !no_mestre[static_cast<size_t>(j)]) {
        lista.emplace_back(rc, j);
        if (lista.size() >= 2 * quantas + 1024) {
          std::nth_element(lista.begin(), lista.begin() + static_cast<ptrdiff_t>(quantas),
                           lista.end());
          lista.resize(quantas);
        }
      }
    });
  });
  std::vector<TPar> todas;
  for (const auto& l : achadas) todas.insert(todas.end(), l.begin(), l.end());
  if (todas.size() > quantas) {
    std::nth_element(todas.begin(), todas.begin() + static_cast<ptrdiff_t>(quantas), todas.end());
    todas.resize(quantas);
  }
  std::sort(todas.begin(), todas.end());
  menor = todas.empty() ? 0.0 : todas.front().first;
  std::vector<int64_t> colunas;
  colunas.reserve(todas.size());
  for (const TPar& p : todas) colunas.push_back(p.second);
  return colunas;
}

std::vector<double> CustosReduzidos(const TColunasCompactas& c, std::span<const double> pesos,
                                    int fios) {
  std::vector<double> rc(static_cast<size_t>(c.NumColunas()));
  ParaCadaFaixa(fios, c.NumColunas(), [&](int, int64_t de, int64_t ate) {
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
      double r = custo;
      for (const uint16_t l : linhas) r -= pesos[l];
      rc[static_cast<size_t>(j)] = r;
    });
  });
  return rc;
}

}  // namespace vorel
