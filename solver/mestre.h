// The linear relaxation by column generation: a restricted master over a few columns, priced
// against every column of the file until none has a negative reduced cost.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/carga.h"
#include "solver/controle.h"

namespace vorel {

struct TRelaxacao {
  bool Viavel = true;           // false: phase one ended above 0 (no fractional partition)
  bool Completa = false;        // no column prices out: the bound holds for the whole file
  double Valor = 0;             // the bound, or in phase one what is left uncovered
  std::vector<double> Duais;    // by row: the optimum's duals, or phase one's weights
  std::vector<int64_t> Usadas;  // columns at a positive value in the last master
  int Iteracoes = 0;
};

// `iniciais` (columns of `c`) join the master's first columns: a warm start.
TRelaxacao ResolverRelaxacao(const TColunasCompactas& c, bool cobertura, const TControle& controle,
                             const std::vector<int64_t>& iniciais = {});

}  // namespace vorel
