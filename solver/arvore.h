// Branch and price: every node's bound from its own column generation, priced by the source
// under the node's decisions, so that no set of columns gathered in advance limits what a node
// sees. Branching is on follow-on flows (task B directly after task A in some chosen column, or
// never), and on single columns only when every flow is whole. Nodes are taken least bound
// first, plunging down one child after a branching; a node whose bound rounds up to the best
// known is closed. Each closed node becomes a leaf of a search-tree certificate with exact
// weights of its own; a tree stopped early still proves the least bound of its open nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "proof/provas.h"
#include "solver/ajustes.h"
#include "solver/controle.h"
#include "solver/fonte.h"
#include "solver/mestre.h"

namespace vorel {

// A solution by column numbers (ascending) with their costs.
struct TSolucaoConhecida {
  int64_t Custo = 0;
  std::vector<int64_t> Numeros;
  std::vector<int32_t> Custos;
};

struct TPedidoDaArvore {
  const TCertificado* Raiz = nullptr;  // the root's exact limite weights
  int64_t Alvo = 0;                    // what they prove, rounded up
  std::span<const double> PesosDaRaiz;  // by row, for the dives
  std::optional<TSolucaoConhecida> Solucao;  // the best known, if any
};

struct TResultadoDaArvore {
  std::optional<TSolucaoConhecida> Solucao;  // the best known at the end
  double PrimeiraSolucao = -1;  // seconds into the run of the tree's first better solution
  bool Completa = false;        // every node closed
  // The tree as a certificate, when every leaf got exact weights: complete, it proves the best
  // solution optimal (or that none exists); stopped early, it proves Limite.
  std::optional<TCertificado> Certificado;
  int64_t Limite = 0;  // what the certificate proves
  int64_t Nos = 0, Folhas = 0;
  std::string Motivo;  // why not complete, when it is not
};

TResultadoDaArvore BuscarComArvore(TMestre& mestre, TFonteDeColunas& fonte,
                                   const TPedidoDaArvore& pedido, const TAjustes& a,
                                   const TControle& controle);

}  // namespace vorel
