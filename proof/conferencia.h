// One check of an answer, whichever route gives the instance's columns: one pass over the
// columns file (RotaDoArquivo), or the chains decoded from the instance's graph
// (grafo/verificacao.h). What a solution and a certificate must satisfy, and the words of every
// verdict, are decided here; a route only tells what the columns hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proof/provas.h"

namespace vorel {

// A chosen column as a route finds it.
struct TColunaEscolhida {
  int64_t Numero = 0;
  std::vector<int32_t> Tarefas;  // task numbers, from 1
  int64_t Custo = 0;
};

// A column whose weights add up to more than they may: the certificate's own weights, the
// tree's root or one of its leaves.
struct TQuebraDosPesos {
  enum class TOnde { Pesos, Raiz, Folha } Onde = TOnde::Pesos;
  size_t Folha = 0;  // TOnde::Folha: the leaf's index
  int64_t Numero = 0;
  std::vector<int32_t> Tarefas;  // task numbers, ascending
  int64_t Custo = 0;
  TSomaExata Soma = 0;  // the numerators that apply to it, a leaf's side-1 weights included
  // The column a leaf's decision names is the one breaking the leaf's weights the most, as far
  // as a route that cannot weigh it apart from the others sees: whether it breaks them is not
  // known.
  bool Nomeada = false;
};

// What a route found in the instance's columns for one answer.
struct TColunasVistas {
  int64_t Colunas = 0;            // the instance's columns
  std::vector<uint8_t> Contidas;  // by task number (0 unused; any size): some column holds it
  // The solution's columns, in its order, up to the first that does not exist.
  std::vector<TColunaEscolhida> Escolhidas;
  // The weights broken: the certificate's own; for a tree, its root's, else its first leaf's.
  std::optional<TQuebraDosPesos> Quebra;
};

class TRotaDaConferencia {
 public:
  virtual ~TRotaDaConferencia() = default;
  // The instance's task count (the columns file's line 1).
  virtual int32_t Tarefas() = 0;
  // One look at every column, after Tarefas(). Expects the answer sound on its own, as
  // ConferirResposta checks it first: the solution ascending from 1, the certificate with one
  // weight per task and denominators of 1 or more, a tree of one shape.
  virtual TColunasVistas Ver(const TCertificado* certificado, const TSolucao* solucao) = 0;
};

// The pass over a columns file, each call to Tarefas() from its start. A file it cannot trust
// (a blank or wrong column count, a task beyond line 1's, a malformed line) is an EVorel naming
// the file.
std::unique_ptr<TRotaDaConferencia> RotaDoArquivo(const std::string& colunas);

// An answer to check: a solution, a certificate or both.
struct TPedidoDeConferencia {
  const TSolucao* Solucao = nullptr;
  const TCertificado* Certificado = nullptr;
  TModelo Modelo = TModelo::Cobertura;           // the model both must be of
  const TInstanciaDaProva* Instancia = nullptr;  // the instance they must name, when known
};

// The model of a check: the one asked for, else the solution's, else the certificate's, else
// the covering.
TModelo ModeloDaResposta(std::optional<TModelo> pedido, const TSolucao* solucao,
                         const TCertificado* certificado);

// The verdict on `pedido` over the columns `rota` gives. The files must be of the model and,
// when they name one and the check knows it, of the instance (of one instance, both named); the
// solution's columns ascending and existing, every task some column holds covered (once in the
// partition) and the cost theirs; the certificate of the instance's task count, 0 on the tasks
// no column holds, none below 0 in the covering, no column above what its weights allow. It
// says what the certificate proves, and with the solution whether that is its optimum.
TVeredito ConferirResposta(TRotaDaConferencia& rota, const TPedidoDeConferencia& pedido);

}  // namespace vorel
