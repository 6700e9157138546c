/*
 * Reduces per-task chain reaches to the lengths a column may have, hands out uncovered tasks in
 * the order added, and sums chains in TDateTime. The reaches feed MaisLonga, whose result caps
 * TComprimentos. The uncovered set pairs an append-only order with presence flags, so a removal
 * leaves its entry behind.
 */
#include "columns/regras.h"

#include "columns/linhas.h"
#include "common/erro.h"

namespace vorel {

std::vector<int32_t> MaioresCadeias(const std::vector<std::vector<int32_t>>& sucessores) {
  return MaioresCadeias(sucessores.size(), [&sucessores](size_t i, auto&& seguinte) {
    for (const int32_t j : sucessores[i]) seguinte(j);
  });
}

uint64_t MaisLonga(std::span<const int32_t> alcance) {
  return alcance.empty() ? 0
                         : static_cast<uint64_t>(*std::max_element(alcance.begin(), alcance.end()));
}

TComprimentos ComprimentosDasColunas(int32_t min_tarefas, int32_t max_tarefas,
                                     const std::vector<int32_t>& alcance) {
  const TComprimentos c(min_tarefas, max_tarefas, MaisLonga(alcance));
  // The test is on Maior, not the graph's longest chain: with chains of 3000 tasks and max_tarefas
  // 10, Maior is 10 and the run goes on.
  if (c.Maior > TLinhasColunas::MaximoTarefas)
    throw EVorel(Formatar("cadeias de mais de %zu tarefas nao sao suportadas; limite MaxTarefas.",
                          TLinhasColunas::MaximoTarefas));
  return c;
}

void TNaoCobertas::Adicionar(int32_t tarefa) {
  const auto i = static_cast<size_t>(tarefa);
  if (i >= presente_.size()) presente_.resize(i + 1, 0);
  if (presente_[i] != 0) return;
  presente_[i] = 1;
  ordem_.push_back(tarefa);
  ++quantas_;
}

// The head moves forward past entries whose flag Remover cleared: after adding 4, 5, 6 and
// removing 4 and 5, it stops at 6.
int32_t TNaoCobertas::Primeira() {
  while (presente_[static_cast<size_t>(ordem_[cabeca_])] == 0) ++cabeca_;
  return ordem_[cabeca_];
}

TSomasDaCadeia<TDateTime> SomasDaCadeia(std::span<const int32_t> cadeia,
                                        const std::vector<TTarefa>& lista) {
  const auto tarefa = [&lista](int32_t t) -> const TTarefa& {
    return lista[static_cast<size_t>(t)];
  };
  return SomarCadeia(
      cadeia, [&](int32_t t) { return tarefa(t).Custo; },
      [&](int32_t t) { return tarefa(t).Inicio; }, [&](int32_t t) { return tarefa(t).Fim; });
}

}  // namespace vorel
