// The memory a solve may use, and the least that a columns file needs of it: worked out before
// the columns are read, so that a file that cannot fit is refused at once instead of ending in
// the kernel's hands half-way.
#pragma once

#include <cstdint>
#include <string>

namespace vorel {

// The default budget: the lesser of the memory the machine has available and what the
// process's cgroup still allows, less a margin for what the estimate does not see.
int64_t OrcamentoPadrao();

// What the address-space limit (RLIMIT_AS) still leaves this process, less a margin for the
// threads' stacks and heaps; INT64_MAX without a limit.
int64_t EspacoDeEnderecos();

// The least a solve of `colunas` columns read from a file of `bytes` on `fios` threads needs:
// the store (`armazem` bytes once known; before, the compact store of chains in the order the
// generator writes them, 4.5 bytes a column), the reduced cost and master flag of every column
// (9), the file's pages held while they are read, and 128 MiB for the linear and integer steps
// on their smallest sets.
int64_t MemoriaNecessaria(int64_t colunas, int64_t bytes, int fios, int64_t armazem = -1);

// Refuses, with both figures, a solve that cannot fit: `orcamento` (0 for the default) for
// what it holds, and before the file is read (no `armazem`) the address-space limit for that
// and the mapped file. Throws EVorel naming `nome`.
void ConferirMemoria(const std::string& nome, int64_t colunas, int64_t bytes, int fios,
                     int64_t orcamento, int64_t armazem = -1);

}  // namespace vorel
