// What vorel-verifica checks against a columns file, checked from the instance's parameters
// alone: a solution's columns decoded back to their chains, and a certificate's weights against
// every column by the integer pass of conferencia.h, leaf by leaf under a tree's root cut.
#pragma once

#include "grafo/grafo.h"
#include "proof/provas.h"

namespace vorel {

// A solution, a certificate, or both (the certificate then says whether it proves the solution
// optimal), with the file verifier's words; a weight broken names the breaking chain.
TVeredito VerificarPeloGrafo(const TGrafo& grafo, const TCertificado* certificado,
                             const TSolucao* solucao, bool cobertura);

}  // namespace vorel
