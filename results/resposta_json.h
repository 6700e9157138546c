// vorel-resolve's answer as one JSON object: the run's own fields around the summary's. The
// Python module's dict is the same object, written by the same function.
#pragma once

#include <optional>
#include <string>

#include "driver/instancia.h"
#include "results/resumo.h"
#include "sidecar/ficha.h"

namespace vorel {

// Who wrote the object and about what.
struct TOrigemDaResposta {
  std::string Programa = "vorel-resolve";
  std::string Versao;
  std::string Arquivo;  // the columns file solved; empty when none was (then null)
  std::optional<TParametrosInstancia> Parametros;  // the instance's, when known
  std::string Json;  // the file the object goes to, named in it; empty: none (null)
};
std::string JsonDaResposta(const TResumoResposta& s, const TOrigemDaResposta& origem);

// vorel-resolve's object: `colunas`, the columns file solved, empty for a run from the
// parameters (then s.Instancia names them); the parameters are those, or the card's.
std::string JsonDaResposta(const TResumoResposta& s, const std::optional<TFicha>& ficha,
                           const std::string& versao, const std::string& colunas,
                           const std::string& json);

}  // namespace vorel
