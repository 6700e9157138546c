/*
 * Copies one set of parameters into a trip generator and a task generator, silences both, then
 * draws the trips before the tasks that depend on them.
 */
#include "driver/instancia.h"

#include "common/arquivo.h"

namespace vorel {

TTarefas GerarTarefas(const TParametrosInstancia& p, bool listagens) {
  TViagens viagens;
  viagens.NumLocais = p.NumLocais;
  // Both generators take the same seed; a negative one wraps, -1 becoming 4294967295.
  viagens.Semente = static_cast<uint32_t>(p.Semente);
  TTarefas tarefas;
  tarefas.Semente = static_cast<uint32_t>(p.Semente);
  tarefas.NumTarefas = p.NumTarefas;
  tarefas.NumGaragens = p.NumGaragens;
  tarefas.Inicio = LerDataHora(p.Inicio);
  tarefas.Fim = LerDataHora(p.Fim);
  tarefas.MargemFinal = LerHora(p.MargemFinal);
  // The generators' closing lines are the deliverables' alone.
  viagens.Console = TConsole::Nulo();
  tarefas.Console = TConsole::Nulo();
  viagens.Gerar(listagens, false);
  tarefas.Gerar(viagens, listagens, false);
  return tarefas;
}

}  // namespace vorel
