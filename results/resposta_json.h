// vorel-resolve's answer as one JSON object: the run's own fields around the summary's.
#pragma once

#include <optional>
#include <string>

#include "results/resumo.h"
#include "sidecar/ficha.h"

namespace vorel {

// `colunas`: the columns file solved, empty for a run from the parameters (then
// s.Instancia names them); `json`: the file the object goes to, named in it.
std::string JsonDaResposta(const TResumoResposta& s, const std::optional<TFicha>& ficha,
                           const std::string& versao, const std::string& colunas,
                           const std::string& json);

}  // namespace vorel
