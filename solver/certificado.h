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
// Empty when the weights cannot be mended.
std::optional<TFolha> FolhaExata(
    const TColunasCompactas& c, std::span<const double> y, std::span<const double> w,
    const std::vector<TRamoExato>& ramos, TProva prova, bool cobertura,
    const std::function<bool(int64_t, std::span<const uint16_t>)>& permite, int fios);

// Every leaf of a tree against every column with ColunaRespeitaFolha, and inviavel leaves
// above 0; the tree's shape and signs are ConferirFormaDaArvore's to check first.
bool ArvoreValida(const TColunasCompactas& c, const TCertificado& arvore, int fios);

// Every column checked with ColunaRespeita, and for inviavel the total above 0.
bool CertificadoValido(const TColunasCompactas& c, const TCertificado& certificado, int fios);

// The weights of `certificado` by row, as doubles: for reduced costs.
std::vector<double> PesosPorLinha(const TColunasCompactas& c, const TCertificado& certificado);

// The certificate's total weight, numerator over the denominator.
TSomaExata Total(const TCertificado& certificado);

}  // namespace vorel
