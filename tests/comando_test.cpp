// The command-line reader every tool uses: what it takes, what it refuses and in which words.
#include "common/comando.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/versao.h"

namespace vorel {
namespace {

// What one reading leaves behind. The option handlers fill chave, ajuda and valor while LerComando
// runs, and resto takes the operands it returns, so the defaults stand for options whose handler
// did not run.
struct TLido {
  bool chave = false, ajuda = false;
  std::string valor;
  std::vector<std::string> resto;
};

// A small table: a switch, an option with a value that refuses "x", --help and -h.
TLido Ler(const std::vector<std::string>& args, bool operandos = true) {
  // The handlers hold l by reference, so it has to exist before the table and outlive the call to
  // LerComando. A fresh one per call keeps readings apart.
  TLido l;
  const TOpcao opcoes[] = {
      {"--chave", [&l] { l.chave = true; }},
      {"--valor",
       [&l](const std::string& v) {
         // Thrown as a plain EVorel on purpose: UsageErrorsNameTheOption expects it to arrive as
         // EUso with the same text, so the conversion is LerComando's work.
         if (v == "x") throw EVorel("--valor nao aceita x");
         l.valor = v;
       }},
      {"--help", [&l] { l.ajuda = true; }, true},
      {"-h", [&l] { l.ajuda = true; }, true},
  };
  l.resto = LerComando(args, opcoes, operandos);
  return l;
}

TEST(LerComando, TakesBothValueFormsAndKeepsOperandsInOrder) {
  TLido l = Ler({"a", "--valor", "1", "b", "--chave"});
  EXPECT_TRUE(l.chave);
  EXPECT_EQ(l.valor, "1");
  EXPECT_EQ(l.resto, (std::vector<std::string>{"a", "b"}));
  // The "=" form takes whatever follows the sign, even text that looks like another option;
  // "--valor=" gives an empty value instead of the error for a missing one.
  EXPECT_EQ(Ler({"--valor=--chave"}).valor, "--chave");
  EXPECT_EQ(Ler({"--valor="}).valor, "");
  // After "--" everything is an operand; "-" and "-x" are operands anyway.
  l = Ler({"--", "--chave", "-"});
  // The whole struct was reassigned, so the true left by the first reading cannot carry over;
  // chave is set here only if "--chave" after "--" is taken for the switch.
  EXPECT_FALSE(l.chave);
  EXPECT_EQ(l.resto, (std::vector<std::string>{"--chave", "-"}));
  EXPECT_EQ(Ler({"-x"}).resto, (std::vector<std::string>{"-x"}));
}

TEST(LerComando, HelpStopsTheReading) {
  for (const char* ajuda : {"--help", "-h"}) {
    // Both later arguments are errors by themselves, one an unknown option and the other lacking
    // its value. Reading past the help would throw and fail the test.
    const TLido l = Ler({ajuda, "--desconhecida", "--valor"});
    EXPECT_TRUE(l.ajuda) << ajuda;
    EXPECT_TRUE(l.resto.empty()) << ajuda;
  }
}

TEST(LerComando, UsageErrorsNameTheOption) {
  struct Caso {
    std::vector<std::string> args;
    bool operandos;
    const char* erro;
  };
  // An unknown option is named without its value, so "--nada=1" reports just "--nada". With
  // operands not allowed, even a lone "--" is refused.
  const Caso casos[] = {
      {{"--nada"}, true, "opcao desconhecida: --nada"},
      {{"--nada=1"}, true, "opcao desconhecida: --nada"},
      {{"--chave=sim"}, true, "--chave nao leva valor"},
      {{"a", "--valor"}, true, "--valor espera um valor"},
      // Any error of the option's own reading is a usage error too.
      {{"--valor", "x"}, true, "--valor nao aceita x"},
      {{"a"}, false, "argumento inesperado: 'a'"},
      {{"--"}, false, "argumento inesperado: '--'"},
      {{"-h"}, true, nullptr},
  };
  for (const Caso& c : casos) {
    try {
      Ler(c.args, c.operandos);
      // Reached only when nothing was thrown, so the case must be one with a null erro. The label
      // reads args[0], which means a case needs at least one argument.
      EXPECT_EQ(c.erro, nullptr) << c.args[0];
    } catch (const EUso& e) {
      ASSERT_NE(c.erro, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.erro);
    }
  }
}

// The readers of every option's number: what each takes, and the one message of a value it
// does not, with the option and its range.
TEST(LerNumeros, TakeOnlyPlainDecimalsWithinTheirRange) {
  struct TCaso {
    const char* texto;
    bool inteiro;
    double valor;      // when taken
    const char* erro;  // nullptr: taken
  };
  // Text that is no plain integer gets this message without a range; a well-formed one outside the
  // bounds gets the next. "99999999999999999999" is too big for 64 bits and still counts as out of
  // range, not malformed.
  const char* const Inteiro = "--n espera um numero inteiro, nao '%s'";
  const char* const DeZeroA256 = "--n espera um numero inteiro de 0 a 256, nao '%s'";
  // Decimals have one message for both malformed and out-of-range text. The lower bound is
  // excluded and the upper included: "0" is refused, "100" taken. "1e-999" is refused as well,
  // being too small for a double to tell from zero.
  const char* const Tempo = "--t espera um numero de segundos acima de 0 e ate 100, nao '%s'";
  const TCaso casos[] = {
      {.texto = "256", .inteiro = true, .valor = 256, .erro = nullptr},
      {.texto = "0", .inteiro = true, .valor = 0, .erro = nullptr},
      {.texto = "-0", .inteiro = true, .valor = 0, .erro = nullptr},
      {.texto = "257", .inteiro = true, .valor = 0, .erro = DeZeroA256},
      {.texto = "-1", .inteiro = true, .valor = 0, .erro = DeZeroA256},
      {.texto = "99999999999999999999", .inteiro = true, .valor = 0, .erro = DeZeroA256},
      {.texto = "0x10", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = "+5", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = " 5", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = "5 ", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = "1e2", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = "", .inteiro = true, .valor = 0, .erro = Inteiro},
      {.texto = "100", .inteiro = false, .valor = 100, .erro = nullptr},
      {.texto = "0.5", .inteiro = false, .valor = 0.5, .erro = nullptr},
      {.texto = ".5", .inteiro = false, .valor = 0.5, .erro = nullptr},
      {.texto = "5.", .inteiro = false, .valor = 5, .erro = nullptr},
      {.texto = "1e-3", .inteiro = false, .valor = 1e-3, .erro = nullptr},
      {.texto = "1E+2", .inteiro = false, .valor = 100, .erro = nullptr},
      {.texto = "0", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "100.0001", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "1e999", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "1e-999", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "0x10", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "nan", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "inf", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "+5", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = " 5", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "5s", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "1e", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = ".", .inteiro = false, .valor = 0, .erro = Tempo},
      {.texto = "", .inteiro = false, .valor = 0, .erro = Tempo},
  };
  for (const TCaso& c : casos) {
    try {
      // Integers are widened to double so both readers share one comparison; values up to 256
      // convert exactly. In the braces come the unit, the lower bound, whether that bound is
      // excluded, and the upper bound.
      const double v = c.inteiro ? static_cast<double>(LerInteiro("--n", c.texto, 0, 256))
                                 : LerDecimal("--t", c.texto, {"segundos", 0, true, 100});
      EXPECT_EQ(c.erro, nullptr) << c.texto;
      EXPECT_EQ(v, c.valor) << c.texto;
    } catch (const EUso& e) {
      // An assertion that leaves the test, because the next line would otherwise hand a null
      // format to Formatar.
      ASSERT_NE(c.erro, nullptr) << c.texto << ": " << e.what();
      EXPECT_EQ(e.what(), Formatar(c.erro, c.texto)) << c.texto;
    }
  }
  // The range's words follow its bounds.
  const auto recusa = [](const std::function<void()>& ler) -> std::string {
    try {
      ler();
    } catch (const EUso& e) {
      return e.what();
    }
    // An accepted value gives an empty string, which matches none of the messages expected below.
    return "";
  };
  // With INT64_MAX as the upper bound the message drops it and says only "a partir de 1".
  EXPECT_EQ(recusa([] { LerInteiro("--n", "0", 1, INT64_MAX); }),
            "--n espera um numero inteiro a partir de 1, nao '0'");
  // The exact 32-bit bounds get their own wording; 2147483648 is one above the upper one.
  EXPECT_EQ(recusa([] { LerInteiro("--n", "2147483648", INT32_MIN, INT32_MAX); }),
            "--n espera um numero inteiro de 32 bits (de -2147483648 a 2147483647), nao "
            "'2147483648'");
  // With the lower bound included, the words become "de 0.001 a" instead of "acima de", and 1e6 is
  // written out in full as 1000000.
  EXPECT_EQ(recusa([] {
              LerDecimal("--m", "0.0001", {"GiB", 0.001, false, 1e6});
            }),
            "--m espera um numero de GiB de 0.001 a 1000000, nao '0.0001'");
}

// A tool of one operand for ExecutarFerramenta: its run prints the operand, then fails as the
// operand says ("erro", "memoria") or gives a verdict that does not hold ("nega").
TFerramenta Ferramenta(int& execucoes, bool curta = true) {
  TFerramenta f{.Programa = "t", .Ajuda = "Uso: t ARQ\n", .AjudaCurta = curta};
  f.Opcoes.emplace_back("--chave", [] {});
  // Conferir writes the operand and Executar reads it later, after this function has returned.
  // Shared ownership keeps the string alive for both; capturing a local by reference would dangle.
  auto operando = std::make_shared<std::string>();
  f.Conferir = [operando](const std::vector<std::string>& operandos) {
    if (operandos.size() != 1) throw EUso("espera um arquivo");
    *operando = operandos[0];
  };
  f.Executar = [operando, &execucoes] {
    // Counted before anything can fail, so a run that throws still counts as one.
    ++execucoes;
    std::printf("feito %s\n", operando->c_str());
    if (*operando == "erro") throw EVorel("nao deu");
    if (*operando == "memoria") throw std::bad_alloc();
    return *operando == "nega" ? 1 : 0;
  };
  return f;
}

TEST(ExecutarFerramenta, EveryMainEndsThroughOneShape) {
  struct TCaso {
    std::vector<std::string> args;
    // When false, "-h" is no longer help: it falls through as an ordinary operand and the tool
    // runs with it.
    bool curta = true;
    int status;
    std::string saida = "", erros = "";
    int execucoes;
  };
  // Expected only after usage errors, which end with status 2. A failed run ends with 1 and its
  // message alone.
  const std::string dica = "(t --help mostra o uso)\n";
  const TCaso casos[] = {
      {.args = {"--chave", "a"}, .status = 0, .saida = "feito a\n", .execucoes = 1},
      {.args = {"nega"}, .status = 1, .saida = "feito nega\n", .execucoes = 1},
      {.args = {"erro"},
       .status = 1,
       .saida = "feito erro\n",
       .erros = "t: nao deu\n",
       .execucoes = 1},
      {.args = {"memoria"},
       .status = 1,
       .saida = "feito memoria\n",
       .erros = "t: faltou memoria: uma alocacao falhou\n",
       .execucoes = 1},
      // --help and --version end the reading, before the checks.
      {.args = {"--help", "--nada"}, .status = 0, .saida = "Uso: t ARQ\n", .execucoes = 0},
      {.args = {"-h"}, .status = 0, .saida = "Uso: t ARQ\n", .execucoes = 0},
      {.args = {"-h"}, .curta = false, .status = 0, .saida = "feito -h\n", .execucoes = 1},
      {.args = {"--version", "a", "b"}, .status = 0, .saida = TextoDaVersao("t"), .execucoes = 0},
      {.args = {"--nada", "a"},
       .status = 2,
       .erros = "t: opcao desconhecida: --nada\n" + dica,
       .execucoes = 0},
      {.args = {"a", "b"}, .status = 2, .erros = "t: espera um arquivo\n" + dica, .execucoes = 0},
  };
  for (const TCaso& c : casos) {
    const std::string caso = ::testing::PrintToString(c.args);
    int execucoes = 0;
    const TFerramenta f = Ferramenta(execucoes, c.curta);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = ExecutarFerramenta(f, c.args);
    // Both captures end before an expectation can report, so a failure's text goes to the real
    // output and not into the captured one.
    const std::string erros = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.saida) << caso;
    EXPECT_EQ(erros, c.erros) << caso;
    EXPECT_EQ(status, c.status) << caso;
    EXPECT_EQ(execucoes, c.execucoes) << caso;
  }
}

// Standard output on a full disk: a run that succeeded, or the help, fails with the reason; a
// verdict that does not hold keeps its status.
TEST(ExecutarFerramenta, ALostLineIsAFailure) {
  // On Linux this device opens normally but fails every write with "no space left", which stands
  // in for a full disk.
  const int cheio = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(cheio, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a"}, {"nega"}, {"--help"}, {"--version"}}) {
    int execucoes = 0;
    const TFerramenta f = Ferramenta(execucoes);
    // Empties the buffer while descriptor 1 is still the real output; otherwise earlier text would
    // be sent to the full device and lost.
    std::fflush(stdout);
    const int saida = dup(1);
    dup2(cheio, 1);
    ::testing::internal::CaptureStderr();
    const int status = ExecutarFerramenta(f, args);
    const std::string erros = ::testing::internal::GetCapturedStderr();
    // Leftover text is pushed out while descriptor 1 still points to the full device, so it cannot
    // show up in the real output. The stream's error flag stays set until cleared, and would carry
    // into the next round.
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saida, 1);
    close(saida);
    EXPECT_EQ(status, 1) << args[0];
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the system's reason after it open.
    EXPECT_EQ(erros.rfind("t: nao foi possivel escrever na saida padrao: ", 0), 0u)
        << args[0] << ": " << erros;
  }
  close(cheio);
}

}  // namespace
}  // namespace vorel
