// A setting out of its range is refused by vorel-resolve's command line and by the Python
// module alike: the module with the words of the solver's one check (ConferirOpcoes), the
// command line with those of its number readers (common/comando.h), naming the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    {"tempo zero", "--tempo 0", "tempo=0", "tempo espera um numero de segundos acima de 0: '0'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '0'"},
    {"tempo negativo", "--tempo=-1.5", "tempo=-1.5",
     "tempo espera um numero de segundos acima de 0: '-1.5'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '-1.5'"},
    {"tempo nan", "--tempo nan", "tempo=float('nan')",
     "tempo espera um numero de segundos acima de 0: 'nan'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao 'nan'"},
    {"tempo alem de 1e9", "--tempo 2e9", "tempo=2e9",
     "tempo espera um numero de segundos acima de 0: '2000000000'",
     "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '2e9'"},
    {"fios demais", "--fios 300", "fios=300",
     "fios espera um inteiro de 0 a 256 (0: os processadores da maquina): '300'",
     "--fios espera um numero inteiro de 0 a 256, nao '300'"},
    {"fios negativos", "--fios=-2", "fios=-2",
     "fios espera um inteiro de 0 a 256 (0: os processadores da maquina): '-2'",
     "--fios espera um numero inteiro de 0 a 256, nao '-2'"},
    {"max-colunas zero", "--max-colunas 0", "max_colunas=0",
     "max_colunas espera um inteiro acima de 0: '0'",
     "--max-colunas espera um numero inteiro a partir de 1, nao '0'"},
};

const char* const Colunas = "3\n1         \n1 1 1.000000\n1 5 1 60 3 1 2 3\n";

TEST(Ajustes, TheCommandLineAndPythonRefuseTheSameValues) {
  const std::filesystem::path modulo = PYTHONPATH;
  const bool com_python = std::filesystem::exists(modulo / "vorel" / "__init__.py");
  for (const TCaso& c : Casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", Colunas);
    const teste::TSaida r = Executar(std::string(RESOLVE) + " " + c.opcoes + " colunas.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, std::string("vorel-resolve: ") + c.comando +
                           "\n(vorel-resolve --help mostra o uso)\n");
    if (!com_python) continue;
    Escrever("ajuste.py", Formatar("import vorel\n"
                                   "try:\n"
                                   "    vorel.resolver('colunas.txt', %s)\n"
                                   "except ValueError as e:\n"
                                   "    print(e)\n",
                                   c.python));
    const teste::TSaida p = Executar("PYTHONPATH=" + modulo.string() + " " + PYTHON + " ajuste.py");
    EXPECT_EQ(p.status, 0) << p.erros;
    EXPECT_EQ(p.saida, std::string(c.mensagem) + "\n");
    EXPECT_EQ(p.erros, "");
  }
  if (!com_python) GTEST_SKIP() << "sem o modulo Python em " << modulo;
}

// The library refuses them as well, with the message as it is, before reading anything.
TEST(Ajustes, TheSolveRefusesWhatTheCheckRefuses) {
  TDiretorioTemporario dir;
  TOpcoesResolucao o;
  o.Colunas = "nao_existe.txt";
  EXPECT_EQ(ConferirOpcoes(o), "");
  o.Ajustes.Crescimento = 1;
  EXPECT_EQ(ConferirOpcoes(o), "crescimento espera um inteiro acima de 1: '1'");
  try {
    Resolver(o);
    ADD_FAILURE() << "resolveu";
  } catch (const EVorel& e) {
    EXPECT_STREQ(e.what(), "crescimento espera um inteiro acima de 1: '1'");
  }
}

}  // namespace
}  // namespace vorel
