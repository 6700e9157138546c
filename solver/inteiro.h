// The integer step: the model restricted to a set of columns, solved by branch and cut.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/controle.h"
#include "solver/precos.h"

namespace vorel {

struct TInteiro {
  bool Encontrada = false;      // a solution better than the cutoff, in Colunas
  int64_t Custo = 0;
  std::vector<int64_t> Colunas;  // column numbers, ascending
  std::vector<int32_t> Custos;   // in the same order
  bool Provado = false;  // the search over the set finished: nothing better in it
};

// Solves over `conjunto` (columns with their rows, of a model of `linhas` rows) for a solution
// costing at most `ate` when given, within `nos` nodes of branch and cut (0: no limit); a
// solution costing `alvo` or less (the proven bound) ends it at once.
TInteiro ResolverInteiro(std::span<const TColunaAchada> conjunto, int32_t linhas, bool cobertura,
                         std::optional<int64_t> ate, int64_t alvo, int64_t nos,
                         const TControle& controle);

}  // namespace vorel
