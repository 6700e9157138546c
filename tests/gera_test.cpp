// vorel-gera: the estimate against real runs, the card, the options, and the program end to
// end against the deliverables and the library.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "columns/colunas.h"
#include "common/arquivo.h"
#include "common/erro.h"
#include "driver/instancia.h"
#include "generate/estimativa.h"
#include "generate/gera.h"
#include "generate/opcoes.h"
#include "generate/progresso.h"
#include "sidecar/ficha.h"
#include "tests/apoio.h"

// Checks the column generator two ways: inside the test process through the library calls, and as
// a separate program started through a shell or posix_spawn, whose exit status, console text and
// files are compared with the library, the deliverables or fixed expectations. The working
// directory is state shared by nearly everything here: tests that write files first make a
// temporary directory, then use relative paths, so a test that steps into a subfolder has to step
// back out before calling a helper. Rodar and Gera start a program and wait for it, while
// IniciarGrande leaves one running, to be signalled and then reaped by Esperar. The later tests
// run the verifier, solver and report programs on a generated file to check how they treat its
// card.
extern char** environ;

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::LerArquivo;
using teste::NomeArquivoColunas;
using teste::TDiretorioTemporario;

// What the library writes with these parameters: the columns file (NomeArquivoColunas in the
// working directory) and its warnings.
struct TBiblioteca {
  int32_t colunas = 0;
  // Zero-based task indices, as in the estimate's own list. The card and the program's output
  // count tasks from 1, so index 34 here is task 35 there.
  std::vector<int32_t> fora;
  std::string avisos;
  uint64_t candidatos = 0;  // tested in both passes
};

// Runs the generator in this process and gathers what a test can compare. The columns file stays
// in the working directory after the return, because callers measure or read it there; a second
// call in the same directory uses the same file name, so cases that need separate files need
// separate directories.
TBiblioteca GerarNaBiblioteca(const TParametrosInstancia& p) {
  const TTarefas tarefas = GerarTarefas(p);
  TColunas c;
  AjustarAosParametros(c, p);
  c.NomeArquivo = NomeArquivoColunas;
  ::testing::internal::CaptureStderr();
  // The call sits between the start and the end of the stderr capture, so the warnings go into the
  // result and not onto the test's console.
  c.Gerar(&tarefas, true, false);
  TBiblioteca r;
  r.avisos = ::testing::internal::GetCapturedStderr();
  r.colunas = c.NumColunas;
  r.fora = c.ForaDasColunas;
  r.candidatos = c.Progresso.Candidatos.load();
  return r;
}

// The defaults of 10 and 3 match what the program uses when the options are absent, as the l10_g3
// in its default file name shows. Fields not set here, such as the final margin, keep the struct's
// own defaults.
TParametrosInstancia Parametros(int32_t tarefas, int32_t semente, int32_t min, int32_t max,
                                int32_t aceite, int32_t locais = 10, int32_t garagens = 3) {
  TParametrosInstancia p;
  p.NumTarefas = tarefas;
  p.Semente = semente;
  p.MinTarefas = min;
  p.MaxTarefas = max;
  p.PercentualAceite = aceite;
  p.NumLocais = locais;
  p.NumGaragens = garagens;
  return p;
}

TEST(Estimar, CountsWhatTheGeneratorWrites) {
  struct Caso {
    const char* nome;
    TParametrosInstancia p;
  };
  // Acceptance is either 100 or negative in these cases, so no column depends on a random draw and
  // the estimate can be required to be exact. The rest are edges of the length limits: no maximum
  // (-1), a negative minimum, a maximum equal to the minimum, a maximum of 1, and no tasks.
  const Caso casos[] = {
      {"padrao menor", Parametros(60, 7, 2, 13, 100)},
      {"cobertura", Parametros(80, 11, 2, 5, 100, 12, 4)},
      {"curtas", Parametros(40, 3, 2, 4, 100)},
      {"sem limite", Parametros(40, 2, 2, -1, 100)},
      {"minimo negativo", Parametros(40, 2, -1, 13, 100)},
      {"maximo nao passa do minimo", Parametros(40, 2, 5, 5, 100)},
      {"maximo 1", Parametros(40, 2, 0, 1, 100)},
      {"nenhuma aceita", Parametros(40, 2, 2, 13, -5)},
      {"sem tarefas", Parametros(0, 0, 2, 13, 100)},
  };
  for (const auto& c : casos) {
    // A new directory for each case, so the size measured below cannot come from the file of the
    // case before.
    TDiretorioTemporario dir;
    const TBiblioteca real = GerarNaBiblioteca(c.p);
    const TEstimativa e =
        Estimar(GerarTarefas(c.p), c.p.MinTarefas, c.p.MaxTarefas, c.p.PercentualAceite);
    const auto bytes = static_cast<double>(fs::file_size(NomeArquivoColunas));
    EXPECT_TRUE(e.Exata) << c.nome;
    EXPECT_EQ(e.Colunas, real.colunas) << c.nome;
    // The library keeps one counter over both passes, while the estimate reports them apart, so
    // only the sum can be compared.
    EXPECT_EQ(e.CandidatosIniciais + e.CandidatosCobertura, real.candidatos) << c.nome;
    EXPECT_EQ(e.ForaDasColunas, real.fora) << c.nome;
    // One percent is a tight bound on small files: for 50 bytes it allows half a byte, which a
    // whole-byte error would exceed.
    EXPECT_NEAR(e.Bytes, bytes, bytes * 0.01) << c.nome;
  }
}

TEST(Estimar, ExpectsTheAcceptedShare) {
  TDiretorioTemporario dir;
  const TParametrosInstancia p = Parametros(150, 0, 2, 13, 50);
  const TBiblioteca real = GerarNaBiblioteca(p);
  const TEstimativa e = Estimar(GerarTarefas(p), 2, 13, 50);
  EXPECT_FALSE(e.Exata);
  // Asking for 50 percent gives a rate of 0.51, one hundredth above the option's value. An
  // estimate that used 0.50 would be off by about 2 percent of the columns.
  EXPECT_DOUBLE_EQ(e.Taxa, 0.51);
  // The start pass draws for every chain, whatever is accepted.
  EXPECT_EQ(e.CandidatosIniciais, Estimar(GerarTarefas(p), 2, 13, 100).CandidatosIniciais);
  // The real count comes from random draws, so the margin is six of the estimate's own deviations
  // plus one percent of the count. For 1,000,000 real columns that is 10,000 plus 6 * Desvio.
  EXPECT_NEAR(e.Colunas, real.colunas, 6 * e.Desvio + real.colunas * 0.01);
  const auto bytes = static_cast<double>(fs::file_size(NomeArquivoColunas));
  EXPECT_NEAR(e.Bytes, bytes, bytes * 0.01);
}

// DigitosAte(n) is the total length of the numbers 1 to n written out. Up to 10 that is nine
// single digits plus two, 11. The last case adds each length in turn: 9 * 1, 90 * 2, 900 * 3 and
// so on, then 7 digits for each of the 503326 numbers from 1000000 to 1503325, which makes
// 9412171.
TEST(DigitosAte, AddsTheDigitsOfEveryNumber) {
  EXPECT_EQ(DigitosAte(0), 0);
  EXPECT_EQ(DigitosAte(9), 9);
  EXPECT_EQ(DigitosAte(10), 11);
  EXPECT_EQ(DigitosAte(1503325), 9 + 180 + 2700 + 36000 + 450000 + 5400000 + 7 * 503326.0);
}

TEST(Ficha, RoundTrip) {
  TFicha f;
  f.Programa = "vorel-gera";
  f.Versao = "9.9";
  f.Commit = "abc";
  f.Parametros = Parametros(61, -7, 3, 11, 42, 12, 4);
  f.Parametros.MargemFinal = "10:30";
  // The largest 32-bit count, and below it a byte size that needs more than 32 bits, so a reader
  // or writer that narrows either value fails the round trip.
  f.Colunas = 2147483647;
  f.Bytes = 123456789012;
  f.ForaDasColunas = {2, 28, 31};
  const TFicha lida = LerTextoDaFicha(TextoDaFicha(f), "x.json");
  EXPECT_EQ(lida.Programa, f.Programa);
  EXPECT_EQ(lida.Commit, f.Commit);
  // Comparing the two texts also covers fields that have no check of their own here, such as the
  // version and the number of places.
  EXPECT_EQ(TextoDaFicha(lida), TextoDaFicha(f));
  EXPECT_EQ(lida.Parametros.NumTarefas, 61);
  EXPECT_EQ(lida.Parametros.Semente, -7);
  EXPECT_EQ(lida.Parametros.MargemFinal, "10:30");
  EXPECT_EQ(lida.Bytes, 123456789012);
  EXPECT_EQ(lida.ForaDasColunas, f.ForaDasColunas);

  // Options given win; the rest comes from the card.
  TParametrosInstancia p;
  p.NumTarefas = 150;
  p.Semente = 5;
  // The list holds the names of the options given on the command line. The seed is in it, so 5
  // stays; the task count is not, so the 150 set above gives way to the card's 61.
  AplicarFicha(lida, {"--semente"}, p);
  EXPECT_EQ(p.NumTarefas, 61);
  EXPECT_EQ(p.Semente, 5);
  EXPECT_EQ(p.NumGaragens, 4);
  EXPECT_EQ(p.MargemFinal, "10:30");
}

TEST(Ficha, RefusesMalformedCards) {
  TFicha f;
  const std::string boa = TextoDaFicha(f);
  // Replaces the first occurrence of a piece of the good card. If the piece is not there, find
  // returns npos and replace throws std::out_of_range, so a change in the card's layout or
  // defaults stops the test instead of letting it check an unaltered card.
  const auto trocar = [&](const std::string& de, const std::string& para) {
    std::string t = boa;
    t.replace(t.find(de), de.size(), para);
    return t;
  };
  struct Caso {
    const char* nome;
    std::string texto;
    const char* erro;
  };
  // The two seed cases are one past the largest 32-bit integer and the largest unsigned 64-bit
  // integer: the first must not wrap, and the second does not fit a signed 64-bit value either.
  // The replaced \"[]\" is the list of left-out tasks, whose valid numbers run from 1 to the
  // card's own task count, hence 0 and 151 as the wrong ones.
  const Caso casos[] = {
      {"vazia", "", "nao e um JSON valido"},
      {"cortada", boa.substr(0, boa.size() / 2), "nao e um JSON valido"},
      {"lista", "[1, 2]", "esperava um objeto"},
      {"sem campo", trocar("\"semente\"", "\"sementes\""), "falta o campo 'semente'"},
      {"texto no lugar do numero", trocar("\"tarefas\": 150", "\"tarefas\": \"150\""),
       "'tarefas' deve ser um numero inteiro"},
      {"fracao", trocar("\"tarefas\": 150", "\"tarefas\": 1.5"),
       "'tarefas' deve ser um numero inteiro"},
      {"fora de 32 bits", trocar("\"semente\": 0", "\"semente\": 2147483648"),
       "'semente' esta fora"},
      {"enorme", trocar("\"semente\": 0", "\"semente\": 18446744073709551615"),
       "'semente' esta fora"},
      {"tarefa fora invalida", trocar("[]", "[0]"), "numeros de tarefa"},
      // Every parameter within the range the generators take, named as the card names it.
      {"tarefa fora acima das tarefas", trocar("[]", "[151]"), "numeros de tarefa, de 1 a 150"},
      {"tarefas negativas", trocar("\"tarefas\": 150", "\"tarefas\": -1"),
       "'tarefas' deve ser 0 ou mais (recebido -1)."},
      {"garagens alem dos locais", trocar("\"garagens\": 3", "\"garagens\": 11"),
       "'garagens' deve estar entre 2 e 10, o numero de locais (recebido 11)."},
      {"margem sem hora", trocar("\"09:01\"", "\"9h\""),
       "'margem_final' espera uma hora HH:MM (de 00:00 a 23:59), nao '9h'"},
      {"formato futuro", trocar("\"formato\": 2", "\"formato\": 3"),
       "o campo 'formato' esta fora de 1 a 2"},
  };
  for (const auto& c : casos) {
    // Both the common prefix with the card's name and the specific reason must be in the message.
    // An exception of another type is not caught here and fails the test.
    try {
      LerTextoDaFicha(c.texto, "c.json");
      ADD_FAILURE() << c.nome << ": aceita";
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find("ficha 'c.json' malformada: "), std::string::npos)
          << c.nome << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos)
          << c.nome << ": " << e.what();
    }
  }
}

TEST(Progresso, BarText) {
  // The bar has 24 cells, so a half fills 12 of them. Ten seconds spent on the first half leave
  // 0:10 for the second, and sizes use decimal units: 77068557 bytes read as 77.1 MB. At 0.1
  // percent no remaining time is shown, and in the third case the flag puts the coverage text in
  // its place.
  EXPECT_EQ(TBarraDeProgresso::Linha(0.5, false, 1234567, 77068557, 10),
            " 50% [############............] 1 234 567 colunas, 77.1 MB, faltam 0:10");
  EXPECT_EQ(TBarraDeProgresso::Linha(0.001, false, 0, 100, 10),
            "  0% [........................] 0 colunas, 100 B, faltam --");
  EXPECT_EQ(TBarraDeProgresso::Linha(1, true, 30087321, 1782549940, 3600),
            "100% [########################] 30 087 321 colunas, 1.78 GB, "
            "cobrindo as tarefas restantes");
}

// End to end. The program runs in the folder "execucao" of a fresh directory, standard input
// from an empty file; its console goes beside that folder, so the folder holds only what the
// program wrote.
struct TRodada {
  // Exit code of the program, or 128 plus the signal number if a signal ended it; -1 until a run
  // fills it in.
  int status = -1;
  std::string saida, erros;
};

// Runs a shell command inside a folder, creating the folder if needed. The redirections are opened
// after the cd, so their ../ paths reach the caller's directory only when the folder is a single
// level deep. Every run replaces saida.txt and erros.txt, so the texts are read into the result
// before returning.
TRodada Rodar(const std::string& pasta, const std::string& comando) {
  std::fclose(std::fopen("vazio", "w"));
  const std::string completo =
      "cd '" + pasta + "' && " + comando + " < ../vazio > ../saida.txt 2> ../erros.txt";
  fs::create_directories(pasta);
  const int status = std::system(completo.c_str());
  // A shell that outlives a killed command already reports 128 plus the signal as its own exit
  // code; the second branch gives the same number when the process that system() waited for was
  // itself killed.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), LerArquivo("saida.txt"),
          LerArquivo("erros.txt")};
}

// The options go to the shell unquoted and are split there into words, so a case that needs a
// space inside a value must carry its own quotes, as ' 3' does below.
TRodada Gera(const std::string& opcoes, const std::string& pasta = "execucao") {
  return Rodar(pasta, std::string("'") + GERA + "' " + opcoes);
}

// Lists folders as entries of their own beside the files in them, so a set to compare against must
// name \"arquivos\" as well as \"arquivos/viagens.txt\". Being a set, it does not depend on the
// order in which the directory is read.
std::set<std::string> Conteudo(const fs::path& pasta) {
  std::set<std::string> nomes;
  for (const auto& e : fs::recursive_directory_iterator(pasta))
    nomes.insert(fs::relative(e.path(), pasta).string());
  return nomes;
}

bool Contem(const std::string& texto, const std::string& parte) {
  return texto.find(parte) != std::string::npos;
}

TEST(VorelGera, DefaultsWriteTheDeliverablesFiles) {
  struct Caso {
    const char* nome;
    const char* opcoes;
    const char* entregavel;
    const char* arquivo;  // the deliverable's
    // The name the program builds from its parameters when --saida is absent: tasks, places,
    // garages, acceptance, minimum, maximum and seed, in that order.
    const char* gerado;
    const char* sha256;
  };
  const Caso casos[] = {
      {"vorel100", "", VOREL100, "150_3304438.txt", "t150_l10_g3_a100_min2_max13_s0.txt",
       "55ea1d2a3bc20a70c1550fd7999bf3f65a127390629e2331ba9a29d3f26fce01"},
      {"vorel50", "--aceite 50", VOREL50, "150_1685654.txt", "t150_l10_g3_a50_min2_max13_s0.txt",
       "67d36de4b4ff60e32bfefa7a36eac1dd0f16a2a50e3b880960a58f96d5c00173"},
  };
  // Three checks back each other up: the program's file equals the one the deliverable writes now,
  // it has a fixed digest, which would still catch both changing together, and the card agrees
  // with the file's count and size.
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    const TRodada r = Gera(c.opcoes);
    ASSERT_EQ(r.status, 0) << c.nome << "\n" << r.erros;
    ASSERT_EQ(Rodar("entregavel", std::string("'") + c.entregavel + "'").status, 0) << c.nome;
    const std::string arquivo = LerArquivo(fs::path("execucao") / c.gerado);
    EXPECT_TRUE(arquivo == LerArquivo(fs::path("entregavel") / c.arquivo)) << c.nome;
    std::FILE* p = popen(("sha256sum execucao/" + std::string(c.gerado)).c_str(), "r");
    // A SHA-256 in hexadecimal is 64 characters; the zeroed 65th keeps the buffer terminated for
    // the string comparison.
    char digesto[65] = {};
    ASSERT_EQ(std::fread(digesto, 1, 64, p), 64u) << c.nome;
    pclose(p);
    EXPECT_STREQ(digesto, c.sha256) << c.nome;

    EXPECT_EQ(Conteudo("execucao"),
              (std::set<std::string>{c.gerado, c.gerado + std::string(".json")}))
        << c.nome;
    // The column count is on the file's second line. Ten characters hold any positive 32-bit
    // number, and atoi stops at the newline when the number is shorter.
    const std::string linha2 = arquivo.substr(arquivo.find('\n') + 1, 10);
    // The run time differs from run to run, so the tail of the real output from \"segundos: \" on
    // is appended to the expected text. What is really compared is everything before it, which
    // must be exactly these four lines.
    EXPECT_EQ(r.saida, Formatar("arquivo: %s\ncolunas: %d\nbytes: %zu\n"
                                "tarefas fora das colunas: nenhuma\n",
                                c.gerado, std::atoi(linha2.c_str()), arquivo.size()) +
                           r.saida.substr(r.saida.find("segundos: ")))
        << c.nome;
    // Not a terminal: the estimate, no bar, no control characters, no key awaited.
    EXPECT_EQ(r.erros.rfind("estimativa: ", 0), 0u) << c.nome << ": " << r.erros;
    EXPECT_EQ(std::count(r.erros.begin(), r.erros.end(), '\n'), 1) << c.nome << ": " << r.erros;
    EXPECT_EQ(r.erros.find_first_of("\r\x1b"), std::string::npos) << c.nome;
    const TFicha f = LerFicha(fs::path("execucao") / (c.gerado + std::string(".json")));
    EXPECT_EQ(f.Colunas, std::atoi(linha2.c_str())) << c.nome;
    EXPECT_EQ(f.Bytes, static_cast<int64_t>(arquivo.size())) << c.nome;
  }
}

TEST(VorelGera, AnyParametersGiveTheLibrarysFilesListingsAndWarnings) {
  TDiretorioTemporario dir;
  // Tasks 35, 37, 43, 52 and 56 of this instance cannot be covered.
  const TRodada r = Gera(
      "--tarefas=60 --semente 7 --locais 12 --garagens=4 --max-tarefas 9 --listagens "
      "--saida=familia.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(Conteudo("execucao"),
            (std::set<std::string>{"familia.txt", "familia.txt.json", "arquivos",
                                   "arquivos/viagens.txt", "arquivos/tarefas.txt"}));

  // The library writes into the working directory, so it gets a folder of its own, with the
  // listings folder made beforehand, and the program's files in execucao stay untouched for the
  // comparison.
  fs::create_directories("biblioteca/arquivos");
  fs::current_path("biblioteca");
  const TParametrosInstancia p = Parametros(60, 7, 2, 9, 100, 12, 4);
  const TBiblioteca b = GerarNaBiblioteca(p);
  // Generates the tasks a second time, now with the flag that writes the two listings;
  // GerarNaBiblioteca does not set it.
  GerarTarefas(p, true);
  fs::current_path("..");
  for (const char* nome : {"arquivos/viagens.txt", "arquivos/tarefas.txt"})
    EXPECT_EQ(LerArquivo(fs::path("execucao") / nome), LerArquivo(fs::path("biblioteca") / nome))
        << nome;
  EXPECT_TRUE(LerArquivo("execucao/familia.txt") ==
              LerArquivo(fs::path("biblioteca") / NomeArquivoColunas));
  // Searching for an empty string succeeds at once, so without this check the next comparison
  // would pass even if the library had warned of nothing.
  ASSERT_FALSE(b.avisos.empty());
  EXPECT_NE(r.erros.find(b.avisos), std::string::npos) << r.erros;
  EXPECT_EQ(b.fora, (std::vector<int32_t>{34, 36, 42, 51, 55}));
  EXPECT_TRUE(Contem(r.saida, "tarefas fora das colunas: 35 37 43 52 56\n")) << r.saida;
  const TFicha f = LerFicha("execucao/familia.txt.json");
  EXPECT_EQ(f.ForaDasColunas, (std::vector<int32_t>{35, 37, 43, 52, 56}));
  EXPECT_EQ(f.Parametros.NumGaragens, 4);
  EXPECT_EQ(f.Parametros.MaxTarefas, 9);

  // Silent: nothing on the console, the same files.
  const TRodada s = Gera(
      "--tarefas 60 --semente 7 --locais 12 --garagens 4 --max-tarefas 9 "
      "--saida mudo.txt --silencioso");
  EXPECT_EQ(s.status, 0);
  // This instance has tasks that cannot be covered, so the silence extends to that warning and not
  // just to the estimate and the summary.
  EXPECT_EQ(s.saida + s.erros, "");
  EXPECT_TRUE(LerArquivo("execucao/mudo.txt") == LerArquivo("execucao/familia.txt"));
}

TEST(VorelGera, BadCommandLinesWriteNothing) {
  struct Caso {
    const char* opcoes;
    const char* erro;
  };
  // The two limits are tried one step outside the 32-bit range, 2147483648 and -2147483649, which
  // get a different message from text that is not a whole number at all. Forms that some number
  // parsers accept, such as +5, a leading space or 0x10, are refused too.
  const Caso casos[] = {
      {"--tarefa 10", "opcao desconhecida: --tarefa"},
      {"-t 10", "argumento inesperado: '-t'"},
      {"150", "argumento inesperado: '150'"},
      {"--tarefas", "--tarefas espera um valor"},
      {"--tarefas x", "--tarefas espera um numero inteiro, nao 'x'"},
      {"--tarefas=12a", "--tarefas espera um numero inteiro, nao '12a'"},
      {"--tarefas=", "--tarefas espera um numero inteiro, nao ''"},
      {"--aceite 1.5", "--aceite espera um numero inteiro, nao '1.5'"},
      {"--locais +5", "--locais espera um numero inteiro, nao '+5'"},
      {"--garagens ' 3'", "--garagens espera um numero inteiro, nao ' 3'"},
      {"--semente 2147483648", "--semente espera um numero inteiro de 32 bits"},
      {"--semente 0x10", "--semente espera um numero inteiro, nao '0x10'"},
      {"--min-tarefas=-2147483649", "--min-tarefas espera um numero inteiro de 32 bits"},
      {"--max-tarefas 99999999999999999999", "--max-tarefas espera um numero inteiro de 32 bits"},
      {"--saida", "--saida espera um valor"},
      {"--saida=", "--saida espera um nome de arquivo"},
      {"--listagens=sim", "--listagens nao leva valor"},
      {"--tarefas 20 --silencioso=1", "--silencioso nao leva valor"},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    const TRodada r = Gera(c.opcoes);
    // Status 2 marks a command line that could not be understood; well-formed options with values
    // that cannot be used end with 1, as RefusedParametersWriteNothing checks.
    EXPECT_EQ(r.status, 2) << c.opcoes;
    // One line naming the option, then the hint.
    const std::string dica = "\n(vorel-gera --help mostra o uso)\n";
    EXPECT_EQ(r.erros.rfind(std::string("vorel-gera: ") + c.erro, 0), 0u) << c.opcoes << r.erros;
    EXPECT_EQ(r.erros.find(dica), r.erros.size() - dica.size()) << c.opcoes << r.erros;
    EXPECT_EQ(std::count(r.erros.begin(), r.erros.end(), '\n'), 2) << c.opcoes << r.erros;
    EXPECT_EQ(r.saida, "") << c.opcoes;
    EXPECT_TRUE(Conteudo("execucao").empty()) << c.opcoes;
  }
}

TEST(VorelGera, ProgressBarOnlyOnATerminal) {
  if (std::system("command -v script > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "script is not installed (Debian: bsdutils)";
  TDiretorioTemporario dir;
  // script runs the program on a pseudo-terminal and copies what appears there to its own standard
  // output, so the bar and the summary both land in saida. Its -e option passes on the program's
  // exit status, which the check below relies on.
  const TRodada r =
      Rodar("execucao", std::string("script -qec \"'") + GERA + "' --tarefas 120\" /dev/null");
  ASSERT_EQ(r.status, 0) << r.saida << r.erros;
  // Drawn in place, then cleared before the summary.
  const size_t barra = r.saida.find("% [");
  ASSERT_NE(barra, std::string::npos) << r.saida;
  // The percentage is three characters wide and ends just before barra, so a carriage return that
  // starts the bar's line is at barra - 4 at the latest, where the backward search begins.
  EXPECT_EQ(r.saida[r.saida.rfind('\r', barra - 4)], '\r');
  EXPECT_TRUE(Contem(r.saida, " colunas, ")) << r.saida;
  // The blank before the carriage return is the end of the spaces written over the bar; the return
  // then puts the summary at the start of the line, with no leftovers of the bar behind it.
  EXPECT_TRUE(Contem(r.saida, " \rarquivo: t120_l10_g3_a100_min2_max13_s0.txt")) << r.saida;
  EXPECT_TRUE(fs::exists("execucao/t120_l10_g3_a100_min2_max13_s0.txt"));
}

TEST(VorelGera, HelpAndVersion) {
  TDiretorioTemporario dir;
  const TRodada ajuda = Gera("--tarefas x --help");
  EXPECT_EQ(ajuda.status, 2) << "options are read in order";
  // The same two options the other way round: --help ends the run before the bad value is reached,
  // so the status is 0.
  const TRodada r = Gera("--help --tarefas x");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.saida, AjudaGera);
  for (const char* opcao :
       {"--tarefas N", "--locais N", "--garagens N", "--aceite P", "--min-tarefas N",
        "--max-tarefas N", "--semente S", "--saida ARQUIVO", "--listagens", "--estimar",
        "--ignorar-espaco", "--silencioso", "--help", "--version", "xargs -P 4"})
    EXPECT_TRUE(Contem(r.saida, opcao)) << opcao;
  const TRodada v = Gera("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.saida.rfind("vorel-gera ", 0), 0u);
  // The three runs used the same folder, so this one check covers them all.
  EXPECT_TRUE(Conteudo("execucao").empty());
}

TEST(VorelGera, RefusedParametersWriteNothing) {
  struct Caso {
    const char* opcoes;
    const char* erro;
  };
  const Caso casos[] = {
      {"--garagens 1", "--garagens deve estar entre 2 e 10, o numero de locais (recebido 1)."},
      {"--locais 1", "--locais deve ser 2 ou mais (recebido 1)."},
      {"--locais -3", "--locais deve ser 2 ou mais (recebido -3)."},
      {"--tarefas -1", "--tarefas deve ser 0 ou mais (recebido -1)."},
      {"--saida .", "'.' e uma pasta; --saida espera um nome de arquivo"},
      // Billions of columns: refused before a byte is written, not after hours.
      {"--tarefas 300 --listagens",
       "o numero de colunas passaria de 2147483647; reduza --max-tarefas ou --aceite."},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    const TRodada r = Gera(c.opcoes);
    EXPECT_EQ(r.status, 1) << c.opcoes;
    // A search and not a prefix test, so other text on the error stream, such as the estimate, may
    // come before the message.
    EXPECT_TRUE(Contem(r.erros, std::string("vorel-gera: ") + c.erro + "\n"))
        << c.opcoes << ": " << r.erros;
    EXPECT_EQ(r.saida, "") << c.opcoes;
    EXPECT_TRUE(Conteudo("execucao").empty()) << c.opcoes;
  }
}

TEST(VorelGera, StopsBeforeWritingMoreThanTheFolderHolds) {
  TDiretorioTemporario dir;
  // About 130 GB of columns, fewer than the counter holds.
  const std::string grande = "--tarefas 300 --aceite 50";
  const TRodada e = Gera(grande + " --estimar");
  ASSERT_EQ(e.status, 0) << e.erros;
  EXPECT_TRUE(Contem(e.saida, "candidatas na passada inicial: 3631804697\n")) << e.saida;
  EXPECT_TRUE(Conteudo("execucao").empty());
  // Reads the number that follows a label in the estimate's output, or 0 when the label is absent.
  const auto campo = [&](const std::string& nome) {
    const size_t i = e.saida.find(nome);
    return i == std::string::npos ? 0.0 : std::atof(e.saida.c_str() + i + nome.size());
  };
  // The outcome depends on the machine, so the test goes on only where the estimated bytes plus
  // 4096 exceed the free space. Where they fit, the run below would not be refused and would
  // really write the file.
  if (campo("bytes: ") + 4096 <= campo("espaco livre em '.': "))
    GTEST_SKIP() << "this folder has room for the run";
  EXPECT_TRUE(Contem(e.saida, "\numa execucao seria recusada: espaco livre insuficiente em '.'"))
      << e.saida;
  const TRodada r = Gera(grande);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contem(r.erros,
                     "vorel-gera: espaco livre insuficiente em '.': a execucao "
                     "escreveria cerca de "))
      << r.erros;
  EXPECT_TRUE(Contem(r.erros, "(--ignorar-espaco escreve assim mesmo)\n")) << r.erros;
  EXPECT_TRUE(Conteudo("execucao").empty());
}

TEST(VorelGera, TheEstimateSaysWhenARunWouldBeRefused) {
  struct Caso {
    const char* opcoes;
    const char* recusa;  // nullptr: the run would go ahead
  };
  const Caso casos[] = {
      {"--estimar", nullptr},
      {"--tarefas 300 --estimar --ignorar-espaco",
       "o numero de colunas passaria de 2147483647; reduza --max-tarefas ou --aceite."},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    const TRodada r = Gera(c.opcoes);
    // An estimate succeeds even when it announces a refusal; only the real run fails. In the
    // second case --ignorar-espaco takes the space check out, so the limit on the number of
    // columns is the reason left to report.
    EXPECT_EQ(r.status, 0) << c.opcoes << ": " << r.erros;
    EXPECT_TRUE(Contem(r.saida, "colunas: ")) << c.opcoes << ": " << r.saida;
    if (c.recusa)
      EXPECT_TRUE(Contem(r.saida, std::string("\numa execucao seria recusada: ") + c.recusa + "\n"))
          << c.opcoes << ": " << r.saida;
    else
      EXPECT_FALSE(Contem(r.saida, "recusada")) << c.opcoes << ": " << r.saida;
    EXPECT_TRUE(Conteudo("execucao").empty()) << c.opcoes;
  }
}

// A count past 64 bits saturates: the estimate then says "ou mais" after the figure (where
// scripts read it), never "exato"; a count within them is said exactly, digit for digit.
TEST(VorelGera, TheEstimateSaysOrMoreForACountPast64Bits) {
  struct TCaso {
    const char* opcoes;
    std::vector<std::string> linhas;
    bool ou_mais;  // the columns and the bytes are bounds from below
    bool exato;
  };
  // 18446744073709551615 is 2^64 - 1, the value at which the unsigned counter stops.
  const std::string saturada = "candidatas na passada inicial: 18446744073709551615 ou mais\n";
  // The two flags are separate from the candidate count: with acceptance -1 the candidates
  // saturate, yet zero columns is still an exact answer. The last count, 9267235250514674, is
  // above 2^53, where a double can no longer hold every integer, so its digits test integer
  // counting.
  const TCaso casos[] = {
      {.opcoes = "--tarefas 3000",
       .linhas = {saturada,
                  "\ncolunas: 18446744073709551615 ou mais (candidatas demais para contar em 64 "
                  "bits)\n"},
       .ou_mais = true,
       .exato = false},
      {.opcoes = "--tarefas 3000 --aceite 50",
       .linhas = {saturada, " ou mais (candidatas demais para contar em 64 bits)\n"},
       .ou_mais = true,
       .exato = false},
      // None accepted: no column, however many candidates.
      {.opcoes = "--tarefas 3000 --aceite -1",
       .linhas = {saturada, "\ncolunas: 0 (exato)\n"},
       .ou_mais = false,
       .exato = true},
      {.opcoes = "--tarefas 1000",
       .linhas = {"candidatas na passada inicial: 9267235250514674\ncandidatas na cobertura: "
                  "0\ncolunas: 9267235250514674 (exato)\n"},
       .ou_mais = false,
       .exato = true},
  };
  for (const TCaso& c : casos) {
    TDiretorioTemporario dir;
    const TRodada r = Gera(std::string("--estimar ") + c.opcoes);
    EXPECT_EQ(r.status, 0) << c.opcoes << ": " << r.erros;
    for (const std::string& linha : c.linhas)
      EXPECT_TRUE(Contem(r.saida, linha)) << c.opcoes << ": " << linha << "\n" << r.saida;
    // Returns one whole line of the output without its newline, or an empty string. Searching for
    // the newline first ties the label to the start of a line, so \"colunas: \" cannot match in
    // the middle of another one. For \"\\ncolunas: 0 (exato)\\n\" at position 0, the next newline
    // is at 19 and the 18 characters between are returned.
    const auto linha = [&r](const std::string& inicio) {
      const size_t i = r.saida.find("\n" + inicio);
      return i == std::string::npos ? std::string()
                                    : r.saida.substr(i + 1, r.saida.find('\n', i + 1) - i - 1);
    };
    for (const char* inicio : {"colunas: ", "bytes: "})
      EXPECT_EQ(Contem(linha(inicio), " ou mais"), c.ou_mais) << c.opcoes << ": " << r.saida;
    EXPECT_EQ(Contem(r.saida, "(exato)"), c.exato) << c.opcoes << ": " << r.saida;
  }
}

TEST(VorelGera, ThroughADeviceTheBytesAreCounted) {
  TDiretorioTemporario dir;
  const TRodada arquivo = Gera("--tarefas 100 --saida c.txt");
  ASSERT_EQ(arquivo.status, 0) << arquivo.erros;
  const TRodada nulo = Gera("--tarefas 100 --saida /dev/null");
  ASSERT_EQ(nulo.status, 0) << nulo.erros;
  // The size on disk of the first run's file is the reference for both summaries. /dev/null keeps
  // nothing that could be measured afterwards, so its figure has to come from counting what was
  // written.
  const std::string bytes = Formatar("\nbytes: %ju\n", fs::file_size("execucao/c.txt"));
  EXPECT_TRUE(Contem(arquivo.saida, bytes)) << arquivo.saida;
  EXPECT_TRUE(Contem(nulo.saida, bytes)) << nulo.saida;
  // Only the first run's two files are here: writing to a device leaves no card in the folder.
  EXPECT_EQ(Conteudo("execucao"), (std::set<std::string>{"c.txt", "c.txt.json"}));
  // Nor does a device need the room of its folder.
  const TRodada e = Gera("--tarefas 300 --aceite 50 --saida /dev/null --estimar");
  EXPECT_EQ(e.status, 0);
  EXPECT_FALSE(Contem(e.saida + e.erros, "espaco livre")) << e.saida << e.erros;
}

// As after `ulimit -f` in a shell: SIGXFSZ at its default action would end the program at the
// limit, with no reason given and its temporary left behind.
TEST(VorelGera, AFileSizeLimitEndsWithTheReasonAndNoFile) {
  struct Caso {
    std::vector<std::string> argumentos;
    const char* arquivo;  // as named in the message
  };
  // One run gets its name from --saida and the other builds its own, and the message must use the
  // right one in both.
  const Caso casos[] = {
      {{GERA, "--saida", "a.txt"}, "a.txt"},
      {{GERA}, "t150_l10_g3_a100_min2_max13_s0.txt"},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    fs::create_directory("execucao");
    // The limit is 4 << 20, or 4194304 bytes, less than these runs write, so the failure comes in
    // the middle of the columns and not when the file is opened.
    const teste::TResultadoDoPrograma r =
        teste::RodarComLimiteDeTamanho(c.argumentos, "execucao", 4 << 20);
    EXPECT_EQ(r.status, 1) << c.arquivo;
    EXPECT_TRUE(Contem(r.erros, Formatar("\nvorel-gera: nao foi possivel escrever no arquivo '%s': "
                                         "File too large\n",
                                         c.arquivo)))
        << r.erros;
    EXPECT_EQ(r.saida, "") << c.arquivo;
    EXPECT_TRUE(Conteudo("execucao").empty()) << c.arquivo;
  }
}

TEST(VorelGera, SignalsLeaveNoFile) {
  for (const int sinal : {SIGTERM, SIGINT}) {
    TDiretorioTemporario dir;
    fs::create_directory("execucao");
    // The spawned program inherits the working directory, and posix_spawn as used here has no step
    // to change it, so the test itself moves into the folder.
    fs::current_path("execucao");
    // About 1.8 GB if it ran to the end.
    const char* args[] = {GERA, "--tarefas", "200", "--silencioso", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, GERA, nullptr, nullptr, const_cast<char**>(args), environ), 0);
    // Until the columns are on their way under the temporary name.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool escrevendo = false;
    // The signal has to arrive once more than 1 << 20 bytes are in the temporary file. Sent
    // earlier, it could find nothing to remove, and the empty folder at the end would prove
    // little. The deadline keeps a program that does not write from hanging the test.
    while (!escrevendo && std::chrono::steady_clock::now() < limite) {
      for (const auto& e : fs::directory_iterator("."))
        escrevendo = escrevendo || (Contem(e.path().string(), ".parcial.") && e.is_regular_file() &&
                                    e.file_size() > (1 << 20));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(escrevendo) << sinal;
    kill(pid, sinal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must catch the signal and exit by itself, with 143 for SIGTERM and 130 for
    // SIGINT. Esperar and Rodar would give the same number for a process the signal killed
    // outright, so the raw status is examined here.
    EXPECT_TRUE(WIFEXITED(status)) << sinal;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sinal);
    fs::current_path("..");
    EXPECT_TRUE(Conteudo("execucao").empty()) << sinal;
  }
}

// Whether a temporary of vorel's in the working directory is past a megabyte.
bool TemporarioGrande() {
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind("vorel.", 0) == 0 && e.is_regular_file() &&
        e.file_size() > (1 << 20))
      return true;
  return false;
}

// Starts a run of about 1.8 GB into `saida`, in the working directory, and waits until its
// columns are on their way (TemporarioGrande).
pid_t IniciarGrande(const std::string& saida) {
  // The argument list needs its closing null pointer. The file name is only borrowed from the
  // caller's string, which outlives the spawn call.
  const char* args[] = {GERA,      "--tarefas",   "200",  "--silencioso",
                        "--saida", saida.c_str(), nullptr};
  pid_t pid = 0;
  // Zero stands for a failed start, which callers rule out before using the number; kill with pid
  // 0 would signal the test's own process group.
  if (posix_spawn(&pid, GERA, nullptr, nullptr, const_cast<char**>(args), environ) != 0) return 0;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!TemporarioGrande() && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The process is still running and belongs to the caller, who has to signal it and reap it with
  // Esperar. The number is also returned when the 20 seconds run out, so a test that depends on a
  // large temporary checks for it again.
  return pid;
}

// Blocks until the process ends and reports it in the same form as Rodar: its exit code, or 128
// plus the signal that killed it. SIGKILL cannot be caught, so 137 for it comes from the second
// branch.
int Esperar(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// While a run writes a file and its card, a second run for the same name is refused at once,
// naming the first; the first, interrupted, leaves the earlier run's file and card as they
// were: never the file of one run beside the card of another.
TEST(VorelGera, ASecondRunForTheSameFileIsRefused) {
  TDiretorioTemporario dir;
  // A complete earlier run provides the file and card that must survive. Its seed and size differ
  // from those of the long run, so a partial replacement would show in the comparisons at the end.
  ASSERT_EQ(Gera("--tarefas 40 --semente 3 --saida c.txt").status, 0);
  fs::current_path("execucao");
  const std::string colunas = LerArquivo("c.txt"), ficha = LerArquivo("c.txt.json");
  const pid_t primeira = IniciarGrande("c.txt");
  ASSERT_GT(primeira, 0);
  // Back to the outer directory, because Gera enters \"execucao\" from the current one; the first
  // run keeps its own working directory.
  fs::current_path("..");
  const TRodada r = Gera("--tarefas 40 --semente 2 --silencioso --saida c.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros, Formatar("vorel-gera: 'c.txt' ja esta sendo escrito por outra execucao do "
                              "vorel (processo %ld)\n",
                              static_cast<long>(primeira)));
  kill(primeira, SIGTERM);
  EXPECT_EQ(Esperar(primeira), 128 + SIGTERM);
  // The exact set also shows that neither the interrupted run nor the refused one left a temporary
  // or any other file behind.
  EXPECT_EQ(Conteudo("execucao"), (std::set<std::string>{"c.txt", "c.txt.json"}));
  EXPECT_TRUE(LerArquivo("execucao/c.txt") == colunas);
  EXPECT_EQ(LerArquivo("execucao/c.txt.json"), ficha);
}

// SIGKILL leaves a run's temporaries behind, however large; the next run that writes the same
// name takes them over, and nothing of them stays.
TEST(VorelGera, TheNextRunTakesOverWhatAKilledOneLeft) {
  // The same takeover is checked for a plain name and for one ending in .gz.
  for (const char* saida : {"c.txt", "c.txt.gz"}) {
    SCOPED_TRACE(saida);
    TDiretorioTemporario dir;
    fs::create_directory("execucao");
    fs::current_path("execucao");
    const pid_t morta = IniciarGrande(saida);
    ASSERT_GT(morta, 0);
    kill(morta, SIGKILL);
    EXPECT_EQ(Esperar(morta), 128 + SIGKILL);
    // Confirms that the killed run really left a large temporary, so the exact listing at the end
    // shows that the next run removed it.
    ASSERT_TRUE(TemporarioGrande());
    fs::current_path("..");
    const TRodada r = Gera(std::string("--tarefas 40 --saida ") + saida);
    EXPECT_EQ(r.status, 0) << r.erros;
    EXPECT_EQ(Conteudo("execucao"), (std::set<std::string>{saida, saida + std::string(".json")}));
  }
}

// Every name the folder takes can be written, its card's included (NAME.json: 250 bytes
// leave room for it); one whose card would pass the limit is refused before anything is written.
TEST(VorelGera, ANameAndItsCardUpToTheFoldersLimit) {
  TDiretorioTemporario dir;
  // 250 characters plus the 5 of \".json\" make 255, the usual limit for one file name on Linux
  // file systems.
  const std::string nome(250, 'n');
  const TRodada r = Gera("--tarefas 40 --saida " + nome);
  EXPECT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(Conteudo("execucao"), (std::set<std::string>{nome, nome + ".json"}));
  // One character more still fits as the name of the columns file, but its card would need 256.
  // That is why the error names the card and not the columns file.
  const std::string longo(251, 'n');
  const TRodada recusa = Gera("--tarefas 40 --silencioso --saida " + longo, "outra");
  EXPECT_EQ(recusa.status, 1);
  EXPECT_EQ(recusa.erros, "vorel-gera: nao foi possivel abrir o arquivo '" + longo +
                              ".json': File name too long\n");
  EXPECT_TRUE(Conteudo("outra").empty());
}

TEST(VorelGera, TheVerifierTakesTheCard) {
  TDiretorioTemporario dir;
  // The places, garages, seed and longest chain all differ from the defaults, so the verifier can
  // accept this file only by taking the parameters from its card.
  const std::string opcoes = "--tarefas 80 --locais 12 --garagens 4 --semente 11 --max-tarefas 5";
  ASSERT_EQ(Gera(opcoes + " --saida c.txt").status, 0);
  const std::string verifica = std::string("'") + VERIFICA + "' ";
  const TRodada r = Rodar("execucao", verifica + "c.txt");
  EXPECT_EQ(r.status, 0) << r.saida << r.erros;
  EXPECT_EQ(r.saida, Formatar("%lld colunas verificadas, 80 tarefas cobertas\n",
                              static_cast<long long>(LerFicha("execucao/c.txt.json").Colunas)));
  // An option given wins over the card.
  EXPECT_EQ(Rodar("execucao", verifica + "--max-tarefas 4 c.txt").status, 1);
  // Without the card, the defaults.
  fs::rename("execucao/c.txt.json", "execucao/outra.json");
  EXPECT_EQ(Rodar("execucao", verifica + "c.txt").status, 1);
  // A broken card is a failure of its own.
  std::fclose(std::fopen("execucao/c.txt.json", "w"));
  // The card is now an empty file. That must be reported as a malformed card, not treated like a
  // missing one, where the defaults would apply.
  const TRodada quebrada = Rodar("execucao", verifica + "c.txt");
  EXPECT_EQ(quebrada.status, 1);
  EXPECT_TRUE(Contem(quebrada.erros, "ficha 'c.txt.json' malformada")) << quebrada.erros;
}

// A card that does not hold for its file is refused by every reader of cards, naming what
// disagrees, before anything is solved or written; so is a parameter out of its range.
TEST(VorelGera, ACardThatLiesAboutItsFileIsRefusedByEveryReader) {
  TDiretorioTemporario dir;
  // 60 tasks, task 46 left out.
  ASSERT_EQ(Gera("--tarefas 60 --semente 1 --saida c.txt").status, 0);
  const std::string resolve = std::string("'") + RESOLVE + "' --cobertura --silencioso ";
  // The solution file is made while the card is still true, because the report command below needs
  // one as input.
  ASSERT_EQ(Rodar("execucao", resolve + "--solucao s.txt c.txt").status, 0);
  const TFicha verdadeira = LerFicha("execucao/c.txt.json");
  ASSERT_EQ(verdadeira.ForaDasColunas, std::vector<int32_t>{46});
  const long long colunas = verdadeira.Colunas;
  const std::string primeira =
      "a primeira coluna do arquivo nao e a que os parametros da ficha geram";
  // Each case changes one field of a true card and names the first disagreement expected. A
  // different seed, garage count or minimum already shows in the file's first column. A maximum of
  // 3 does not, and is found by the number of columns the parameters generate.
  const struct {
    const char* nome;
    std::function<void(TFicha&)> mentir;
    std::string motivo;
  } casos[] = {
      {"outra semente", [](TFicha& f) { f.Parametros.Semente = 2; }, primeira},
      {"outras garagens", [](TFicha& f) { f.Parametros.NumGaragens = 2; }, primeira},
      {"outro minimo", [](TFicha& f) { f.Parametros.MinTarefas = 1; }, primeira},
      {"outro maximo", [](TFicha& f) { f.Parametros.MaxTarefas = 3; },
       Formatar("'colunas' e %lld na ficha, e os parametros da ficha geram ", colunas)},
      {"outras tarefas", [](TFicha& f) { f.Parametros.NumTarefas = 61; },
       "'tarefas' e 61 na ficha e 60 no arquivo"},
      {"colunas", [](TFicha& f) { ++f.Colunas; },
       Formatar("'colunas' e %lld na ficha e %lld no arquivo", colunas + 1, colunas)},
      {"bytes", [](TFicha& f) { ++f.Bytes; }, "'bytes' e "},
      {"fora das colunas", [](TFicha& f) { f.ForaDasColunas = {45}; },
       "'fora_das_colunas' nao sao as tarefas que os parametros da ficha deixam fora"},
  };
  const std::string ferramentas[] = {
      std::string("'") + VERIFICA + "' c.txt",
      resolve + "--json r.json c.txt",
      std::string("'") + RELATORIO + "' c.txt --solucao s.txt p.html",
  };
  for (const auto& c : casos) {
    TFicha f = verdadeira;
    c.mentir(f);
    teste::Escrever("execucao/c.txt.json", TextoDaFicha(f));
    for (const std::string& ferramenta : ferramentas) {
      const TRodada r = Rodar("execucao", ferramenta);
      EXPECT_EQ(r.status, 1) << c.nome << ": " << ferramenta;
      EXPECT_TRUE(
          Contem(r.erros, "ficha 'c.txt.json' nao confere com o arquivo 'c.txt': " + c.motivo))
          << c.nome << ": " << ferramenta << ": " << r.erros;
      // Checked after every command: neither the solver's result nor the report may exist once the
      // card has been refused.
      EXPECT_FALSE(fs::exists("execucao/r.json") || fs::exists("execucao/p.html")) << c.nome;
    }
  }
  // Out of its range, the card is malformed, whoever reads it.
  TFicha fora = verdadeira;
  fora.Parametros.NumTarefas = -1;
  teste::Escrever("execucao/c.txt.json", TextoDaFicha(fora));
  for (const std::string& ferramenta : ferramentas)
    EXPECT_TRUE(
        Contem(Rodar("execucao", ferramenta).erros,
               "ficha 'c.txt.json' malformada: 'tarefas' deve ser 0 ou mais (recebido -1)."))
        << ferramenta;
  // The true card holds for every one of them.
  teste::Escrever("execucao/c.txt.json", TextoDaFicha(verdadeira));
  // The same commands succeed once the true card is back, which shows that the refusals above came
  // from the altered cards and not from the commands themselves.
  for (const std::string& ferramenta : ferramentas)
    EXPECT_EQ(Rodar("execucao", ferramenta).status, 0) << ferramenta;
}

}  // namespace
}  // namespace vorel
