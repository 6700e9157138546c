// Every threshold of a solve in one place. The search decides on counts of work (columns,
// nodes, scans), never on the clock, so that a file takes the same path on any machine;
// the clock only ends a run (--tempo, Ctrl-C).
#pragma once

#include <cstdint>
#include <vector>

namespace vorel {

struct TAjustes {
  // The largest set of columns the integer step (branch and cut) takes; the memory plan
  // (solver/memoria.h) may allow fewer, but never fewer than MinColunasInteiro.
  int64_t MaxColunasInteiro = 400'000;
  int64_t MinColunasInteiro = 10'000;
  // What the integer step holds per column of its set (the branch and cut's copies of the
  // matrix, its cuts and its nodes), for the memory plan to size the set: 1.3 to 11.8 kB
  // measured on the vorel100 and 200-task files, sets of 25 000 to 400 000 columns.
  int64_t BytesPorColunaDoInteiro = 12'288;
  // Memory a solve keeps aside beyond its columns (solver/memoria.h): the linear and integer
  // steps on their smallest sets, and read in passes also the linear bound's pool.
  int64_t ReservaEmMemoria = int64_t{128} << 20;
  int64_t ReservaEmPassagens = int64_t{160} << 20;
  // The first integer step (branch and cut) takes the columns of least reduced cost under the
  // root's weights: at least this many, or this many per row.
  int64_t ColunasIniciais = 40'000;
  int64_t ColunasPorLinha = 250;
  // While a step capped at the rounded bound finds nothing, the set grows this many times,
  // up to the largest set the step takes (the memory plan's ColunasDoInteiro).
  int64_t Crescimento = 4;
  // Nodes of branch and cut the first capped step may take; each larger set gets this many
  // times more.
  int64_t NosIniciais = 100;
  int64_t CrescimentoDosNos = 2;
  // The exact set (no column outside it can be in a solution at the rounded bound) is
  // searched again with twice the nodes while nodes times its columns stay within this.
  double TrabalhoNoConjuntoExato = 1e7;
  // Nodes of the step that searches the capped steps' last set once more for anything cheaper
  // than the best known, before branch and price.
  int64_t NosHeuristica = 500;

  // The column generation (solver/geracao.h), at the root, in every dive step and every node.
  // Columns added to the master per pricing round: this many per row, within the bounds.
  int64_t NovasPorLinha = 2;
  int64_t NovasMinimo = 300, NovasMaximo = 2'000;
  // The duals priced at are this share of the best duals found (those of the best Lagrangian
  // bound) and the rest the master's own: far fewer rounds than pricing at the master's alone.
  double Suavizacao = 0.7;
  // A master past this many columns, at least, or this many per row, drops half of those out
  // of its basis.
  int64_t TetoDoMestreMinimo = 10'000, TetoDoMestrePorLinha = 25;
  // A dive's step prices this many rounds at most before it fixes again, this many columns a
  // round: its master moves little from fix to fix.
  int64_t RodadasPorPasso = 40, NovasNoMergulho = 300;
  // The log gets a line every this many rounds of a root's column generation.
  int64_t RodadasPorRegistro = 20;
  // The dive after the root goes back this many times to its worst fix when it ends above the
  // bound; the tree dives from a node every this many nodes, going back this many times.
  int64_t DiscrepanciasNaRaiz = 4;
  // Off, the integer step and the tree start from the root at once (tests of those phases).
  bool MergulharNaRaiz = true;
  int64_t MergulhoACadaNos = 50, DiscrepanciasNaArvore = 1;
  // A tree node prices this many rounds at most: past them it branches on its master as it
  // stands, with the best bound its rounds proved (the last rounds of a node move its bound
  // least and cost the most).
  int64_t RodadasPorNo = 30;

  // Branch and price.
  // A column prices out when its reduced cost is below -Tolerancia.
  double Tolerancia = 1e-7;
  // A value within this of a whole number is whole (the LP's x, the follow-on flows).
  double Inteiro = 1e-6;
  // A bound within this above a whole number is taken as that number before rounding up.
  double Arredondamento = 1e-6;
  // The first dive fixes at once every follow-on pair whose flow reaches this (and always the
  // largest).
  double FixarNoMergulho = 0.9;
  // Quick dives before the others, each over the columns whose root reduced cost leaves room
  // for a solution this fraction above the rounded bound (and at least 1 above it), the next
  // only while none has reached that bound: a small master, priced over those columns alone,
  // so each ends in seconds. Each may take back this many batches that raised its rounded bound. A
  // solution at the rounded bound is optimal; one above it answers only if the search ends with
  // nothing better, for the search never sees it and takes the same path with or without it. Empty:
  // no quick dive.
  std::vector<double> FolgasDoMergulhoRapido = {1e-4, 1e-3};
  int64_t VoltasDoMergulhoRapido = 20;
  // Columns of least reduced cost under the root's weights that start the branch and price's
  // master, per row.
  int64_t ColunasDoMestrePorLinha = 20;
  // Nodes the search may solve before it gives up with what it knows; 0 without limit.
  int64_t MaxNos = 0;
  // A tree is checked against the columns file itself (the verifier's own pass) when its
  // leaves times the columns stay within this; above it, against the columns held in memory.
  int64_t ConferirNoArquivoAte = 400'000'000;

  // A file read in passes (solver/fluxo.h): the pool of its linear bound starts with this many
  // columns of least cost per task for each row, and each pass adds the columns of most
  // negative reduced cost, this many per row within the bounds.
  int SementesDoFluxo = 10;
  int64_t NovasPorPassagemPorLinha = 100;
  int64_t NovasPorPassagemMinimo = 5'000, NovasPorPassagemMaximo = 200'000;
  // The dive over a file read in passes takes this many columns per row (at least the largest
  // set of the integer step), of least root reduced cost.
  int64_t ColunasDoMergulhoPorLinha = 50'000;
  // Bytes of a stretch of the file, which one thread reads and then hands back.
  int64_t BytesPorFatia = int64_t{4} << 20;
};

}  // namespace vorel
