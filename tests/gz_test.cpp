// gzip files as a user meets them: vorel-gera, vorel-mps and vorel-orlib write the same text
// compressed (gzip itself decompresses it), vorel-verifica, the exporters and vorel-resolve
// read a compressed columns file as they read the plain one, and a stream cut short or
// corrupt is an error naming the file, with nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Executar;
using teste::TSaida;
using teste::Escrever;
using teste::LerArquivo;
using teste::TDiretorioTemporario;


// What gzip itself makes of a file.
std::string Descomprimido(const std::string& gz) {
  EXPECT_EQ(std::system(("gzip -dc " + gz + " > descomprimido.txt").c_str()), 0) << gz;
  const std::string texto = LerArquivo("descomprimido.txt");
  fs::remove("descomprimido.txt");
  return texto;
}

// `texto` as gzip in stored blocks (level 0), with a letter at `posicao` of the stream.
std::string Armazenado(const std::string& texto, size_t posicao) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 0, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string gz(deflateBound(&z, texto.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
  z.avail_in = static_cast<uInt>(texto.size());
  z.next_out = reinterpret_cast<Bytef*>(gz.data());
  z.avail_out = static_cast<uInt>(gz.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  gz.resize(z.total_out);
  deflateEnd(&z);
  gz[posicao] = 'x';
  return gz;
}

// The console text without its last line (the time, for vorel-resolve).
std::string SemTempo(const std::string& texto) {
  const size_t fim = texto.rfind("tempo: ");
  return fim == std::string::npos ? texto : texto.substr(0, fim);
}

const std::string Gera = GERA, Verifica = VERIFICA, Mps = MPS, OrLib = ORLIB, Resolve = RESOLVE;

// One instance (60 tasks, one left out) plain and gzipped, each with its card.
void Instancias() {
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 60 --saida c.txt").status, 0);
  const TSaida r = Executar(Gera + " --tarefas 60 --saida c.txt.gz");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_NE(r.saida.find("arquivo: c.txt.gz\n"), std::string::npos) << r.saida;
}

TEST(Gzip, TheGeneratorWritesTheSameTextCompressed) {
  TDiretorioTemporario dir;
  Instancias();
  const std::string texto = LerArquivo("c.txt");
  EXPECT_EQ(Descomprimido("c.txt.gz"), texto);
  EXPECT_LT(fs::file_size("c.txt.gz"), texto.size() / 2);
  // The card is plain JSON and counts the bytes of the text, as beside a plain file.
  EXPECT_EQ(LerArquivo("c.txt.gz.json"), LerArquivo("c.txt.json"));
  // Only the two files and their cards: no plain text left behind.
  std::set<std::string> esperados = {"c.txt", "c.txt.json", "c.txt.gz", "c.txt.gz.json"};
  for (const char* console : {"vazio", "saida.txt", "erros.txt"}) esperados.insert(console);
  EXPECT_EQ(teste::Arquivos(), esperados);
}

TEST(Gzip, ModelsWrittenCompressedAndFromACompressedFile) {
  TDiretorioTemporario dir;
  Instancias();
  for (const std::string& mps : {Mps, Mps + " --cobertura"}) {
    SCOPED_TRACE(mps);
    ASSERT_EQ(Executar(mps + " c.txt m.mps").status, 0);
    ASSERT_EQ(Executar(mps + " c.txt m.mps.gz").status, 0);
    const TSaida de_gz = Executar(mps + " c.txt.gz g.mps");
    ASSERT_EQ(de_gz.status, 0) << de_gz.erros;
    EXPECT_NE(de_gz.saida.find("escritas em g.mps"), std::string::npos);
    const std::string modelo = LerArquivo("m.mps");
    EXPECT_EQ(Descomprimido("m.mps.gz"), modelo);
    EXPECT_EQ(LerArquivo("g.mps"), modelo);
  }
  ASSERT_EQ(Executar(OrLib + " c.txt o.txt").status, 0);
  ASSERT_EQ(Executar(OrLib + " c.txt.gz o.txt.gz").status, 0);
  EXPECT_EQ(Descomprimido("o.txt.gz"), LerArquivo("o.txt"));
}

TEST(Gzip, TheVerifierAndTheSolverAnswerAlike) {
  TDiretorioTemporario dir;
  Instancias();
  const TSaida plano = Executar(Verifica + " --resumo c.txt");
  const TSaida gz = Executar(Verifica + " --resumo c.txt.gz");
  EXPECT_EQ(plano.status, 0);
  EXPECT_EQ(gz.status, plano.status);
  EXPECT_EQ(gz.saida, plano.saida);
  // A file gzip wrote, read the same way.
  ASSERT_EQ(std::system("gzip -c c.txt > outro.txt.gz"), 0);
  EXPECT_EQ(Executar(Verifica + " --resumo --tarefas 60 outro.txt.gz").saida, plano.saida);
  // Members one after another are one text, as gzip reads them; the cut falls mid-line.
  ASSERT_EQ(std::system("head -c 20000 c.txt | gzip -c > dois.txt.gz && "
                        "tail -c +20001 c.txt | gzip -c >> dois.txt.gz"),
            0);
  EXPECT_EQ(Executar(Verifica + " --resumo --tarefas 60 dois.txt.gz").saida, plano.saida);
  for (const std::string modelo : {"--cobertura", ""}) {
    SCOPED_TRACE(modelo);
    const std::string resolve = Resolve + " --silencioso " + modelo + " --solucao s.txt"
                                " --certificado k.txt ";
    fs::remove("s.txt");
    const TSaida a = Executar(resolve + "c.txt");
    ASSERT_EQ(a.status, 0) << a.erros;
    const std::string solucao = fs::exists("s.txt") ? LerArquivo("s.txt") : "";
    const std::string certificado = LerArquivo("k.txt");
    fs::remove("s.txt");
    fs::remove("k.txt");
    const TSaida b = Executar(resolve + "c.txt.gz");
    ASSERT_EQ(b.status, 0) << b.erros;
    EXPECT_EQ(SemTempo(b.saida), SemTempo(a.saida));
    EXPECT_EQ(fs::exists("s.txt") ? LerArquivo("s.txt") : "", solucao);
    EXPECT_EQ(LerArquivo("k.txt"), certificado);
    // The checks read the compressed file too.
    const TSaida v = Executar(Verifica + " " + modelo + " --certificado k.txt" +
                              (solucao.empty() ? "" : " --solucao s.txt") + " c.txt.gz");
    EXPECT_EQ(v.status, 0) << v.saida << v.erros;
  }
  // The decompressed text is a temporary file that goes with the run.
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().string().find(".parcial."), std::string::npos) << e.path();
}

TEST(Gzip, ACutOrSpoiledStreamIsAnErrorWithNothingWritten) {
  TDiretorioTemporario dir;
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 60 --saida c.txt.gz").status, 0);
  const std::string gz = LerArquivo("c.txt.gz");
  struct Caso {
    const char* nome;
    std::string bytes;
    const char* erro;
  };
  std::string estragado = gz;
  estragado[gz.size() / 2] = static_cast<char>(estragado[gz.size() / 2] ^ 0x55);
  const Caso casos[] = {
      {"cortado ao meio", gz.substr(0, gz.size() / 2),
       "arquivo gzip 'x.txt.gz' truncado: termina no meio do fluxo comprimido"},
      // Every line is there, only the trailer is missing: still not a complete file.
      {"sem o final", gz.substr(0, gz.size() - 8),
       "arquivo gzip 'x.txt.gz' truncado: termina no meio do fluxo comprimido"},
      {"estragado", estragado, "arquivo gzip 'x.txt.gz' corrompido"},
      {"nao e gzip", "3\n0         \n3 1 0.400000 2 0.300000 3 0.300000\n",
       "arquivo gzip 'x.txt.gz' corrompido"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario caso;
    Escrever("x.txt.gz", c.bytes);
    for (const std::string& comando :
         {Verifica + " --tarefas 60 x.txt.gz", Mps + " x.txt.gz m.mps", OrLib + " x.txt.gz o.txt.gz",
          Resolve + " --cobertura --solucao s.txt --json r.json x.txt.gz"}) {
      SCOPED_TRACE(comando);
      const TSaida r = Executar(comando);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.erros.find(c.erro), std::string::npos) << r.erros;
      EXPECT_EQ(std::count(r.erros.begin(), r.erros.end(), '\n'), 1) << r.erros;
      std::set<std::string> esperados = {"x.txt.gz", "vazio", "saida.txt", "erros.txt"};
      EXPECT_EQ(teste::Arquivos(), esperados);
    }
  }
}

// Stored blocks, not compressed, and longer than one read: the letter breaks a line long before
// the check at the end of the stream, and the check is still the fault every tool names.
TEST(Gzip, ASpoiledStreamIsNamedAsSuchNotByTheLineItSpoils) {
  TDiretorioTemporario dir;
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 90 --saida c.txt").status, 0);
  ASSERT_GT(LerArquivo("c.txt").size(), size_t{300'000});
  Escrever("x.txt.gz", Armazenado(LerArquivo("c.txt"), 1000));
  for (const auto& [programa, argumentos] :
       {std::pair{Verifica, " --tarefas 90 x.txt.gz"}, std::pair{Mps, " x.txt.gz m.mps"},
        std::pair{OrLib, " x.txt.gz o.txt"}, std::pair{Resolve, " --cobertura x.txt.gz"}}) {
    const TSaida r = Executar(programa + argumentos);
    EXPECT_EQ(r.status, 1) << argumentos;
    const std::string nome = fs::path(programa).filename().string();
    EXPECT_EQ(r.erros,
              nome + ": arquivo gzip 'x.txt.gz' corrompido: o fluxo comprimido nao confere\n")
        << argumentos;
  }
}

}  // namespace
}  // namespace vorel
