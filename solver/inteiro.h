// The integer step: the model restricted to a set of columns, solved by branch and cut.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "solver/carga.h"
#include "solver/controle.h"

namespace vorel {

struct TInteiro {
  bool Encontrada = false;      // a solution better than the cutoff, in Colunas
  int64_t Custo = 0;
  std::vector<int64_t> Colunas;  // file columns, ascending
  bool Provado = false;  // the search over the set finished: nothing better in it
};

// Solves over `conjunto` (file columns) for a solution costing at most `ate` when given, within
// `nos` nodes of branch and cut (0: no limit); a solution costing `alvo` or less (the proven
// bound) ends it at once.
TInteiro ResolverInteiro(const TColunasCompactas& c, const std::vector<int64_t>& conjunto,
                         bool cobertura, std::optional<int64_t> ate, int64_t alvo, int64_t nos,
                         const TControle& controle);

// Whether `colunas` covers every row exactly once (at least once with cobertura); their cost.
bool Cobre(const TColunasCompactas& c, const std::vector<int64_t>& colunas, bool cobertura,
           int64_t& custo);

}  // namespace vorel
