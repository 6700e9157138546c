/*
 * Pins the trip matrix generator to exact expected values: first the two arithmetic helpers, then
 * whole matrices, the console text, the listing file and the refusals. The fixture runs Gerar with
 * stdout captured. The draw tests call Semear(0) afterwards and replay the same draws by hand, so
 * they hold only while Gerar starts its stream from seed 0 and draws in that order. The tests that
 * deal with files create a TDiretorioTemporario before calling Gerar, because the listing path,
 * arquivos/viagens.txt, is relative.
 */
#include "trips/viagens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/erro.h"
#include "common/sorteio.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::LerArquivo;
using teste::TDiretorioTemporario;

TEST(MinutosDeViagem, ExactIntegerProduct) {
  struct Caso {
    uint32_t distancia;
    int32_t r;
    uint32_t minutos;
  };
  // 755 x 23870 is 18021850, exactly 55 x 327670, so a product that comes out the slightest bit
  // low truncates to 54. The pair {100, 16383} guards the lower bound: 1638300 / 327670 is just
  // under 5, yet a twentieth of the distance, 5 minutes, is the least expected.
  const Caso casos[] = {
      {755, 23870, 55},  // the double product gives 54
      {1000, 32767, 100}, {1499, 32767, 149}, {100, 0, 5},       {100, 16383, 5},
      {100, 16384, 5},    {1499, 16383, 74},  {1499, 16384, 74}, {0, 32767, 0},
  };
  for (const auto& c : casos)
    EXPECT_EQ(MinutosDeViagem(c.distancia, c.r), c.minutos) << c.distancia << " " << c.r;
}

TEST(CustoDaViagem, TruncatesTheExactProduct) {
  // The exact product is 374.75, so rounding to nearest would give 375 here.
  EXPECT_EQ(CustoDaViagem(1499, 0.25), 374);
  EXPECT_EQ(CustoDaViagem(100, 0.25), 25);
  EXPECT_EQ(CustoDaViagem(0, 0.25), 0);
  // 0.7 is held a hair below 7/10, so 10 x 0.7 is exactly a hair below 7 while the rounded
  // double product is 7.
  EXPECT_EQ(CustoDaViagem(10, 0.7), 6);
  // The opposite case to 0.7: the double 0.1 lies a hair above 1/10, so ten times it is just over
  // 1 and truncates to 1.
  EXPECT_EQ(CustoDaViagem(10, 0.1), 1);
}

class TViagensTeste : public ::testing::Test {
 protected:
  // Captures the console text of one Gerar.
  std::string GerarCapturando(TViagens& v, bool gravar, bool exibir) {
    ::testing::internal::CaptureStdout();
    // Meant for calls that return normally. A throw from Gerar would leave the capture open, so
    // the tests that expect an exception start and end the capture themselves.
    v.Gerar(gravar, exibir);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(TViagensTeste, MatrixInvariants) {
  TViagens v;
  v.NumLocais = 10;
  GerarCapturando(v, false, false);
  // ASSERT rather than EXPECT, since the loops below index the matrix and must not run on a wrong
  // size.
  ASSERT_EQ(v.Matriz.size(), 10u);
  for (size_t a = 0; a < 10; ++a) {
    ASSERT_EQ(v.Matriz[a].size(), 10u);
    for (size_t b = 0; b < 10; ++b) {
      const TViagem& c = v.Matriz[a][b];
      const TViagem& t = v.Matriz[b][a];
      EXPECT_EQ(c.Distancia, t.Distancia);
      EXPECT_EQ(c.Custo, t.Custo);
      EXPECT_EQ(c.Tempo, t.Tempo);
      if (a == b) {
        EXPECT_EQ(c.Distancia, 0u);
        EXPECT_EQ(c.Custo, 0);
        EXPECT_EQ(c.Tempo, 0);
        continue;
      }
      EXPECT_GE(c.Distancia, 100u);
      EXPECT_LT(c.Distancia, 1500u);
      // Integer division by 4 matches the truncated product with a rate of 0.25: 1499 gives 374
      // both ways.
      EXPECT_EQ(c.Custo, static_cast<int32_t>(c.Distancia / 4));
      const int32_t minutos = MinutosDoIntervalo(c.Tempo);
      // The minutes lie between a twentieth and a tenth of the distance, both truncated: 74 to 149
      // for a distance of 1499.
      EXPECT_GE(minutos, static_cast<int32_t>(c.Distancia / 20));
      EXPECT_LE(minutos, static_cast<int32_t>(c.Distancia / 10));
      // Tempo is a fraction of a day, minutes over 1440. Exact equality is demanded, so the value
      // has to come from that same division.
      EXPECT_EQ(c.Tempo, minutos / 1440.0);
    }
  }
}

TEST_F(TViagensTeste, DrawOrderAndReproducibility) {
  TViagens v;
  v.NumLocais = 4;
  GerarCapturando(v, false, false);
  // Cells above the diagonal, row by row: distance draw, then time draw.
  Semear(0);
  for (size_t a = 0; a < 4; ++a)
    for (size_t b = a + 1; b < 4; ++b) {
      // The distance is drawn in its own statement, before SortearCurto below, which fixes the
      // order of the two draws. Four places make six pairs, hence twelve draws.
      const uint32_t distancia = static_cast<uint32_t>(100 + Sortear(1400));
      EXPECT_EQ(v.Matriz[a][b].Distancia, distancia);
      EXPECT_EQ(MinutosDoIntervalo(v.Matriz[a][b].Tempo),
                static_cast<int32_t>(MinutosDeViagem(distancia, SortearCurto())));
    }
  // A copy, because the next calls to Gerar rebuild v.Matriz. Going down to 2 places and back to 4
  // also shows that nothing of the earlier matrices survives.
  const auto primeira = v.Matriz;
  v.NumLocais = 2;
  GerarCapturando(v, false, false);
  v.NumLocais = 4;
  SortearCurto();  // draws made before Gerar do not matter
  GerarCapturando(v, false, false);
  for (size_t a = 0; a < 4; ++a)
    for (size_t b = 0; b < 4; ++b) EXPECT_EQ(v.Matriz[a][b].Distancia, primeira[a][b].Distancia);
}

TEST_F(TViagensTeste, EqualBoundsDrawOnlyTimes) {
  TViagens v;
  v.NumLocais = 3;
  v.DistanciaMin = v.DistanciaMax = 600;
  GerarCapturando(v, false, false);
  // With equal bounds the replay takes one draw per pair, three in all. A distance draw inside
  // Gerar would shift the stream and the times would no longer match.
  Semear(0);
  for (size_t a = 0; a < 3; ++a)
    for (size_t b = a + 1; b < 3; ++b) {
      EXPECT_EQ(v.Matriz[a][b].Distancia, 600u);
      EXPECT_EQ(MinutosDoIntervalo(v.Matriz[a][b].Tempo),
                static_cast<int32_t>(MinutosDeViagem(600, SortearCurto())));
    }
}

TEST_F(TViagensTeste, SmallMatricesDrawNothing) {
  for (const int32_t n : {0, 1}) {
    TViagens v;
    v.NumLocais = n;
    Semear(0);
    // The first number after seed 0. Gerar goes back to that seed, so the first draw after it must
    // be this same number; one draw spent inside Gerar would give the second instead.
    const int32_t esperado = Sortear(1000);
    GerarCapturando(v, false, false);
    EXPECT_EQ(v.Matriz.size(), static_cast<size_t>(n));
    EXPECT_EQ(Sortear(1000), esperado) << n;  // the generator did not advance
  }
}

TEST_F(TViagensTeste, ClosingLinesOnly) {
  TDiretorioTemporario dir;
  TViagens v;
  v.NumLocais = 10;
  EXPECT_EQ(GerarCapturando(v, false, false),
            "   10 viagens geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
  EXPECT_FALSE(std::filesystem::exists("arquivos"));
}

TEST_F(TViagensTeste, ListingFileAndEcho) {
  TDiretorioTemporario dir;
  // Gerar does not create this folder; ListingFailuresNameTheFile shows the error when it is
  // absent.
  std::filesystem::create_directory("arquivos");
  TViagens v;
  v.NumLocais = 5;
  const std::string console = GerarCapturando(v, true, true);
  const std::string arquivo = LerArquivo("arquivos/viagens.txt");

  std::istringstream linhas(arquivo);
  std::string linha;
  ASSERT_TRUE(std::getline(linhas, linha));
  EXPECT_EQ(linha, "5");
  std::string linhas_eco;
  for (size_t a = 0; a < 5; ++a) {
    ASSERT_TRUE(std::getline(linhas, linha));
    // Rows are numbered from 1 and carry a distance, cost and time for each destination, the
    // diagonal included: 16 fields for 5 places.
    std::string esperada = std::to_string(a + 1);
    for (size_t b = 0; b < 5; ++b) {
      const TViagem& c = v.Matriz[a][b];
      esperada += " " + std::to_string(c.Distancia) + " " + std::to_string(c.Custo) + " " +
                  FormatarDataHora(c.Tempo, "HH:mm");
    }
    EXPECT_EQ(linha, esperada);
    linhas_eco += esperada + "\n";
  }
  EXPECT_FALSE(std::getline(linhas, linha));
  EXPECT_EQ(arquivo.back(), '\n');
  // The echo repeats the rows but not the count that heads the file.
  EXPECT_EQ(console, linhas_eco +
                         "\n\n   5 viagens geradas com sucesso.\n"
                         "   Pressione ENTER para continuar!\n\n\n");

  // A second listing replaces the first.
  v.NumLocais = 1;
  GerarCapturando(v, true, false);
  EXPECT_EQ(LerArquivo("arquivos/viagens.txt"), "1\n1 0 0 00:00\n");
}

TEST_F(TViagensTeste, ListingFailuresNameTheFile) {
  TDiretorioTemporario dir;
  TViagens v;
  v.NumLocais = 3;
  ::testing::internal::CaptureStdout();
  try {
    v.Gerar(true, false);
    ADD_FAILURE() << "sem a pasta arquivos, Gerar deveria falhar";
  } catch (const EVorel& e) {
    EXPECT_EQ(std::string(e.what()),
              "nao foi possivel abrir o arquivo 'arquivos/viagens.txt': No such file or "
              "directory");
  }
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.find("sucesso"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("arquivos"));

  std::filesystem::create_directory("arquivos");
  // Opening /dev/full works but writing to it fails for lack of space, so this reaches the failure
  // after the open, including one that shows up only when buffered text is flushed.
  std::filesystem::create_symlink("/dev/full", "arquivos/viagens.txt");
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(v.Gerar(true, false), EVorel);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("sucesso"), std::string::npos);
}

TEST_F(TViagensTeste, RejectsForbiddenParameters) {
  TDiretorioTemporario dir;
  struct Caso {
    int32_t locais, minimo, maximo;
    const char* mensagem;
  };
  const Caso casos[] = {
      {-1, 100, 1500, "NumLocais nao pode ser negativo (recebido -1)."},
      {10, 1500, 100, "DistanciaMax (100) nao pode ser menor que DistanciaMin (1500)."},
  };
  for (const auto& c : casos) {
    TViagens v;
    v.NumLocais = c.locais;
    v.DistanciaMin = c.minimo;
    v.DistanciaMax = c.maximo;
    // Gerar must neither reseed nor draw: the stream goes on where it was.
    const int32_t esperado = teste::ProximoSorteio();
    try {
      // A listing is asked for although the folder is absent, so the expected message also proves
      // that the parameters are checked before the file is opened.
      v.Gerar(true, false);
      ADD_FAILURE() << c.mensagem;
    } catch (const EVorel& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
    EXPECT_EQ(Sortear(1000), esperado) << "nothing drawn";
    EXPECT_TRUE(v.Matriz.empty());
  }
}

TEST_F(TViagensTeste, TimeOfADayOrMoreFailsToConvert) {
  TViagens v;
  v.NumLocais = 2;
  // A twentieth of 30000 is 1500 minutes, past the 1440 of a day whatever the draw.
  v.DistanciaMin = v.DistanciaMax = 30000;  // at least 25 hours
  ::testing::internal::CaptureStdout();
  // Neither a listing nor an echo is asked for, so the conversion error does not depend on
  // printing the times.
  EXPECT_THROW(v.Gerar(false, false), EConversao);
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace vorel
