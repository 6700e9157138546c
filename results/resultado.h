// Results for scripts: one JSON object per run, written like every output (complete or not at
// all). The names of the fields are those docs/json.md lists, and its schemas check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/instancia.h"
#include "proof/conferencia.h"
#include "proof/provas.h"
#include "sidecar/ficha.h"
#include "verify/verificacao.h"

namespace vorel {

// The card beside `arquivo_colunas`, when there is one, checked against the file
// (ConferirFicha): every reader of a card reads it here. Throws EVorel on a malformed card and
// on one that does not hold for its file. Draws the instance from the process-wide generator.
std::optional<TFicha> FichaAoLado(const std::string& arquivo_colunas,
                                  const std::vector<int32_t>* tarefas_nas_colunas = nullptr);

// Throws EVorel, naming the card, the file and what disagrees, when `ficha` (read from
// `nome_da_ficha`) does not hold for the columns file `arquivo_colunas`, so far as the file can
// say cheaply: the tasks and columns its header counts, a plain file's size, its first column's
// line and, when every candidate is a column (aceite 99 or more), its last one's, the column
// count and the tasks left out, all drawn again from the card's parameters (a column's line
// is what the generator's draws make of them). `tarefas_nas_colunas`, when the caller has read
// every column, the tasks they hold, ascending: the tasks left out are the others.
void ConferirFicha(const TFicha& ficha, const std::string& nome_da_ficha,
                   const std::string& arquivo_colunas,
                   const std::vector<int32_t>* tarefas_nas_colunas = nullptr);

// The fields every JSON result opens with, as the text of one object: "formato"
// (FormatoJson), "programa", "versao" and "commit" (this build's).
std::string CabecaDoJson(const std::string& programa, const std::string& versao);

// The parameters as the JSON text of one object, the card's, or "null" without them.
std::string ParametrosEmJson(const std::optional<TParametrosInstancia>& parametros);

// The process's peak resident memory so far, in bytes.
int64_t MemoriaPico();

// Writes `texto` to `destino` under a temporary name, renamed when complete; throws EVorel.
void GravarTexto(const std::string& texto, const std::string& destino);

// vorel-verifica's result: the parameters it used, the verdict and the instance summary.
struct TResultadoVerificacao {
  std::string Programa = "vorel-verifica";
  std::string Versao;
  std::string Arquivo;
  TParametrosInstancia Parametros;  // those the check used: the card's, then the options'
  const TVerificacao* Verificacao = nullptr;
  double Segundos = 0;
};
std::string JsonDaVerificacao(const TResultadoVerificacao& r);

// vorel-verifica's model checks: the verdict on each file given, and on the two together.
struct TResultadoConferencia {
  std::string Programa = "vorel-verifica";
  std::string Versao;
  std::string Arquivo;  // the columns file; empty for a check from the parameters
  std::optional<TParametrosInstancia> Parametros;  // the instance's, for that check
  bool Cobertura = false;                          // the model checked
  std::string Solucao, Certificado;                // the files checked, or empty
  std::optional<TSolucao> LidaSolucao;
  std::optional<TCertificado> LidoCertificado;
  std::optional<TVeredito> DaSolucao, DoCertificado;  // each file on its own
  TVeredito Conjunto;  // what the text says: the solution's, the certificate's, or both's
  double Segundos = 0;
};
// Reads the files given (`solucao`, `certificado`, either empty) and checks them over the
// columns of `rota` (proof/conferencia.h), in the model `pedido` or else the files' own
// (ModeloDaResposta), and against `instancia` when known: Conjunto in one look; with `cada_um`,
// each file's own verdict too, which takes one more look when both are given. Throws EVorel on
// a file that cannot be read.
TResultadoConferencia ConferirArquivos(TRotaDaConferencia& rota, const std::string& solucao,
                                       const std::string& certificado,
                                       std::optional<TModelo> pedido,
                                       const TInstanciaDaProva* instancia, bool cada_um);
// The same over vorel-verifica's route: the columns file `arquivo`, whose card, when beside
// it, names the instance; or, with `parametros` in its place, that instance's graph, with no
// file (grafo/verificacao.h), the parameters checked by the caller. Arquivo and Parametros are
// set. Throws EVorel as above, and on a card that does not hold for its file.
TResultadoConferencia ConferirArquivos(const std::string& arquivo,
                                       const std::optional<TParametrosInstancia>& parametros,
                                       const std::string& solucao, const std::string& certificado,
                                       std::optional<TModelo> pedido, bool cada_um);
std::string JsonDaConferencia(const TResultadoConferencia& r);

}  // namespace vorel
