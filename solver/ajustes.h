// Every threshold of a solve in one place, and every setting's record: its name, range and
// who takes it, from which come vorel-resolve's options and help, Python's keywords, the
// JSON's options and the one check of them all. The search decides on counts of work
// (columns, nodes, scans), never on the clock, so that a file takes the same path on any
// machine; the clock only ends a run (--tempo, Ctrl-C).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/comando.h"

namespace vorel {

struct TOpcoesResolucao;

// Each field has its record in the table of ajustes.cpp, next to the others in this order: a
// field added without one fails to compile there.
struct TAjustes {
  // The largest set of columns the integer step (branch and cut) takes; the memory plan
  // (solver/memoria.h) may allow fewer, but never fewer than MinColunasInteiro.
  int64_t MaxColunasInteiro = 400'000;
  int64_t MinColunasInteiro = 10'000;
  // What the integer step holds per column of its set (the branch and cut's copies of the
  // matrix, its cuts and its nodes), for the memory plan to size the set: 1.3 to 11.8 kB
  // measured on the vorel100 and 200-task files, sets of 25 000 to 400 000 columns.
  int64_t BytesPorColunaDoInteiro = 12'288;
  // Memory a solve keeps aside beyond its columns (solver/memoria.h): the linear and integer
  // steps on their smallest sets, and read in passes also the linear bound's pool.
  int64_t ReservaEmMemoria = int64_t{128} << 20;
  int64_t ReservaEmPassagens = int64_t{160} << 20;
  // What a master holds at its largest, beyond what the plan counts per column: its LP, its
  // rows (part of a source's floor, solver/resolucao.cpp).
  int64_t ReservaDoMestre = int64_t{64} << 20;
  // The first integer step (branch and cut) takes the columns of least reduced cost under the
  // root's weights: at least this many, or this many per row.
  int64_t ColunasIniciais = 40'000;
  int64_t ColunasPorLinha = 250;
  // While a step capped at the rounded bound finds nothing, the set grows this many times,
  // up to the largest set the step takes (the memory plan's ColunasDoInteiro).
  int64_t Crescimento = 4;
  // Nodes of branch and cut the first capped step may take; each larger set gets this many
  // times more.
  int64_t NosIniciais = 100;
  int64_t CrescimentoDosNos = 2;
  // The exact set (no column outside it can be in a solution at the rounded bound) is
  // searched again with twice the nodes while nodes times its columns stay within this.
  double TrabalhoNoConjuntoExato = 1e7;
  // Nodes of the step that searches the capped steps' last set once more for anything cheaper
  // than the best known, before branch and price.
  int64_t NosHeuristica = 500;

  // The column generation (solver/geracao.h), at the root, in every dive step and every node.
  // Columns added to the master per pricing round: this many per row, within the bounds.
  int64_t NovasPorLinha = 2;
  int64_t NovasMinimo = 300, NovasMaximo = 2'000;
  // The duals priced at are this share of the best duals found (those of the best Lagrangian
  // bound) and the rest the master's own: far fewer rounds than pricing at the master's alone.
  double Suavizacao = 0.7;
  // A master past this many columns, at least, or this many per row, drops half of those out
  // of its basis.
  int64_t TetoDoMestreMinimo = 10'000, TetoDoMestrePorLinha = 25;
  // A dive's step prices this many rounds at most before it fixes again, this many columns a
  // round: its master moves little from fix to fix.
  int64_t RodadasPorPasso = 40, NovasNoMergulho = 300;
  // The log gets a line every this many rounds of a root's column generation.
  int64_t RodadasPorRegistro = 20;
  // The dive after the root goes back this many times to its worst fix when it ends above the
  // bound; the tree dives from a node every this many nodes, going back this many times.
  int64_t DiscrepanciasNaRaiz = 4;
  // Off, the integer step and the tree start from the root at once (tests of those phases).
  bool MergulharNaRaiz = true;
  int64_t MergulhoACadaNos = 50, DiscrepanciasNaArvore = 1;
  // A tree node prices this many rounds at most: past them it branches on its master as it
  // stands, with the best bound its rounds proved (the last rounds of a node move its bound
  // least and cost the most).
  int64_t RodadasPorNo = 30;

  // Branch and price.
  // A column prices out when its reduced cost is below -Tolerancia.
  double Tolerancia = 1e-7;
  // A value within this of a whole number is whole (the LP's x, the follow-on flows).
  double Inteiro = 1e-6;
  // A bound within this above a whole number is taken as that number before rounding up.
  double Arredondamento = 1e-6;
  // The first dive fixes at once every follow-on pair whose flow reaches this (and always the
  // largest).
  double FixarNoMergulho = 0.9;
  // Quick dives before the others, each over the columns whose root reduced cost leaves room
  // for a solution this fraction above the rounded bound (and at least 1 above it), the next
  // only while none has reached that bound: a small master, priced over those columns alone,
  // so each ends in seconds. Each may take back this many batches that raised its rounded bound. A
  // solution at the rounded bound is optimal; one above it answers only if the search ends with
  // nothing better, for the search never sees it and takes the same path with or without it. Empty:
  // no quick dive.
  std::vector<double> FolgasDoMergulhoRapido = {1e-4, 1e-3};
  int64_t VoltasDoMergulhoRapido = 20;
  // Columns of least reduced cost under the root's weights that start the branch and price's
  // master, per row.
  int64_t ColunasDoMestrePorLinha = 20;
  // Nodes the search may solve before it gives up with what it knows; 0 without limit.
  int64_t MaxNos = 0;
  // A tree is checked against the columns file itself (the verifier's own pass) when its
  // leaves times the columns stay within this; above it, against the columns held in memory.
  int64_t ConferirNoArquivoAte = 400'000'000;

  // A file read in passes (solver/fluxo.h): the pool of its linear bound starts with this many
  // columns of least cost per task for each row, and each pass adds the columns of most
  // negative reduced cost, this many per row within the bounds.
  int SementesDoFluxo = 10;
  int64_t NovasPorPassagemPorLinha = 100;
  int64_t NovasPorPassagemMinimo = 5'000, NovasPorPassagemMaximo = 200'000;
  // The dive over a file read in passes takes this many columns per row (at least the largest
  // set of the integer step), of least root reduced cost.
  int64_t ColunasDoMergulhoPorLinha = 50'000;
  // Bytes of a stretch of the file, which one thread reads and then hands back.
  int64_t BytesPorFatia = int64_t{4} << 20;
};

// Who takes a setting: vorel-resolve's command line, Python's resolver, both, or neither (a
// tuning number of the engine's, held to its range all the same).
enum class TEntrada : unsigned { Nenhuma = 0, Comando = 1, Python = 2, Ambas = 3 };

// The field a record reads and writes: one of TAjustes's, or a number of the run's options.
using TCampoDoAjuste =
    std::variant<int64_t TAjustes::*, int TAjustes::*, double TAjustes::*, bool TAjustes::*,
                 std::vector<double> TAjustes::*, std::optional<double> TOpcoesResolucao::*,
                 int TOpcoesResolucao::*, int64_t TOpcoesResolucao::*>;

// One setting of a solve. Its default is its field's own, in TAjustes or TOpcoesResolucao.
struct TAjuste {
  // Python's keyword and the JSON's field; the command line's option is "--" and the name
  // with '-' for '_' ("max_nos", "--max-nos").
  const char* Nome;
  TCampoDoAjuste Campo;
  TEntrada Entrada = TEntrada::Nenhuma;
  // For --help: the value's name and what the setting does.
  const char* Valor = nullptr;
  const char* Ajuda = nullptr;
  // What the field's none (0, or no value) means, where it leaves the choice to the solver (or
  // sets no limit): then it is always taken, the JSON gives it as null and Python as None.
  const char* Nenhum = nullptr;
  // A whole number's range, as LerInteiro takes it.
  int64_t Minimo = 0;
  int64_t Maximo = std::numeric_limits<int64_t>::max();
  // A number that is not whole: its unit and range, as LerDecimal takes them; and an integer
  // field read that way, in units of Escala of its own (bytes in a GiB).
  TFaixa Faixa{};
  int64_t Escala = 0;
};

// The records: the run's numbers first, then every field of TAjustes in its order.
std::span<const TAjuste> RegistrosDosAjustes();
// The record named `nome`, or nullptr.
const TAjuste* AjusteDeNome(std::string_view nome);
bool TomaAjuste(const TAjuste& a, TEntrada quem);
// How `quem` names `a`: the command line by its option ("--max-nos"), the others by its name.
std::string NomeDoAjuste(const TAjuste& a, TEntrada quem);
// Whether `a` takes whole numbers (LerInteiro) rather than decimals (LerDecimal).
bool AjusteInteiro(const TAjuste& a);

// Reads `texto` into `o`'s field of `a` as the command line reads an option's value, by the
// one reader of numbers with `a`'s range, named as `quem` names it; a list as its numbers
// between commas. Throws EUso ("--fios espera um numero inteiro de 0 a 256, nao '300'"), also
// for a switch, which no text sets.
void TomarAjuste(const TAjuste& a, const std::string& texto, TEntrada quem, TOpcoesResolucao& o);
// `v` as a text that reads back as `v` exactly, as short as "%.15g" gives it where it can.
std::string TextoDoNumero(double v);

// The records vorel-resolve takes, appended to its table of options, each read into `o`.
void AcrescentarOpcoesDosAjustes(std::vector<TOpcao>& opcoes, TOpcoesResolucao& o);
// Their lines of vorel-resolve's --help, each with its default in parentheses.
std::string AjudaDosAjustes();

// A setting's value as the JSON and Python give it: none, a whole number, or another.
struct TValorDoAjuste {
  enum class TTipo { Nenhum, Inteiro, Decimal };
  TTipo Tipo = TTipo::Nenhum;
  int64_t Inteiro = 0;
  double Decimal = 0;
};
// `a`'s value in `o`, in the unit its option reads (GiB to the millionth): none for a none
// that Nenhum names, and for an optional without a value.
TValorDoAjuste ValorDoAjuste(const TAjuste& a, const TOpcoesResolucao& o);
// That of the field's default.
TValorDoAjuste PadraoDoAjuste(const TAjuste& a);
// The options some tool takes, by name, as `o` holds them: the JSON's `opcoes`.
std::vector<std::pair<const char*, TValorDoAjuste>> OpcoesDadas(const TOpcoesResolucao& o);

// Every setting of `opcoes` against its range, and against the others where one bounds
// another (a minimum not above its maximum): empty when all hold, else the message of the
// first that does not, naming the settings as `quem` names them. The command line, the Python
// module and the solve itself all ask here, so that a value is refused with the same words
// everywhere.
std::string ConferirOpcoes(const TOpcoesResolucao& opcoes, TEntrada quem = TEntrada::Nenhuma);

// The solve's memory budget, which the command line (--memoria) and Python (memoria=) take in
// GiB and the solver in bytes, down to 0.001 GiB: a figure that rounds to 0 bytes would mean
// no limit at all.
inline constexpr TFaixa FaixaDaMemoria{"GiB", 0.001, false, 1e6};
inline constexpr int64_t BytesPorGiB = int64_t{1} << 30;
// `texto` in GiB as bytes, read by LerDecimal as `nome` ("--memoria", "memoria"); throws EUso
// naming it, its range and the text.
int64_t LerMemoria(const std::string& nome, const std::string& texto);
// Bytes back in GiB, to the millionth, as the JSON gives the setting.
double MemoriaEmGiB(int64_t bytes);

}  // namespace vorel
