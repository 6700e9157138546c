// Exact weights from floating-point duals: every weight a fraction over one common denominator,
// lowered where a column would break them, until the source's exact check over every column the
// node allows passes. Nothing is claimed on weights that check has not passed.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "proof/provas.h"
#include "solver/carga.h"
#include "solver/controle.h"
#include "solver/decisao.h"
#include "solver/fonte.h"

namespace vorel {

// A few columns copied out of a store with their costs and rows, for the many scans a search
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
  size_t Bytes() const {
    return colunas_.capacity() * sizeof(int64_t) + custos_.capacity() * sizeof(int32_t) +
           inicio_.capacity() * sizeof(size_t) + linhas_.capacity() * sizeof(uint16_t);
  }

 private:
  std::vector<int64_t> colunas_;
  std::vector<int32_t> custos_;
  std::vector<size_t> inicio_{0};
  std::vector<uint16_t> linhas_;
};

// A leaf of the node `regras` from `pesos` (by row, then by the rules' extra row) proving
// `prova` (covering weights stay at 0 or more): made exact, then mended against what
// `fonte.Conferir` finds (within `corte`, when given) until it passes. Empty when the weights
// cannot be mended, or the control stopped it.
std::optional<TFolha> FolhaExata(TFonteDeColunas& fonte, std::span<const double> pesos,
                                 const TRegrasDoNo& regras, TProva prova,
                                 const TCorteDaRaiz* corte, const TControle& controle);

// A limite or inviavel certificate of the whole model, as FolhaExata makes it for the root.
std::optional<TCertificado> CertificadoExato(TFonteDeColunas& fonte, std::span<const double> pesos,
                                             TModelo modelo, TProva prova,
                                             const TControle& controle);

// The certificate's total weight, numerator over the denominator.
TSomaExata Total(const TCertificado& certificado);

// The weights of `certificado` by row (`tarefa_da_linha`), as doubles: for reduced costs.
std::vector<double> PesosPorLinha(const std::vector<int32_t>& tarefa_da_linha,
                                  const TCertificado& certificado);

}  // namespace vorel
