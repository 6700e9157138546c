// Test support that draws instances with the library's own generators.
#pragma once

#include <cstdint>

namespace vorel::teste {

// The columns file of a generated instance (the run's other parameters at their defaults), as
// colunas.txt in the working directory, the generators' console swallowed; its column count.
int32_t GerarColunas(int32_t tarefas, int32_t aceite, int32_t semente);

}  // namespace vorel::teste
