// Reduced costs of every column against a set of row weights (the duals of the master).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/carga.h"

namespace vorel {

// The columns outside the master whose reduced cost is below -tolerancia, the most negative
// first, at most `quantas`. In phase one every column costs 0. `menor` gets the least reduced
// cost seen (0 when none is negative).
std::vector<int64_t> MelhoresColunas(const TColunasCompactas& c, std::span<const double> duais,
                                     bool fase1, const std::vector<uint8_t>& no_mestre,
                                     double tolerancia, size_t quantas, int fios, double& menor);

// The reduced cost of every column.
std::vector<double> CustosReduzidos(const TColunasCompactas& c, std::span<const double> pesos,
                                    int fios);

}  // namespace vorel
