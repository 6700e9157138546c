// Checking a columns file against the task set it claims to cover, independently of how it was
// made: header, numbering, sizes, connections, minutes, costs, depots and coverage; and the
// figures that describe the instance.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tasks/tarefas.h"

namespace vorel {

// The instance as a model: rows are the tasks some column holds.
struct TResumoInstancia {
  int32_t Linhas = 0;
  int64_t Colunas = 0;
  int64_t NaoNulos = 0;                        // task entries of the columns, within the task set
  int64_t MinPorTarefa = 0, MaxPorTarefa = 0;  // columns holding a row
  int32_t MenorCusto = 0, MaiorCusto = 0;
  std::map<size_t, int64_t> PorTamanho;  // columns by number of tasks
  double Densidade() const;              // NaoNulos over Linhas times Colunas, as a fraction
  double MediaPorTarefa() const;         // NaoNulos over Linhas
};

struct TVerificacao {
  int64_t Colunas = 0;                 // column lines read
  int32_t Cobertas = 0;                // tasks in at least one column
  std::vector<int32_t> Fora;           // tasks in no column that no chain can cover, ascending
  std::vector<std::string> Violacoes;  // the first ones, "linha N: ..."
  int64_t TotalViolacoes = 0;
  TResumoInstancia Resumo;
  bool Valido() const { return TotalViolacoes == 0; }
};

// Reads `arquivo` once, in constant memory in the number of columns. A column must hold more
// than `min_tarefas` and at most `max_tarefas` tasks. A task in no column is a violation
// unless the covering pass of a run with these limits and `percentual_aceite` leaves it out.
// Keeps the first `max_violacoes` violations. Throws EVorel when the file cannot be read or a
// line is malformed or truncated.
TVerificacao VerificarColunas(const std::string& arquivo, const TTarefas& tarefas,
                              int32_t min_tarefas, int32_t max_tarefas,
                              int32_t percentual_aceite = 100, size_t max_violacoes = 20);

// The summary as the lines vorel-verifica prints.
std::string FormatarResumo(const TResumoInstancia& resumo);

}  // namespace vorel
