// The settings of a solve, each one record (solver/ajustes.h): vorel-resolve's command line, the
// Python module and the solve itself read them through it and refuse a value in the same
// words, the command line naming the option, the others the keyword.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>

#include "common/erro.h"
#include "solver/resolucao.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::Escrever;
using teste::Executar;
using teste::TDiretorioTemporario;

struct TCaso {
  const char* nome;
  const char* opcoes;    // vorel-resolve's
  const char* python;    // vorel.resolver's keyword arguments
  const char* mensagem;  // the module's
  const char* comando;   // the command line's
};
constexpr TCaso Casos[] = {
    {"tempo zero", "--tempo 0", "tempo=0",
     "tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '0'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '0'"},
    {"tempo negativo", "--tempo=-1.5", "tempo=-1.5",
     "tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '-1.5'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '-1.5'"},
    {"tempo nan", "--tempo nan", "tempo=float('nan')",
     "tempo espera um numero de segundos acima de 0 e ate 1000000000, nao 'nan'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao 'nan'"},
    {"tempo alem de 1e9", "--tempo 2e9", "tempo=2e9",
     "tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '2000000000'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '2e9'"},
    {"fios demais", "--fios 300", "fios=300", "fios espera um numero inteiro de 0 a 256, nao '300'",
     "--fios espera um numero inteiro de 0 a 256, nao '300'"},
    {"fios negativos", "--fios=-2", "fios=-2", "fios espera um numero inteiro de 0 a 256, nao '-2'",
     "--fios espera um numero inteiro de 0 a 256, nao '-2'"},
    {"fios alem de 64 bits", "--fios 100000000000000000000", "fios=10**20",
     "fios espera um numero inteiro de 0 a 256, nao '100000000000000000000'",
     "--fios espera um numero inteiro de 0 a 256, nao '100000000000000000000'"},
    {"max-colunas zero", "--max-colunas 0", "max_colunas=0",
     "max_colunas espera um numero inteiro a partir de 1, nao '0'",
     "--max-colunas espera um numero inteiro a partir de 1, nao '0'"},
    {"memoria negativa", "--memoria -2", "memoria=-2",
     "memoria espera um numero de GiB de 0.001 a 1000000, nao '-2'",
     "--memoria espera um numero de GiB de 0.001 a 1000000, nao '-2'"},
    {"max-nos negativo", "--max-nos -1", "max_nos=-1",
     "max_nos espera um numero inteiro a partir de 0, nao '-1'",
     "--max-nos espera um numero inteiro a partir de 0, nao '-1'"},
};

// One column covering all three tasks, so that the refusal comes from the setting and not from the
// columns.
const char* const Colunas = "3\n1         \n1 1 1.000000\n1 5 1 60 3 1 2 3\n";

bool ComPython() {
  return std::filesystem::exists(std::filesystem::path(PYTHONPATH) / "vorel" / "__init__.py");
}

// Runs `programa` (Python) in the working directory with the module on its path.
teste::TSaida Python(const std::string& programa) {
  Escrever("programa.py", "import json, vorel\n" + programa);
  return Executar(std::string("PYTHONPATH=") + PYTHONPATH + " " + PYTHON + " programa.py");
}

TEST(Ajustes, TheCommandLineAndPythonRefuseTheSameValues) {
  for (const TCaso& c : Casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", Colunas);
    const teste::TSaida r = Executar(std::string(RESOLVE) + " " + c.opcoes + " colunas.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, std::string("vorel-resolve: ") + c.comando +
                           "\n(vorel-resolve --help mostra o uso)\n");
    if (!ComPython()) continue;
    const teste::TSaida p =
        Python(Formatar("try:\n"
                        "    vorel.resolver('colunas.txt', %s)\n"
                        "except ValueError as e:\n"
                        "    print(e)\n",
                        c.python));
    EXPECT_EQ(p.status, 0) << p.erros;
    EXPECT_EQ(p.saida, std::string(c.mensagem) + "\n");
    EXPECT_EQ(p.erros, "");
  }
  if (!ComPython()) GTEST_SKIP() << "sem o modulo Python em " << PYTHONPATH;
}

// The option added as one record (--max-nos, max_nos=): obeyed alike by both, and given back
// alike in the JSON's options. The triangles' optimum lies above the rounded bound, so that
// their search needs a tree of several nodes.
TEST(Ajustes, MaxNosIsTakenAlikeByTheCommandLineAndPython) {
  TDiretorioTemporario dir;
  Escrever("triangulos.txt", teste::Triangulos());
  const teste::TSaida livre = Executar(std::string(RESOLVE) + " --silencioso triangulos.txt");
  ASSERT_EQ(livre.status, 0) << livre.erros;
  ASSERT_EQ(livre.Primeira(), "otimo 6");
  ASSERT_FALSE(livre.Diz("nos da arvore de busca: 1\n")) << livre.saida;
  const teste::TSaida r = Executar(
      std::string(RESOLVE) + " --silencioso --max-nos 1 --memoria 1 --json r.json triangulos.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(r.Primeira(),
            "sem prova de otimo (a arvore atingiu o limite de nos): melhor custo 6, limite 5, "
            "diferenca 1");
  EXPECT_TRUE(r.Diz("nos da arvore de busca: 1\n")) << r.saida;
  const nlohmann::json opcoes = nlohmann::json::parse(teste::LerArquivo("r.json"))["opcoes"];
  EXPECT_EQ(opcoes, nlohmann::json::parse(R"({"tempo": null, "fios": null, "memoria": 1.0,
                                              "max_colunas": 400000, "max_nos": 1})"));
  if (!ComPython()) GTEST_SKIP() << "sem o modulo Python em " << PYTHONPATH;
  const teste::TSaida p = Python(
      "r = vorel.resolver('triangulos.txt', max_nos=1, memoria=1)\n"
      "print(r['resposta'], r['motivo'], r['nos'])\n"
      "print(json.dumps(r['opcoes']))\n");
  ASSERT_EQ(p.status, 0) << p.erros;
  const std::string primeira = p.saida.substr(0, p.saida.find('\n'));
  EXPECT_EQ(primeira, "sem_prova a arvore atingiu o limite de nos 1");
  EXPECT_EQ(nlohmann::json::parse(p.saida.substr(primeira.size() + 1)), opcoes);
}

// vorel-resolve's --help lists every option of the table with its default, and Python's
// resolver every keyword, with the same default as the JSON gives it.
TEST(Ajustes, TheHelpAndPythonsSignatureListEverySettingTheyTake) {
  TDiretorioTemporario dir;
  const teste::TSaida ajuda = Executar(std::string(RESOLVE) + " --help");
  ASSERT_EQ(ajuda.status, 0);
  for (const TAjuste& a : RegistrosDosAjustes()) {
    if (!TomaAjuste(a, TEntrada::Comando)) continue;
    const std::string opcao = NomeDoAjuste(a, TEntrada::Comando);
    SCOPED_TRACE(opcao);
    EXPECT_TRUE(ajuda.Diz("  " + opcao + " " + a.Valor + " ")) << ajuda.saida;
  }
  EXPECT_TRUE(
      ajuda.Diz("  --max-colunas N      maior conjunto de colunas do passo inteiro, "
                "quando a memoria da\n                       para tanto (400000)\n"))
      << ajuda.saida;
  EXPECT_TRUE(ajuda.Diz("                       com o que sabe (sem limite)\n")) << ajuda.saida;
  if (!ComPython()) GTEST_SKIP() << "sem o modulo Python em " << PYTHONPATH;
  const teste::TSaida p = Python(
      "import inspect\n"
      "for nome, p in inspect.signature(vorel.resolver).parameters.items():\n"
      "    if nome in ('tempo', 'fios', 'memoria', 'max_colunas', 'max_nos'):\n"
      "        print(nome, json.dumps(p.default))\n");
  EXPECT_EQ(p.saida, "tempo null\nfios null\nmemoria null\nmax_colunas 400000\nmax_nos null\n")
      << p.erros;
}

// The library refuses them as well, with the message as it is, before reading anything: values
// out of their range, settings out of order among themselves (a minimum above its maximum
// would reach std::clamp), a divisor of 0.
TEST(Ajustes, TheSolveRefusesWhatTheCheckRefuses) {
  TDiretorioTemporario dir;
  struct TRecusa {
    const char* nome;
    void (*estragar)(TOpcoesResolucao&);
    const char* mensagem;
  };
  const TRecusa recusas[] = {
      {"crescimento", [](TOpcoesResolucao& o) { o.Ajustes.Crescimento = 1; },
       "crescimento espera um numero inteiro de 2 a 1000, nao '1'"},
      {"novas fora de ordem",
       [](TOpcoesResolucao& o) {
         o.Ajustes.NovasMinimo = 500;
         o.Ajustes.NovasMaximo = 300;
       },
       "novas_minimo espera um numero inteiro ate o de novas_maximo (300), nao '500'"},
      {"novas por passagem fora de ordem",
       [](TOpcoesResolucao& o) { o.Ajustes.NovasPorPassagemMinimo = 200'001; },
       "novas_por_passagem_minimo espera um numero inteiro ate o de novas_por_passagem_maximo "
       "(200000), nao '200001'"},
      {"registro a cada 0 rodadas", [](TOpcoesResolucao& o) { o.Ajustes.RodadasPorRegistro = 0; },
       "rodadas_por_registro espera um numero inteiro a partir de 1, nao '0'"},
      {"uma folga nula",
       [](TOpcoesResolucao& o) {
         o.Ajustes.FolgasDoMergulhoRapido = {1e-4, 0};
       },
       "folgas_do_mergulho_rapido espera um numero acima de 0 e ate 1, nao '0'"},
      {"tolerancia grande", [](TOpcoesResolucao& o) { o.Ajustes.Tolerancia = 0.1; },
       "tolerancia espera um numero acima de 0 e ate 0.001, nao '0.1'"},
      {"memoria de um KiB", [](TOpcoesResolucao& o) { o.Memoria = 1024; },
       "memoria espera um numero de GiB de 0.001 a 1000000, nao '9.5367431640625e-07'"},
  };
  for (const TRecusa& c : recusas) {
    SCOPED_TRACE(c.nome);
    TOpcoesResolucao o;
    o.Colunas = "nao_existe.txt";
    EXPECT_EQ(ConferirOpcoes(o), "");
    c.estragar(o);
    EXPECT_EQ(ConferirOpcoes(o), c.mensagem);
    try {
      Resolver(o);
      ADD_FAILURE() << "resolveu";
    } catch (const EVorel& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
  }
  // An order between two settings is the command line's to name in its words.
  TOpcoesResolucao o;
  o.Ajustes.NovasMinimo = o.Ajustes.NovasMaximo;
  EXPECT_EQ(ConferirOpcoes(o), "");
}

template <typename T>
T& Campo(TOpcoesResolucao& o, T TAjustes::*c) {
  return o.Ajustes.*c;
}
template <typename T>
T& Campo(TOpcoesResolucao& o, T TOpcoesResolucao::*c) {
  return o.*c;
}

// The number `texto` put in `a`'s field by hand, as a caller of the library would.
void PorNoCampo(const TAjuste& a, const std::string& texto, TOpcoesResolucao& o) {
  std::visit(
      [&](auto c) {
        auto& v = Campo(o, c);
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::vector<double>>)
          v = {std::strtod(texto.c_str(), nullptr)};
        else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
          v = static_cast<T>(std::stoll(texto));
        else if constexpr (!std::is_same_v<T, bool>)
          v = std::strtod(texto.c_str(), nullptr);
      },
      a.Campo);
}

// Every setting at the edges of its range and just past them: what the reader takes, the one
// check takes too; what it refuses, held in the field by hand, the check refuses in the same
// words (the library and Python against the command line).
TEST(Ajustes, TheCheckAndTheReaderAgreeAtEveryEdge) {
  for (const TAjuste& a : RegistrosDosAjustes()) {
    SCOPED_TRACE(a.Nome);
    std::vector<std::string> textos;
    if (AjusteInteiro(a)) {
      for (const int64_t v : {a.Minimo, a.Maximo})
        textos.push_back(Formatar("%lld", static_cast<long long>(v)));
      if (a.Minimo > std::numeric_limits<int64_t>::min())
        textos.push_back(Formatar("%lld", static_cast<long long>(a.Minimo - 1)));
      if (a.Maximo < std::numeric_limits<int64_t>::max())
        textos.push_back(Formatar("%lld", static_cast<long long>(a.Maximo + 1)));
    } else if (a.Faixa.Maximo > a.Faixa.Minimo) {  // a switch has no range
      const TFaixa& f = a.Faixa;
      for (const double v : {f.Minimo, f.Maximo, f.Minimo * 0.999 - 1e-9, f.Maximo * 1.001 + 1e-9,
                             (f.Minimo + f.Maximo) / 2})
        textos.push_back(TextoDoNumero(v));
    }
    for (const std::string& texto : textos) {
      SCOPED_TRACE(texto);
      TOpcoesResolucao lida;
      std::string recusa;
      try {
        TomarAjuste(a, texto, TEntrada::Nenhuma, lida);
      } catch (const EUso& e) {
        recusa = e.what();
      }
      if (recusa.empty()) {
        // Taken: only an order among settings may still refuse it (a minimum at its top).
        const std::string falha = ConferirOpcoes(lida);
        EXPECT_TRUE(falha.empty() || falha.find(" ate o de ") != std::string::npos) << falha;
        continue;
      }
      if (a.Escala > 0) continue;  // held in other units: "memoria de um KiB" above
      TOpcoesResolucao o;
      PorNoCampo(a, texto, o);
      EXPECT_EQ(ConferirOpcoes(o), recusa);
    }
  }
}

// The table itself: one name each, in snake case, as the keyword and the JSON spell it; what a
// tool takes has a line of help and a number to read; each default holds.
TEST(Ajustes, EveryRecordIsWellFormed) {
  std::set<std::string> nomes;
  for (const TAjuste& a : RegistrosDosAjustes()) {
    SCOPED_TRACE(a.Nome);
    EXPECT_TRUE(nomes.insert(a.Nome).second);
    EXPECT_EQ(std::string(a.Nome).find_first_not_of("abcdefghijklmnopqrstuvwxyz_"),
              std::string::npos);
    for (const TAjuste& b : RegistrosDosAjustes())
      EXPECT_TRUE(&a == &b || !(a.Campo == b.Campo)) << b.Nome;
    if (a.Entrada == TEntrada::Nenhuma) continue;
    EXPECT_NE(a.Valor, nullptr);
    EXPECT_NE(a.Ajuda, nullptr);
    TOpcoesResolucao o;
    const TValorDoAjuste padrao = PadraoDoAjuste(a);
    if (padrao.Tipo == TValorDoAjuste::TTipo::Nenhum) {
      EXPECT_NE(a.Nenhum, nullptr);
    }
    // Each reads a number, and reads back its default.
    const std::string texto = padrao.Tipo == TValorDoAjuste::TTipo::Inteiro
                                  ? Formatar("%lld", static_cast<long long>(padrao.Inteiro))
                              : padrao.Tipo == TValorDoAjuste::TTipo::Decimal
                                  ? TextoDoNumero(padrao.Decimal)
                                  : std::string(AjusteInteiro(a) ? "1" : "1.5");
    EXPECT_NO_THROW(TomarAjuste(a, texto, TEntrada::Python, o)) << texto;
  }
  EXPECT_EQ(ConferirOpcoes(TOpcoesResolucao{}), "");
}

}  // namespace
}  // namespace vorel
