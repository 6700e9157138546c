// vorel-gera's instance options through every tool that takes them: each reads every entry of
// the one table and lists it in its --help, so that an option added there reaches them all.
#include "generate/opcoes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/erro.h"
#include "common/versao.h"
#include "grafo/grafo.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

// `nome` as an option of its own in `texto`, not inside a longer one ("--tarefas" in
// "--max-tarefas").
bool Lista(const std::string& texto, const std::string& nome) {
  const auto do_nome = [&](size_t i) {
    return i < texto.size() &&
           (std::isalnum(static_cast<unsigned char>(texto[i])) != 0 || texto[i] == '-');
  };
  for (size_t i = texto.find(nome); i != std::string::npos; i = texto.find(nome, i + 1))
    if ((i == 0 || !do_nome(i - 1)) && !do_nome(i + nome.size())) return true;
  return false;
}

TEST(OpcoesDaInstancia, EveryToolReadsAndListsEachOne) {
  teste::TDiretorioTemporario dir;
  const struct {
    const char* nome;
    const char* programa;
  } ferramentas[] = {{"vorel-gera", GERA},
                     {"vorel-verifica", VERIFICA},
                     {"vorel-relatorio", RELATORIO},
                     {"vorel-resolve", RESOLVE}};
  for (const auto& f : ferramentas) {
    const std::string programa = std::string("'") + f.programa + "' ";
    const teste::TSaida ajuda = teste::Executar(programa + "--help");
    ASSERT_EQ(ajuda.status, 0) << f.nome;
    for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
      if (e.Inteiro == nullptr) continue;
      EXPECT_TRUE(Lista(ajuda.saida, e.Opcao)) << f.nome << " --help lacks " << e.Opcao;
      // The refusal names the option: the tool took the value as this option's integer.
      const teste::TSaida r = teste::Executar(programa + e.Opcao + "=x");
      EXPECT_EQ(r.status, 2) << f.nome << " " << e.Opcao;
      EXPECT_EQ(r.erros.substr(0, r.erros.find('\n')),
                std::string(f.nome) + ": " + e.Opcao + " espera um numero inteiro, nao 'x'")
          << f.nome << " " << e.Opcao;
    }
  }
}

// One refusal per parameter out of its range, built from the table with each reader's names.
TEST(ParametrosDaInstancia, ARefusalNamesTheParameterAsItsReaderDoes) {
  const auto com = [](auto campo, auto valor) {
    TParametrosInstancia p;
    p.*campo = valor;
    return p;
  };
  const struct {
    const char* nome;
    TParametrosInstancia p;
    bool tetos;
    const char *comando, *python, *ficha;
  } casos[] = {
      {"bons", {}, true, "", "", ""},
      {"sem tarefas e colunas vazias", com(&TParametrosInstancia::NumTarefas, 0), true, "", "", ""},
      {"tarefas negativas", com(&TParametrosInstancia::NumTarefas, -1), false,
       "--tarefas deve ser 0 ou mais (recebido -1).", "tarefas deve ser 0 ou mais (recebido -1).",
       "'tarefas' deve ser 0 ou mais (recebido -1)."},
      {"um local", com(&TParametrosInstancia::NumLocais, 1), false,
       "--locais deve ser 2 ou mais (recebido 1).", "locais deve ser 2 ou mais (recebido 1).",
       "'locais' deve ser 2 ou mais (recebido 1)."},
      {"garagens alem dos locais", com(&TParametrosInstancia::NumGaragens, 11), false,
       "--garagens deve estar entre 2 e 10, o numero de locais (recebido 11).",
       "garagens deve estar entre 2 e 10, o numero de locais (recebido 11).",
       "'garagens' deve estar entre 2 e 10, o numero de locais (recebido 11)."},
      {"acima do teto", com(&TParametrosInstancia::NumTarefas, 10'001), true,
       "--tarefas aceita ate 10000: '10001'", "tarefas aceita ate 10000: '10001'",
       "'tarefas' aceita ate 10000: '10001'"},
      {"o teto so com tetos", com(&TParametrosInstancia::NumTarefas, 10'001), false, "", "", ""},
      {"margem sem hora", com(&TParametrosInstancia::MargemFinal, "25:00"), false,
       "--margem espera uma hora HH:MM (de 00:00 a 23:59), nao '25:00'",
       "margem_final espera uma hora HH:MM (de 00:00 a 23:59), nao '25:00'",
       "'margem_final' espera uma hora HH:MM (de 00:00 a 23:59), nao '25:00'"},
      // No tool takes it: the command line names it as the card does.
      {"inicio sem data", com(&TParametrosInstancia::Inicio, "ontem"), false,
       "'inicio' espera uma data e hora DD/MM/AAAA HH:MM, nao 'ontem'",
       "inicio espera uma data e hora DD/MM/AAAA HH:MM, nao 'ontem'",
       "'inicio' espera uma data e hora DD/MM/AAAA HH:MM, nao 'ontem'"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(RecusaDosParametros(c.p, TLeitor::Comando, c.tetos), c.comando) << c.nome;
    EXPECT_EQ(RecusaDosParametros(c.p, TLeitor::Python, c.tetos), c.python) << c.nome;
    EXPECT_EQ(RecusaDosParametros(c.p, TLeitor::Ficha, c.tetos), c.ficha) << c.nome;
  }
}

// The routes from the parameters alone refuse an acceptance below 99 in their reader's words;
// the command line's are the graph's own.
TEST(ParametrosDaInstancia, TheGraphsRuleInEachReadersNames) {
  TParametrosInstancia p;
  p.PercentualAceite = 50;
  try {
    const TGrafo g(p);
    ADD_FAILURE() << "o grafo aceita --aceite 50";
  } catch (const EVorel& e) {
    EXPECT_EQ(RecusaDoGrafo(p, TLeitor::Comando), e.what());
  }
  EXPECT_EQ(RecusaDoGrafo(p, TLeitor::Python),
            "aceite 50 aceita so uma parte das candidatas, e so os sorteios da enumeracao dizem "
            "quais: as colunas existem apenas no arquivo. Escreva-o com vorel-gera e resolva pelo "
            "arquivo (ou use aceite 99 ou mais).");
  p.PercentualAceite = AceiteDoGrafo;
  EXPECT_EQ(RecusaDoGrafo(p, TLeitor::Comando), "");
}

// The tools check the parameters before drawing anything, in the options' names: the
// generators, which name their own fields, refuse none.
TEST(ParametrosDaInstancia, EveryToolRefusesInTheOptionsNames) {
  teste::TDiretorioTemporario dir;
  const struct {
    const char* nome;
    std::string chamada;
  } ferramentas[] = {
      {"vorel-gera", std::string("'") + GERA + "' --garagens 11"},
      {"vorel-verifica", std::string("'") + VERIFICA + "' --garagens 11 c.txt"},
      {"vorel-verifica", std::string("'") + VERIFICA + "' --garagens 11 --solucao s.txt"},
      {"vorel-resolve", std::string("'") + RESOLVE + "' --garagens 11"},
  };
  teste::Escrever("s.txt", "");
  for (const auto& f : ferramentas) {
    const teste::TSaida r = teste::Executar(f.chamada);
    EXPECT_EQ(r.status, 1) << f.chamada;
    EXPECT_EQ(r.erros, std::string(f.nome) +
                           ": --garagens deve estar entre 2 e 10, o numero de locais "
                           "(recebido 11).\n")
        << f.chamada;
  }
}

// Every tool names the build it is: the one version, and the commit its sources came from.
TEST(Versao, EveryToolAnswersWithTheVersionAndTheCommit) {
  teste::TDiretorioTemporario dir;
  const std::string commit = CommitDoVorel();
  EXPECT_TRUE(commit == "desconhecido" ||
              (commit.size() >= 40 && commit.find_first_not_of("0123456789abcdef") >= 40))
      << commit;
  const struct {
    const char* nome;
    const char* programa;
  } ferramentas[] = {{"vorel-gera", GERA},         {"vorel-verifica", VERIFICA},
                     {"vorel-relatorio", RELATORIO}, {"vorel-resolve", RESOLVE},
                     {"vorel-mps", MPS},           {"vorel-orlib", ORLIB}};
  for (const auto& f : ferramentas) {
    const teste::TSaida r = teste::Executar(std::string("'") + f.programa + "' --version");
    EXPECT_EQ(r.status, 0) << f.nome;
    EXPECT_EQ(r.saida, std::string(f.nome) + " (vorel) " + VersaoDoVorel() + "\ncommit " + commit +
                           "\n")
        << f.nome;
    EXPECT_EQ(r.erros, "") << f.nome;
  }
}

}  // namespace
}  // namespace vorel
