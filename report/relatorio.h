// The report page of a solved instance: its parameters and summary, the solution's duties as an
// overview of the whole horizon and as a detailed chart, each duty's cost taken apart, the
// depots' totals, the solve's figures, and what the verifier says of the solution and its
// certificate. One HTML file with its style and drawing inline and nothing fetched, so that it
// opens the same anywhere and can be archived with the run; its one small script only sorts
// the duties, and the page reads the same without it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/instancia.h"
#include "proof/provas.h"
#include "tasks/tarefas.h"
#include "verify/verificacao.h"

namespace vorel {

// One chosen column, with its cost taken apart as the generator prices it.
struct TEscala {
  int64_t Coluna = 0;  // its number in the file vorel-gera writes, beyond 32 bits from the graph
  int32_t Custo = 0;
  int32_t Garagem = 0;  // 0: drawn by the covering pass, not replayed (from the graph)
  int32_t Minutos = 0;
  std::vector<int32_t> Tarefas;  // task numbers, in the column's order
  int32_t CustoDasTarefas = 0;
  int32_t MinutosOciosos = 0;  // from the first start to the last end, less the working minutes
  int32_t CustoOcioso = 0;
  int32_t CustoFixo = 0;
};

// What the solve's JSON says of its run, each field only when the file holds it (of the
// expected type): the page shows what there is.
struct TExecucao {
  std::optional<std::string> Resposta, Motivo, Modelo;
  std::optional<int64_t> Custo, Limite, Diferenca, Nos;
  std::optional<double> Segundos;                           // the whole run's
  std::vector<std::pair<std::string, double>> Tempos;       // its parts, in the file's order
  std::vector<std::pair<std::string, std::string>> Opcoes;  // name, value as the file has it
};

// Reads the solve's JSON; throws EVorel naming the file when it cannot be read or holds no
// JSON object.
TExecucao LerExecucao(const std::string& arquivo);

// What the report is made from: the files, and the instance options given on the command line
// (named in Dadas), which win over the card as in vorel-verifica. Without Colunas the instance
// is that of the options, its columns decoded from its graph as vorel-verifica checks them.
struct TEntradaDoRelatorio {
  std::string Colunas, Solucao, Certificado, Json;  // empty Colunas, Certificado, Json: none
  std::optional<TModelo> Modelo;  // the one asked for; none: the solution's
  TParametrosInstancia Parametros;
  std::set<std::string> Dadas;  // "--tarefas", "--semente", ...
};

struct TRelatorio {
  std::string ArquivoColunas, ArquivoSolucao, ArquivoCertificado, ArquivoJson;
  std::string Nome;  // what the page is of: the columns file, or the instance vorel-gera names
  TParametrosInstancia Parametros;
  std::string Ficha;  // the card the parameters came from; empty: the deliverables' defaults
  std::set<std::string> Dadas;        // the options that won over the card or the defaults
  std::optional<TExecucao> Execucao;  // when ArquivoJson
  TTarefas Tarefas;
  // From the graph, of the summary only the columns, the rows and the tasks left out.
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

// Reads the columns file (or draws the instance's graph), the solution, the optional
// certificate and the solve's JSON, and checks them as vorel-verifica does. Throws EVorel
// (nothing to show) when a file cannot be read, when the columns do not match the tasks drawn
// again with the options given, the card's parameters or the defaults, when the generators
// refuse the options, or when the solution does not fit the instance: then with the verifier's
// message. A certificate the verifier refuses is no error: the page says so.
TRelatorio MontarRelatorio(const TEntradaDoRelatorio& entrada);

// The whole page.
std::string TextoDaPagina(const TRelatorio& relatorio);

// A gap as a share of the cost, with the digits that keep a gap that is not zero from
// reading as zero: "0.0012 %", "6.19 %".
std::string FormatarDiferencaRelativa(int64_t diferenca, int64_t custo);

// The share of candidate columns an acceptance value keeps: a draw of 0 to 99 at most P.
std::string FormatarAceite(int32_t percentual);

// Writes `texto` to `destino` under a temporary name, renamed when complete; EVorel naming
// the file on any failure.
void EscreverPagina(const std::string& texto, const std::string& destino);

}  // namespace vorel
