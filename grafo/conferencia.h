// Checking exact weights against every column of an instance drawn from its parameters, with
// no file: one forward pass over the connection graph in integers, which finds the column that
// breaks the weights the most. It shares no code with the pricing, so that one fault cannot
// pass both; only the numbering of columns is common.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grafo/grafo.h"

namespace vorel {

__extension__ typedef __int128 TInteiroLargo;

// A branching decision on a follow-on pair, over the weights' denominator.
struct TSeguidaExata {
  enum class TRegra { Proibida, Forcada, Livre };  // as TSeguida's
  int32_t A = 0;                                   // task indices
  int32_t B = 0;
  TRegra Regra = TRegra::Proibida;
  int64_t Peso = 0;  // numerator, added to the weights of a column with B right after A
};

struct TPesosExatos {
  int64_t Denominador = 1;     // >= 1
  std::vector<int64_t> Pesos;  // numerators, by task index
  std::vector<TSeguidaExata> Seguidas;
  // Every column's weights at most 0 (a proof that no partition exists) instead of at most
  // its cost.
  bool Inviavel = false;
};

// A column whose weights add up to more than they may.
struct TQuebra {
  int64_t Numero = 0;
  std::vector<int32_t> Tarefas;  // task indices
  int32_t Custo = 0;
  // The weights' numerators less the cost times the denominator (less 0 for Inviavel): > 0.
  TInteiroLargo Excesso = 0;
};

// A tree's root cut: a solution below it holds only columns whose slack under the root's
// weights (cost times Denominador, less the numerators) is at most Folga, and only those need
// respect a leaf.
struct TCorteExato {
  int64_t Denominador = 1;     // >= 1
  std::vector<int64_t> Pesos;  // numerators, by task index
  TInteiroLargo Folga = 0;
};

// A column that breaks `pesos` by the most, or none when every column the pairs allow (and
// that lies within `corte`, when given) respects them. Throws EVorel when the weights do not
// match the tasks or a pair names no task.
std::optional<TQuebra> ColunaQueQuebra(const TGrafo& grafo, const TPesosExatos& pesos,
                                       const TCorteExato* corte = nullptr);

// "a coluna N (tarefas a b c) ...": the refusal naming the breaking column, tasks from 1.
std::string TextoDaQuebra(const TQuebra& q, const TPesosExatos& pesos);

}  // namespace vorel
