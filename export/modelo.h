// The rows of a columns file's model: one per task that some column holds, in ascending task
// number. A task that no column holds would be a row nobody can cover, so that every solver
// would call the model infeasible: it stays out, named in a warning on standard error.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "reader/leitura.h"

namespace vorel {

// The tasks the columns hold, in memory that follows what the file holds, never its header's
// claim: a bit per task up to the largest one seen below Denso, a set of the few beyond.
class TTarefasPresentes {
 public:
  static constexpr int32_t Denso = int32_t{1} << 22;

  // `tarefa` >= 1.
  void Marcar(int32_t tarefa);
  // Ends the marking; Linha and the counts need it.
  void Concluir();
  // The row of a held task, from 1 in ascending task order; 0 when no column holds it.
  int32_t Linha(int32_t tarefa) const;
  int32_t Quantas() const { return quantas_; }

  // Calls f(tarefa) for each held task, ascending.
  template <typename F>
  void ParaCada(F&& f) const {
    for (size_t w = 0; w < bits_.size(); ++w)
      for (uint64_t b = bits_[w]; b != 0; b &= b - 1)
        f(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(b))) + 1);
    for (const int32_t t : esparsas_) f(t);
  }

  // Calls f(primeira, ultima) for each run of tasks from 1 to `ate` that no column holds.
  template <typename F>
  void Lacunas(int32_t ate, F&& f) const {
    int64_t proxima = 1;
    ParaCada([&](int32_t t) {
      if (t > proxima) f(static_cast<int32_t>(proxima), t - 1);
      proxima = int64_t{t} + 1;
    });
    if (proxima <= ate) f(static_cast<int32_t>(proxima), ate);
  }

 private:
  std::vector<uint64_t> bits_;         // task t at bit t - 1
  std::vector<int32_t> antes_;         // held tasks in the words before each word
  std::unordered_set<int32_t> acima_;  // from Denso on, while marking
  std::vector<int32_t> esparsas_;      // the same, ascending, once concluded
  int32_t quantas_ = 0;
};

// What an export wrote.
struct TExportacao {
  int64_t Colunas = 0;
  int32_t Linhas = 0;  // the tasks some column holds
};

// What the first pass over a columns file found.
struct TModeloColunas {
  std::string Arquivo;
  int32_t NumTarefas = 0;  // the header's count
  int64_t NumColunas = 0;
  TTarefasPresentes Tarefas;  // the rows
};

// The first pass: reads and checks the whole file (count field filled in and equal to its
// columns, every task from 1 to the header's count) and collects the rows; warns on standard
// error of the tasks left out. Throws EVorel naming the file and the line.
TModeloColunas LerModelo(const std::string& colunas);

// The second pass: the same columns again, each checked against what the first pass found,
// so that a file changed in between cannot give a model that disagrees with its rows.
class TReleitura {
 public:
  explicit TReleitura(const TModeloColunas& modelo);
  // The next column; false at the end, once the column count has been checked.
  bool Proxima(TColunaLida& coluna);

 private:
  [[noreturn]] void Mudou(int64_t linha) const;

  const TModeloColunas& modelo_;
  TLeitorColunas leitor_;
  int64_t lidas_ = 0;
};

}  // namespace vorel
