// Where a solve's columns come from. The phases of a solve (solver/resolucao.h) ask a source for
// what they need and never learn which source it is: the columns held in memory, the columns
// left in the file and read in passes, or any other that can price, check weights and hand out
// a set of columns for the search.
//
// Columns are named by their number in the columns file (from 1) wherever they leave the source:
// in solutions, in branching decisions and in certificates. Inside the phases a column is an
// index into one of the stores the source hands out (Raiz(), Busca()); NumeroNoArquivo and
// IndiceNaBusca translate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "proof/provas.h"
#include "solver/ajustes.h"
#include "solver/carga.h"
#include "solver/controle.h"
#include "solver/memoria.h"
#include "solver/mestre.h"
#include "solver/precos.h"

namespace vorel {

// What a check of a certificate's weights over every column says.
enum class TConferencia { Valido, Invalido, Parado };

// What the search needs to gather its columns: the root's exact weights and bound, the
// relaxation's columns (places in the file, from 0), and the best known cost, if any.
struct TPedidoDaBusca {
  const TCertificado* Raiz = nullptr;
  double Limite = 0;
  std::optional<int64_t> Custo;
  // The first gathering is for the dives (a few columns a row); the next for the rest.
  bool ParaOMergulho = true;
  // Called before Busca() is dropped, so that what the caller holds over it goes first.
  std::function<void()> AntesDeMudar;
};

class TFonteDeColunas {
 public:
  virtual ~TFonteDeColunas() = default;

  // Reads and checks every column, with the messages of the line reader; false when the control
  // stopped it. Throws EVorel on a file that cannot be read.
  virtual bool Ler(const TControle& controle) = 0;

  virtual int64_t NumColunas() const = 0;
  virtual int32_t NumTarefas() const = 0;
  // Task number (from 1) of each row: the tasks some column holds, ascending.
  virtual const std::vector<int32_t>& TarefaDaLinha() const = 0;
  int32_t NumLinhas() const { return static_cast<int32_t>(TarefaDaLinha().size()); }
  // The least cost of any column (0 without columns).
  virtual int32_t MenorCusto() const = 0;
  // Passes made over the file after reading it, for the answer's figures.
  virtual int Passagens() const { return 0; }

  // The plan of a source the caller opened (the file's sources are planned before they are
  // opened): its share of `orcamento` bytes, and the integer step's largest set within what it
  // leaves. Throws EMemoria, with the figures, when the source cannot fit. By default the
  // integer step takes its largest set.
  virtual TPlanoDeMemoria Planejar(int64_t orcamento, const TAjustes& a) {
    TPlanoDeMemoria p;
    p.Orcamento = orcamento;
    p.ColunasDoInteiro = a.MaxColunasInteiro;
    return p;
  }

  // The columns the root's phases work on: every column, or a set the source keeps.
  virtual const TColunasCompactas& Raiz() const = 0;

  // The linear relaxation by column generation over Raiz(), priced against every column until
  // none prices out; Usadas are the columns' places in the file (from 0).
  virtual TRelaxacao Relaxar(bool cobertura, const TAjustes& a, const TControle& controle) = 0;

  // Pricing: the `quantas` columns of least reduced cost below -tolerancia under `pesos` (by
  // row), among those the decisions allow (TRamo as the certificates write them: a follow-on
  // pair of tasks, or a column by its number in the file; side 1 of a pair forces its tasks to
  // follow each other in every column that holds either, side 0 forbids the pair; side 1 of a
  // column is a row of the master and forbids nothing here). In phase one
  // every column costs 0. The least reduced cost first, J the number in the file (from 1).
  virtual std::vector<TColunaAchada> Precificar(std::span<const double> pesos, bool fase1,
                                                std::span<const TRamo> decisoes, double tolerancia,
                                                size_t quantas,
                                                const TControle& controle) const = 0;

  // Exact weights from `y` (by row) proving `prova`, lowered where a column breaks them and
  // checked over every column; empty when they cannot be made (or the control stopped).
  virtual std::optional<TCertificado> Certificar(std::span<const double> y, TProva prova,
                                                 bool cobertura, const TControle& controle) = 0;
  // The weights of `k` checked over every column, as they are.
  virtual TConferencia Conferir(const TCertificado& k, const TControle& controle) const = 0;

  // Gathers the columns the search works on (Busca()) for `pedido`. False when the control
  // stopped it; `mudou` tells whether Busca() changed, and then `usadas` (the relaxation's
  // columns) become columns of the new Busca().
  virtual bool ReunirBusca(const TPedidoDaBusca& pedido, const TControle& controle,
                           std::vector<int64_t>& usadas, bool& mudou) = 0;
  virtual const TColunasCompactas& Busca() const = 0;
  // A column of Busca() as the file numbers it (from 1), and back (-1 when it is not there).
  virtual int64_t NumeroNoArquivo(int64_t j) const = 0;
  virtual int64_t IndiceNaBusca(int64_t numero) const = 0;
  // Busca() holds only some of the columns: a tree found over them is checked against every
  // column by the verifier's own pass, whatever its size.
  virtual bool BuscaParcial() const = 0;
  // A search of the source's own for a solution near `alvo` (the rounded bound of `raiz`, the
  // root's exact weights), run before the solve's dives: its cost and its columns by file
  // number, which Busca() then holds whenever it is gathered. Empty: none found, or a source
  // that leaves the search to the solve.
  virtual std::optional<std::pair<int64_t, std::vector<int64_t>>> Mergulhar(const TCertificado&,
                                                                            int64_t,
                                                                            const TControle&) {
    return std::nullopt;
  }
  // A source without a file checks such a tree itself, as the verifier would (with
  // `solucao`, whether it proves that solution); empty: the verifier's pass over the file.
  virtual std::optional<TVeredito> VerificarArvore(const TCertificado&, bool,
                                                   const TSolucao*) const {
    return std::nullopt;
  }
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

// Which columns a list of branching decisions allows, for pricing over rows (see Precificar).
class TRegrasDosRamos {
 public:
  TRegrasDosRamos(const std::vector<int32_t>& tarefa_da_linha, int32_t tarefas,
                  std::span<const TRamo> decisoes);
  // Column `numero` (from 1) with rows `linhas`, ascending.
  bool Permite(int64_t numero, std::span<const uint16_t> linhas) const;

 private:
  std::vector<std::pair<uint16_t, uint16_t>> proibidas_;  // sorted
  std::vector<int32_t> suc_, pred_;                       // by row, -1 for none
  std::vector<int64_t> fora_;                             // sorted
  bool nenhuma_ = true;
};

}  // namespace vorel
