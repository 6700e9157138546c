/*
 * Assembles the answer's JSON in layers: a fixed head, the columns file and parameters, the
 * summary's fields, then peak memory and output names. The second overload only fills in an origin
 * and calls the first.
 */
#include "results/resposta_json.h"

#include <nlohmann/json.hpp>

#include "results/resultado.h"

namespace vorel {

std::string JsonDaResposta(const TResumoResposta& s, const TOrigemDaResposta& origem) {
  using TJson = nlohmann::ordered_json;
  const auto ou_nulo = [](const auto& v) { return v ? TJson(*v) : TJson(); };
  const auto texto_ou_nulo = [](const std::string& v) { return v.empty() ? TJson() : TJson(v); };
  TJson j = TJson::parse(CabecaDoJson(origem.Programa, origem.Versao));
  j["arquivo"] = texto_ou_nulo(origem.Arquivo);
  j["parametros"] = TJson::parse(ParametrosEmJson(origem.Parametros));
  // Merges the summary's keys into the top level, after the ones already set; a key of the same
  // name would replace the earlier value.
  j.update(TJson::parse(JsonDoResumo(s)));
  j["memoria_pico"] = MemoriaPico();
  j["arquivos"] = {{"solucao", ou_nulo(s.Solucao)},
                   {"certificado", ou_nulo(s.Certificado)},
                   {"json", texto_ou_nulo(origem.Json)}};
  return j.dump(2) + "\n";
}

std::string JsonDaResposta(const TResumoResposta& s, const std::optional<TFicha>& ficha,
                           const std::string& versao, const std::string& colunas,
                           const std::string& json) {
  TOrigemDaResposta origem;
  origem.Versao = versao;
  origem.Arquivo = colunas;
  origem.Parametros = s.Instancia;
  // The run's own parameters win over the card's; with neither, the field becomes null.
  if (!origem.Parametros && ficha) origem.Parametros = ficha->Parametros;
  origem.Json = json;
  return JsonDaResposta(s, origem);
}

}  // namespace vorel
