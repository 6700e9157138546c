#include <cmath>
#include <nlohmann/json.hpp>

#include "common/erro.h"
#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "results/resultado.h"

namespace vorel {
namespace {

// Seconds to the microsecond, as every JSON result gives them.
double Micros(double segundos) { return std::round(segundos * 1e6) / 1e6; }

}  // namespace

std::string JsonDaVerificacao(const TResultadoVerificacao& r) {
  using TJson = nlohmann::ordered_json;
  const TVerificacao& v = *r.Verificacao;
  const TResumoInstancia& s = v.Resumo;
  TJson j = TJson::parse(CabecaDoJson(r.Programa, r.Versao));
  j["arquivo"] = r.Arquivo;
  j["parametros"] = TJson::parse(ParametrosEmJson(r.Parametros));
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
  j["tempos"] = {{"total", Micros(r.Segundos)}};
  j["memoria_pico"] = MemoriaPico();
  return j.dump(2) + "\n";
}

TResultadoConferencia ConferirArquivos(const std::string& arquivo, const std::string& solucao,
                                       const std::string& certificado, bool cobertura,
                                       bool cada_um) {
  TResultadoConferencia r;
  r.Arquivo = arquivo;
  r.Cobertura = cobertura;
  r.Solucao = solucao;
  r.Certificado = certificado;
  if (!solucao.empty()) r.LidaSolucao = LerSolucao(solucao);
  if (!certificado.empty()) r.LidoCertificado = LerCertificado(certificado);
  const TSolucao* s = r.LidaSolucao ? &*r.LidaSolucao : nullptr;
  r.Conjunto = r.LidoCertificado
                   ? VerificarCertificado(arquivo, *r.LidoCertificado, cobertura, s)
                   : VerificarSolucao(arquivo, s ? *s : TSolucao{}, cobertura);
  if (!cada_um) return r;
  if (s) r.DaSolucao = r.LidoCertificado ? VerificarSolucao(arquivo, *s, cobertura) : r.Conjunto;
  if (r.LidoCertificado)
    r.DoCertificado =
        s ? VerificarCertificado(arquivo, *r.LidoCertificado, cobertura, nullptr) : r.Conjunto;
  return r;
}

TResultadoConferencia ConferirPeloGrafo(const TParametrosInstancia& p, const std::string& solucao,
                                        const std::string& certificado, bool cobertura,
                                        bool cada_um) {
  TResultadoConferencia r;
  r.Parametros = p;
  r.Cobertura = cobertura;
  r.Solucao = solucao;
  r.Certificado = certificado;
  if (!solucao.empty()) r.LidaSolucao = LerSolucao(solucao);
  if (!certificado.empty()) r.LidoCertificado = LerCertificado(certificado);
  const TGrafo grafo(p);
  const TSolucao* s = r.LidaSolucao ? &*r.LidaSolucao : nullptr;
  const TCertificado* k = r.LidoCertificado ? &*r.LidoCertificado : nullptr;
  r.Conjunto = VerificarPeloGrafo(grafo, k, s, cobertura);
  if (!cada_um) return r;
  if (s) r.DaSolucao = k ? VerificarPeloGrafo(grafo, nullptr, s, cobertura) : r.Conjunto;
  if (k) r.DoCertificado = s ? VerificarPeloGrafo(grafo, k, nullptr, cobertura) : r.Conjunto;
  return r;
}

bool CoberturaDosArquivos(const std::string& solucao, const std::string& certificado,
                          std::optional<bool> pedida, const std::string& como) {
  std::optional<TModelo> modelo;
  std::string de;  // the file that said it
  const auto ler = [&](const std::string& nome, TModelo m) {
    if (modelo && *modelo != m)
      throw EVorel(Formatar("%s e do modelo %s, e %s do modelo %s", de.c_str(),
                            NomeDoModelo(*modelo), nome.c_str(), NomeDoModelo(m)));
    modelo = m;
    de = nome;
  };
  if (!solucao.empty()) ler(solucao, LerSolucao(solucao).Modelo);
  if (!certificado.empty()) ler(certificado, LerCertificado(certificado).Modelo);
  const TModelo cobertura = TModelo::Cobertura, particao = TModelo::Particao;
  if (pedida && modelo && (*pedida ? cobertura : particao) != *modelo)
    throw EVorel(Formatar("%s pede o modelo %s, e %s e do modelo %s", como.c_str(),
                          NomeDoModelo(*pedida ? cobertura : particao), de.c_str(),
                          NomeDoModelo(*modelo)));
  return modelo ? *modelo == cobertura : pedida.value_or(true);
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
  TJson j = TJson::parse(CabecaDoJson(r.Programa, r.Versao));
  j["arquivo"] = r.Arquivo.empty() ? TJson() : TJson(r.Arquivo);
  j["parametros"] = TJson::parse(ParametrosEmJson(r.Parametros));
  j["modelo"] = NomeDoModelo(r.Cobertura ? TModelo::Cobertura : TModelo::Particao);
  j["valido"] = r.Conjunto.Valido;
  j["mensagem"] = r.Conjunto.Mensagem;
  j["solucao"] = nullptr;
  if (r.DaSolucao) {
    TJson s = veredito(r.Solucao, *r.DaSolucao);
    s["custo"] = r.LidaSolucao->Custo;
    s["escolhidas"] = r.LidaSolucao->Colunas;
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
  j["tempos"] = {{"total", Micros(r.Segundos)}};
  j["memoria_pico"] = MemoriaPico();
  return j.dump(2) + "\n";
}

}  // namespace vorel
