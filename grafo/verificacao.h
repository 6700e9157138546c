// The graph's route to the one check of an answer (proof/conferencia.h): a solution's columns
// decoded back to their chains, and a certificate's weights against every column by the
// integer pass of conferencia.h, leaf by leaf under a tree's root cut. The verdicts are those
// of the file route, word for word; a weight broken names the column breaking it the most.
#pragma once

#include <memory>
#include <optional>

#include "driver/instancia.h"
#include "grafo/grafo.h"
#include "proof/conferencia.h"
#include "proof/provas.h"

namespace vorel {

// The columns of `grafo` (borrowed) as the check sees them.
std::unique_ptr<TRotaDaConferencia> RotaDoGrafo(const TGrafo& grafo);

// ConferirResposta over the graph: a solution, a certificate, or both (the certificate then
// says whether it proves the solution optimal).
TVeredito VerificarPeloGrafo(const TGrafo& grafo, const TCertificado* certificado,
                             const TSolucao* solucao, bool cobertura);

// The instance of `p` as an instancia line names it: the file vorel-gera writes and its
// instance options, in its table's order. None when vorel-gera names no such instance (a
// horizon or a final margin other than its own).
std::optional<TInstanciaDaProva> InstanciaDaProva(const TParametrosInstancia& p);

}  // namespace vorel
