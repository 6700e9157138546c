// The command line of vorel-gera.
#pragma once

#include <string>
#include <vector>

#include "common/comando.h"
#include "driver/instancia.h"

namespace vorel {

// The largest --tarefas and --locais: beyond them the tasks alone, or the trip matrix, pass
// what an estimate may take (a second, 100 MB).
constexpr int32_t MaisTarefas = 10'000;
constexpr int32_t MaisLocais = 500;

struct TOpcoesGera {
  TParametrosInstancia Parametros;
  std::string Saida;  // empty: NomePadrao
  bool Listagens = false;
  bool Silencioso = false;
  bool IgnorarEspaco = false;
  bool Estimar = false;  // tell the estimate and write nothing
  bool Ajuda = false;
  bool Versao = false;
};

// GNU long options, each value also as --opcao=valor; --help and --version end the reading.
// Throws EUso.
TOpcoesGera LerOpcoes(const std::vector<std::string>& args);

// The columns file name built from every parameter, such as
// "t150_l10_g3_a100_min2_max13_s0.txt".
std::string NomePadrao(const TParametrosInstancia& p);

extern const char* const AjudaGera;

}  // namespace vorel
