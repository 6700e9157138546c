// End to end: the real deliverables in fresh directories, standard input from an empty file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::LerArquivo;

struct TExecucao {
  int status = -1;
  std::string saida, erros;
  fs::path dir;
};

TExecucao Rodar(const char* programa) {
  std::string modelo = (fs::temp_directory_path() / "vorel-e2e-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  TExecucao r;
  r.dir = modelo;
  std::fclose(std::fopen((r.dir / "entrada").c_str(), "w"));
  const std::string comando =
      "cd '" + r.dir.string() + "' && '" + programa + "' < entrada > saida 2> erros";
  const int status = std::system(comando.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.saida = LerArquivo(r.dir / "saida");
  r.erros = LerArquivo(r.dir / "erros");
  return r;
}

TEST(Execucao, DrawsTripsAndTasksAndEnds) {
  for (const char* programa : {VOREL100, VOREL50}) {
    const TExecucao r = Rodar(programa);
    EXPECT_EQ(r.status, 0) << programa << r.erros;
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.saida,
              "\n   10 viagens geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n"
              "   150 tarefas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
    EXPECT_FALSE(fs::exists(r.dir / "arquivos"));
  }
}

}  // namespace
}  // namespace vorel
