// Checking a columns file against the task set it claims to cover, independently of how it was
// made: header, numbering, sizes, connections, minutes, costs, depots and coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarefas.h"

namespace vorel {

struct TVerificacao {
  int64_t Colunas = 0;                 // column lines read
  int32_t Cobertas = 0;                // tasks in at least one column
  std::vector<std::string> Violacoes;  // the first ones, "linha N: ..."
  int64_t TotalViolacoes = 0;
  bool Valido() const { return TotalViolacoes == 0; }
};

// Reads `arquivo` once, in constant memory. A column must hold more than `min_tarefas` and at
// most `max_tarefas` tasks. Keeps the first `max_violacoes` violations. Throws EVorel when the
// file cannot be read or a line is malformed or truncated.
TVerificacao VerificarColunas(const std::string& arquivo, const TTarefas& tarefas,
                              int32_t min_tarefas, int32_t max_tarefas, size_t max_violacoes = 20);

}  // namespace vorel
