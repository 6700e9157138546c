// The instance's parameters, each once: how every reader names it (the tools' option, Python's
// keyword, the card's field), the field it sets and its range; and the command line of
// vorel-gera.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/datahora.h"
#include "driver/instancia.h"

namespace vorel {

// The largest --tarefas and --locais: beyond them the tasks alone, or the trip matrix, pass
// what an estimate may take (a second, 100 MB).
constexpr int32_t MaisTarefas = 10'000;
constexpr int32_t MaisLocais = 500;

// One parameter of an instance. Its default is TParametrosInstancia's own.
struct TParametroDaInstancia {
  // The option every tool that takes the instance's options reads for an integer (vorel-gera,
  // vorel-verifica, vorel-relatorio, vorel-resolve); for a text, the one vorel-verifica reads,
  // or nullptr where no tool takes it.
  const char* Opcao;
  const char* Palavra;                                 // Python's keyword
  const char* Campo;                                   // the card's field, and the JSON's
  int32_t TParametrosInstancia::*Inteiro = nullptr;    // an integer's field, or
  std::string TParametrosInstancia::*Texto = nullptr;  // a text's
  // An integer's range, as the generators take it: from Minimo to Maximo, or to the value of
  // the field MaximoEm when it is given.
  int32_t Minimo = std::numeric_limits<int32_t>::min();
  int32_t Maximo = std::numeric_limits<int32_t>::max();
  int32_t TParametrosInstancia::*MaximoEm = nullptr;
  // vorel-gera's cap, which guards its estimate rather than the generators: 0 for none.
  int32_t Teto = 0;
  // A text's reading, which throws EConversao on a text the generators cannot take, and what
  // it expects.
  TDateTime (*Ler)(std::string_view) = nullptr;
  const char* Espera = nullptr;
};

// The table: adding a parameter is adding its record.
inline constexpr TParametroDaInstancia ParametrosDaInstancia[] = {
    {.Opcao = "--tarefas",
     .Palavra = "tarefas",
     .Campo = "tarefas",
     .Inteiro = &TParametrosInstancia::NumTarefas,
     .Minimo = 0,
     .Teto = MaisTarefas},
    {.Opcao = "--locais",
     .Palavra = "locais",
     .Campo = "locais",
     .Inteiro = &TParametrosInstancia::NumLocais,
     .Minimo = 2,
     .Teto = MaisLocais},
    {.Opcao = "--garagens",
     .Palavra = "garagens",
     .Campo = "garagens",
     .Inteiro = &TParametrosInstancia::NumGaragens,
     .Minimo = 2,
     .MaximoEm = &TParametrosInstancia::NumLocais},
    {.Opcao = "--aceite",
     .Palavra = "aceite",
     .Campo = "aceite",
     .Inteiro = &TParametrosInstancia::PercentualAceite},
    {.Opcao = "--min-tarefas",
     .Palavra = "min_tarefas",
     .Campo = "min_tarefas",
     .Inteiro = &TParametrosInstancia::MinTarefas},
    {.Opcao = "--max-tarefas",
     .Palavra = "max_tarefas",
     .Campo = "max_tarefas",
     .Inteiro = &TParametrosInstancia::MaxTarefas},
    {.Opcao = "--semente",
     .Palavra = "semente",
     .Campo = "semente",
     .Inteiro = &TParametrosInstancia::Semente},
    {.Opcao = nullptr,
     .Palavra = "inicio",
     .Campo = "inicio",
     .Texto = &TParametrosInstancia::Inicio,
     .Ler = LerDataHora,
     .Espera = "uma data e hora DD/MM/AAAA HH:MM"},
    {.Opcao = nullptr,
     .Palavra = "fim",
     .Campo = "fim",
     .Texto = &TParametrosInstancia::Fim,
     .Ler = LerDataHora,
     .Espera = "uma data e hora DD/MM/AAAA HH:MM"},
    {.Opcao = "--margem",
     .Palavra = "margem_final",
     .Campo = "margem_final",
     .Texto = &TParametrosInstancia::MargemFinal,
     .Ler = LerHora,
     .Espera = "uma hora HH:MM (de 00:00 a 23:59)"},
};

// Who names a parameter, and how: the command line by its option ("--garagens"), Python by
// its keyword ("garagens"), a card by its field ("'garagens'").
enum class TLeitor { Comando, Python, Ficha };

std::string NomeDoParametro(const TParametroDaInstancia& e, TLeitor leitor);

// The record of the field `campo` (a member of TParametrosInstancia).
const TParametroDaInstancia& ParametroDoCampo(int32_t TParametrosInstancia::*campo);
const TParametroDaInstancia& ParametroDoCampo(std::string TParametrosInstancia::*campo);

// Why `p` cannot be an instance, in `leitor`'s names: the first parameter out of its range, or,
// `com_tetos`, above vorel-gera's cap; "" when every one holds. The generators refuse no
// parameters that pass.
std::string RecusaDosParametros(const TParametrosInstancia& p, TLeitor leitor,
                                bool com_tetos = false);
// Throws EVorel with RecusaDosParametros, when there is one; `do_grafo`, for a route from the
// parameters alone, with RecusaDoGrafo too.
void ConferirParametros(const TParametrosInstancia& p, TLeitor leitor, bool com_tetos = false,
                        bool do_grafo = false);

// The acceptance from which every candidate is a column, so that the tasks' graph alone gives
// an instance's columns (grafo/grafo.h); below it only the enumeration's draws say which.
constexpr int32_t AceiteDoGrafo = 99;

// Why `p`'s columns cannot come from the tasks' graph, for the routes that solve or check from
// the parameters alone, in `leitor`'s names; "" when they can.
std::string RecusaDoGrafo(const TParametrosInstancia& p, TLeitor leitor);

// The refusal of `valor` above `e`'s cap, in `leitor`'s names; "" when it holds.
std::string RecusaDoTeto(const TParametroDaInstancia& e, TLeitor leitor, int64_t valor);

// Appends the table's integers to a tool's `opcoes`, each read into `p`; `dada` hears each
// option as it is taken. The caps guard vorel-gera's estimate, so they hold only with
// `com_tetos` (a usage error); the ranges are the run's to check, with ConferirParametros.
void AcrescentarOpcoesDaInstancia(std::vector<TOpcao>& opcoes, TParametrosInstancia& p,
                                  std::function<void(const char* opcao)> dada = {},
                                  bool com_tetos = false);

// --margem HH:MM, the horizon's final margin, for the tools that draw the tasks again
// (vorel-verifica, vorel-relatorio; vorel-gera keeps the deliverables'): the table's record,
// a text that is no time refused in its words (a usage error); `dada` hears the option as it
// is taken.
TOpcao OpcaoDaMargem(TParametrosInstancia& p, std::function<void(const char* opcao)> dada = {});

struct TOpcoesGera {
  TParametrosInstancia Parametros;
  std::string Saida;  // empty: NomePadrao
  bool Listagens = false;
  bool Silencioso = false;
  bool IgnorarEspaco = false;
  bool Estimar = false;  // tell the estimate and write nothing
};

// vorel-gera's table, each option read into `o` (--help and --version are the tool's shape's,
// ExecutarFerramenta).
std::vector<TOpcao> OpcoesGera(TOpcoesGera& o);

// vorel-gera's options alone, each value also as --opcao=valor. Throws EUso.
TOpcoesGera LerOpcoes(const std::vector<std::string>& args);

// The columns file name built from every parameter, such as
// "t150_l10_g3_a100_min2_max13_s0.txt".
std::string NomePadrao(const TParametrosInstancia& p);

extern const char* const AjudaGera;

// The instance's options in the --help of the tools that draw the tasks again
// (vorel-verifica, vorel-relatorio): a line each, with its default.
extern const char* const AjudaDaInstancia;

}  // namespace vorel
