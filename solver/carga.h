// A columns file held compactly for solving: one cost and one offset per column, every
// column's rows in one flat array. A row is a task that some column holds; rows follow the
// task order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorel {

struct TColunasCompactas {
  int32_t NumTarefas = 0;
  std::vector<int32_t> TarefaDaLinha;  // task number (from 1) of each row
  std::vector<int32_t> Custo;          // by column index (column number - 1)
  std::vector<uint32_t> Inicio;        // Inicio[j]..Inicio[j + 1] in Linhas
  std::vector<uint16_t> Linhas;        // rows of each column, ascending

  int64_t NumColunas() const { return static_cast<int64_t>(Custo.size()); }
  int32_t NumLinhas() const { return static_cast<int32_t>(TarefaDaLinha.size()); }
  int32_t CustoDa(int64_t j) const { return Custo[static_cast<size_t>(j)]; }
  // The rows of column j, ascending. `espaco` is scratch the store may decode into, reused
  // from call to call; the span stays valid until the next call with the same scratch.
  std::span<const uint16_t> LinhasDa(int64_t j, std::vector<uint16_t>& espaco) const {
    (void)espaco;
    return {Linhas.data() + Inicio[static_cast<size_t>(j)],
            Linhas.data() + Inicio[static_cast<size_t>(j) + 1]};
  }
  // The task numbers of column j, into `tarefas` (reused).
  void TarefasDa(int64_t j, std::vector<int32_t>& tarefas) const;
};

// Reads `nome` on `fios` threads with the checks and messages of the line reader (the line of
// every fault), plus task numbers within the header's count and the column count the header
// states; a blank count (an incomplete file) is refused. Throws EVorel.
TColunasCompactas CarregarColunas(const std::string& nome, int fios);

}  // namespace vorel
