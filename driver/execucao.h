// The generation run: the three generators in order, then one key press.
#pragma once

#include <cstdint>

namespace vorel {

// Runs the whole instance with the deliverable's acceptance percentage and returns the exit
// status: 0 after a complete run, 1 after any error (its message on standard error). Both
// end with the same one-character read from standard input.
int Executar(int32_t percentual_aceite);

}  // namespace vorel
