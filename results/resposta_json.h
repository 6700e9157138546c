// vorel-resolve's answer as one JSON object.
#pragma once

#include <optional>
#include <string>

#include "sidecar/ficha.h"
#include "solver/resolucao.h"

namespace vorel {

// The answer as one word: otimo, inviavel, sem_prova (a solution without proof), sem_solucao
// (a bound without a solution) or sem_resposta (neither), as the text's first line tells them.
const char* PalavraDaResposta(const TResposta& r);

// `json`: the file the object goes to, named in it.
std::string JsonDaResposta(const TOpcoesResolucao& o, const TResposta& r,
                           const std::optional<TFicha>& ficha, const std::string& versao,
                           const std::string& json);

}  // namespace vorel
