// Where a solve's columns come from: the columns held in memory, the columns left in the file
// and read in passes, or the generator's graph, with no file at all. A source answers the
// questions of the column generation (solver/geracao.h) and of the certificates, and nothing
// else: its rows, pricing under a node's rules (with costs, or without them for phase one),
// decoding a column by its number, and the exact check of weights against every column the
// rules allow. The master, the loop, the dives, the tree and the memory plan are the engine's
// and serve every source alike.
//
// Columns are named by their number in the columns file (from 1) wherever they leave a source.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proof/provas.h"
#include "solver/ajustes.h"
#include "solver/carga.h"
#include "solver/controle.h"
#include "solver/decisao.h"
#include "solver/memoria.h"
#include "solver/precos.h"

namespace vorel {

// What a check of exact weights over every column says.
enum class TConferencia { Valido, Invalido, Parado };

// A tree's root cut (proof/provas.h): the root's exact weights, and the most slack a column may
// have under them and still be in a solution cheaper than the best known. Only such columns
// need respect a leaf, and pricing may leave the others out.
struct TCorteDaRaiz {
  const TCertificado* Raiz = nullptr;
  int64_t Custo = 0;     // the best known solution's
  TSomaExata Folga = 0;  // FolgaDoCorte
  // Whether a column of `custo` whose root weights add up to `soma` (numerators) may be in such
  // a solution.
  bool Dentro(int32_t custo, TSomaExata soma) const {
    return TSomaExata{custo} * Raiz->Denominador - soma <= Folga;
  }
  // The same for a column of `custo` over `linhas`, rows whose tasks `tarefa_da_linha` names.
  bool Dentro(int32_t custo, std::span<const uint16_t> linhas,
              const std::vector<int32_t>& tarefa_da_linha) const {
    TSomaExata soma = 0;
    for (const uint16_t l : linhas)
      soma += Raiz->Pesos[static_cast<size_t>(tarefa_da_linha[l] - 1)];
    return Dentro(custo, soma);
  }
};

// A pricing question: the columns of least reduced cost below `Limite` that the node's rules
// allow, under `Pesos` (the master's duals: by row, then by extra row of the rules).
struct TPedidoDeColunas {
  std::span<const double> Pesos;
  const TRegrasDoNo* Regras = nullptr;
  bool Farkas = false;  // phase one: every column costs 0
  double Limite = 0;
  size_t Quantas = 1;
  // Columns not to give (the master's); they still count in TColunasAchadas::Menor.
  std::function<bool(int64_t numero)> Excluir;
  // Only columns within the cut need be given (a source may give others).
  const TCorteDaRaiz* Corte = nullptr;
  // The memory one answer may take, in bytes (0: no cap); a source that must stop short says so.
  size_t MaxBytes = 0;
};

struct TColunasAchadas {
  std::vector<TColunaAchada> Colunas;  // the least reduced cost first; ties: the lower number
  // The least reduced cost of any column the rules allow (within the cut, when one was given and
  // the source keeps to it), given or not: exact, for the Lagrangian bound. +inf with none.
  double Menor = std::numeric_limits<double>::infinity();
  bool Cortada = false;  // stopped at MaxBytes: columns past the last one given may be missing
  // False for an answer from a pool the source keeps (a cache): its columns price out, but
  // others may do better and Menor is the pool's alone. A source never answers so with no
  // column: that answer comes from every column.
  bool Exata = true;
};

// What a source holds and did, for the plan and the answer's figures.
struct TFigurasDaFonte {
  int64_t Bytes = 0;        // memory the source holds
  int32_t MenorColuna = 1;  // the fewest rows of any column (at least 1)
  int32_t MenorCusto = 0;   // the least cost of any column (0 without columns)
  int Passagens = 0;        // passes over the file after reading it
  // Whether pricing keeps to a root cut (TPedidoDeColunas::Corte): dives that differ only in
  // their cut take the same path over a source that does not.
  bool Corta = false;
  std::string Nome;         // for messages: the file's name, or which graph
};

class TFonteDeColunas {
 public:
  virtual ~TFonteDeColunas() = default;

  // Reads and checks every column, with the messages of the line reader; false when the control
  // stopped it. Throws EVorel on a file that cannot be read, and on a column the model `modelo`
  // cannot take (a cost below 0 in the covering form), naming it.
  virtual bool Ler(TModelo modelo, const TControle& controle) = 0;

  virtual int64_t NumColunas() const = 0;
  virtual int32_t NumTarefas() const = 0;
  // Task number (from 1) of each row: the tasks some column holds, ascending.
  virtual const std::vector<int32_t>& TarefaDaLinha() const = 0;
  int32_t NumLinhas() const { return static_cast<int32_t>(TarefaDaLinha().size()); }
  virtual TFigurasDaFonte Figuras() const = 0;

  // The columns the source holds at hand: every column of a file held in memory, else a pool
  // that covers every row. The engine's first master and the short proof start from them.
  virtual const TColunasCompactas& Guardadas() const = 0;
  virtual int64_t NumeroDaGuardada(int64_t j) const = 0;

  virtual TColunasAchadas Precificar(const TPedidoDeColunas& pedido,
                                     const TControle& controle) = 0;
  // Column `numero` (from 1) with its cost and rows (Rc 0); throws EVorel when there is none.
  virtual TColunaAchada Coluna(int64_t numero) const = 0;

  // Every column `regras` allows (and, with `corte`, that lies within it) checked against the
  // leaf's exact weights (its rows' and its side-1 decisions' numerators over its denominator):
  // Valido when each adds up to at most its cost (0 for an inviavel leaf). Invalido fills
  // `acima` with columns that break them (some, not always all: those worth mending first).
  virtual TConferencia Conferir(const TFolha& folha, const TRegrasDoNo& regras,
                                const TCorteDaRaiz* corte, std::vector<TColunaAchada>& acima,
                                const TControle& controle) = 0;
};

// The plan for the file `nome` (its header's count and its size): TPlanoDeMemoria's rule, the
// budget `pedido` bytes (0: the default); `passagens` keeps the columns in the file whatever
// the budget. A .gz file is planned by its own size; its loader checks the text's again.
TPlanoDeMemoria PlanejarFonte(const std::string& nome, int fios, int64_t pedido, bool passagens,
                              int64_t colunas_da_busca = 0, const TAjustes& a = {});

// The source of `nome` that `plano` chose (not yet read), and each of the two by itself: the
// columns held within `orcamento` bytes, or read in passes.
std::unique_ptr<TFonteDeColunas> AbrirFonte(const std::string& nome, const TPlanoDeMemoria& plano,
                                            const TAjustes& a);
std::unique_ptr<TFonteDeColunas> AbrirFonteGuardada(const std::string& nome, int64_t orcamento,
                                                    const TAjustes& a = {});
std::unique_ptr<TFonteDeColunas> AbrirFonteEmPassagens(const std::string& nome,
                                                       const TPlanoDeMemoria& plano,
                                                       const TAjustes& a);

// A leaf's exact weights over one column: its rows' numerators, and the W of each side-1
// decision of `regras` that names it (by extra row: `folha` writes them in path order).
TSomaExata SomaNaFolha(const TFolha& folha, const TRegrasDoNo& regras,
                       const std::vector<int32_t>& tarefa_da_linha, int64_t numero,
                       std::span<const uint16_t> linhas);

// One column's reduced cost under `pedido`: its cost (0 in phase one) less its rows' weights
// and those of the extra rows that name it.
double CustoReduzido(const TPedidoDeColunas& pedido, int32_t linhas_do_modelo, int64_t numero,
                     int32_t custo, std::span<const uint16_t> linhas);

// A pricing answer gathered over a scan on several threads, each column offered once by one of
// them: the least reduced cost of the columns the rules allow, and the best `quantas` of those
// below the limit that the caller does not leave out. The same answer on any number of threads.
class TPrecificacao {
 public:
  TPrecificacao(const TPedidoDeColunas& pedido, int32_t linhas_do_modelo, int fios,
                size_t quantas);
  // `fora(numero)` is asked last, of the columns that would join the answer.
  template <class F>
  void Ver(int fio, int64_t numero, int32_t custo, std::span<const uint16_t> linhas,
           const F& fora) {
    const double rc = pedido_.Regras->Extras().empty()
                          ? Reduzido(custo, linhas)
                          : CustoReduzido(pedido_, m_, numero, custo, linhas);
    double& menor = menores_[static_cast<size_t>(fio)].Valor;
    const bool cabe = rc < pedido_.Limite && melhores_.Cabe(fio, rc);
    if ((rc >= menor && !cabe) || !pedido_.Regras->Permite(numero, linhas)) return;
    menor = std::min(menor, rc);
    if (cabe && !fora(numero)) melhores_.Achar(fio, {rc, numero, custo, {linhas.begin(), linhas.end()}});
  }
  TColunasAchadas Resposta();

 private:
  double Reduzido(int32_t custo, std::span<const uint16_t> linhas) const {
    double rc = pedido_.Farkas ? 0.0 : custo;
    for (const uint16_t l : linhas) rc -= pedido_.Pesos[l];
    return rc;
  }
  TPedidoDeColunas pedido_;
  int32_t m_;
  TMelhores<TColunaAchada> melhores_;
  // Each thread's least on a cache line of its own.
  struct alignas(64) TMenor {
    double Valor = std::numeric_limits<double>::infinity();
  };
  std::vector<TMenor> menores_;
};

// The pricing answer over every column of a store, numbered from 1 by their place in it.
TColunasAchadas PrecificarTodas(const TColunasCompactas& c, const TPedidoDeColunas& pedido,
                                int fios);

// A leaf's check gathered over a scan on several threads: the columns the rules allow (and
// that lie within the cut, when one is given) whose weights pass their bound, up to a number
// worth mending at once, handed back in column order.
class TConferenciaDaFolha {
 public:
  TConferenciaDaFolha(const TFolha& folha, const TRegrasDoNo& regras, const TCorteDaRaiz* corte,
                      const std::vector<int32_t>& tarefa_da_linha, int fios);
  void Ver(int fio, int64_t numero, int32_t custo, std::span<const uint16_t> linhas);
  // Valido when no column passed; else Invalido, the columns found added to `acima`.
  TConferencia Resposta(std::vector<TColunaAchada>& acima);

 private:
  const TFolha& folha_;
  const TRegrasDoNo& regras_;
  const TCorteDaRaiz* corte_;
  const std::vector<int32_t>& tarefa_;
  std::vector<std::vector<TColunaAchada>> achadas_;
  std::atomic<size_t> quantas_{0};
};

}  // namespace vorel
