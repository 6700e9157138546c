/*
 * Builds the answer's JSON by putting the run's own fields around the summary's. The card's
 * parameters and the summary arrive as text and are parsed again, so that they go in as JSON
 * values and not as quoted strings.
 */
#include "results/resposta_json.h"

#include <nlohmann/json.hpp>

#include "results/resultado.h"

namespace vorel {

std::string JsonDaResposta(const TResumoResposta& s, const std::optional<TFicha>& ficha,
                           const std::string& versao, const std::string& colunas,
                           const std::string& json) {
  using TJson = nlohmann::ordered_json;
  const auto ou_nulo = [](const auto& v) { return v ? TJson(*v) : TJson(); };
  TJson j = TJson::object();
  j["programa"] = "vorel-resolve";
  j["versao"] = versao;
  j["arquivo"] = colunas.empty() ? TJson() : TJson(colunas);
  j["ficha"] = TJson::parse(ParametrosEmJson(ficha));
  // Adds the summary's fields at the top level; a name already set would take the summary's value.
  j.update(TJson::parse(JsonDoResumo(s)));
  j["memoria_pico"] = MemoriaPico();
  j["arquivos"] = {{"solucao", ou_nulo(s.Solucao)},
                   {"certificado", ou_nulo(s.Certificado)},
                   {"json", json}};
  return j.dump(2) + "\n";
}

}  // namespace vorel
