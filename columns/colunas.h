// The duty columns: chains of tasks enumerated depth first over the connection graph,
// accepted at random, priced and written one per line to the columns file.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "columns/linhas.h"
#include "columns/regras.h"
#include "common/arquivo.h"
#include "common/datahora.h"
#include "tasks/tarefas.h"

namespace vorel {

// How far a run has come, for another thread to show while it runs: published every
// PassoDoProgresso candidates and after each search, so the search pays almost nothing.
struct TProgressoColunas {
  std::atomic<uint64_t> Candidatos{0};  // tested so far, the start pass's first
  std::atomic<int32_t> Colunas{0};
  std::atomic<bool> Cobrindo{false};  // the start pass is over
};

class TColunas {
 public:
  TArquivo Arquivo;
  int32_t NumColunas = 0;
  int32_t MinTarefas = 2;        // a candidate holds more tasks than this (compared unsigned)
  int32_t MaxTarefas = 13;       // no chain grows beyond this (compared unsigned)
  int32_t PercentualAceite = 1;  // accepted when Sortear(100) <= this
  int32_t Semente = 0;
  TNaoCobertas NaoCobertas;
  // Sucessores[i]: the tasks that may directly follow task i; ascending, each greater than i.
  std::vector<std::vector<int32_t>> Sucessores;
  std::vector<int32_t> TarefasIniciais;  // tasks starting at a depot, ascending
  const TTarefas* Tarefas = nullptr;
  std::string NomeArquivo;  // the columns file Gerar writes when gravar
  // The tasks the covering pass dropped because no search can cover them, in that order;
  // each is also named on standard error when Avisar.
  std::vector<int32_t> ForaDasColunas;
  bool Avisar = true;
  TConsole Console;  // the column echo and the closing lines
  TProgressoColunas Progresso;
  // When set, receives every accepted column as it is numbered, beside whatever is written:
  // its number, depot and chain of task indices (valid during the call only). It may throw to
  // end the run. For callers that keep the columns in memory instead of a file.
  std::function<void(int32_t numero, int32_t garagem, std::span<const int32_t> cadeia)> Receber;

  // One whole column generation over `tarefas` (borrowed, read only). Writes the columns file
  // when gravar, under a temporary name renamed to NomeArquivo once complete (TSaidaTemporaria);
  // echoes every ten-thousandth column on Console when exibir. A file that cannot be opened or
  // written throws EVorel naming NomeArquivo, with no success line printed and the temporary
  // removed.
  // A task no search can ever cover is dropped from the covering pass with a warning on
  // standard error. One run per object.
  void Gerar(const TTarefas* tarefas, bool gravar, bool exibir);

  // Fills Sucessores and TarefasIniciais; expects both empty and Lista ordered.
  void MontarGrafo(const TTarefas& tarefas);

  // The refusal of a run whose column count would pass the 32-bit counter; throws EVorel.
  [[noreturn, gnu::cold]] static void ColunasDemais();

 private:
  friend struct TAcessoColunas;  // tests reach MontarColuna through it

  // Per-run tables that MontarColuna and the covering pass read.
  void Preparar(const TTarefas* tarefas, bool gravar, bool exibir);
  void Enumerar(int32_t inicial, int32_t garagem);
  void Empilhar(int32_t tarefa);
  void Desempilhar() {
    --profundidade_;
    if (anunciadas_ > profundidade_) anunciadas_ = profundidade_;
  }
  std::span<const int32_t> Cadeia() const { return {cadeia_.data(), profundidade_}; }
  void TestarCandidato(int32_t garagem);
  // Numbers the column of `sequencia` (the current chain), marks its tasks covered and hands
  // it to the line writer, which prices and writes it.
  // Inline: the search calls it for every accepted column.
  [[gnu::always_inline]] void MontarColuna(int32_t garagem, int32_t& contador,
                                           std::span<const int32_t> sequencia, bool gravar,
                                           bool exibir);
  void EscreverCabecalho();
  void Publicar() {
    Progresso.Candidatos.store(candidatos_, std::memory_order_relaxed);
    Progresso.Colunas.store(contador_, std::memory_order_relaxed);
  }
  static constexpr uint64_t PassoDoProgresso = uint64_t{1} << 16;

  // State of the current run. The chain, its positions and its coverage are stacks of
  // profundidade_ entries, sized once for the longest possible chain.
  int32_t contador_ = 0;
  uint64_t candidatos_ = 0;
  bool gravar_ = false;
  bool exibir_ = false;
  size_t profundidade_ = 0;
  size_t anunciadas_ = 0;  // chain positions already reported to linhas_
  std::vector<int32_t> cadeia_;
  std::vector<uint32_t> posicoes_;           // the next successor to try, in sucessores_planos_
  std::vector<uint8_t> cobertas_;            // no task of the chain up to here is uncovered
  std::vector<int32_t> alcance_;             // longest chain from each task
  TComprimentos comprimentos_{0, 0, 0};      // of this run's columns
  std::vector<int32_t> sucessores_planos_;   // Sucessores end to end
  std::vector<uint32_t> inicio_sucessores_;  // where each task's list starts; one more at the end
  std::unique_ptr<TLinhasColunas> linhas_;
};

inline void TColunas::MontarColuna(int32_t garagem, int32_t& contador,
                                   std::span<const int32_t> sequencia, bool gravar, bool exibir) {
  if (contador == std::numeric_limits<int32_t>::max()) ColunasDemais();
  const int32_t numero = ++contador;
  const size_t ultima = sequencia.size() - 1;
  if (cobertas_[ultima] == 0) {
    for (const int32_t i : sequencia) NaoCobertas.Remover(i);
    std::fill_n(cobertas_.begin(), sequencia.size(), 1);
  }
  if (gravar || exibir) {
    // Positions the writer already has are not sent again: a rejected branch costs it nothing.
    linhas_->Coluna(sequencia, anunciadas_, numero, garagem, exibir);
    anunciadas_ = sequencia.size();
  }
  if (Receber) Receber(numero, garagem, sequencia);
}

// The warning for task index `tarefa`, dropped from the covering pass, with its line end.
std::string AvisoDeTarefaFora(int32_t tarefa);

// The depot line of the header: "D 1 0.400000 2 ...", without its line end.
std::string LinhaDasGaragens(int32_t garagens);

}  // namespace vorel
