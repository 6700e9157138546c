// The set-partitioning model of a columns file in MPS: minimise the sum of column costs, every
// task covered exactly once (or, in the covering form, at least once), every column binary.
// The depot line of the file stays out of the model. Rows T<task> for the tasks some column
// holds, ascending (see modelo.h).
#pragma once

#include <cstdint>
#include <string>

#include "export/modelo.h"

namespace vorel {

// The model's name on its NAME line: the columns file's name without its folder and its
// extensions (".gz", then the last one), "t300_l10_g3_a100_min2_max13_s1" for
// "f/t300_l10_g3_a100_min2_max13_s1.txt.gz"; blanks and control characters become '_', so
// that the line stays one name; "VOREL" when nothing is left.
std::string NomeDoModelo(const std::string& colunas);

// Streams `colunas`, read twice, into the model file `mps`, written under a temporary name and
// renamed only when complete. Throws EVorel on a file that cannot be read or written, is
// malformed, names a task beyond its header's count, or whose count field is blank or
// disagrees with its columns; no model file is left then.
TExportacao ExportarMps(const std::string& colunas, const std::string& mps, bool cobertura);

}  // namespace vorel
