/*
 * Checks solution and certificate files against an instance, and writes that check and the check
 * of a columns file as indented JSON text. The ConferirArquivos that takes a columns file or
 * parameters picks the route and the instance the files must name. It hands both to the other
 * overload, which reads the files and asks for the verdicts. JsonDaConferencia then writes the
 * filled record. ConferirArquivos does not set Programa, Versao or Segundos, which the writer
 * reads. Keys come out in the order they are assigned, as the JSON type is the ordered one.
 */
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "results/resultado.h"

namespace vorel {
namespace {

// Seconds to the microsecond, as every JSON result gives them.
double Micros(double segundos) { return std::round(segundos * 1e6) / 1e6; }

}  // namespace

// r.Verificacao is dereferenced without a test, so the check must have run before this is called.
std::string JsonDaVerificacao(const TResultadoVerificacao& r) {
  using TJson = nlohmann::ordered_json;
  const TVerificacao& v = *r.Verificacao;
  const TResumoInstancia& s = v.Resumo;
  TJson j = TJson::parse(CabecaDoJson(r.Programa, r.Versao));
  j["arquivo"] = r.Arquivo;
  // The helper gives JSON text; parsing it nests the value here, where assigning the text itself
  // would store one quoted string.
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
  // With no columns there is no least or greatest cost, so the field is null rather than whatever
  // the two members hold.
  resumo["custo"] = s.Colunas > 0 ? TJson{{"minimo", s.MenorCusto}, {"maximo", s.MaiorCusto}}
                                  : TJson(nullptr);
  TJson tamanhos = TJson::object();
  // JSON keys are text, hence the conversion; the sizes keep the order in which PorTamanho yields
  // them.
  for (const auto& [tamanho, colunas] : s.PorTamanho) tamanhos[std::to_string(tamanho)] = colunas;
  resumo["colunas_por_tamanho"] = std::move(tamanhos);
  j["resumo"] = std::move(resumo);
  j["tempos"] = {{"total", Micros(r.Segundos)}};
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
  // An empty path means the file was not given: its optional stays empty and its pointer below
  // stays null.
  if (!solucao.empty()) r.LidaSolucao = LerSolucao(solucao);
  if (!certificado.empty()) r.LidoCertificado = LerCertificado(certificado);
  const TSolucao* s = r.LidaSolucao ? &*r.LidaSolucao : nullptr;
  const TCertificado* k = r.LidoCertificado ? &*r.LidoCertificado : nullptr;
  // The model is settled once, from the request and both files, so the separate verdicts are
  // judged under the same model as the joint one.
  const TModelo modelo = ModeloDaResposta(pedido, s, k);
  r.Cobertura = modelo == TModelo::Cobertura;
  const auto conferir = [&](const TSolucao* solucao, const TCertificado* certificado) {
    return ConferirResposta(rota, {solucao, certificado, modelo, instancia});
  };
  r.Conjunto = conferir(s, k);
  if (!cada_um) return r;
  // With one file only, the joint verdict is already that file's, so it is copied instead of
  // running the route again.
  if (s) r.DaSolucao = k ? conferir(s, nullptr) : r.Conjunto;
  if (k) r.DoCertificado = s ? conferir(nullptr, k) : r.Conjunto;
  return r;
}

TResultadoConferencia ConferirArquivos(const std::string& arquivo,
                                       const std::optional<TParametrosInstancia>& parametros,
                                       const std::string& solucao, const std::string& certificado,
                                       std::optional<TModelo> pedido, bool cada_um) {
  // Declared before the route, so it is destroyed after it and a route that refers to the graph
  // never outlives it.
  std::optional<TGrafo> grafo;
  if (parametros) grafo.emplace(*parametros);
  const std::unique_ptr<TRotaDaConferencia> rota =
      grafo ? RotaDoGrafo(*grafo) : RotaDoArquivo(arquivo);
  // The instance the files must name, when they name one: the parameters', or the card's.
  std::optional<TInstanciaDaProva> instancia;
  if (parametros)
    instancia = InstanciaDaProva(*parametros);
  else if (const std::optional<TFicha> ficha = FichaAoLado(arquivo))
    instancia = InstanciaDaProva(ficha->Parametros);
  TResultadoConferencia r = ConferirArquivos(*rota, solucao, certificado, pedido,
                                             instancia ? &*instancia : nullptr, cada_um);
  // Left empty when the instance came from parameters; JsonDaConferencia writes that as null.
  r.Arquivo = parametros ? std::string() : arquivo;
  r.Parametros = parametros;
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
  TJson j = TJson::parse(CabecaDoJson(r.Programa, r.Versao));
  j["arquivo"] = r.Arquivo.empty() ? TJson() : TJson(r.Arquivo);
  j["parametros"] = TJson::parse(ParametrosEmJson(r.Parametros));
  j["modelo"] = NomeDoModelo(r.Cobertura ? TModelo::Cobertura : TModelo::Particao);
  j["valido"] = r.Conjunto.Valido;
  j["mensagem"] = r.Conjunto.Mensagem;
  j["solucao"] = nullptr;
  // ConferirArquivos sets DaSolucao only when the solution was read, which is what allows
  // LidaSolucao to be dereferenced here. Without cada_um the field stays null.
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
    // The bound is recognised by a phrase in the verdict's message, so that wording and the search
    // must change together: without a match this is null, and "otima" below comes out false.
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
