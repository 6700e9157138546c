// The command-line reader every tool uses: what it takes, what it refuses and in which words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/comando.h"

namespace vorel {
namespace {

struct TLido {
  bool chave = false, ajuda = false;
  std::string valor;
  std::vector<std::string> resto;
};

// A small table: a switch, an option with a value that refuses "x", --help and -h.
TLido Ler(const std::vector<std::string>& args, bool operandos = true) {
  TLido l;
  const TOpcao opcoes[] = {
      {"--chave", [&l] { l.chave = true; }},
      {"--valor",
       [&l](const std::string& v) {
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
  EXPECT_EQ(Ler({"--valor=--chave"}).valor, "--chave");
  EXPECT_EQ(Ler({"--valor="}).valor, "");
  // After "--" everything is an operand; "-" and "-x" are operands anyway.
  l = Ler({"--", "--chave", "-"});
  EXPECT_FALSE(l.chave);
  EXPECT_EQ(l.resto, (std::vector<std::string>{"--chave", "-"}));
  EXPECT_EQ(Ler({"-x"}).resto, (std::vector<std::string>{"-x"}));
}

TEST(LerComando, HelpStopsTheReading) {
  for (const char* ajuda : {"--help", "-h"}) {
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
      EXPECT_EQ(c.erro, nullptr) << c.args[0];
    } catch (const EUso& e) {
      ASSERT_NE(c.erro, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.erro);
    }
  }
}

}  // namespace
}  // namespace vorel
