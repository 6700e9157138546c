// The command line of vorel-gera.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/comando.h"
#include "driver/instancia.h"

namespace vorel {

// The largest --tarefas and --locais: beyond them the tasks alone, or the trip matrix, pass
// what an estimate may take (a second, 100 MB).
constexpr int32_t MaisTarefas = 10'000;
constexpr int32_t MaisLocais = 500;

// One of vorel-gera's instance options. vorel-verifica, vorel-relatorio and vorel-resolve read
// the same names into the same fields, so that one instance's options serve every tool.
struct TOpcaoDaInstancia {
  const char* Nome;
  int32_t TParametrosInstancia::*Campo;
  int32_t Maximo;  // vorel-gera's cap; 0: none
};

inline constexpr TOpcaoDaInstancia OpcoesDaInstancia[] = {
    {"--tarefas", &TParametrosInstancia::NumTarefas, MaisTarefas},
    {"--locais", &TParametrosInstancia::NumLocais, MaisLocais},
    {"--garagens", &TParametrosInstancia::NumGaragens, 0},
    {"--aceite", &TParametrosInstancia::PercentualAceite, 0},
    {"--min-tarefas", &TParametrosInstancia::MinTarefas, 0},
    {"--max-tarefas", &TParametrosInstancia::MaxTarefas, 0},
    {"--semente", &TParametrosInstancia::Semente, 0},
};

// Appends the table to a tool's `opcoes`, each read into `p`; `dada` hears each name as it is
// taken. The caps guard vorel-gera's estimate, so they hold only with `com_maximos`.
void AcrescentarOpcoesDaInstancia(std::vector<TOpcao>& opcoes, TParametrosInstancia& p,
                                  std::function<void(const char* nome)> dada = {},
                                  bool com_maximos = false);

// --margem HH:MM, the horizon's final margin, for the tools that draw the tasks again
// (vorel-verifica, vorel-relatorio; vorel-gera keeps the deliverables'), refused with one message
// when it is no time; `dada` hears its name as it is taken.
TOpcao OpcaoDaMargem(TParametrosInstancia& p, std::function<void(const char* nome)> dada = {});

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
