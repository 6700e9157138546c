// The third source of a solve's columns: the generator's own connection graph, drawn from
// vorel-gera's options, with no columns file. Pricing is a labelling pass over the graph under
// a node's rules, and exact weights are checked against every column by the verifier's integer
// pass over the graph.
#pragma once

#include <memory>

#include "driver/instancia.h"
#include "solver/fonte.h"

namespace vorel {

// The instance is drawn at once: the generator's refusals, and the refusal of an acceptance
// below 99 (whose columns only the file holds), are thrown (EVorel) before any solve begins.
std::unique_ptr<TFonteDeColunas> AbrirFonteDoGrafo(const TParametrosInstancia& parametros);

}  // namespace vorel
