#include <cmath>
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
  j["tempo"] = std::round(r.Segundos * 1e6) / 1e6;
  j["memoria_pico"] = MemoriaPico();
  return j.dump(2) + "\n";
}

TResultadoConferencia ConferirArquivos(TRotaDaConferencia& rota, const std::string& solucao,
                                       const std::string& certificado,
                                       std::optional<TModelo> pedido,
                                       const TInstanciaDaProva* instancia, bool cada_um) {
  TResultadoConferencia r;
  r.Solucao = solucao;
  r.Certificado = certificado;
  if (!solucao.empty()) r.LidaSolucao = LerSolucao(solucao);
  if (!certificado.empty()) r.LidoCertificado = LerCertificado(certificado);
  const TSolucao* s = r.LidaSolucao ? &*r.LidaSolucao : nullptr;
  const TCertificado* k = r.LidoCertificado ? &*r.LidoCertificado : nullptr;
  const TModelo modelo = ModeloDaResposta(pedido, s, k);
  r.Cobertura = modelo == TModelo::Cobertura;
  const auto conferir = [&](const TSolucao* solucao, const TCertificado* certificado) {
    return ConferirResposta(rota, {solucao, certificado, modelo, instancia});
  };
  r.Conjunto = conferir(s, k);
  if (!cada_um) return r;
  if (s) r.DaSolucao = k ? conferir(s, nullptr) : r.Conjunto;
  if (k) r.DoCertificado = s ? conferir(nullptr, k) : r.Conjunto;
  return r;
}

std::string JsonDaConferencia(const TResultadoConferencia& r) {
  using TJson = nlohmann::ordered_json;
  const auto veredito = [](const std::string& arquivo, const TVeredito& v) {
    TJson o = TJson::object();
    o["arquivo"] = arquivo;
    o["valido"] = v.Valido;
    o["mensagem"] = v.Mensagem;
    return o;
  };
  TJson j = TJson::object();
  j["programa"] = "vorel-verifica";
  j["versao"] = r.Versao;
  // From the parameters there is no file: the instance stands in its place.
  j["arquivo"] = r.Arquivo.empty() ? TJson() : TJson(r.Arquivo);
  std::optional<TFicha> instancia;
  if (r.Instancia) instancia.emplace().Parametros = *r.Instancia;
  j["instancia"] = TJson::parse(ParametrosEmJson(instancia));
  j["modelo"] = NomeDoModelo(r.Cobertura ? TModelo::Cobertura : TModelo::Particao);
  j["valido"] = r.Conjunto.Valido;
  j["mensagem"] = r.Conjunto.Mensagem;
  j["solucao"] = nullptr;
  if (r.DaSolucao) {
    TJson s = veredito(r.Solucao, *r.DaSolucao);
    s["custo"] = r.LidaSolucao->Custo;
    s["colunas"] = r.LidaSolucao->Colunas.size();
    j["solucao"] = std::move(s);
  }
  j["certificado"] = nullptr;
  if (r.DoCertificado) {
    TJson k = veredito(r.Certificado, *r.DoCertificado);
    const TProva p = r.LidoCertificado->Prova;
    k["prova"] = p == TProva::Inviavel ? "inviavel" : p == TProva::Limite ? "limite" : "arvore";
    // A valid certificate's bound; an infeasibility proof has none.
    const bool limite = r.DoCertificado->Valido &&
                        r.DoCertificado->Mensagem.find("nenhuma solucao custa menos") !=
                            std::string::npos;
    k["limite"] = limite ? TJson(r.DoCertificado->Limite) : TJson();
    j["certificado"] = std::move(k);
  }
  // Both files together: whether the certificate proves the solution optimal.
  if (r.DaSolucao && r.DoCertificado)
    j["otima"] = r.DaSolucao->Valido && !j["certificado"]["limite"].is_null() &&
                 r.DoCertificado->Limite == r.LidaSolucao->Custo;
  else
    j["otima"] = nullptr;
  j["tempo"] = std::round(r.Segundos * 1e6) / 1e6;
  j["memoria_pico"] = MemoriaPico();
  return j.dump(2) + "\n";
}

}  // namespace vorel
