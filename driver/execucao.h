// The generation run: the three generators in order, then one key press.
#pragma once

#include <cstdint>

namespace vorel {

// Runs the whole instance with the deliverable's acceptance percentage into its columns file
// `arquivo_colunas` and returns the exit status: 0 after a complete run, 1 after any error (its message on standard error). Both
// end with the same one-character read from standard input.
int Executar(int32_t percentual_aceite, const char* arquivo_colunas);

// A closed standard descriptor would be handed to the next file opened, and the console text
// would land in that file: parks /dev/null there first. Returns whether standard output was
// closed, since then nothing of the run could be shown.
bool GarantirDescritores();

}  // namespace vorel
