// What a column run will write, known before it starts: the start pass's candidates counted
// exactly over the connection graph (no draw), the covering pass followed as it goes when
// every candidate is accepted, and the text lengths of the lines summed along the chains.
#pragma once

#include <cstdint>
#include <vector>

#include "generate/opcoes.h"
#include "tasks/tarefas.h"

namespace vorel {

struct TEstimativa {
  uint64_t CandidatosIniciais = 0;   // exact (saturates at 2^64 - 1)
  uint64_t CandidatosCobertura = 0;  // of the covering pass, as it runs when all are accepted
  double Taxa = 0;                   // the share of candidates accepted
  double Colunas = 0;                // expected columns of both passes
  double Desvio = 0;                 // standard deviation of the column count; 0 when exact
  double Bytes = 0;                  // about the columns file's size
  double Entradas = 0;               // expected task entries of all columns (the nonzeros)
  bool Exata = false;                // every candidate is accepted, or none: Colunas is the count
  // A count passed 2^64 - 1: the candidates, and (when any is accepted) Colunas and Bytes, are
  // only bounds from below; Exata is then false.
  bool Saturada = false;
  std::vector<int32_t> ForaDasColunas;  // task indices the covering pass drops, when exact
};

// The share of candidates a run accepts: a draw of 0 to 99 at most `percentual`.
double TaxaDeAceite(int32_t percentual);

// Expects `tarefas` generated (Lista ordered); the bounds and the acceptance as TColunas takes
// them.
TEstimativa Estimar(const TTarefas& tarefas, int32_t min_tarefas, int32_t max_tarefas,
                    int32_t percentual);

// The size of the connection graph Estimar builds, counted without building it: links between
// tasks and the longest chain a column may follow.
struct TTamanhoDoGrafo {
  uint64_t Ligacoes = 0;
  uint64_t Comprimento = 0;
};
TTamanhoDoGrafo MedirGrafo(const TTarefas& tarefas, int32_t max_tarefas);

// Throws EVorel when Estimar on this graph would not end within about a second and 100 MB;
// such a graph holds far more chains than the generator's 32-bit counter could take. The
// message names the parameters as `leitor` does.
void RecusarEstimativaCara(const TTamanhoDoGrafo& g, TLeitor leitor = TLeitor::Comando);

// Whether the run would pass the generator's 32-bit column counter, so far beyond it that no
// draw could keep it under: the generator would refuse only after writing that much.
bool PassaDoContador(const TEstimativa& e);
// Throws EVorel for such a run, naming the parameters that shrink it as `leitor` does.
[[noreturn]] void RecusarColunasDemais(TLeitor leitor = TLeitor::Comando);

// The digits of the numbers 1 to n together.
double DigitosAte(double n);

}  // namespace vorel
