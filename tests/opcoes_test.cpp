// vorel-gera's instance options through every tool that takes them: each reads every entry of
// the one table and lists it in its --help, so that an option added there reaches them all.
#include "generate/opcoes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/versao.h"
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
    for (const TOpcaoDaInstancia& e : OpcoesDaInstancia) {
      EXPECT_TRUE(Lista(ajuda.saida, e.Nome)) << f.nome << " --help lacks " << e.Nome;
      // The refusal names the option: the tool took the value as this option's integer.
      const teste::TSaida r = teste::Executar(programa + e.Nome + "=x");
      EXPECT_EQ(r.status, 2) << f.nome << " " << e.Nome;
      EXPECT_EQ(r.erros.substr(0, r.erros.find('\n')),
                std::string(f.nome) + ": " + e.Nome + " espera um numero inteiro, nao 'x'")
          << f.nome << " " << e.Nome;
    }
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
