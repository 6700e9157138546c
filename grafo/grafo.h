// An instance from the generator's parameters alone: the trip matrix, the tasks and the
// connection graph drawn as vorel-gera draws them, and the columns its file would hold, each
// numbered, decoded and priced from the graph without enumerating the others.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "columns/regras.h"
#include "driver/instancia.h"
#include "tasks/tarefas.h"

namespace vorel {

// One search of the enumeration, in the order the file holds their columns.
struct TBuscaGrafo {
  int32_t Inicial = 0;     // its start task
  bool Cobertura = false;  // of the covering pass
  // Its columns' depot; in the covering pass drawn, and 0 until SortearGaragens.
  int32_t Garagem = 0;
  int64_t Antes = 0;    // columns of the searches before it
  int64_t Colunas = 0;  // its own
};

// One column as the file would write it.
struct TColunaGrafo {
  int64_t Numero = 0;
  int32_t Custo = 0;
  int32_t Garagem = 0;  // 0 when drawn and not replayed (covering pass)
  int32_t MinutosTrabalho = 0;
  std::vector<int32_t> Tarefas;  // task indices, in chain order
};

// vorel-gera's options without writing anything: its own reading of the command line (usage
// errors throw EUso), of which only the instance parameters count.
TParametrosInstancia ParametrosDoComando(const std::vector<std::string>& args);

class TGrafo {
 public:
  // Draws the instance as vorel-gera does. Throws EVorel when the generators refuse the
  // parameters, and when the acceptance is below 99: then only the enumeration's draws decide
  // which chains are columns, and the columns exist only in the file.
  explicit TGrafo(const TParametrosInstancia& p);

  const TParametrosInstancia& Parametros() const { return parametros_; }
  const TTarefas& Tarefas() const { return tarefas_; }
  int32_t NumTarefas() const { return static_cast<int32_t>(tarefas_.Lista.size()); }
  // Sucessores()[i]: the tasks that may directly follow task i; ascending, each above i.
  const std::vector<std::vector<int32_t>>& Sucessores() const { return sucessores_; }
  const std::vector<int32_t>& TarefasIniciais() const { return iniciais_; }
  // Both passes' searches, the start pass first; a search without columns is kept.
  const std::vector<TBuscaGrafo>& Buscas() const { return buscas_; }
  // The search whose columns start at `tarefa`, or -1: every column's first task names its
  // search, since a task starts at most one search that has columns.
  int32_t BuscaDe(int32_t tarefa) const { return busca_de_[static_cast<size_t>(tarefa)]; }
  // Tasks the covering pass drops, as vorel-gera warns of them.
  const std::vector<int32_t>& ForaDasColunas() const { return fora_; }
  // The tasks some column holds, ascending: every task but those dropped (the model's rows).
  std::vector<int32_t> TarefasNasColunas() const;
  int64_t NumColunas() const { return num_colunas_; }
  // A column holds from MenorCadeia() to MaiorCadeia() tasks; none when the first is larger.
  uint32_t MenorCadeia() const { return menor_; }
  uint32_t MaiorCadeia() const { return maior_; }
  // The columns of the search tree below task `v` at position `d` (1-based), `v`'s own chain
  // included when it is a column: what the numbering steps over (saturated at 2^63).
  uint64_t ColunasAbaixo(int32_t v, uint32_t d) const { return Contagem(v, d); }

  // Whether `cadeia` is a column: it starts a search, follows the graph's arcs and has a
  // column's length.
  bool EhColuna(std::span<const int32_t> cadeia) const;
  // The number of the column `cadeia` in the file; expects EhColuna(cadeia).
  int64_t Numero(std::span<const int32_t> cadeia) const;
  // The chain of column `numero`; throws EVorel when there is no such column.
  std::vector<int32_t> Cadeia(int64_t numero) const;
  TColunaGrafo Coluna(int64_t numero) const;
  // The cost the generator gives `cadeia`: CustoDaColuna (columns/regras.h) in whole minutes,
  // which the constructor proves equal to the deliverables' doubles for these parameters.
  int32_t Custo(std::span<const int32_t> cadeia, int32_t* minutos_trabalho = nullptr) const;

  // Replays the enumeration's draws to find the covering pass's depots, when they take at
  // most `sorteios` draws (one per column before them, and one per depot); false, and
  // nothing changed, when they take more. The draws come from an engine of its own, not the
  // process's.
  bool SortearGaragens(uint64_t sorteios);
  // Column `numero`'s line as the file writes it, without its line end; its depot is 0 in the
  // covering pass before SortearGaragens. Expects a number the file's counter can hold.
  std::string Linha(int64_t numero) const;

  // The whole-minute form of the cost, which Custo, the labelling and the checks price by,
  // exact for every column (the constructor checks that no sum of the doubles can round to
  // another minute): Custo = sum of CustoDaTarefa + EncargoOciosoInteiro(sum of the gaps
  // between tasks) + CustoFixoDaColuna.
  int32_t CustoDaTarefa(int32_t t) const { return tarefas_.Lista[static_cast<size_t>(t)].Custo; }
  int64_t MinutoDoInicio(int32_t t) const { return inicio_[static_cast<size_t>(t)]; }
  int64_t MinutoDoFim(int32_t t) const { return fim_[static_cast<size_t>(t)]; }

 private:
  // Chains from `v` at position `d` (1-based) that are columns or continue into some.
  uint64_t Contagem(int32_t v, uint32_t d) const {
    return contagem_[static_cast<size_t>(d) * sucessores_.size() + static_cast<size_t>(v)];
  }
  void Contar();
  void Cobrir(int32_t origem, std::vector<uint8_t>& coberta) const;
  void ConferirMinutos() const;

  TParametrosInstancia parametros_;
  TTarefas tarefas_;
  std::vector<std::vector<int32_t>> sucessores_;
  std::vector<int32_t> iniciais_;
  std::vector<int32_t> alcance_;  // longest chain from each task
  uint32_t menor_ = 0, maior_ = 0;
  std::vector<uint64_t> contagem_;  // by position 0..maior_, then task
  std::vector<TBuscaGrafo> buscas_;
  std::vector<int32_t> busca_de_;
  std::vector<int32_t> fora_;
  int64_t num_colunas_ = 0;
  std::vector<int64_t> inicio_, fim_;  // minutes on the grid
};

}  // namespace vorel
