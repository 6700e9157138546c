// Exact weights from a floating-point dual: every weight a fraction with one common
// denominator, lowered where a column would break the certificate, and checked column by
// column before anyone writes it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "carga.h"
#include "provas.h"

namespace vorel {

// Weights by row `y` made exact for proving `prova` (covering weights stay >= 0). The result
// keeps every column of `c` within its bound; empty when it cannot (never in practice).
std::optional<TCertificado> CertificadoExato(const TColunasCompactas& c, std::span<const double> y,
                                             TProva prova, bool cobertura, int fios);

// Every column checked with ColunaRespeita, and for inviavel the total above 0.
bool CertificadoValido(const TColunasCompactas& c, const TCertificado& certificado, int fios);

// The weights of `certificado` by row, as doubles: for reduced costs.
std::vector<double> PesosPorLinha(const TColunasCompactas& c, const TCertificado& certificado);

// The certificate's total weight, numerator over the denominator.
TSomaExata Total(const TCertificado& certificado);

}  // namespace vorel
