// The set-partitioning model of a columns file in MPS: minimise the sum of column costs, every
// task covered exactly once (or, in the covering form, at least once), every column binary.
// The depot line of the file stays out of the model.
#pragma once

#include <cstdint>
#include <string>

namespace vorel {

// Streams `colunas` into the model file `mps`, written under a temporary name and renamed
// only when complete. Returns the number of columns. Throws EVorel on a file that cannot be
// read, written, or whose count field is blank or disagrees with its columns.
int64_t ExportarMps(const std::string& colunas, const std::string& mps, bool cobertura);

}  // namespace vorel
