/*
 * Turns a solve's raw outcome into one flat summary, and renders that summary as console text or
 * JSON. Resumir decides which fields apply to the outcome and leaves the others empty;
 * ResumirDoGrafo does the same for a run without a columns file, taking costs from the graph. The
 * two renderers read only the summary, so a rule about which bound or gap to show belongs in
 * Resumir. Empty optionals become missing lines in the text and nulls in the JSON.
 */
#include "results/resumo.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "common/arquivo.h"
#include "common/erro.h"
#include "grafo/grafo.h"
#include "proof/provas.h"
#include "reader/leitura.h"

namespace vorel {
namespace {

// A clock's last digits are noise that would only look like precision.
double Micros(double segundos) { return std::round(segundos * 1e6) / 1e6; }

// Fetches the costs in one forward pass, so `colunas` must be ascending: for 2 and 5 it reads two
// columns, takes the cost, then reads three more. Columns are counted by position in the file, and
// a number not above the last one reached would get that column's cost again.
std::vector<int32_t> CustosDe(const std::string& arquivo, const std::vector<int64_t>& colunas) {
  std::vector<int32_t> custos;
  custos.reserve(colunas.size());
  TLeitorColunas leitor(arquivo);
  TColunaLida c;
  int64_t numero = 0;
  for (const int64_t j : colunas) {
    while (numero < j) {
      if (!leitor.Proxima(c))
        throw EVorel(Formatar("%s: a coluna %lld da solucao nao existe", arquivo.c_str(),
                              static_cast<long long>(j)));
      ++numero;
    }
    custos.push_back(c.Custo);
  }
  return custos;
}

long long L(int64_t v) { return static_cast<long long>(v); }

}  // namespace

TResumoResposta Resumir(const TOpcoesResolucao& o, const TResposta& r, bool custos) {
  TResumoResposta s;
  s.Resposta = PalavraDaResposta(r);
  s.Modelo = NomeDoModelo(o.Cobertura ? TModelo::Cobertura : TModelo::Particao);
  const bool otimo = r.Situacao == TSituacao::Otimo;
  const bool incompleto = r.Situacao == TSituacao::Incompleto;
  if (incompleto) s.Motivo = r.Motivo;
  if (r.Situacao == TSituacao::Inviavel && !r.Prova.empty()) s.Prova = r.Prova;
  // An infeasible answer never carries a solution into the summary, whatever the flag says.
  const bool tem_solucao = r.TemSolucao && r.Situacao != TSituacao::Inviavel;
  if (tem_solucao) {
    s.Custo = r.Custo;
    s.Escolhidas = r.Colunas;
    // The answer's own costs serve only when there is one for each chosen column; otherwise the
    // file is read again.
    if (custos)
      s.CustosEscolhidas = r.CustosDasColunas.size() == r.Colunas.size()
                               ? r.CustosDasColunas
                               : CustosDe(o.Colunas, r.Colunas);
  }
  // An unfinished run takes the stronger of its two bounds. With cost 100 and bounds 95 and 97,
  // Limite is 97, Diferenca 3 and DiferencaRelativa 0.03. An infeasible answer gets no limit.
  if (otimo)
    s.Limite = r.Custo;
  else if (incompleto && r.TemLimite)
    s.Limite = std::max(r.LimiteProvado, r.LimiteBusca);
  if (s.Custo && s.Limite) {
    s.Diferenca = *s.Custo - *s.Limite;
    // A zero cost leaves the relative gap empty, as there is nothing to divide by.
    if (*s.Custo != 0)
      s.DiferencaRelativa = static_cast<double>(*s.Diferenca) / static_cast<double>(*s.Custo);
  }
  if (r.TemLimite) {
    s.LimitePesos = r.LimiteRelaxacao;
    s.LimiteArredondado = r.LimiteProvado;
    s.RelaxacaoCompleta = !r.RelaxacaoIncompleta;
    if (s.RelaxacaoCompleta) s.LimiteLinear = r.LimiteRelaxacao;
  }
  // Kept only when it improves on the rounded bound; otherwise the field stays 0, which both
  // renderers take as no bound to show.
  if (r.LimiteBusca > r.LimiteProvado) s.LimiteBusca = r.LimiteBusca;
  s.Linhas = r.NumLinhas;
  s.Colunas = r.NumColunas;
  s.ColunasBusca = r.ColunasInteiro;
  s.Nos = r.Nos;
  s.Carga = Micros(r.Tempos.Carga);
  s.Relaxacao = Micros(r.Tempos.Limite);
  s.Busca = Micros(r.Tempos.Busca);
  s.Escrita = Micros(r.Tempos.Escrita);
  s.Total = Micros(r.Segundos);
  // A negative time means no first solution was timed, so the field stays empty.
  if (tem_solucao && r.PrimeiraSolucao >= 0) s.PrimeiraSolucao = Micros(r.PrimeiraSolucao);
  s.Opcoes = OpcoesDadas(o);
  if (r.SolucaoEscrita) s.Solucao = o.Solucao;
  if (r.CertificadoEscrito) s.Certificado = o.Certificado;
  s.SolucaoPedida = o.Solucao;
  s.CertificadoPedido = o.Certificado;
  // An optimum of 100 with a certificate bound of 97 sets this, since the certificate alone does
  // not reach the cost.
  s.CertificadoSoLimite = incompleto || (otimo && r.Custo > r.LimiteCertificado);
  s.Folhas = r.Folhas;
  return s;
}

TResumoResposta ResumirDoGrafo(const TOpcoesResolucao& o, const TResposta& r,
                               const TParametrosInstancia& p, bool custos) {
  // Costs are refused here because Resumir could go to the columns file for them, and this run has
  // none. That also leaves the cost list empty, so the loop below fills it in step with
  // Escolhidas.
  TResumoResposta s = Resumir(o, r, false);
  s.Instancia = p;
  if (custos && !s.Escolhidas.empty()) {
    const TGrafo g(p);
    for (const int64_t n : s.Escolhidas) s.CustosEscolhidas.push_back(g.Custo(g.Cadeia(n)));
  }
  return s;
}

// The answer's word decides which optionals are dereferenced without a test: "otimo" needs Custo,
// "sem_prova" needs Custo, Limite and Diferenca, and "sem_solucao" needs Limite. A summary filled
// by other means must keep to this.
std::string TextoDoResumo(const TResumoResposta& s, const std::string& json) {
  std::string texto;
  const char* motivo = s.Motivo ? s.Motivo->c_str() : "";
  if (s.Resposta == "otimo") {
    texto = Formatar("otimo %lld\n", L(*s.Custo));
  } else if (s.Resposta == "inviavel") {
    texto = "inviavel\n";
    if (s.Prova) texto += "prova: " + *s.Prova + "\n";
  } else if (s.Resposta == "sem_prova") {
    texto = Formatar("sem prova de otimo (%s): melhor custo %lld, limite %lld, diferenca %lld\n",
                     motivo, L(*s.Custo), L(*s.Limite), L(*s.Diferenca));
  } else if (s.Resposta == "sem_solucao") {
    texto = Formatar("sem solucao conhecida (%s): limite %lld\n", motivo, L(*s.Limite));
  } else {
    texto = Formatar("sem resposta (%s)\n", motivo);
  }
  // Testing one field is enough for both, as Resumir sets LimitePesos and LimiteArredondado
  // together.
  if (s.LimitePesos) {
    // Weights of a relaxation cut short still prove a bound, but not the relaxation's value.
    if (s.RelaxacaoCompleta)
      texto += Formatar("limite da relaxacao linear: %.6f (arredondado: %lld)\n", *s.LimitePesos,
                        L(*s.LimiteArredondado));
    else
      texto += Formatar(
          "limite dos pesos da relaxacao linear nao terminada (%s): %.6f (arredondado: %lld)\n",
          motivo, *s.LimitePesos, L(*s.LimiteArredondado));
  }
  if (s.LimiteBusca > 0)
    texto += Formatar("limite provado pela busca inteira: %lld\n", L(s.LimiteBusca));
  if (s.Custo) texto += Formatar("colunas escolhidas: %zu\n", s.Escolhidas.size());
  if (s.Nos > 0) texto += Formatar("nos da arvore de busca: %lld\n", L(s.Nos));
  if (s.ColunasBusca > 0)
    texto += Formatar("colunas no passo inteiro: %lld de %lld\n", L(s.ColunasBusca), L(s.Colunas));
  if (s.Solucao) texto += "solucao escrita em " + *s.Solucao + "\n";
  if (s.Certificado)
    texto += "certificado escrito em " + *s.Certificado +
             (s.CertificadoSoLimite ? " (prova apenas o limite arredondado)" : "") +
             (s.Folhas > 0 ? Formatar(" (arvore de busca, %lld folhas)", L(s.Folhas)) : "") + "\n";
  // A file that was asked for but not written gets its own line, so the absence is not silent.
  if (!s.SolucaoPedida.empty() && !s.Solucao)
    texto += "nenhuma solucao: " + s.SolucaoPedida + " nao foi escrito\n";
  if (!s.CertificadoPedido.empty() && !s.Certificado)
    texto += "nenhum certificado: " + s.CertificadoPedido + " nao foi escrito\n";
  if (!json.empty()) texto += "resposta em JSON escrita em " + json + "\n";
  return texto;
}

// Keys come out in the order they are assigned, because the object type is the ordered one.
// Without a solution the two lists of chosen columns are empty arrays, not nulls.
std::string JsonDoResumo(const TResumoResposta& s) {
  using TJson = nlohmann::ordered_json;
  const auto ou_nulo = [](const auto& v) { return v ? TJson(*v) : TJson(); };
  TJson j = TJson::object();
  j["modelo"] = s.Modelo;
  j["resposta"] = s.Resposta;
  j["motivo"] = ou_nulo(s.Motivo);
  j["prova"] = ou_nulo(s.Prova);
  j["custo"] = ou_nulo(s.Custo);
  j["limite"] = ou_nulo(s.Limite);
  j["limite_linear"] = ou_nulo(s.LimiteLinear);
  j["relaxacao_completa"] = s.RelaxacaoCompleta;
  j["limite_pesos"] = ou_nulo(s.LimitePesos);
  j["limite_busca"] = s.LimiteBusca > 0 ? TJson(s.LimiteBusca) : TJson();
  j["diferenca"] = ou_nulo(s.Diferenca);
  j["diferenca_relativa"] = ou_nulo(s.DiferencaRelativa);
  j["linhas"] = s.Linhas;
  j["colunas"] = s.Colunas;
  j["escolhidas"] = s.Escolhidas;
  j["custos_escolhidas"] = s.CustosEscolhidas;
  j["colunas_busca"] = s.ColunasBusca;
  j["nos"] = s.Nos;
  j["tempos"] = {{"carga", s.Carga}, {"limite", s.Relaxacao},
                 {"busca", s.Busca}, {"escrita", s.Escrita},
                 {"total", s.Total}, {"primeira_solucao", ou_nulo(s.PrimeiraSolucao)}};
  // Starting from an object makes a run without options give {} instead of null.
  TJson opcoes = TJson::object();
  // A value that is neither integer nor decimal is written as null, so its name still appears.
  for (const auto& [nome, valor] : s.Opcoes)
    opcoes[nome] = valor.Tipo == TValorDoAjuste::TTipo::Inteiro   ? TJson(valor.Inteiro)
                   : valor.Tipo == TValorDoAjuste::TTipo::Decimal ? TJson(valor.Decimal)
                                                                  : TJson();
  j["opcoes"] = std::move(opcoes);
  return j.dump();
}

}  // namespace vorel
