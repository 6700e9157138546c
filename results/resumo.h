// One solve's answer as every rendering gives it: the console text, the JSON and the Python
// dict read these fields and derive nothing of their own, so they cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/comando.h"
#include "driver/instancia.h"
#include "solver/resolucao.h"

namespace vorel {

struct TResumoResposta {
  // The parameters of a run from them, whose columns came from the graph and not from a file.
  std::optional<TParametrosInstancia> Instancia;
  std::string Resposta;               // PalavraDaResposta
  std::string Modelo;                 // "particao" or "cobertura"
  std::optional<std::string> Motivo;  // why it ended without proof
  std::optional<std::string> Prova;   // the short reason for inviavel
  std::optional<int64_t> Custo;       // the best solution's cost
  // What is proven: no solution costs less. An optimum is its own bound.
  std::optional<int64_t> Limite;
  std::optional<int64_t> Diferenca;         // Custo - Limite
  std::optional<double> DiferencaRelativa;  // Diferenca / Custo
  // The relaxation's value, only when it was solved to its end.
  std::optional<double> LimiteLinear;
  // The exact weights' bound and that rounded up, whether the relaxation ended or not.
  std::optional<double> LimitePesos;
  std::optional<int64_t> LimiteArredondado;
  bool RelaxacaoCompleta = false;  // false also when there was no relaxation at all
  int64_t LimiteBusca = 0;         // the search's bound, when above the rounded one; else 0
  int32_t Linhas = 0;
  int64_t Colunas = 0;
  std::vector<int64_t> Escolhidas;        // the file's column numbers, from 1, ascending
  std::vector<int32_t> CustosEscolhidas;  // their costs, in that order
  int64_t ColunasBusca = 0, Nos = 0;
  // Seconds, rounded to microseconds.
  double Carga = 0, Relaxacao = 0, Busca = 0, Escrita = 0, Total = 0;
  std::optional<double> PrimeiraSolucao;
  // The options the solve ran with, by name (OpcoesDadas); none where the solver chose.
  std::vector<std::pair<const char*, TValorDoAjuste>> Opcoes;
  std::optional<std::string> Solucao, Certificado;  // the files written
  std::string SolucaoPedida, CertificadoPedido;     // the files asked for, or empty
  bool CertificadoSoLimite = false;  // it proves the rounded bound only, not the answer
  int64_t Folhas = 0;                // its leaves, when it is a search tree
};

// Reads the columns file once more, for the chosen columns' costs, when `custos` and there is a
// solution; throws EVorel when it cannot.
TResumoResposta Resumir(const TOpcoesResolucao& o, const TResposta& r, bool custos);

// The summary of a run from the generator's parameters `p`, with no columns file: the chosen
// columns' costs, when `custos`, decoded from the graph. Draws the instance from the
// process-wide generator, as vorel-gera does; throws EVorel.
TResumoResposta ResumirDoGrafo(const TOpcoesResolucao& o, const TResposta& r,
                               const TParametrosInstancia& p, bool custos);

// The console's lines, the first one "otimo C", "inviavel", "sem prova de otimo (...)", "sem
// solucao conhecida (...)" or "sem resposta (...)"; `json` names the JSON file written, or is
// empty. The closing time line is the caller's.
std::string TextoDoResumo(const TResumoResposta& s, const std::string& json);

// The answer's fields as one JSON object's text (the file's, without the run's own fields).
std::string JsonDoResumo(const TResumoResposta& s);

}  // namespace vorel
