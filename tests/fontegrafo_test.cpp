// The instance from its parameters against its file, run as a user runs the programs: the same
// verdict and optimum, and the answer files of the parameter route accepted by vorel-verifica
// against the file vorel-gera writes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/erro.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::Executar;

std::string Resolve(const std::string& argumentos) {
  // A time limit keeps a hard draw from holding the suite: its answer then differs, and the
  // failure names it.
  return std::string(RESOLVE) + " --silencioso --tempo 60 " + argumentos;
}

TEST(FonteDoGrafo, TheSameAnswerAsTheFileOnRandomInstances) {
  std::mt19937 sorteio(20261225);
  const auto entre = [&](int de, int ate) {
    return std::uniform_int_distribution<int>(de, ate)(sorteio);
  };
  int otimos = 0, inviaveis = 0;
  for (int i = 0; i < 30; ++i) {
    const int minimo = entre(1, 3);
    const int maximo = entre(0, 4) == 0 ? -1 : minimo + entre(4, 9);
    const int locais = entre(4, 10);
    const std::string instancia = Formatar(
        "--tarefas %d --locais %d --garagens %d --min-tarefas %d --max-tarefas %d --semente %d",
        entre(12, 50), locais, entre(2, 3), minimo, maximo, entre(0, 999));
    const bool cobertura = i % 2 == 1;
    const std::string modelo = cobertura ? "--cobertura " : "";
    SCOPED_TRACE(modelo + instancia);
    const teste::TDiretorioTemporario pasta;
    ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --saida f.txt " + instancia).status, 0);
    const teste::TSaida arquivo = Executar(Resolve(modelo + "f.txt"));
    const teste::TSaida grafo =
        Executar(Resolve(modelo + instancia + " --solucao s.txt --certificado k.txt"));
    ASSERT_EQ(arquivo.status, 0) << arquivo.erros;
    ASSERT_EQ(grafo.status, 0) << grafo.erros;
    EXPECT_EQ(grafo.Primeira(), arquivo.Primeira());
    const bool otimo = grafo.Primeira().rfind("otimo ", 0) == 0;
    ASSERT_TRUE(otimo || grafo.Primeira() == "inviavel") << grafo.saida;
    (otimo ? otimos : inviaveis)++;
    const teste::TSaida v =
        Executar(std::string(VERIFICA) + " " + modelo + (otimo ? "--solucao s.txt " : "") +
                 "--certificado k.txt f.txt");
    EXPECT_EQ(v.status, 0) << v.saida << v.erros;
    EXPECT_TRUE(v.Diz(otimo ? "certificado valido: a solucao de custo " +
                                  grafo.Primeira().substr(6) + " e otima"
                            : "certificado valido: nao existe particao"))
        << v.saida;
  }
  // Both verdicts are met, or the test shows less than it claims.
  EXPECT_GT(otimos, 3);
  EXPECT_GT(inviaveis, 0);
}

TEST(FonteDoGrafo, AnAcceptanceBelow99IsRefusedAtOnce) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r = Executar(
      Resolve("--tarefas 40 --aceite 98 --semente 3 --solucao s.txt --certificado k.txt "
              "--json r.json"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erros,
            "vorel-resolve: --aceite 98 aceita so uma parte das candidatas, e so os sorteios da "
            "enumeracao dizem quais: as colunas existem apenas no arquivo. Escreva-o com "
            "vorel-gera e resolva pelo arquivo (ou use --aceite 99 ou mais).\n");
  EXPECT_EQ(teste::Arquivos(), (std::set<std::string>{"saida.txt", "erros.txt", "vazio"}));
}

TEST(FonteDoGrafo, AFileAndTheParametersTogetherAreAUsageError) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r = Executar(Resolve("--tarefas 40 f.txt"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.erros,
            "vorel-resolve: o arquivo de colunas ou as opcoes da instancia, nao ambos\n"
            "(vorel-resolve --help mostra o uso)\n");
}

}  // namespace
}  // namespace vorel
