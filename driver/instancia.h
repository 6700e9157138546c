// The run's instance parameters and regenerating its task set, for the companion tools.
#pragma once

#include <cstdint>
#include <string>

#include "tasks/tarefas.h"
#include "trips/viagens.h"

namespace vorel {

// The parameters of a run: the driver sets the first five and the acceptance (the others are
// the generators' defaults); the companion tools may change any of them.
struct TParametrosInstancia {
  int32_t NumLocais = 10;
  int32_t NumTarefas = 150;
  int32_t NumGaragens = 3;
  std::string Inicio = "01/01/2006 08:00";
  std::string Fim = "04/01/2006 08:00";
  std::string MargemFinal = "09:01";
  int32_t MinTarefas = 2;
  int32_t MaxTarefas = 13;
  int32_t PercentualAceite = 100;  // the column generator's; the deliverables set 100 or 50
  int32_t Semente = 0;             // of all three generators
};

// Draws the trip matrix and the tasks as a run does, without their console lines; with
// listagens, the generators also write "arquivos/viagens.txt" and "arquivos/tarefas.txt".
TTarefas GerarTarefas(const TParametrosInstancia& p, bool listagens = false);

}  // namespace vorel
