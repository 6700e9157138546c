#include "results/resposta_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "results/resultado.h"

namespace vorel {

std::string JsonDaResposta(const TOpcoesResolucao& o, const TResposta& r,
                           const std::optional<TFicha>& ficha, const std::string& versao,
                           const std::string& json) {
  using TJson = nlohmann::ordered_json;
  const auto ou_nulo = [](bool tem, const auto& valor) { return tem ? TJson(valor) : TJson(); };
  const std::string palavra = PalavraDaResposta(r);
  const bool otimo = r.Situacao == TSituacao::Otimo;
  // An optimum is its own bound: the search proves what the weights may not.
  const bool tem_custo = r.TemSolucao && r.Situacao != TSituacao::Inviavel;
  const bool tem_limite = otimo || (r.Situacao == TSituacao::Incompleto && r.TemLimite);
  const int64_t limite = otimo ? r.Custo : std::max(r.LimiteProvado, r.LimiteBusca);
  TJson j = TJson::object();
  j["programa"] = "vorel-resolve";
  j["versao"] = versao;
  j["arquivo"] = o.Colunas;
  j["ficha"] = TJson::parse(ParametrosEmJson(ficha));
  j["modelo"] = o.Cobertura ? "cobertura" : "particao";
  j["resposta"] = palavra;
  j["motivo"] = ou_nulo(r.Situacao == TSituacao::Incompleto, r.Motivo);
  j["prova"] = ou_nulo(r.Situacao == TSituacao::Inviavel && !r.Prova.empty(), r.Prova);
  j["custo"] = ou_nulo(tem_custo, r.Custo);
  j["limite"] = ou_nulo(tem_limite, limite);
  j["limite_linear"] = ou_nulo(r.TemLimite, r.LimiteRelaxacao);
  j["diferenca"] = ou_nulo(tem_custo && tem_limite, r.Custo - limite);
  j["diferenca_relativa"] =
      ou_nulo(tem_custo && tem_limite && r.Custo != 0,
              static_cast<double>(r.Custo - limite) / static_cast<double>(r.Custo));
  j["linhas"] = r.NumLinhas;
  j["colunas"] = r.NumColunas;
  j["escolhidas"] = r.TemSolucao && r.Situacao != TSituacao::Inviavel ? r.Colunas
                                                                      : std::vector<int64_t>{};
  j["colunas_busca"] = r.ColunasInteiro;
  j["nos"] = r.Nos;
  j["tempos"] = {{"carga", r.Tempos.Carga},
                 {"limite", r.Tempos.Limite},
                 {"busca", r.Tempos.Busca},
                 {"escrita", r.Tempos.Escrita},
                 {"total", r.Segundos}};
  j["memoria_pico"] = MemoriaPico();
  j["arquivos"] = {{"solucao", ou_nulo(r.SolucaoEscrita, o.Solucao)},
                   {"certificado", ou_nulo(r.CertificadoEscrito, o.Certificado)},
                   {"json", json}};
  return j.dump(2) + "\n";
}

}  // namespace vorel
