// The third source of a solve's columns: the generator's own connection graph, drawn from
// vorel-gera's options, with no columns file. Pricing is a labelling pass over the graph, the
// certificate's weights are checked against every column by the graph's integer pass, and the
// search works on every chain within reach of the root's bound, gathered by labelling too.
#pragma once

#include <memory>

#include "driver/instancia.h"
#include "solver/ajustes.h"
#include "solver/fonte.h"

namespace vorel {

// The instance is drawn at once: the generator's refusals, and the refusal of an acceptance
// below 99 (whose columns only the file holds), are thrown (EVorel) before any solve begins.
std::unique_ptr<TFonteDeColunas> AbrirFonteDoGrafo(const TParametrosInstancia& parametros,
                                                   const TAjustes& a = {});

}  // namespace vorel
