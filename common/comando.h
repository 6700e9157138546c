// The command line of every tool: GNU long options read against a table, one usage error; and
// the one shape of a tool's main around it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/erro.h"

namespace vorel {

// A command line that cannot be taken: its message names the option or the argument. The
// tools print it on one line with the hint and end with status 2.
class EUso : public EVorel {
 public:
  using EVorel::EVorel;
};

// One entry of a tool's table: a switch (Ligar) or an option that takes a value (Tomar).
// An EVorel thrown by either is a usage error.
struct TOpcao {
  TOpcao(const char* nome, std::function<void(const std::string& valor)> tomar)
      : Nome(nome), Tomar(std::move(tomar)) {}
  TOpcao(const char* nome, std::function<void()> ligar, bool final = false)
      : Nome(nome), Ligar(std::move(ligar)), Final(final) {}

  const char* Nome;  // "--tarefas"; a name without "--" ("-h") matches only itself
  std::function<void(const std::string& valor)> Tomar;
  std::function<void()> Ligar;
  bool Final = false;  // --help, --version: the reading stops after it
};

// An option that names a file: an empty name is refused ("--json espera um valor", or what
// `espera` says).
TOpcao OpcaoDeArquivo(const char* nome, std::string& campo, const char* espera = "um valor");

// Reads `args` ("--nome valor" or "--nome=valor") and returns the other arguments, in order.
// "--" ends the options when `operandos`; without them any argument that is not an option is
// refused. Throws EUso.
std::vector<std::string> LerComando(const std::vector<std::string>& args,
                                    std::span<const TOpcao> opcoes, bool operandos = true);

// Every number an option takes goes through one of the two readers below, with one set of
// words: the option, then what it expects and its range, then the value as typed. Neither takes
// a '+', a space, hex, NaN or an infinity.

// Reads `texto` as a whole decimal number (digits, '-' in front) from `minimo` to `maximo`;
// throws EUso ("--fios espera um numero inteiro de 0 a 256, nao '300'").
int64_t LerInteiro(const std::string& opcao, const std::string& texto, int64_t minimo,
                   int64_t maximo);

// The range of a number that is not whole, and what it counts.
struct TFaixa {
  const char* Unidade;  // "segundos", "GiB"; nullptr for a number of no unit
  double Minimo;
  bool AcimaDoMinimo;  // the minimum itself is out ("acima de 0")
  double Maximo;
};

// Reads `texto` as a decimal number (digits, a '.' and an exponent if need be, '-' in front)
// within `faixa`; throws EUso ("--tempo espera um numero de segundos acima de 0 e ate
// 1000000000, nao '1e10'").
double LerDecimal(const std::string& opcao, const std::string& texto, const TFaixa& faixa);

// Flushes standard output: 0, or the reason on standard error and 1 (a full disk, a closed
// pipe), so that no tool reports success for output that was lost.
int ConcluirSaidaPadrao(const char* programa);

// Prints the --version text of `programa` (common/versao.h) and flushes it, as
// ConcluirSaidaPadrao does; returns the status to end with.
int MostrarVersao(const char* programa);

// Prints "programa: mensagem" and the hint on standard error; returns 2, the status of a
// wrong call.
int FalhaDeUso(const char* programa, const std::string& mensagem);

// What a tool's main gives ExecutarFerramenta: its table, the checks of what the table read and
// its run. The shape adds --help and --version to the table.
struct TFerramenta {
  const char* Programa;  // "vorel-mps", in every message and in --version
  std::string Ajuda;     // the --help text
  std::vector<TOpcao> Opcoes = {};
  bool Operandos = true;   // as LerComando takes them
  bool AjudaCurta = true;  // "-h" too (vorel-gera and vorel-resolve never took it)
  // The call's checks once the table has read it, never after --help or --version: throws EUso.
  // None: any operands are taken.
  std::function<void(std::vector<std::string> operandos)> Conferir = {};
  // The run: its status (0, or 1 for a verdict that does not hold); what it throws is a failed
  // run.
  std::function<int()> Executar = {};
};

// Every tool's main through one shape: reads `args` (without the program's name) against the
// table; prints the help or the version (0); a usage error as FalhaDeUso (2); the run, with
// pending temporaries removed on signals, and a failed one on standard error as "programa:
// mensagem" (1); then ConcluirSaidaPadrao, which turns a lost line of a run that succeeded into
// status 1. Returns the status to end with.
int ExecutarFerramenta(const TFerramenta& ferramenta, const std::vector<std::string>& args);

}  // namespace vorel
