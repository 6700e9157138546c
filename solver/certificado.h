// Exact weights from a floating-point dual: every weight a fraction with one common
// denominator, lowered where a column would break the certificate, and checked column by
// column before anyone writes it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proof/provas.h"
#include "solver/carga.h"

namespace vorel {

// Weights by row `y` made exact for proving `prova` (covering weights stay >= 0). The result
// keeps every column of `c` within its bound; empty when it cannot (never in practice).
std::optional<TCertificado> CertificadoExato(const TColunasCompactas& c, std::span<const double> y,
                                             TProva prova, bool cobertura, int fios);

// A few columns copied out of a store with their costs and rows, for the many passes a search
// makes over a small set: no decoding on each look.
class TConjuntoDeColunas {
 public:
  void Acrescentar(int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
    colunas_.push_back(j);
    custos_.push_back(custo);
    linhas_.insert(linhas_.end(), linhas.begin(), linhas.end());
    inicio_.push_back(linhas_.size());
  }
  size_t Tamanho() const { return colunas_.size(); }
  int64_t Coluna(size_t i) const { return colunas_[i]; }
  int32_t Custo(size_t i) const { return custos_[i]; }
  std::span<const uint16_t> Linhas(size_t i) const {
    return {linhas_.data() + inicio_[i], linhas_.data() + inicio_[i + 1]};
  }
  const std::vector<int64_t>& Colunas() const { return colunas_; }

 private:
  std::vector<int64_t> colunas_;
  std::vector<int32_t> custos_;
  std::vector<size_t> inicio_{0};
  std::vector<uint16_t> linhas_;
};

// A branching decision of a leaf as the search holds it: rows (A, B) of a follow-on pair, or
// a column index J.
struct TRamoExato {
  bool Coluna = false;
  int32_t A = -1, B = -1;
  int64_t J = -1;
  bool Lado = false;
};

// A leaf of a tree with weights made exact from `y` (by row) and `w` (by decision, the dual of
// each side-1 constraint; 0 where there is none): every column `permite` lets through keeps
// within its bound (0 for inviavel) once a column named by a side-1 decision adds its weight.
// With `colunas` (ascending), only those are looked at: `permite` lets no other through.
// Empty when the weights cannot be mended.
std::optional<TFolha> FolhaExata(
    const TColunasCompactas& c, std::span<const double> y, std::span<const double> w,
    const std::vector<TRamoExato>& ramos, TProva prova, bool cobertura,
    const std::function<bool(int64_t, std::span<const uint16_t>)>& permite, int fios,
    const TConjuntoDeColunas* colunas = nullptr);

// Every leaf of a tree against every column below its cut with ColunaRespeitaFolha, every
// column against the root's weights, and inviavel leaves above 0; the tree's shape and signs
// are ConferirFormaDaArvore's to check first.
bool ArvoreValida(const TColunasCompactas& c, const TCertificado& arvore, int fios);

// Every column checked with ColunaRespeita, and for inviavel the total above 0.
bool CertificadoValido(const TColunasCompactas& c, const TCertificado& certificado, int fios);

// The weights of `certificado` by row, as doubles: for reduced costs.
std::vector<double> PesosPorLinha(const TColunasCompactas& c, const TCertificado& certificado);

// The certificate's total weight, numerator over the denominator.
TSomaExata Total(const TCertificado& certificado);

}  // namespace vorel
