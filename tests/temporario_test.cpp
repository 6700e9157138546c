#include "common/temporario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/arquivo.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Arquivos;
using teste::LerArquivo;
using teste::TDiretorioTemporario;

void EscreverEm(const TSaidaTemporaria& destino, const std::string& texto) {
  TArquivo arquivo;
  arquivo.Abrir(destino);
  arquivo.Escrever(texto);
  arquivo.Fechar();
}

TEST(SaidaTemporaria, AppearsOnlyWhenConcluded) {
  TDiretorioTemporario dir;
  {
    TSaidaTemporaria destino("pronto.txt");
    EscreverEm(destino, "tudo\n");
    EXPECT_EQ(Arquivos(),
              std::set<std::string>{fs::path(destino.Temporario()).filename().string()});
    destino.Concluir();
  }
  EXPECT_EQ(LerArquivo("pronto.txt"), "tudo\n");
  {
    TSaidaTemporaria destino("pronto.txt");
    EscreverEm(destino, "metade");
  }  // never concluded: the earlier file stays, the temporary goes
  EXPECT_EQ(Arquivos(), std::set<std::string>{"pronto.txt"});
  EXPECT_EQ(LerArquivo("pronto.txt"), "tudo\n");
}

// Renaming over a device or a pipe would put a plain file in its place (as root, over
// /dev/null itself): such a destination is written in place and left as it is.
TEST(SaidaTemporaria, APipeIsWrittenInPlace) {
  TDiretorioTemporario dir;
  ASSERT_EQ(mkfifo("tubo", 0600), 0);
  const int leitura = open("tubo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitura, 0);
  {
    TSaidaTemporaria destino("tubo");
    EXPECT_TRUE(destino.Direto());
    EXPECT_EQ(destino.Temporario(), (fs::current_path() / "tubo").string());
    EscreverEm(destino, "pelo tubo\n");
    destino.Concluir();
  }
  char lido[64] = {};
  EXPECT_EQ(read(leitura, lido, sizeof lido), 10);
  close(leitura);
  EXPECT_STREQ(lido, "pelo tubo\n");
  struct stat st {};
  ASSERT_EQ(stat("tubo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Arquivos(), std::set<std::string>{"tubo"});
}

}  // namespace
}  // namespace vorel
