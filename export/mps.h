// The set-partitioning model of a columns file in MPS: minimise the sum of column costs, every
// task covered exactly once (or, in the covering form, at least once), every column binary.
// The depot line of the file stays out of the model. Rows T<task> for the tasks some column
// holds, ascending (see modelo.h).
#pragma once

#include <cstdint>
#include <string>

#include "export/modelo.h"

namespace vorel {

// Streams `colunas`, read twice, into the model file `mps`, written under a temporary name and
// renamed only when complete. Throws EVorel on a file that cannot be read or written, is
// malformed, names a task beyond its header's count, or whose count field is blank or
// disagrees with its columns; no model file is left then.
TExportacao ExportarMps(const std::string& colunas, const std::string& mps, bool cobertura);

}  // namespace vorel
