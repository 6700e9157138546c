// A dive over the graph itself: the relaxation of what is left is priced by labelling at every
// step, so the dive is never limited to a set of chains gathered in advance. Each step fixes
// the chains the relaxation takes, and the chains through their tasks leave the rest of the
// dive; a fix that lifts the dive's rounded bound above the target is taken back a bounded
// number of times and its chain forbidden instead.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grafo/grafo.h"
#include "grafo/precos.h"
#include "solver/controle.h"

namespace vorel {

// A chain as the dive's master holds it: its number in the file, its cost, and its rows.
struct TCadeiaDoMergulho {
  int64_t Numero = 0;
  int32_t Custo = 0;
  std::vector<uint16_t> Linhas;
};

struct TPedidoDoMergulho {
  bool Cobertura = true;
  // Task number (from 1) of each row; a row's task is in no chain outside the model.
  std::span<const int32_t> TarefaDaLinha;
  // The root's exact weights by task: a tie among the chains to fix goes to the least reduced
  // cost under them.
  std::span<const double> PesosDaRaiz;
  int64_t Alvo = 0;  // the root's rounded bound
  std::vector<TCadeiaDoMergulho> Iniciais;
  // Work, in counts, never in time: the pricing rounds of one step, the chains each adds, the
  // fixes the dive may take back, and the relaxation's value at which a chain is fixed at once.
  int RodadasPorPasso = 40;
  size_t NovasPorRodada = 300;
  int64_t Voltas = 20;
  double Fixar = 0.9;
  double Tolerancia = 1e-7;
  double Inteiro = 1e-6;
  double Arredondamento = 1e-6;
};

struct TResultadoDoMergulho {
  bool Achou = false;
  int64_t Custo = 0;
  std::vector<int64_t> Numeros;  // ascending
  // What the dive did, for the log.
  int64_t Passos = 0, Fixadas = 0, Voltas = 0, Rodadas = 0, Cadeias = 0, Podas = 0;
};

// The covering form's relaxation by the same master, warm from round to round, priced by
// labelling until no chain prices out (no cap on the rounds): its value, its duals by row, the
// chains at a positive value (by number) and every chain the master took. Not complete when
// the control stopped it or a row has no chain.
struct TRaizNoGrafo {
  bool Completa = false;
  double Valor = 0;
  std::vector<double> Duais;
  std::vector<int64_t> Usadas;
  std::vector<TCadeiaDoMergulho> Cadeias;
  int64_t Rodadas = 0;
};
TRaizNoGrafo RelaxarNoGrafo(const TGrafo& grafo, TPrecificadorGrafo& precos,
                            const TPedidoDoMergulho& pedido, const TControle& controle);

// Stops early (with no solution) when the control says stop.
TResultadoDoMergulho MergulharNoGrafo(const TGrafo& grafo, TPrecificadorGrafo& precos,
                                      const TPedidoDoMergulho& pedido, const TControle& controle);

}  // namespace vorel
