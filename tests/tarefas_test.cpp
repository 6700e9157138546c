/*
 * Exercises the generation of tasks from a trip matrix: snapping of times to quarter hours,
 * sorting, depot assignment, the listing and the refusal of bad limits. The fixture builds a
 * matrix of 10 locations, and the tests run the generator on it with the console captured. Some
 * check rules that hold for the whole list, others reseed with 0 and repeat the draws by hand.
 * Those replays must keep the generator's order: origin and destination, extra cost if its range
 * is not zero, start fraction, then depots.
 */
#include "tasks/tarefas.h"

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

// TDateTime counts in days, so a minute is 1/1440 of a unit.
constexpr double Minuto = 1.0 / 1440;
const double Dia3 = LerDataHora("03/01/2006");

std::string Texto(TDateTime v) { return FormatarDataHora(v, "DD/MM/YYYY HH:mm"); }

// A start already on a quarter moves back a whole one, except on the hour: minute 15 gives 10:00
// and 16 gives 10:15, while 0 stays at 10:00.
TEST(Quartos, StartSnapsDown) {
  struct Caso {
    int32_t minuto;
    const char* esperado;
  };
  const Caso casos[] = {
      {0, "03/01/2006 10:00"},  {15, "03/01/2006 10:00"}, {16, "03/01/2006 10:15"},
      {30, "03/01/2006 10:15"}, {31, "03/01/2006 10:30"}, {45, "03/01/2006 10:30"},
      {46, "03/01/2006 10:45"}, {59, "03/01/2006 10:45"},
  };
  for (const auto& c : casos) {
    // 600 minutes after midnight is 10:00, so minuto counts from there.
    const TDateTime s = Dia3 + (600 + c.minuto) * Minuto;
    EXPECT_EQ(Texto(InicioNoQuarto(s)), c.esperado) << c.minuto;
    EXPECT_EQ(InicioNoQuarto(s), LerDataHora(c.esperado)) << c.minuto;
    // Seconds do not count.
    EXPECT_EQ(InicioNoQuarto(s + 59.0 / 86400), LerDataHora(c.esperado)) << c.minuto;
  }
}

// The mirror of the start rule: an end on a quarter moves on to the next, so 15 gives 10:30, and
// only the full hour stays put. Minute 830 is 1430 after midnight, and its end rolls over to the
// next day.
TEST(Quartos, EndSnapsUp) {
  struct Caso {
    int32_t minuto;
    const char* esperado;
  };
  const Caso casos[] = {
      {0, "03/01/2006 10:00"},   {1, "03/01/2006 10:15"},  {14, "03/01/2006 10:15"},
      {15, "03/01/2006 10:30"},  {29, "03/01/2006 10:30"}, {30, "03/01/2006 10:45"},
      {44, "03/01/2006 10:45"},  {45, "03/01/2006 11:00"}, {59, "03/01/2006 11:00"},
      {830, "04/01/2006 00:00"},  // 23:50 on 3 January
  };
  for (const auto& c : casos) {
    const TDateTime e = Dia3 + (600 + c.minuto) * Minuto;
    EXPECT_EQ(FimNoQuarto(e), LerDataHora(c.esperado)) << c.minuto;
    EXPECT_EQ(FimNoQuarto(e + 30.0 / 86400), LerDataHora(c.esperado)) << c.minuto;
  }
}

TEST(Quartos, RawStartsAtTheEndsOfTheHorizon) {
  // The raw start of the run's tasks for the fractions 0 and 1 (narrow draws 0 and 32767).
  const TDateTime inicio = LerDataHora("01/01/2006 08:00");
  const TDateTime fim = LerDataHora("04/01/2006 08:00");
  const TDateTime margem = LerHora("12:01");
  // The margin is taken off the horizon before scaling, so the fraction 1 lands at 08:00 on the
  // 4th less 12:01, which is 19:59 on the 3rd.
  const auto bruto = [&](double f) { return inicio + ((fim - inicio) - margem) * f; };
  EXPECT_EQ(bruto(0.0), inicio);
  EXPECT_EQ(FormatarDataHora(bruto(1.0), "DD/MM/YYYY HH:mm"), "03/01/2006 19:59");
  EXPECT_EQ(InicioNoQuarto(bruto(1.0)), LerDataHora("03/01/2006 19:45"));
}

TEST(Ordenacao, StartThenEndAndStable) {
  // The cost plays no part in the order, so it serves as a label to follow each task through the
  // sort.
  const auto tarefa = [](int inicio, int fim, int32_t custo) {
    TTarefa t;
    t.Inicio = Dia3 + inicio * Minuto;
    t.Fim = Dia3 + fim * Minuto;
    t.Custo = custo;
    return t;
  };
  std::vector<TTarefa> lista = {tarefa(60, 120, 1), tarefa(30, 300, 2), tarefa(60, 90, 3),
                                tarefa(60, 120, 4), tarefa(0, 15, 5),   tarefa(60, 120, 6)};
  // The comparison must be strict: a task precedes neither itself nor one with the same start and
  // end, as sorting algorithms require.
  EXPECT_FALSE(TarefaPrecede(lista[0], lista[0]));
  EXPECT_FALSE(TarefaPrecede(lista[0], lista[3]));
  EXPECT_TRUE(TarefaPrecede(lista[2], lista[0]));
  EXPECT_TRUE(TarefaPrecede(lista[1], lista[2]));  // the start decides first
  OrdenarTarefas(lista);
  std::vector<int32_t> ordem;
  for (const auto& t : lista) ordem.push_back(t.Custo);
  // Tasks 1, 4 and 6 share start 60 and end 120 and keep their input order; 3 goes ahead of them
  // because it ends at 90.
  EXPECT_EQ(ordem, (std::vector<int32_t>{5, 2, 3, 1, 4, 6}));
  OrdenarTarefas(lista);
  std::vector<int32_t> de_novo;
  for (const auto& t : lista) de_novo.push_back(t.Custo);
  EXPECT_EQ(de_novo, ordem);
}

class TTarefasTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count has to be set before Gerar, which sizes the matrix by it.
    viagens.NumLocais = 10;
    ::testing::internal::CaptureStdout();
    viagens.Gerar(false, false);
    ::testing::internal::GetCapturedStdout();
  }
  // The driver's parameters.
  static void ComoNaExecucao(TTarefas& t) {
    t.NumTarefas = 150;
    t.Inicio = LerDataHora("01/01/2006 08:00");
    t.Fim = LerDataHora("04/01/2006 08:00");
    // Shorter than the constructor's 12:01: the latest raw start becomes 22:59 on 3 January,
    // snapped to 22:45.
    t.MargemFinal = LerHora("09:01");
  }
  // Reseeds and replays the first task's two ends as Gerar draws them (3 depots, 10
  // locations); gives the trip of the pair, the stream left just before the extra cost.
  const TViagem& RepetirPrimeiroPar(int32_t& origem) {
    Semear(0);
    // Each location takes two draws. A 9 in the first, one case in ten, confines the second to the
    // depots 1 to 3; otherwise the second picks among all 10.
    const auto local = [] { return 1 + (Sortear(10) == 9 ? Sortear(3) : Sortear(10)); };
    origem = local();
    int32_t destino;
    // Only the destination is drawn again when the two coincide; the origin stays.
    do destino = local();
    while (destino == origem);
    // Locations are numbered from 1, the matrix from 0.
    return viagens.Matriz[static_cast<size_t>(origem - 1)][static_cast<size_t>(destino - 1)];
  }
  // For runs expected to succeed: an exception from Gerar would leave the capture open.
  std::string Gerar(TTarefas& t, bool gravar, bool exibir) {
    ::testing::internal::CaptureStdout();
    t.Gerar(viagens, gravar, exibir);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
  TViagens viagens;
};

TEST_F(TTarefasTeste, ConstructorDefaults) {
  const TTarefas t;
  EXPECT_EQ(t.NumTarefas, 150);
  EXPECT_EQ(t.NumGaragens, 3);
  EXPECT_EQ(t.CustoExtraMin, 0);
  EXPECT_EQ(t.CustoExtraMax, 30);
  EXPECT_EQ(t.Semente, 0u);
  // Whole days plus a fraction: 8.0 / 24 is 08:00, and the horizon spans three days. The margin of
  // 721 minutes is 12:01.
  EXPECT_EQ(t.Inicio, 38718 + 8.0 / 24);
  EXPECT_EQ(t.Fim, 38721 + 8.0 / 24);
  EXPECT_EQ(t.MargemFinal, 721.0 / 1440);
  EXPECT_TRUE(t.Lista.empty());
}

TEST_F(TTarefasTeste, InvariantsOfTheDriversRun) {
  TTarefas t;
  ComoNaExecucao(t);
  EXPECT_EQ(Gerar(t, false, false),
            "   150 tarefas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
  ASSERT_EQ(t.Lista.size(), 150u);
  // One twentieth of the 150 tasks, rounded down. Depot starts cover indices 0 to 7 and depot ends
  // 142 to 149, eight tasks each.
  const int32_t k = 7;
  const double ultimo_inicio = t.Fim - t.MargemFinal;
  for (size_t i = 0; i < t.Lista.size(); ++i) {
    const TTarefa& a = t.Lista[i];
    SCOPED_TRACE(LinhaDaTarefa(static_cast<int32_t>(i + 1), a));
    if (i > 0) {
      // Neighbours may tie, so the check is that no task precedes the one before it.
      EXPECT_FALSE(TarefaPrecede(a, t.Lista[i - 1]));
    }
    EXPECT_GE(a.Origem, 1);
    EXPECT_LE(a.Origem, 10);
    EXPECT_GE(a.Destino, 1);
    EXPECT_LE(a.Destino, 10);
    EXPECT_EQ(a.Duracao, a.Fim - a.Inicio);
    EXPECT_GT(a.Fim, a.Inicio);
    EXPECT_GE(a.Inicio, t.Inicio);
    // Snapping a start only moves it back, so the raw limit still bounds it.
    EXPECT_LE(a.Inicio, ultimo_inicio);
    for (const TDateTime instante : {a.Inicio, a.Fim}) {
      EXPECT_EQ(Milissegundos(instante) % (15 * 60'000), 0);
      EXPECT_EQ(LerDataHora(Texto(instante)), instante);  // equal instants, equal doubles
    }
    if (i <= k) {
      EXPECT_LE(a.Origem, 3);
    }
    if (i >= 150 - k - 1) {
      EXPECT_LE(a.Destino, 3);
      EXPECT_NE(a.Destino, a.Origem);
    }
    // The first eight receive a depot origin after their pair was drawn, and it may match the
    // destination; the two are sure to differ only past them.
    if (i > k) {
      EXPECT_NE(a.Destino, a.Origem);
    }
  }
}

TEST_F(TTarefasTeste, TimesAndCostComeFromTheDrawnPair) {
  // Replays the draws of the first task by hand.
  TTarefas t;
  t.NumTarefas = 1;
  Gerar(t, false, false);
  int32_t origem;
  const TViagem& v = RepetirPrimeiroPar(origem);
  // The extra is CustoExtraMin plus a draw over the distance to CustoExtraMax, here 0 to 29.
  const int32_t custo = Sortear(30) + v.Custo;
  const double f = SortearFracao();
  const TDateTime inicio = InicioNoQuarto(t.Inicio + ((t.Fim - t.Inicio) - t.MargemFinal) * f);
  const TTarefa& a = t.Lista[0];
  EXPECT_EQ(a.Custo, custo);
  EXPECT_EQ(a.Inicio, inicio);
  // The trip time is added to the start already snapped, not to the raw one.
  EXPECT_EQ(a.Fim, FimNoQuarto(inicio + v.Tempo));
  // M = 1: the task gets a depot start, then a different depot end.
  const int32_t garagem = 1 + Sortear(3);
  EXPECT_EQ(a.Origem, garagem);
  EXPECT_LE(a.Destino, 3);
  EXPECT_NE(a.Destino, garagem);
}

TEST_F(TTarefasTeste, DepotRanges) {
  struct Caso {
    int32_t m, inicio_ate, fim_desde;
  };
  // With k = m / 20 rounded down, starts run up to index k and ends begin at m - k - 1: for 20
  // tasks k is 1, giving 1 and 18; for 19 it is 0, giving 0 and 18.
  const Caso casos[] = {{150, 7, 142}, {20, 1, 18}, {19, 0, 18}, {1, 0, 0}};
  for (const auto& c : casos) {
    // Many depots would hide nothing: with 2 depots out of 10 locations, a task outside the
    // ranges lands on a depot only by chance, so compare against a run without the ranges.
    TTarefas t;
    t.NumTarefas = c.m;
    t.NumGaragens = 2;
    Gerar(t, false, false);
    for (int32_t i = 0; i < c.m; ++i) {
      const TTarefa& a = t.Lista[static_cast<size_t>(i)];
      if (i <= c.inicio_ate) {
        EXPECT_LE(a.Origem, 2) << c.m << " " << i;
      }
      if (i >= c.fim_desde) {
        EXPECT_LE(a.Destino, 2) << c.m << " " << i;
        EXPECT_NE(a.Destino, a.Origem) << c.m << " " << i;
      }
    }
  }
}

TEST_F(TTarefasTeste, EqualExtraCostBoundsConsumeNoDraw) {
  TTarefas com;
  com.NumTarefas = 1;
  // Equal bounds leave a range of zero, so the extra is 7 and the stream does not advance.
  com.CustoExtraMin = com.CustoExtraMax = 7;
  Gerar(com, false, false);
  // The start fraction is the draw that the extra cost would otherwise have taken.
  int32_t origem;
  const TViagem& v = RepetirPrimeiroPar(origem);
  EXPECT_EQ(com.Lista[0].Custo, 7 + v.Custo);
  const double f = SortearFracao();
  EXPECT_EQ(com.Lista[0].Inicio,
            InicioNoQuarto(com.Inicio + ((com.Fim - com.Inicio) - com.MargemFinal) * f));
}

TEST_F(TTarefasTeste, ZeroTasksIsAnEmptyList) {
  TTarefas t;
  t.NumTarefas = 0;
  EXPECT_EQ(Gerar(t, false, false),
            "   0 tarefas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
  EXPECT_TRUE(t.Lista.empty());
}

TEST_F(TTarefasTeste, ListingFileAndEcho) {
  TDiretorioTemporario dir;
  // Gerar does not create this folder, so it must exist before the listing is written.
  std::filesystem::create_directory("arquivos");
  TTarefas t;
  ComoNaExecucao(t);
  const std::string console = Gerar(t, true, true);
  const std::string arquivo = LerArquivo("arquivos/tarefas.txt");
  std::istringstream linhas(arquivo);
  std::string linha;
  std::getline(linhas, linha);
  EXPECT_EQ(linha, "150");
  std::getline(linhas, linha);
  EXPECT_EQ(linha, "10");  // NumLocais, not the depots
  std::string eco;
  for (size_t i = 0; i < 150; ++i) {
    ASSERT_TRUE(std::getline(linhas, linha));
    std::istringstream palavras(linha);
    std::vector<std::string> p;
    for (std::string w; palavras >> w;) p.push_back(w);
    // Both instants split into date and time, so the seven fields make nine words.
    ASSERT_EQ(p.size(), 9u) << linha;
    const TTarefa& a = t.Lista[i];
    EXPECT_EQ(p[0], std::to_string(i + 1));
    EXPECT_EQ(p[1] + " " + p[2], Texto(a.Inicio));
    EXPECT_EQ(p[3] + " " + p[4], Texto(a.Fim));
    EXPECT_EQ(p[5], FormatarDataHora(a.Duracao, "HH:mm"));
    EXPECT_EQ(p[6], std::to_string(a.Origem));
    EXPECT_EQ(p[7], std::to_string(a.Destino));
    EXPECT_EQ(p[8], std::to_string(a.Custo));
    eco += linha + "\n";
  }
  EXPECT_FALSE(std::getline(linhas, linha));
  // The echo holds the task lines alone, without the two counts that head the file.
  EXPECT_EQ(console, eco +
                         "\n\n   150 tarefas geradas com sucesso.\n"
                         "   Pressione ENTER para continuar!\n\n\n");
}

TEST(LinhaDaTarefa, ListingExample) {
  TTarefa t;
  t.Inicio = LerDataHora("01/01/2006 08:15");
  t.Fim = LerDataHora("01/01/2006 09:30");
  t.Duracao = t.Fim - t.Inicio;
  t.Origem = 2;
  t.Destino = 5;
  t.Custo = 53;
  EXPECT_EQ(LinhaDaTarefa(1, t), "1 01/01/2006 08:15 01/01/2006 09:30 01:15 2 5 53");
  t.Duracao = 45 * Minuto;
  EXPECT_EQ(FormatarDataHora(t.Duracao, "HH:mm"), "00:45");
}

TEST_F(TTarefasTeste, ListingFileFailures) {
  TDiretorioTemporario dir;
  TTarefas t;
  ::testing::internal::CaptureStdout();
  try {
    t.Gerar(viagens, true, false);
    ADD_FAILURE() << "sem a pasta arquivos, Gerar deveria falhar";
  } catch (const EVorel& e) {
    EXPECT_NE(std::string(e.what()).find("'arquivos/tarefas.txt'"), std::string::npos);
  }
  // The failure comes before any console output, so not even the success message appears.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists("arquivos"));
}

TEST_F(TTarefasTeste, RejectsBrokenLimitsBeforeDrawing) {
  TViagens um_local;
  um_local.NumLocais = 1;
  ::testing::internal::CaptureStdout();
  um_local.Gerar(false, false);
  ::testing::internal::GetCapturedStdout();
  TViagens sem_gerar;  // NumLocais 15, no matrix

  struct Caso {
    const char* nome;
    const TViagens* viagens;
    int32_t tarefas, garagens, extra_min, extra_max;
    const char* mensagem;
  };
  // With one location, 3 depots would be out of range too, yet the matrix message is expected:
  // that check comes first. The count in it is the matrix's own, hence 0 for the one never
  // generated, despite its NumLocais.
  const Caso casos[] = {
      {"tarefas negativas", &viagens, -1, 3, 0, 30,
       "NumTarefas nao pode ser negativo (recebido -1)."},
      {"um local", &um_local, 10, 3, 0, 30,
       "a matriz de viagens precisa de pelo menos 2 locais (tem 1)."},
      {"matriz nao gerada", &sem_gerar, 10, 3, 0, 30,
       "a matriz de viagens precisa de pelo menos 2 locais (tem 0)."},
      {"uma garagem", &viagens, 10, 1, 0, 30,
       "NumGaragens deve estar entre 2 e 10, o numero de locais (recebido 1)."},
      {"garagens demais", &viagens, 10, 11, 0, 30,
       "NumGaragens deve estar entre 2 e 10, o numero de locais (recebido 11)."},
      {"extra invertido", &viagens, 10, 3, 31, 30,
       "CustoExtraMin (31) nao pode ser maior que CustoExtraMax (30)."},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    // With the folder in place, a missing listing shows that the refusal came before the file was
    // opened.
    std::filesystem::create_directory("arquivos");
    TTarefas t;
    t.NumTarefas = c.tarefas;
    t.NumGaragens = c.garagens;
    t.CustoExtraMin = c.extra_min;
    t.CustoExtraMax = c.extra_max;
    // Gerar must neither reseed nor draw: the stream goes on where it was.
    const int32_t esperado = teste::ProximoSorteio();
    try {
      t.Gerar(*c.viagens, true, false);
      ADD_FAILURE() << c.nome;
    } catch (const EVorel& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem) << c.nome;
    }
    EXPECT_EQ(Sortear(1000), esperado) << c.nome << ": nothing seeded or drawn";
    EXPECT_FALSE(std::filesystem::exists("arquivos/tarefas.txt")) << c.nome;
  }
}

TEST_F(TTarefasTeste, MatrixOfTheWrongShapeIsRejected) {
  TViagens v = viagens;
  // The matrix still has 10 rows, so the count alone is wrong here. It is then put back to 10,
  // leaving one short row as the only mismatch.
  v.NumLocais = 9;
  TTarefas t;
  EXPECT_THROW(t.Gerar(v, false, false), EVorel);
  v.NumLocais = 10;
  v.Matriz[3].pop_back();
  EXPECT_THROW(t.Gerar(v, false, false), EVorel);
}

}  // namespace
}  // namespace vorel
