#include "common/temporario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/arquivo.h"
#include "common/erro.h"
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

// The temporary's name is short and fixed in length: every name the folder takes has room for
// it, and one it cannot take is refused before anything is written.
TEST(SaidaTemporaria, EveryLegalNameFitsItsTemporary) {
  TDiretorioTemporario dir;
  for (const size_t tamanho : {236, 251, 255}) {
    const std::string nome(tamanho, 'n');
    {
      TSaidaTemporaria destino(nome);
      EXPECT_LT(fs::path(destino.Temporario()).filename().string().size(), 40u) << tamanho;
      EscreverEm(destino, "ok\n");
      destino.Concluir();
    }
    EXPECT_EQ(LerArquivo(nome), "ok\n") << tamanho;
    fs::remove(nome);
  }
  const std::string longo(256, 'n');
  try {
    TSaidaTemporaria destino(longo);
    ADD_FAILURE() << "aceitou um nome de 256 bytes";
  } catch (const EVorel& e) {
    EXPECT_EQ(e.what(), "nao foi possivel abrir o arquivo '" + longo + "': File name too long");
  }
  EXPECT_TRUE(Arquivos().empty());
}

// A child that holds the temporary of `nome` with something written, says so through the pipe
// `pronto`, then waits for the pipe `espera` to close (a live writer) or is killed at once (one
// that died).
pid_t Escritor(const std::string& nome, const int (&pronto)[2], const int (&espera)[2],
               bool morrer) {
  const pid_t filho = fork();
  if (filho != 0) return filho;
  close(pronto[0]);
  close(espera[1]);
  {
    TSaidaTemporaria destino(nome);
    EscreverEm(destino, std::string(100000, 'x'));
    char c = 'p';
    if (write(pronto[1], &c, 1) != 1) _exit(3);
    if (morrer) raise(SIGKILL);
    while (read(espera[0], &c, 1) > 0) {
    }
  }
  _exit(0);
}

// The writer of a temporary holds it: a second one is refused at once, naming the holder's
// process, and what a writer that died left is taken over, emptied, by the next.
TEST(SaidaTemporaria, ALiveWriterIsRefusedADeadOnesTemporaryTakenOver) {
  for (const bool morrer : {false, true}) {
    SCOPED_TRACE(morrer ? "morto" : "vivo");
    TDiretorioTemporario dir;
    int pronto[2], espera[2];
    ASSERT_EQ(pipe(pronto), 0);
    ASSERT_EQ(pipe(espera), 0);
    const pid_t filho = Escritor("saida.txt", pronto, espera, morrer);
    close(pronto[1]);
    close(espera[0]);
    char c = 0;
    ASSERT_EQ(read(pronto[0], &c, 1), 1);
    close(pronto[0]);
    ASSERT_EQ(Arquivos().size(), 1u);
    const std::string temporario = *Arquivos().begin();
    int status = 0;
    if (morrer) {
      ASSERT_EQ(waitpid(filho, &status, 0), filho);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(fs::file_size(temporario), 100000u);
      TSaidaTemporaria destino("saida.txt");
      EXPECT_EQ(destino.Temporario(), (fs::current_path() / temporario).string());
      EXPECT_EQ(fs::file_size(temporario), 0u);
      EscreverEm(destino, "nova\n");
      destino.Concluir();
      EXPECT_EQ(Arquivos(), std::set<std::string>{"saida.txt"});
      EXPECT_EQ(LerArquivo("saida.txt"), "nova\n");
      close(espera[1]);
      continue;
    }
    try {
      TSaidaTemporaria destino("saida.txt");
      ADD_FAILURE() << "escreveu ao mesmo tempo que o processo " << filho;
    } catch (const EVorel& e) {
      EXPECT_EQ(std::string(e.what()),
                Formatar("'saida.txt' ja esta sendo escrito por outra execucao do vorel "
                         "(processo %ld)",
                         static_cast<long>(filho)));
    }
    // The holder's file is left as it was.
    EXPECT_EQ(Arquivos(), std::set<std::string>{temporario});
    EXPECT_EQ(fs::file_size(temporario), 100000u);
    close(espera[1]);
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    EXPECT_TRUE(Arquivos().empty());
  }
}

// The outputs of a run appear together at its end, and no file of an earlier run stays beside
// them: one this run does not write (or fails to write) is removed, and a failure costs none
// of the others.
TEST(ConjuntoDeSaidas, RenamedTogetherWithoutAnEarlierRunsFiles) {
  TDiretorioTemporario dir;
  {
    TConjuntoDeSaidas conjunto({"a", "", "b", "c"});
    EXPECT_EQ(TConjuntoDeSaidas::Aberto(), &conjunto);
    for (const char* nome : {"a", "b", "c"})
      conjunto.EscreverTexto(nome, std::string("antigo ") + nome);
    EXPECT_EQ(Arquivos().size(), 3u);
    EXPECT_TRUE(conjunto.Concluir().empty());
  }
  EXPECT_EQ(TConjuntoDeSaidas::Aberto(), nullptr);
  {
    TConjuntoDeSaidas conjunto({"a", "b", "c"});
    conjunto.EscreverTexto("a", "novo a");
    conjunto.Escrever("b", [](const TSaidaTemporaria& d) {
      EscreverEm(d, "metade");
      throw EVorel("o disco encheu");
    });
    EXPECT_TRUE(conjunto.Escrita("a"));
    EXPECT_FALSE(conjunto.Escrita("b"));
    EXPECT_FALSE(conjunto.Escrita("c"));
    // Nothing of this run shows until the end.
    for (const char* nome : {"a", "b", "c"})
      EXPECT_EQ(LerArquivo(nome), std::string("antigo ") + nome) << nome;
    EXPECT_EQ(conjunto.Concluir(), std::vector<std::string>{"o disco encheu"});
  }
  EXPECT_EQ(Arquivos(), std::set<std::string>{"a"});
  EXPECT_EQ(LerArquivo("a"), "novo a");

  // Ended before its end (an error, a signal): the earlier files all stay.
  { TConjuntoDeSaidas conjunto({"a", "b"}); }
  EXPECT_EQ(Arquivos(), std::set<std::string>{"a"});
}

TEST(ConjuntoDeSaidas, TwoNamesOfOneFileAreRefused) {
  TDiretorioTemporario dir;
  fs::create_symlink("a", "link");
  try {
    TConjuntoDeSaidas conjunto({"a", "link"});
    ADD_FAILURE() << "abriu o mesmo arquivo duas vezes";
  } catch (const EVorel& e) {
    EXPECT_STREQ(e.what(), "as saidas 'a' e 'link' sao o mesmo arquivo; nada foi escrito");
  }
  EXPECT_EQ(Arquivos(), std::set<std::string>{"link"});
}

}  // namespace
}  // namespace vorel
