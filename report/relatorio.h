// The report page of a solved instance: its parameters and summary, the solution's duties as a
// chart over the horizon with each duty's cost taken apart, and what the verifier says of the
// solution and its certificate. One HTML file with its style and drawing inline: no script,
// nothing fetched, so that it opens the same anywhere and can be archived with the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/instancia.h"
#include "proof/provas.h"
#include "tasks/tarefas.h"
#include "verify/verificacao.h"

namespace vorel {

// One chosen column, with its cost taken apart as the generator prices it.
struct TEscala {
  int32_t Coluna = 0, Custo = 0, Garagem = 0, Minutos = 0;
  std::vector<int32_t> Tarefas;  // task numbers, in the column's order
  int32_t CustoDasTarefas = 0;
  int32_t MinutosOciosos = 0;  // from the first start to the last end, less the working minutes
  int32_t CustoOcioso = 0;
  int32_t CustoFixo = 0;
};

struct TRelatorio {
  std::string ArquivoColunas, ArquivoSolucao, ArquivoCertificado;
  TParametrosInstancia Parametros;
  std::string Ficha;  // the card the parameters came from; empty: the deliverables' defaults
  TTarefas Tarefas;
  TVerificacao Verificacao;
  TSolucao Solucao;
  TVeredito VereditoDaSolucao;
  std::optional<TCertificado> Certificado;
  TVeredito VereditoDoCertificado;  // when Certificado
  std::vector<TEscala> Escalas;     // by their first task's start, then column number
  std::vector<int32_t> Vezes;       // by task index: how many chosen columns hold the task

  // Proven optimal: a certificate the verifier accepts proves a bound the cost reaches.
  bool Otima() const;
};

// Reads the columns file, the solution and the optional certificate (empty name: none), and
// checks them as vorel-verifica does. Throws EVorel (nothing to show) when a file cannot be
// read, when the columns do not match the tasks drawn again with the card's parameters (or
// the defaults), or when the solution does not fit the columns file: then with the verifier's
// message. A certificate the verifier refuses is no error: the page says so.
TRelatorio MontarRelatorio(const std::string& colunas, const std::string& solucao,
                           const std::string& certificado);

// The whole page.
std::string TextoDaPagina(const TRelatorio& relatorio);

// Writes `texto` to `destino` under a temporary name, renamed when complete; EVorel naming
// the file on any failure.
void EscreverPagina(const std::string& texto, const std::string& destino);

}  // namespace vorel
