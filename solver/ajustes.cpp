// The records of a solve's settings and the one check of them, for the command line, the Python
// module and the solve itself.
#include "solver/ajustes.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <type_traits>

#include "common/erro.h"
#include "solver/resolucao.h"

namespace vorel {
namespace {

// A count per row stays far within an int64_t times the 65 536 rows a file may have.
constexpr int64_t MaisPorLinha = int64_t{1} << 40;
// Bytes: beyond any machine, and a sum of a few within an int64_t.
constexpr int64_t MaisBytes = int64_t{1} << 50;
// The tolerances: a number of no unit, above 0 and at most 0.001.
constexpr TFaixa Pequeno{nullptr, 0, true, 1e-3};

// Adding a setting is adding its record here, and its field. The run's numbers come first, then
// TAjustes's fields in their order.
constexpr TAjuste Registros[] = {
    {.Nome = "tempo",
     .Campo = &TOpcoesResolucao::Tempo,
     .Entrada = TEntrada::Ambas,
     .Valor = "S",
     .Ajuda = "termina com o que sabe apos S segundos",
     .Nenhum = "sem limite",
     .Faixa = {"segundos", 0, true, 1e9}},
    {.Nome = "fios",
     .Campo = &TOpcoesResolucao::Fios,
     .Entrada = TEntrada::Ambas,
     .Valor = "N",
     .Ajuda = "linhas de execucao da leitura e da precificacao",
     .Nenhum = "os processadores, ate 8",
     .Minimo = 0,
     .Maximo = 256},
    {.Nome = "memoria",
     .Campo = &TOpcoesResolucao::Memoria,
     .Entrada = TEntrada::Ambas,
     .Valor = "GIB",
     .Ajuda = "memoria que a resolucao pode usar, em GiB; recusa logo o arquivo (ou a instancia) "
              "que nao cabe",
     .Nenhum = "a disponivel e o limite do processo, menos uma margem",
     .Faixa = FaixaDaMemoria,
     .Escala = BytesPorGiB},
    {.Nome = "colunas_do_fluxo", .Campo = &TOpcoesResolucao::ColunasDoFluxo, .Minimo = 0},

    {.Nome = "max_colunas",
     .Campo = &TAjustes::MaxColunasInteiro,
     .Entrada = TEntrada::Ambas,
     .Valor = "N",
     .Ajuda = "maior conjunto de colunas do passo inteiro, quando a memoria da para tanto",
     .Minimo = 1},
    // Its product with bytes_por_coluna_do_inteiro is part of the memory plan's floor.
    {.Nome = "min_colunas",
     .Campo = &TAjustes::MinColunasInteiro,
     .Minimo = 1,
     .Maximo = 1'000'000'000},
    {.Nome = "bytes_por_coluna_do_inteiro",
     .Campo = &TAjustes::BytesPorColunaDoInteiro,
     .Minimo = 1,
     .Maximo = 1'000'000'000},
    {.Nome = "reserva_em_memoria", .Campo = &TAjustes::ReservaEmMemoria, .Maximo = MaisBytes},
    {.Nome = "reserva_em_passagens", .Campo = &TAjustes::ReservaEmPassagens, .Maximo = MaisBytes},
    {.Nome = "reserva_do_mestre", .Campo = &TAjustes::ReservaDoMestre, .Maximo = MaisBytes},
    {.Nome = "colunas_iniciais", .Campo = &TAjustes::ColunasIniciais, .Minimo = 1},
    {.Nome = "colunas_por_linha", .Campo = &TAjustes::ColunasPorLinha, .Maximo = MaisPorLinha},
    // The set and the nodes grow by these factors, a few dozen times at most.
    {.Nome = "crescimento", .Campo = &TAjustes::Crescimento, .Minimo = 2, .Maximo = 1000},
    {.Nome = "nos_iniciais", .Campo = &TAjustes::NosIniciais, .Minimo = 1, .Maximo = 1'000'000'000},
    {.Nome = "crescimento_dos_nos",
     .Campo = &TAjustes::CrescimentoDosNos,
     .Minimo = 1,
     .Maximo = 1000},
    {.Nome = "trabalho_no_conjunto_exato",
     .Campo = &TAjustes::TrabalhoNoConjuntoExato,
     .Faixa = {nullptr, 0, false, 1e18}},
    {.Nome = "nos_heuristica", .Campo = &TAjustes::NosHeuristica},

    {.Nome = "novas_por_linha", .Campo = &TAjustes::NovasPorLinha, .Maximo = MaisPorLinha},
    {.Nome = "novas_minimo", .Campo = &TAjustes::NovasMinimo, .Minimo = 1},
    {.Nome = "novas_maximo", .Campo = &TAjustes::NovasMaximo, .Minimo = 1},
    {.Nome = "suavizacao", .Campo = &TAjustes::Suavizacao, .Faixa = {nullptr, 0, false, 1}},
    {.Nome = "teto_do_mestre_minimo", .Campo = &TAjustes::TetoDoMestreMinimo, .Minimo = 1},
    {.Nome = "teto_do_mestre_por_linha",
     .Campo = &TAjustes::TetoDoMestrePorLinha,
     .Maximo = MaisPorLinha},
    // 0: no limit on a step's rounds; the per-row rule for its columns.
    {.Nome = "rodadas_por_passo", .Campo = &TAjustes::RodadasPorPasso},
    {.Nome = "novas_no_mergulho", .Campo = &TAjustes::NovasNoMergulho},
    // The log's rounds are counted modulo this.
    {.Nome = "rodadas_por_registro", .Campo = &TAjustes::RodadasPorRegistro, .Minimo = 1},
    {.Nome = "discrepancias_na_raiz", .Campo = &TAjustes::DiscrepanciasNaRaiz},
    {.Nome = "mergulhar_na_raiz", .Campo = &TAjustes::MergulharNaRaiz},
    {.Nome = "mergulho_a_cada_nos", .Campo = &TAjustes::MergulhoACadaNos},
    {.Nome = "discrepancias_na_arvore", .Campo = &TAjustes::DiscrepanciasNaArvore},
    {.Nome = "rodadas_por_no", .Campo = &TAjustes::RodadasPorNo},

    {.Nome = "tolerancia", .Campo = &TAjustes::Tolerancia, .Faixa = Pequeno},
    {.Nome = "inteiro", .Campo = &TAjustes::Inteiro, .Faixa = Pequeno},
    {.Nome = "arredondamento", .Campo = &TAjustes::Arredondamento, .Faixa = Pequeno},
    {.Nome = "fixar_no_mergulho",
     .Campo = &TAjustes::FixarNoMergulho,
     .Faixa = {nullptr, 0.5, true, 1}},
    // Each of its numbers.
    {.Nome = "folgas_do_mergulho_rapido",
     .Campo = &TAjustes::FolgasDoMergulhoRapido,
     .Faixa = {nullptr, 0, true, 1}},
    {.Nome = "voltas_do_mergulho_rapido", .Campo = &TAjustes::VoltasDoMergulhoRapido},
    {.Nome = "colunas_do_mestre_por_linha",
     .Campo = &TAjustes::ColunasDoMestrePorLinha,
     .Minimo = 1,
     .Maximo = MaisPorLinha},
    {.Nome = "max_nos",
     .Campo = &TAjustes::MaxNos,
     .Entrada = TEntrada::Ambas,
     .Valor = "N",
     .Ajuda = "nos da arvore de busca que a resolucao resolve antes de terminar com o que sabe",
     .Nenhum = "sem limite"},
    {.Nome = "conferir_no_arquivo_ate", .Campo = &TAjustes::ConferirNoArquivoAte},

    {.Nome = "sementes_do_fluxo", .Campo = &TAjustes::SementesDoFluxo, .Minimo = 1, .Maximo = 1000},
    {.Nome = "novas_por_passagem_por_linha",
     .Campo = &TAjustes::NovasPorPassagemPorLinha,
     .Maximo = MaisPorLinha},
    {.Nome = "novas_por_passagem_minimo", .Campo = &TAjustes::NovasPorPassagemMinimo, .Minimo = 1},
    {.Nome = "novas_por_passagem_maximo", .Campo = &TAjustes::NovasPorPassagemMaximo, .Minimo = 1},
    {.Nome = "colunas_do_mergulho_por_linha",
     .Campo = &TAjustes::ColunasDoMergulhoPorLinha,
     .Minimo = 1,
     .Maximo = MaisPorLinha},
    {.Nome = "bytes_por_fatia",
     .Campo = &TAjustes::BytesPorFatia,
     .Minimo = 1,
     .Maximo = MaisBytes},
};

// Settings that bound another: the first is not above the second (std::clamp's bounds).
constexpr std::pair<int64_t TAjustes::*, int64_t TAjustes::*> NaoAcima[] = {
    {&TAjustes::NovasMinimo, &TAjustes::NovasMaximo},
    {&TAjustes::NovasPorPassagemMinimo, &TAjustes::NovasPorPassagemMaximo},
};

// Anything at all, to count an aggregate's fields: T{TQualquer{}, ...} compiles with as many
// of them as it has fields, and no more.
struct TQualquer {
  // Declared but never defined: it is used only inside a requires expression, which checks types
  // and evaluates nothing.
  template <typename T>
  operator T() const;
};

// Starts with no arguments and adds one for as long as T can still be built with one more. For two
// fields, the tests with one and two values compile and the test with three does not, so the call
// holding two arguments returns 2. T must be an aggregate.
template <typename T, typename... A>
constexpr size_t NumeroDeCampos(A... a) {
  if constexpr (requires { T{a..., TQualquer{}}; })
    return NumeroDeCampos<T>(a..., TQualquer{});
  else
    return sizeof...(A);
}

// Only the type of the member pointer matters: the class it belongs to is deduced from it, and the
// parameter has no name because its value is not used.
template <typename T, typename C>
constexpr bool DeTAjustes(T C::*) {
  return std::is_same_v<C, TAjustes>;
}

// Counts the records that point into TAjustes. The run's own numbers, such as "tempo" and "fios",
// point into TOpcoesResolucao and add 0.
constexpr size_t RegistrosDeTAjustes() {
  size_t n = 0;
  for (const TAjuste& r : Registros) n += std::visit([](auto c) { return DeTAjustes(c); }, r.Campo);
  return n;
}
// A field added to TAjustes without a record stops the build here. The two sides are compared as
// counts, so each new record must point at its own new field.
static_assert(NumeroDeCampos<TAjustes>() == RegistrosDeTAjustes(),
              "every field of TAjustes has one record in Registros");

// The four overloads of Em let a generic visitor write Em(o, c) for any record: the class of the
// member pointer decides whether the field is looked up in o.Ajustes or in o itself. These two
// give a reference to write through.
template <typename T>
T& Em(TOpcoesResolucao& o, T TAjustes::*c) {
  return o.Ajustes.*c;
}
template <typename T>
T& Em(TOpcoesResolucao& o, T TOpcoesResolucao::*c) {
  return o.*c;
}
// The const pair serves the code that only reads or checks the options, with the same choice by
// class.
template <typename T>
const T& Em(const TOpcoesResolucao& o, T TAjustes::*c) {
  return o.Ajustes.*c;
}
template <typename T>
const T& Em(const TOpcoesResolucao& o, T TOpcoesResolucao::*c) {
  return o.*c;
}

// An optional double counts as decimal because a plain double can be assigned to it, so
// TomarAjuste fills both kinds with one line.
template <typename T>
constexpr bool Decimal = std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>;
// The match is exact, so bool is not an integer here and switches fall through to the last branch
// of each visitor.
template <typename T>
constexpr bool Inteiro = std::is_same_v<T, int> || std::is_same_v<T, int64_t>;
// Takes the pointer as an argument so that std::visit can pass whichever alternative a record
// holds; only its type is looked at.
template <typename T, typename C>
constexpr bool CampoInteiro(T C::*) {
  return Inteiro<T>;
}

// A figure read in a unit as the field's units (GiB as bytes), and back to the millionth.
int64_t DaUnidade(double v, int64_t escala) {
  // The cast drops the fraction: 0.0015 at a scale of 1000 is 1.5 and gives 1. The product must
  // fit an int64_t, so `v` has to be held to its range beforehand.
  return static_cast<int64_t>(v * static_cast<double>(escala));
}
double NaUnidade(int64_t v, int64_t escala) {
  // Rounding hides what DaUnidade cut off. At a scale of 1073741824, 0.1 becomes 107374182, which
  // divides back to 0.0999999996 and is rounded to 0.1 again.
  return std::round(static_cast<double>(v) / static_cast<double>(escala) * 1e6) / 1e6;
}

// The reader's refusal, or "" when it takes the text.
template <typename F>
std::string Recusa(F&& ler) {
  // Only EUso counts as a refusal; any other exception goes on to the caller. What the reader
  // returns is dropped, as only its acceptance matters.
  try {
    ler();
    return {};
  } catch (const EUso& e) {
    return e.what();
  }
}

// Why `o`'s value of `a` is out of its range, in the words its reader would refuse it with;
// "" when it holds.
std::string RecusaDoAjuste(const TAjuste& a, const TOpcoesResolucao& o, TEntrada quem) {
  // The stored value is turned back into text and given to the reader that TomarAjuste uses, so
  // the ranges and the wording of refusals exist in one place, and options set directly in code
  // meet the same rules as typed ones.
  const std::string nome = NomeDoAjuste(a, quem);
  // TextoDoNumero's text reads back as the same double, so a value just past a limit is not
  // rounded onto it and let through.
  const auto decimal = [&](double v) {
    return Recusa([&] { LerDecimal(nome, TextoDoNumero(v), a.Faixa); });
  };
  return std::visit(
      [&](auto c) -> std::string {
        const auto& v = Em(o, c);
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::vector<double>>) {
          // Stops at the first number refused; an empty list holds.
          for (const double x : v)
            if (std::string r = decimal(x); !r.empty()) return r;
          return {};
        } else if constexpr (std::is_same_v<T, std::optional<double>>) {
          // An empty optional means the setting was not given, which is valid whatever the range.
          return v ? decimal(*v) : "";
        } else if constexpr (std::is_same_v<T, double>) {
          return decimal(v);
        } else if constexpr (Inteiro<T>) {
          // Where a record has words for "none", 0 stands for it and is accepted before any range
          // is looked at, even one that starts above 0.
          if (v == 0 && a.Nenhum != nullptr) return {};
          if (a.Escala == 0)
            return Recusa([&] {
              LerInteiro(nome, Formatar("%lld", static_cast<long long>(v)), a.Minimo, a.Maximo);
            });
          // Every figure read into the field lies between these; out of them, the figure in
          // the option's unit is out of its range too.
          if (v >= DaUnidade(a.Faixa.Minimo, a.Escala) && v <= DaUnidade(a.Faixa.Maximo, a.Escala))
            return {};
          // Divided without the rounding of NaUnidade, which could move a figure just outside the
          // range back onto its limit and have the reader accept it.
          return decimal(static_cast<double>(v) / static_cast<double>(a.Escala));
        } else {
          return {};  // a switch: either value holds
        }
      },
      a.Campo);
}

// The pointer is wrapped in the variant type before comparing, so two fields are equal only when
// both the kind of pointer and the member match.
const TAjuste& AjusteDoCampo(int64_t TAjustes::*campo) {
  for (const TAjuste& a : Registros)
    if (a.Campo == TCampoDoAjuste(campo)) return a;
  throw EVorel("ajuste sem registro na tabela");
}

// Each record's option, made once: TOpcao keeps its name as a pointer.
const std::string& OpcaoDoAjuste(const TAjuste& a) {
  // Built on the first call and never changed afterwards, so the strings stay where they are and
  // the c_str() pointers given to TOpcao remain valid for the rest of the run.
  static const std::vector<std::string> opcoes = [] {
    std::vector<std::string> v;
    for (const TAjuste& r : Registros) {
      std::string opcao = std::string("--") + r.Nome;
      // "max_colunas" becomes "--max-colunas".
      for (char& c : opcao)
        if (c == '_') c = '-';
      v.push_back(opcao);
    }
    return v;
  }();
  // The position comes from the record's address, so `a` must be an element of Registros itself; a
  // copy of a record would give a meaningless index.
  return opcoes[static_cast<size_t>(&a - Registros)];
}

// One option's lines of --help: the option and its value, then the text from column 23, broken
// between words to keep each line within 90 columns.
std::string LinhasDaAjuda(const std::string& opcao, const std::string& texto) {
  constexpr size_t Coluna = 23, Largura = 90;
  const std::string margem = "\n" + std::string(Coluna, ' ');
  std::string linhas = opcao;
  // At least one space must separate the option from its text. An option of 22 characters is
  // padded to 23 and shares the line; one of 23 or more has its text start on the next line.
  if (linhas.size() + 1 > Coluna)
    linhas += margem;
  else
    linhas.resize(Coluna, ' ');
  size_t largura = Coluna;
  bool vazia = true;  // the current line has no word yet
  std::istringstream palavras(texto);
  for (std::string p; palavras >> p;) {
    // The 1 is the space before the word. From width 85, a word of 4 ends at 90 and fits, while
    // one of 5 would reach 91 and moves down. A word too long for any line is written uncut on a
    // line of its own, since an empty line is never broken.
    if (!vazia && largura + 1 + p.size() > Largura) {
      linhas += margem;
      largura = Coluna;
      vazia = true;
    }
    if (!vazia) {
      linhas += ' ';
      ++largura;
    }
    linhas += p;
    largura += p.size();
    vazia = false;
  }
  return linhas + "\n";
}

}  // namespace

// Gives a view of the table, not a copy, so records reached through it can be passed to the
// functions that depend on their address.
std::span<const TAjuste> RegistrosDosAjustes() { return Registros; }

// Compares with the table's spelling, with underscores and no dashes; an unknown name gives null.
const TAjuste* AjusteDeNome(std::string_view nome) {
  for (const TAjuste& a : Registros)
    if (nome == a.Nome) return &a;
  return nullptr;
}

// The values of TEntrada are treated as sets of bits: a record is taken by `quem` when the two
// share at least one.
bool TomaAjuste(const TAjuste& a, TEntrada quem) {
  return (static_cast<unsigned>(a.Entrada) & static_cast<unsigned>(quem)) != 0;
}

// Messages should show the name the user can type. The command line gets the dashed option, but
// only for a setting it takes; everything else gets the table's name.
std::string NomeDoAjuste(const TAjuste& a, TEntrada quem) {
  return quem == TEntrada::Comando && TomaAjuste(a, quem) ? OpcaoDoAjuste(a) : a.Nome;
}

// A scaled field is stored as an integer but given as a decimal figure in its unit, so it does not
// count as an integer setting.
bool AjusteInteiro(const TAjuste& a) {
  return a.Escala == 0 && std::visit([](auto c) { return CampoInteiro(c); }, a.Campo);
}

std::string TextoDoNumero(double v) {
  // Fifteen digits keep common figures short: 0.1 prints as "0.1", where seventeen would print
  // 0.10000000000000001.
  std::string t = Formatar("%.15g", v);
  // Seventeen digits are enough to bring any double back exactly. The sum of 0.1 and 0.2 prints as
  // "0.3" with fifteen, which reads back as another number, so it is printed again. The test for
  // finite values spares NaN, which differs from itself, a pointless second try.
  if (std::isfinite(v) && std::strtod(t.c_str(), nullptr) != v) t = Formatar("%.17g", v);
  return t;
}

// Reads the text into the field `a` points at. The readers throw before anything is assigned, so a
// refused text leaves `o` as it was.
void TomarAjuste(const TAjuste& a, const std::string& texto, TEntrada quem, TOpcoesResolucao& o) {
  const std::string nome = NomeDoAjuste(a, quem);
  std::visit(
      [&](auto c) {
        auto& v = Em(o, c);
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (Decimal<T>) {
          v = LerDecimal(nome, texto, a.Faixa);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          // Numbers between commas, each within the range; none, an empty list.
          std::vector<double> lista;
          // For "0.1,0.2" the first comma is at 3, giving "0.1", and the next number starts at 4.
          // No further comma is found, so substr takes the rest, "0.2", and the loop ends. After a
          // trailing comma the reader is given an empty text. An empty input skips the loop and
          // clears the list.
          for (size_t de = 0; !texto.empty();) {
            const size_t virgula = texto.find(',', de);
            lista.push_back(LerDecimal(nome, texto.substr(de, virgula - de), a.Faixa));
            if (virgula == std::string::npos) break;
            de = virgula + 1;
          }
          v = std::move(lista);
        } else if constexpr (Inteiro<T>) {
          // A scaled field reads a decimal within Faixa and converts it to stored units; a plain
          // one reads an integer between Minimo and Maximo.
          v = static_cast<T>(a.Escala > 0 ? DaUnidade(LerDecimal(nome, texto, a.Faixa), a.Escala)
                                          : LerInteiro(nome, texto, a.Minimo, a.Maximo));
        } else {
          throw EUso(nome + " nao se le de um texto");
        }
      },
      a.Campo);
}

// Each handler keeps references to its record and to `o`. The record lives as long as the program,
// but `o` must outlive every use of `opcoes`.
void AcrescentarOpcoesDosAjustes(std::vector<TOpcao>& opcoes, TOpcoesResolucao& o) {
  for (const TAjuste& a : Registros)
    if (TomaAjuste(a, TEntrada::Comando))
      opcoes.emplace_back(OpcaoDoAjuste(a).c_str(), [&a, &o](const std::string& v) {
        TomarAjuste(a, v, TEntrada::Comando, o);
      });
}

std::string AjudaDosAjustes() {
  std::string ajuda;
  for (const TAjuste& a : Registros) {
    if (!TomaAjuste(a, TEntrada::Comando)) continue;
    const TValorDoAjuste padrao = PadraoDoAjuste(a);
    using TTipo = TValorDoAjuste::TTipo;
    // The text in parentheses is the default when it is a number, and otherwise the record's words
    // for none. A command-line setting whose default gives no number therefore needs Nenhum, and
    // each one needs Valor and Ajuda.
    const std::string entre = padrao.Tipo == TTipo::Inteiro
                                  ? Formatar("%lld", static_cast<long long>(padrao.Inteiro))
                              : padrao.Tipo == TTipo::Decimal ? TextoDoNumero(padrao.Decimal)
                                                              : a.Nenhum;
    ajuda += LinhasDaAjuda("  " + OpcaoDoAjuste(a) + " " + a.Valor,
                           std::string(a.Ajuda) + " (" + entre + ")");
  }
  return ajuda;
}

// The way back from TomarAjuste: the value in the unit it was given in. Lists and switches, like
// settings that were not given, come back as a TValorDoAjuste with nothing filled in.
TValorDoAjuste ValorDoAjuste(const TAjuste& a, const TOpcoesResolucao& o) {
  return std::visit(
      [&](auto c) -> TValorDoAjuste {
        const auto& v = Em(o, c);
        using T = std::remove_cvref_t<decltype(v)>;
        using TTipo = TValorDoAjuste::TTipo;
        if constexpr (std::is_same_v<T, std::optional<double>>) {
          if (v) return {.Tipo = TTipo::Decimal, .Decimal = *v};
          return {};
        } else if constexpr (std::is_same_v<T, double>) {
          return {.Tipo = TTipo::Decimal, .Decimal = v};
        } else if constexpr (Inteiro<T>) {
          // Tested before the scale, so a memory of 0 reads as not given instead of 0 GiB, in line
          // with RecusaDoAjuste.
          if (v == 0 && a.Nenhum != nullptr) return {};
          if (a.Escala > 0) return {.Tipo = TTipo::Decimal, .Decimal = NaUnidade(v, a.Escala)};
          return {.Tipo = TTipo::Inteiro, .Inteiro = v};
        } else {
          return {};
        }
      },
      a.Campo);
}

// The defaults are read from a fresh set of options, so the fields' own initial values are the one
// place they are kept.
TValorDoAjuste PadraoDoAjuste(const TAjuste& a) { return ValorDoAjuste(a, TOpcoesResolucao{}); }

// Lists the settings that some kind of caller may give, in table order and with their current
// values, including those still at their default.
std::vector<std::pair<const char*, TValorDoAjuste>> OpcoesDadas(const TOpcoesResolucao& o) {
  std::vector<std::pair<const char*, TValorDoAjuste>> dadas;
  for (const TAjuste& a : Registros)
    if (a.Entrada != TEntrada::Nenhuma) dadas.emplace_back(a.Nome, ValorDoAjuste(a, o));
  return dadas;
}

// Returns the first refusal, or "" when all hold. Each setting is checked alone before the pairs
// are compared.
std::string ConferirOpcoes(const TOpcoesResolucao& o, TEntrada quem) {
  for (const TAjuste& a : Registros)
    if (std::string recusa = RecusaDoAjuste(a, o, quem); !recusa.empty()) return recusa;
  // std::clamp is undefined when its lower bound is above the upper one. Equal values pass; with
  // novas_minimo at 10 and novas_maximo at 5, the message gives 5 as the limit and 10 as the value
  // refused.
  for (const auto& [menor, maior] : NaoAcima)
    if (o.Ajustes.*menor > o.Ajustes.*maior)
      return Formatar("%s espera um numero inteiro ate o de %s (%lld), nao '%lld'",
                      NomeDoAjuste(AjusteDoCampo(menor), quem).c_str(),
                      NomeDoAjuste(AjusteDoCampo(maior), quem).c_str(),
                      static_cast<long long>(o.Ajustes.*maior),
                      static_cast<long long>(o.Ajustes.*menor));
  return {};
}

// Reads a memory figure outside the table, with the same range and the same conversion to bytes as
// the "memoria" setting.
int64_t LerMemoria(const std::string& nome, const std::string& texto) {
  return DaUnidade(LerDecimal(nome, texto, FaixaDaMemoria), BytesPorGiB);
}

// Rounded to the millionth of a GiB, so it suits display and is not an exact count of bytes.
double MemoriaEmGiB(int64_t bytes) { return NaUnidade(bytes, BytesPorGiB); }

}  // namespace vorel
