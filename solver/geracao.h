// The column generation loop, the one every part of a solve runs: solve the master, ask the
// source for columns under its duals (smoothed towards the best duals found, which takes far
// fewer rounds than pricing at the master's own), add them, until no column prices out, the
// node's rounded bound is settled, or the bound passes a cutoff. Each pricing also gives a
// Lagrangian bound, valid for the whole node however far the master is from its optimum.
// A master that still needs its artificials goes through phase one, priced without costs,
// whose duals prove the node infeasible (or show the penalty too low, and it is raised).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "solver/ajustes.h"
#include "solver/controle.h"
#include "solver/decisao.h"
#include "solver/fonte.h"
#include "solver/mestre.h"

namespace vorel {

struct TPedidoDaGeracao {
  const TRegrasDoNo* Regras = nullptr;
  const TCorteDaRaiz* Corte = nullptr;  // for pricing: only columns within it need come
  // Stop once the node's bound rounds up to this (the best known solution: nothing below it
  // lies here).
  std::optional<int64_t> Teto;
  // Stop once the bound rounds up to the master's value rounded up: the node's rounded bound
  // can rise no further. Off, the loop runs to the master's optimum (a dive's fixing reads it).
  bool ParaNoArredondado = true;
  // The cost of the columns a dive holds at 1: its bound is theirs plus that of what is left
  // (the rows not taken).
  double Fixo = 0;
  // Smoothing pays where the duals have far to go (a root, a node); a dive's step starts from
  // its master's last duals, close to where they end.
  bool Suavizar = true;
  // Columns asked for per round (0: the settings' share per row).
  size_t Novas = 0;
  // The first solve under the node's rules by the dual simplex (TMestre::Aplicar).
  bool Dual = false;
  // Rounds of pricing at most (0: no limit): a dive's step stops there, its master near enough.
  int64_t MaxRodadas = 0;
  // Tells the log which node this is ("raiz", "no 12"); empty: no log.
  const char* Rotulo = "";
};

struct TNoResolvido {
  enum class TEstado { Resolvido, Inviavel, Cortado, Parado };
  TEstado Estado = TEstado::Parado;
  double Valor = 0;  // the master's, at the last solve
  // The best bound found, and the duals that gave it (rows, then extra rows): for Inviavel,
  // phase one's; Menor the least reduced cost under them, for the certificate.
  double Limite = -std::numeric_limits<double>::infinity();
  std::vector<double> Pesos;
  double Menor = 0;
  bool Otimo = false;  // no column prices out under the master's own duals
  int64_t Rodadas = 0;
};

// The bound the weights `pesos` (rows, then the rules' extra rows, each of right-hand side 1)
// prove over the rows `regras` does not take, when the least reduced cost of any column the
// rules allow is `menor`: their total when `menor` is 0 or more; else, in the covering, the
// total scaled by c/(c - menor) (c the least column cost, above 0), in the partition the total
// less `menor` for each of the most columns a partition can hold (rows / fewest rows of a
// column).
double LimiteLagrangiano(std::span<const double> pesos, double menor, const TRegrasDoNo& regras,
                         int32_t linhas, const TFigurasDaFonte& figuras);
// The weights that prove that bound: every column within its cost under them, up to rounding.
std::vector<double> PesosDoLimite(std::span<const double> pesos, double menor, TModelo modelo,
                                  int32_t linhas, const TFigurasDaFonte& figuras);

TNoResolvido Gerar(TMestre& mestre, TFonteDeColunas& fonte, const TPedidoDaGeracao& pedido,
                   const TAjustes& a, const TControle& controle);

}  // namespace vorel
