// The settings of a solve against their ranges: one check, and one message for each setting,
// for the command line, the Python module and the solve itself.
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "common/erro.h"
#include "solver/resolucao.h"

namespace vorel {
namespace {

// Every setting with a range: its name (as the Python module and the JSON spell it), what it
// expects, and whether the value holds.
struct TRegraDeAjuste {
  const char* Nome;
  // Completes the sentence "<name> espera ...", so it is worded as a noun phrase with no full
  // stop.
  const char* Espera;
};
// Row i here describes row i of `casos` in ConferirOpcoes: a setting must be added, moved or
// removed in both at the same place.
constexpr TRegraDeAjuste Regras[] = {
    {"tempo", "um numero de segundos acima de 0"},
    {"fios", "um inteiro de 0 a 256 (0: os processadores da maquina)"},
    {"max_colunas", "um inteiro acima de 0"},
    {"min_colunas", "um inteiro acima de 0"},
    {"memoria", "um numero de bytes, 0 ou mais (0: o que a maquina permite)"},
    {"colunas_do_fluxo", "um inteiro, 0 ou mais (0: o que o plano de memoria deixa)"},
    {"colunas_iniciais", "um inteiro acima de 0"},
    {"colunas_por_linha", "um inteiro, 0 ou mais"},
    {"crescimento", "um inteiro acima de 1"},
    {"nos_iniciais", "um inteiro acima de 0"},
    {"crescimento_dos_nos", "um inteiro acima de 0"},
    {"tolerancia", "um numero acima de 0 e abaixo de 0.001"},
    {"inteiro", "um numero acima de 0 e abaixo de 0.001"},
    {"arredondamento", "um numero acima de 0 e abaixo de 0.001"},
    {"fixar_no_mergulho", "um numero acima de 0.5 e ate 1"},
    {"folgas_do_mergulho_rapido", "numeros acima de 0"},
    {"colunas_do_mestre_por_linha", "um inteiro acima de 0"},
    {"max_nos", "um inteiro, 0 ou mais (0: sem limite)"},
    {"sementes_do_fluxo", "um inteiro acima de 0"},
    {"bytes_por_fatia", "um inteiro acima de 0"},
    {"bytes_por_coluna_do_inteiro", "um inteiro acima de 0"},
};

// Fifteen digits give back a decimal as it was typed: 0.1 prints as 0.1, where seventeen would
// show its binary error.
std::string Numero(double v) { return Formatar("%.15g", v); }
// A plain int would be ambiguous between the two overloads, which is why ConferirOpcoes widens
// Fios and SementesDoFluxo to int64_t first.
std::string Numero(int64_t v) { return Formatar("%lld", static_cast<long long>(v)); }

}  // namespace

// Only builds the message; raising it is up to the caller. A name outside Regras gets the general
// wording, without a range.
std::string AjusteInvalido(const std::string& nome, const std::string& valor) {
  for (const TRegraDeAjuste& r : Regras)
    if (nome == r.Nome) return Formatar("%s espera %s: '%s'", r.Nome, r.Espera, valor.c_str());
  return Formatar("%s: valor invalido: '%s'", nome.c_str(), valor.c_str());
}

// Returns the message for the first setting out of range, in the order of Regras, or an empty text
// when all of them hold.
std::string ConferirOpcoes(const TOpcoesResolucao& o) {
  const TAjustes& a = o.Ajustes;
  // Both ends are excluded, so 0 and 0.001 fail; NaN fails too, as its comparisons are false.
  const auto pequeno = [](double v) { return v > 0 && v < 1e-3; };
  std::optional<double> folga_ruim;
  // Written as !(f > 0) and not f <= 0 so that NaN counts as bad. The first bad value is kept for
  // the message, and an empty list passes.
  for (const double f : a.FolgasDoMergulhoRapido)
    if (!(f > 0) && !folga_ruim) folga_ruim = f;
  // The flag says that the value is good. All rows are built, texts included, before one is
  // tested, so an unset Tempo or folga_ruim must be guarded in the text as well. An unset Tempo is
  // valid; a set one may be at most 1e9.
  const std::pair<bool, std::string> casos[] = {
      {!o.Tempo || (*o.Tempo > 0 && *o.Tempo <= 1e9), o.Tempo ? Numero(*o.Tempo) : ""},
      {o.Fios >= 0 && o.Fios <= 256, Numero(int64_t{o.Fios})},
      {a.MaxColunasInteiro >= 1, Numero(a.MaxColunasInteiro)},
      {a.MinColunasInteiro >= 1, Numero(a.MinColunasInteiro)},
      {o.Memoria >= 0, Numero(o.Memoria)},
      {o.ColunasDoFluxo >= 0, Numero(o.ColunasDoFluxo)},
      {a.ColunasIniciais >= 1, Numero(a.ColunasIniciais)},
      {a.ColunasPorLinha >= 0, Numero(a.ColunasPorLinha)},
      {a.Crescimento >= 2, Numero(a.Crescimento)},
      {a.NosIniciais >= 1, Numero(a.NosIniciais)},
      {a.CrescimentoDosNos >= 1, Numero(a.CrescimentoDosNos)},
      {pequeno(a.Tolerancia), Numero(a.Tolerancia)},
      {pequeno(a.Inteiro), Numero(a.Inteiro)},
      {pequeno(a.Arredondamento), Numero(a.Arredondamento)},
      {a.FixarNoMergulho > 0.5 && a.FixarNoMergulho <= 1, Numero(a.FixarNoMergulho)},
      {!folga_ruim, folga_ruim ? Numero(*folga_ruim) : ""},
      {a.ColunasDoMestrePorLinha >= 1, Numero(a.ColunasDoMestrePorLinha)},
      {a.MaxNos >= 0, Numero(a.MaxNos)},
      {a.SementesDoFluxo >= 1, Numero(int64_t{a.SementesDoFluxo})},
      {a.BytesPorFatia >= 1, Numero(a.BytesPorFatia)},
      {a.BytesPorColunaDoInteiro >= 1, Numero(a.BytesPorColunaDoInteiro)},
  };
  // Proves equal lengths only, not equal order: two swapped rows would still compile and blame the
  // wrong setting.
  static_assert(sizeof casos / sizeof casos[0] == std::size(Regras));
  // Stops at the first failure, so a user with two bad settings hears of them one at a time.
  for (size_t i = 0; i < std::size(casos); ++i)
    if (!casos[i].first) return AjusteInvalido(Regras[i].Nome, casos[i].second);
  return {};
}

}  // namespace vorel
