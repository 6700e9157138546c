// The set-partitioning model of a columns file in the plain text form that published
// set-partitioning and set-covering codes read: the first line holds the number of rows and
// the number of columns; then each column, in file order, on a line of its own: its cost, the
// number of rows it covers and those rows. Rows are numbered from 1 in ascending task order
// over the tasks some column holds (see modelo.h), so that task numbers are row numbers when
// no task is left out.
#pragma once

#include <string>

#include "export/modelo.h"

namespace vorel {

// Streams `colunas`, read twice, into `saida`, written under a temporary name and renamed
// only when complete. Throws EVorel as ExportarMps does, leaving no output file.
TExportacao ExportarOrLib(const std::string& colunas, const std::string& saida);

}  // namespace vorel
