// The timetabled tasks: journeys between locations of the trip matrix, on the quarter-hour
// grid, in chronological order, the earliest starting and the latest ending at a depot.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arquivo.h"
#include "common/datahora.h"
#include "trips/viagens.h"

namespace vorel {

struct TTarefa {
  TDateTime Inicio = 0;
  TDateTime Fim = 0;
  TDateTime Duracao = 0;  // Fim - Inicio
  int32_t Origem = 0;     // 1-based location
  int32_t Destino = 0;
  int32_t Custo = 0;
};

class TTarefas {
 public:
  TTarefas();

  int32_t NumTarefas = 150;
  int32_t NumGaragens = 3;  // depots are locations 1 to NumGaragens
  int32_t CustoExtraMin = 0;
  int32_t CustoExtraMax = 30;  // exclusive
  uint32_t Semente = 0;
  TDateTime Inicio;
  TDateTime Fim;
  TDateTime MargemFinal;  // no raw start lies after Fim - MargemFinal
  // A task's number is its position + 1; ordered by OrdenarTarefas after Gerar.
  std::vector<TTarefa> Lista;
  TConsole Console;  // the listing's echo and the closing lines

  // Reseeds and appends NumTarefas tasks drawn on `viagens`, orders them, gives depots to
  // both ends of the horizon, lists them ("arquivos/tarefas.txt" when gravar, Console when
  // exibir) and prints the closing lines there. Throws EVorel, before seeding or opening
  // anything, when the parameters break the limits that keep the draws finite and in bounds.
  void Gerar(const TViagens& viagens, bool gravar, bool exibir);
};

// Start before end, then end before end; false for equal times.
bool TarefaPrecede(const TTarefa& a, const TTarefa& b);

// Stable: tasks with equal times keep the order in which they were drawn, on every machine.
void OrdenarTarefas(std::vector<TTarefa>& lista);

// A raw start snapped to its quarter hour (minute 0-15 -> 0, 16-30 -> 15, 31-45 -> 30,
// 46-59 -> 45), through the same texts as the generator.
TDateTime InicioNoQuarto(TDateTime inicio);

// A raw end snapped to its quarter hour (0 stays, 1-14 -> 15, 15-29 -> 30, 30-44 -> 45,
// 45-59 -> the next full hour).
TDateTime FimNoQuarto(TDateTime fim);

// The task line of the listing, without its line end.
std::string LinhaDaTarefa(int32_t numero, const TTarefa& tarefa);

}  // namespace vorel
