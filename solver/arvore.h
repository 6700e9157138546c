// Branch and price over CLP: every node's relaxation solved again by column generation over
// every column the node allows, branching on follow-on pairs (task B directly after task A in
// some chosen duty, or never) and, when those are all whole, on single columns. Each node
// closed becomes a leaf of a search-tree certificate with exact weights of its own.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "proof/provas.h"
#include "solver/ajustes.h"
#include "solver/carga.h"
#include "solver/controle.h"

namespace vorel {

struct TBuscaArvore {
  bool TemSolucao = false;
  int64_t Custo = 0;
  std::vector<int64_t> Colunas;  // file columns (from 0), ascending
  double PrimeiraSolucao = -1;   // seconds into the run of its first solution
  bool Completa = false;         // every node closed: nothing costs less than Custo, or no
                                 // solution at all when TemSolucao is false
  std::optional<TCertificado> Certificado;  // the tree, its leaves' weights made exact
  int64_t Nos = 0;                          // nodes whose relaxation was solved
  int64_t Mergulho = 0;                     // relaxations solved by the first dive
  int64_t Folhas = 0;
  std::string Motivo;  // why no complete tree, when there is none
};

// A dive: a heuristic for a good solution, fixing the columns the relaxation takes.
struct TMergulho {
  // Over the columns that leave room below the known solution alone.
  bool NoCorte = false;
  // Over the columns whose root reduced cost is at most this, from the start.
  double Folga = std::numeric_limits<double>::infinity();
  // Batches that raised the dive's rounded bound that it may take back, forbidding the batch's
  // first column instead of fixing it.
  int64_t Voltas = 0;
};

// A dive from the columns `mestre` (a start for its master) and an optional known solution,
// until its solution is whole, it cannot beat the known one, or `controle` says stop.
// `rc_raiz` and `limite_raiz` come from the root's exact weights.
TBuscaArvore Mergulhar(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                       const TControle& controle, const std::vector<int64_t>& mestre,
                       const std::vector<double>& rc_raiz, double limite_raiz,
                       const std::optional<std::vector<int64_t>>& solucao,
                       const TMergulho& mergulho);

// The branch and price from the same start, until the tree closes or `controle` says stop:
// once a solution is known, only columns whose root reduced cost leaves room below its cost
// take part, and the tree certificate carries `raiz` as its cut.
TBuscaArvore BuscarComArvore(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                             const TControle& controle, const std::vector<int64_t>& mestre,
                             const std::vector<double>& rc_raiz, double limite_raiz,
                             const TCertificado* raiz,
                             const std::optional<std::vector<int64_t>>& solucao);

}  // namespace vorel
