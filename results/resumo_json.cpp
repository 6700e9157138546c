#include <nlohmann/json.hpp>

#include "results/resultado.h"

namespace vorel {

std::string JsonDaVerificacao(const TResultadoVerificacao& r) {
  using TJson = nlohmann::ordered_json;
  const TVerificacao& v = *r.Verificacao;
  const TResumoInstancia& s = v.Resumo;
  const TParametrosInstancia& p = r.Parametros;
  TJson j = TJson::object();
  j["programa"] = "vorel-verifica";
  j["versao"] = r.Versao;
  j["arquivo"] = r.Arquivo;
  j["ficha"] = TJson::parse(ParametrosEmJson(r.Ficha));
  j["parametros"] = {{"tarefas", p.NumTarefas},       {"locais", p.NumLocais},
                     {"garagens", p.NumGaragens},     {"aceite", p.PercentualAceite},
                     {"min_tarefas", p.MinTarefas},   {"max_tarefas", p.MaxTarefas},
                     {"semente", p.Semente},          {"inicio", p.Inicio},
                     {"fim", p.Fim},                  {"margem_final", p.MargemFinal}};
  j["valido"] = v.Valido();
  j["colunas_verificadas"] = v.Colunas;
  j["tarefas_cobertas"] = v.Cobertas;
  j["fora_das_colunas"] = v.Fora;
  j["violacoes"] = v.TotalViolacoes;
  j["primeiras_violacoes"] = v.Violacoes;
  TJson resumo = TJson::object();
  resumo["linhas"] = s.Linhas;
  resumo["colunas"] = s.Colunas;
  resumo["nao_nulos"] = s.NaoNulos;
  resumo["densidade"] = s.Densidade();
  resumo["colunas_por_tarefa"] = {
      {"minimo", s.MinPorTarefa}, {"media", s.MediaPorTarefa()}, {"maximo", s.MaxPorTarefa}};
  resumo["custo"] = s.Colunas > 0 ? TJson{{"minimo", s.MenorCusto}, {"maximo", s.MaiorCusto}}
                                  : TJson(nullptr);
  TJson tamanhos = TJson::object();
  for (const auto& [tamanho, colunas] : s.PorTamanho) tamanhos[std::to_string(tamanho)] = colunas;
  resumo["colunas_por_tamanho"] = std::move(tamanhos);
  j["resumo"] = std::move(resumo);
  j["tempo"] = r.Segundos;
  j["memoria_pico"] = MemoriaPico();
  return j.dump(2) + "\n";
}

}  // namespace vorel
