// vorel-resolve's answer as one JSON object.
#pragma once

#include <optional>
#include <string>

#include "sidecar/ficha.h"
#include "solver/resolucao.h"

namespace vorel {

// `json`: the file the object goes to, named in it.
std::string JsonDaResposta(const TOpcoesResolucao& o, const TResposta& r,
                           const std::optional<TFicha>& ficha, const std::string& versao,
                           const std::string& json);

}  // namespace vorel
