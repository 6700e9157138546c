// An instance as the arrays the Python module hands over: the model's matrix in compressed
// columns (one row per task that some column holds, ascending), and each column's fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/erro.h"
#include "driver/instancia.h"
#include "python/arranjo.h"
#include "sidecar/ficha.h"

namespace vorel {

// A long call ended by Ctrl-C; the module turns it into KeyboardInterrupt.
class EInterrompido : public std::runtime_error {
 public:
  EInterrompido() : std::runtime_error("interrompido") {}
};

struct TArranjos {
  int32_t NumTarefas = 0;                                // the header's count
  std::string LinhaGaragens;                             // line 3 as written
  TArranjo<int32_t> Custos, Garagens, Minutos, Numeros;  // by column
  TArranjo<int32_t> Inicio;   // Inicio[j]..Inicio[j + 1] in Linhas; one more than the columns
  TArranjo<int32_t> Linhas;   // rows, from 0, ascending within a column
  TArranjo<int8_t> Uns;       // the matrix's values, all 1
  TArranjo<int32_t> Tarefas;  // task number of each row
  std::optional<TFicha> Ficha;
};

// Reads the columns file `caminho` on `fios` threads into the arrays through the solver's
// reader of a file's body (solver/carga.h), whose checks and messages a faulty file gets,
// naming the line. Reads the card beside it when there is one, checked against the file.
// Throws EVorel, or EInterrompido when `parar` is set.
TArranjos LerArranjos(const std::string& caminho, int fios, const std::atomic<bool>& parar);

// The generators draw from the one process-wide generator: whatever draws an instance (the
// columns, the graph) holds this.
std::mutex& GeradorOcupado();

// The columns of `p` straight from the generators, as vorel-gera would write them. Refuses
// (EVorel, with both figures) when the estimate of the arrays passes the memory available.
TArranjos GerarArranjos(const TParametrosInstancia& p, const std::atomic<bool>& parar);

// Bytes the process may still take: the system's available memory, or the control group's
// limit when lower.
double MemoriaDisponivel();

// The instance back as a columns file, under a temporary name until complete, with `ficha`
// as its card beside it (its counts filled in here) unless the file is a device or a pipe.
// `tarefas` holds the task number of each row. Throws EVorel.
void EscreverColunas(const std::string& caminho, int32_t num_tarefas,
                     const std::string& linha_garagens, size_t colunas, const int32_t* numeros,
                     const int32_t* custos, const int32_t* garagens, const int32_t* minutos,
                     const int64_t* inicio, const int32_t* linhas, const int32_t* tarefas,
                     size_t num_linhas, const std::atomic<bool>& parar,
                     std::optional<TFicha> ficha);

}  // namespace vorel
