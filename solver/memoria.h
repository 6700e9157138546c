// The memory a solve may use, and the least that a columns file needs of it: worked out before
// the columns are read, so that a file that cannot fit is refused at once instead of ending in
// the kernel's hands half-way.
#pragma once

#include <cstdint>
#include <string>

#include "common/erro.h"
#include "solver/ajustes.h"

namespace vorel {

// Bytes as a message writes them: whole MiB, rounded up for what is needed and down for what
// is allowed.
std::string EmMiB(int64_t bytes, bool para_cima);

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
// on their smallest sets (`reserva`).
int64_t MemoriaNecessaria(int64_t colunas, int64_t bytes, int fios, int64_t armazem = -1,
                          int64_t reserva = TAjustes{}.ReservaEmMemoria);

// The least a solve by passes over the file needs (solver/fluxo.h): the search's pool at its
// smallest (13.5 bytes a column, as above, for up to a million columns), two bits per column
// of the file (the maps of the pool held and of the one being gathered), the pages of the stretches
// the threads read at a time, and 160 MiB for the linear and integer steps and the pool of the
// linear bound.
int64_t MemoriaDoFluxo(int64_t colunas, int64_t bytes, int fios,
                       int64_t reserva = TAjustes{}.ReservaEmPassagens);

// How many columns the search's pool may hold within `orcamento` (0 for the default) when
// the file is read in passes: what the floor above leaves, less a quarter of the budget for
// the integer step and the trees, at 13.5 bytes a column.
int64_t ColunasDaPiscina(int64_t colunas, int64_t bytes, int fios, int64_t orcamento,
                         int64_t reserva = TAjustes{}.ReservaEmPassagens);

// A solve refused for memory, with the figures of its message.
class EMemoria : public EVorel {
 public:
  EMemoria(const std::string& mensagem, int64_t colunas, int64_t bytes, int64_t limite)
      : EVorel(mensagem), Colunas(colunas), Bytes(bytes), Limite(limite) {}
  int64_t Colunas, Bytes, Limite;
};

// The budget the checks use: `orcamento` (0 for the default), and for a file about to be
// mapped the address-space limit less the file.
int64_t LimiteDeMemoria(int64_t bytes, int64_t orcamento, bool mapear);

// Refuses, with both figures, a solve that cannot fit: `orcamento` (0 for the default) for
// what it holds, and before the file is read (no `armazem`) the address-space limit for that
// and the mapped file. Throws EMemoria naming `nome`.
void ConferirMemoria(const std::string& nome, int64_t colunas, int64_t bytes, int fios,
                     int64_t orcamento, int64_t armazem = -1,
                     int64_t reserva = TAjustes{}.ReservaEmMemoria);

// How a solve spends its memory, worked out once before a column is read, from one reading of
// the system's figures: the budget, where the columns stay, and what the search's pool of a file
// read in passes may hold. The budget is a cap for the whole solve: the sources and pools take
// their sizes from it, never from the system again.
struct TPlanoDeMemoria {
  int64_t Orcamento = 0;     // bytes the solve may hold
  bool EmPassagens = false;  // the columns stay in the file, read in passes
  int64_t Piso = 0;          // the least the chosen source needs
  std::string Motivo;        // why the columns stay in the file, when the plan decided it
  // The search's pool when read in passes, in columns (ColunasDaPiscina unless asked).
  int64_t ColunasDaBusca = 0;
  // The integer step's largest set, in columns (ColunasDoInteiro).
  int64_t ColunasDoInteiro = 0;
};

// The integer step's largest set within `livre` bytes, at TAjustes::BytesPorColunaDoInteiro a
// column, from MinColunasInteiro (which the floor's reserve holds) to MaxColunasInteiro.
int64_t ColunasDoInteiro(int64_t livre, const TAjustes& a);

// The plan for `colunas` columns (the header's count) in a file of `bytes` on `fios` threads:
// held in memory when their floor fits the budget `pedido` (0: the default, read now), else read
// in passes when those fit (`passagens`: always), else refused with both floors (EMemoria).
// `colunas_da_busca` > 0 caps the search's pool; the reserves are `a`'s. The integer step takes
// what the budget leaves above the floor held in memory, or read in passes the quarter of the
// budget that the search's pool leaves it.
TPlanoDeMemoria PlanejarMemoria(const std::string& nome, int64_t colunas, int64_t bytes, int fios,
                                int64_t pedido, bool passagens, int64_t colunas_da_busca = 0,
                                const TAjustes& a = {});

}  // namespace vorel
