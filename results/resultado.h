// Results for scripts: one JSON object per run, written like every output (complete or not at
// all). The names of the fields are those docs/json.md lists, and its schemas check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/instancia.h"
#include "proof/conferencia.h"
#include "proof/provas.h"
#include "sidecar/ficha.h"
#include "verify/verificacao.h"

namespace vorel {

// The card beside `arquivo_colunas`, when there is one; throws EVorel on a malformed card.
std::optional<TFicha> FichaAoLado(const std::string& arquivo_colunas);

// The card's parameters as the JSON text of one object, or "null" without a card.
std::string ParametrosEmJson(const std::optional<TFicha>& ficha);

// The process's peak resident memory so far, in bytes.
int64_t MemoriaPico();

// Writes `texto` to `destino` under a temporary name, renamed when complete; throws EVorel.
void GravarTexto(const std::string& texto, const std::string& destino);

// vorel-verifica's result: the parameters it used, the verdict and the instance summary.
struct TResultadoVerificacao {
  std::string Versao;
  std::string Arquivo;
  std::optional<TFicha> Ficha;
  TParametrosInstancia Parametros;
  const TVerificacao* Verificacao = nullptr;
  double Segundos = 0;
};
std::string JsonDaVerificacao(const TResultadoVerificacao& r);

// vorel-verifica's model checks: the verdict on each file given, and on the two together.
struct TResultadoConferencia {
  std::string Versao;
  std::string Arquivo;                            // the columns file; empty from the parameters
  std::optional<TParametrosInstancia> Instancia;  // from the parameters: the instance's
  bool Cobertura = false;                         // the model checked
  std::string Solucao, Certificado;  // the files checked, or empty
  std::optional<TSolucao> LidaSolucao;
  std::optional<TCertificado> LidoCertificado;
  std::optional<TVeredito> DaSolucao, DoCertificado;  // each file on its own
  TVeredito Conjunto;  // what the text says: the solution's, the certificate's, or both's
  double Segundos = 0;
};
// Reads the files given (`solucao`, `certificado`, either empty) and checks them over the
// columns of `rota` (proof/conferencia.h), in the model `pedido` or else the files' own, and
// against `instancia` when known: Conjunto in one look; with `cada_um`, each file's own verdict
// too, which takes one more look when both are given. Throws EVorel on a file that cannot be
// read.
TResultadoConferencia ConferirArquivos(TRotaDaConferencia& rota, const std::string& solucao,
                                       const std::string& certificado,
                                       std::optional<TModelo> pedido,
                                       const TInstanciaDaProva* instancia, bool cada_um);
std::string JsonDaConferencia(const TResultadoConferencia& r);

}  // namespace vorel
