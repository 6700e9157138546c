// The dive, a heuristic for a good solution, on the master as a node left it: each step fixes
// the columns the relaxation takes (every one at FixarNoMergulho or more, else the largest),
// their rows taken, and solves the rest again by column generation, priced by the source under
// the fixes. A fractional fix that lifts the dive's rounded bound above the target is taken
// back, its column forbidden instead, a bounded number of times. A dive that ends above the
// target goes back to the fix that raised the bound the most and dives again with that
// column forbidden (a discrepancy), a bounded number of times. Its decisions prove nothing and
// never reach a certificate.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/ajustes.h"
#include "solver/controle.h"
#include "solver/decisao.h"
#include "solver/fonte.h"
#include "solver/mestre.h"

namespace vorel {

struct TPedidoDoMergulho {
  std::vector<TDecisao> Decisoes;  // the node's, kept throughout
  int64_t Alvo = 0;                // the node's rounded bound
  std::optional<int64_t> Teto;     // the best known: a dive that cannot beat it stops
  const TCorteDaRaiz* Corte = nullptr;  // pricing may keep to it (the dive then sees fewer)
  int64_t Voltas = 20;                  // take-backs
  int64_t Discrepancias = 0;            // dives again from the worst fix
  // The root's weights by row: among columns the relaxation takes alike, the one of least
  // reduced cost under them is fixed first.
  std::span<const double> PesosDaRaiz;
  const char* Rotulo = "mergulho";
};

struct TResultadoDoMergulho {
  bool Achou = false;
  int64_t Custo = 0;
  std::vector<int64_t> Numeros;  // ascending
  std::vector<int32_t> Custos;   // in the same order
  // What the dives did, for the log.
  int64_t Passos = 0, Fixadas = 0, Voltas = 0, Discrepancias = 0, Rodadas = 0;
};

// Stops early, with the best found so far, when the control says stop.
TResultadoDoMergulho Mergulhar(TMestre& mestre, TFonteDeColunas& fonte,
                               const TPedidoDoMergulho& pedido, const TAjustes& a,
                               const TControle& controle);

}  // namespace vorel
