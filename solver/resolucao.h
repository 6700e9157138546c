// A whole solve: load the columns, the linear bound by column generation, then the proven
// answer (or what is known when time or patience run out), with its checkable files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proof/provas.h"
#include "solver/ajustes.h"

namespace vorel {

class TFonteDeColunas;

struct TOpcoesResolucao {
  std::string Colunas;
  bool Cobertura = false;
  std::string Solucao;      // file to write, or empty
  std::string Certificado;  // file to write, or empty
  std::optional<TInstanciaDaProva> Instancia;  // named in both files, when known
  std::optional<double> Tempo;  // seconds, above 0; none without limit
  bool Silencioso = false;
  int Fios = 0;                          // 0 to 256; 0: the machine's processors, up to 8
  int64_t Memoria = 0;  // bytes the solve may use; 0: what the machine allows (solver/memoria.h)
  // The columns stay in the file, read in passes (solver/fluxo.h), also when the budget would
  // hold them; with ColunasDoFluxo > 0 the search's pool takes at most about that many.
  bool Fluxo = false;
  int64_t ColunasDoFluxo = 0;
  const std::atomic<bool>* Interromper = nullptr;
  TAjustes Ajustes;                      // the search's thresholds (ajustes.h)
  // A source of columns other than the file `Colunas` (solver/fonte.h), opened once at the
  // start; the memory plan is then the source's own.
  std::function<std::unique_ptr<TFonteDeColunas>(const TAjustes&)> Fonte;
};

enum class TSituacao { Otimo, Inviavel, Incompleto };

// Seconds spent in each phase of a solve.
struct TTempos {
  double Carga = 0;   // reading the columns
  double Limite = 0;  // the linear bound and its exact weights
  double Curta = 0;   // the short proof of no partition
  double Busca = 0;   // the integer search
  double Escrita = 0; // the solution and certificate files
};

struct TResposta {
  TSituacao Situacao = TSituacao::Incompleto;
  bool TemSolucao = false;
  int64_t Custo = 0;             // of the best solution found
  std::vector<int64_t> Colunas;  // its column numbers, from 1
  // Their costs, in the same order, where the solve knew them (empty otherwise).
  std::vector<int32_t> CustosDasColunas;
  bool TemLimite = false;
  double LimiteRelaxacao = 0;    // the linear bound as the exact weights give it
  bool RelaxacaoIncompleta = false;  // stopped before its end: LimiteRelaxacao is a bound only
  int64_t LimiteProvado = 0;     // that rounded up
  int64_t LimiteBusca = 0;       // the bound the integer search proved, when above that
  int64_t ColunasInteiro = 0;    // columns in the last integer step
  int64_t NumColunas = 0;
  int32_t NumLinhas = 0;
  int Passagens = 0;             // passes over the file, when it was read in passes
  std::string Prova;             // the short reason for inviavel, in words, or empty
  std::string Motivo;            // why the solve ended without proof
  bool CertificadoEscrito = false, SolucaoEscrita = false;
  double Segundos = 0;
  double PrimeiraSolucao = -1;   // seconds to the first solution held, -1 without one
  TTempos Tempos;
  int64_t Nos = 0;               // search-tree nodes solved
  int64_t LimiteCertificado = 0; // what the certificate written proves: no solution costs less
  int64_t Folhas = 0;            // leaves of the certificate, when it is a search tree
};

// The answer as one word, as the text's first line has it: "otimo", "inviavel", "sem_prova"
// (a solution and a bound), "sem_solucao" (a bound only) or "sem_resposta".
const char* PalavraDaResposta(const TResposta& r);

// Throws EVorel on a file that cannot be read or written, or on settings ConferirOpcoes refuses.
TResposta Resolver(const TOpcoesResolucao& opcoes);

}  // namespace vorel
