/*
 * Small helpers behind the JSON results: finding and checking the card beside a columns file, the
 * common head, the parameters' text, peak memory and writing text out.
 */
#include "results/resultado.h"

#include <sys/resource.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/arquivo.h"
#include "common/temporario.h"
#include "common/versao.h"

namespace vorel {

std::optional<TFicha> FichaAoLado(const std::string& arquivo_colunas,
                                  const std::vector<int32_t>* tarefas_nas_colunas) {
  const std::string nome = NomeDaFicha(arquivo_colunas);
  std::error_code erro;
  // With the error code passed in, a path that cannot be examined does not throw here: it counts
  // as having no card.
  if (!std::filesystem::exists(nome, erro)) return std::nullopt;
  TFicha ficha = LerFicha(nome);
  // The card is returned only after this check, which throws on a mismatch.
  ConferirFicha(ficha, nome, arquivo_colunas, tarefas_nas_colunas);
  return ficha;
}

std::string CabecaDoJson(const std::string& programa, const std::string& versao) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["formato"] = FormatoJson;
  j["programa"] = programa;
  j["versao"] = versao;
  j["commit"] = CommitDoVorel();
  return j.dump();
}

std::string ParametrosEmJson(const std::optional<TParametrosInstancia>& parametros) {
  // The card's own object, so that every file names every parameter alike.
  return parametros ? TextoDosParametros(*parametros) : "null";
}

int64_t MemoriaPico() {
  struct rusage uso {};
  // A failed query reports 0 rather than stopping the run over a statistic.
  if (getrusage(RUSAGE_SELF, &uso) != 0) return 0;
  return static_cast<int64_t>(uso.ru_maxrss) * 1024;  // Linux gives kibibytes
}

void GravarTexto(const std::string& texto, const std::string& destino) {
  GravarArquivo(destino, texto);
}

}  // namespace vorel
