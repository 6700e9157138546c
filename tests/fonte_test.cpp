// The two column sources behind solver/fonte.h give the same columns, prices and verdicts on
// certificates, the memory plan chooses between them from the figures alone, and a budget too
// small to hold a file switches its solve to the passes with the same answer.
#include "solver/fonte.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/erro.h"
#include "solver/resolucao.h"
#include "tests/apoio.h"
#include "tests/geracao.h"

namespace vorel {
namespace {

using teste::GerarColunas;
using teste::TDiretorioTemporario;

constexpr int64_t MiB = int64_t{1} << 20;

struct TInstancia {
  int32_t tarefas, aceite, semente;
};
constexpr TInstancia Instancias[] = {{40, 100, 1}, {60, 50, 2}, {80, 100, 4}};

TControle Controle(int fios = 3) { return TControle(0, nullptr, true, fios); }

// Both sources of colunas.txt, read: held, and in passes over stretches of 300 bytes.
struct TDuas {
  TAjustes a;
  std::unique_ptr<TFonteDeColunas> guardada, passagens;
  explicit TDuas(const TControle& controle) {
    a.BytesPorFatia = 300;
    a.SementesDoFluxo = 1;
    TPlanoDeMemoria plano;
    plano.EmPassagens = true;
    plano.ColunasDaBusca = 1'000'000;
    guardada = AbrirFonteGuardada("colunas.txt", int64_t{1} << 34);
    passagens = AbrirFonteEmPassagens("colunas.txt", plano, a);
    EXPECT_TRUE(guardada->Ler(controle));
    EXPECT_TRUE(passagens->Ler(controle));
  }
};

// Weights by row drawn around each column's cost per task, so that some columns price out.
std::vector<double> Pesos(int32_t linhas, uint32_t semente) {
  std::mt19937 sorteio(semente);
  std::uniform_real_distribution<double> peso(200, 700);
  std::vector<double> y(static_cast<size_t>(linhas));
  for (double& v : y) v = peso(sorteio);
  return y;
}

TEST(FonteDeColunas, BothSourcesPriceAlike) {
  for (const TInstancia& i : Instancias) {
    SCOPED_TRACE(Formatar("%d tarefas, aceite %d, semente %d", i.tarefas, i.aceite, i.semente));
    TDiretorioTemporario dir;
    GerarColunas(i.tarefas, i.aceite, i.semente);
    const TControle controle = Controle();
    const TDuas d(controle);
    ASSERT_EQ(d.guardada->NumColunas(), d.passagens->NumColunas());
    ASSERT_EQ(d.guardada->TarefaDaLinha(), d.passagens->TarefaDaLinha());
    EXPECT_EQ(d.guardada->MenorCusto(), d.passagens->MenorCusto());
    const std::vector<double> y = Pesos(d.guardada->NumLinhas(), static_cast<uint32_t>(i.semente));
    // The first column's first pair of tasks, forbidden and then forced.
    std::vector<uint16_t> espaco;
    const auto linhas = d.guardada->Raiz().LinhasDa(0, espaco);
    ASSERT_GE(linhas.size(), 2u);
    const auto& tarefa = d.guardada->TarefaDaLinha();
    const int64_t a = tarefa[linhas[0]], b = tarefa[linhas[1]];
    using T = TRamo::TTipo;
    const std::vector<TRamo> decisoes[] = {
        {},
        {{.Tipo = T::Seguida, .A = a, .B = b, .Lado = false}},
        {{.Tipo = T::Seguida, .A = a, .B = b, .Lado = true}, {.Tipo = T::Coluna, .A = 1}},
    };
    for (const auto& ramos : decisoes)
      for (const bool fase1 : {false, true}) {
        SCOPED_TRACE(Formatar("%zu decisoes%s", ramos.size(), fase1 ? ", fase 1" : ""));
        const auto g = d.guardada->Precificar(y, fase1, ramos, 1e-7, 50, controle);
        const auto p = d.passagens->Precificar(y, fase1, ramos, 1e-7, 50, Controle(2));
        ASSERT_EQ(g.size(), p.size());
        EXPECT_FALSE(g.empty());
        for (size_t k = 0; k < g.size(); ++k) {
          EXPECT_EQ(g[k].J, p[k].J);
          EXPECT_EQ(g[k].Rc, p[k].Rc);
          EXPECT_EQ(g[k].Custo, p[k].Custo);
          EXPECT_EQ(g[k].Linhas, p[k].Linhas);
          if (k > 0) {
            EXPECT_LE(g[k - 1].Rc, g[k].Rc);
          }
          EXPECT_EQ(g[k].Custo, d.guardada->Raiz().CustoDa(g[k].J - 1));
        }
        for (const auto& c : g) {
          const bool tem_a = std::count(c.Linhas.begin(), c.Linhas.end(), linhas[0]) > 0;
          const bool seguida = std::search(c.Linhas.begin(), c.Linhas.end(), linhas.begin(),
                                           linhas.begin() + 2) != c.Linhas.end();
          if (!ramos.empty() && !ramos[0].Lado) {
            EXPECT_FALSE(seguida) << c.J;
          }
          if (!ramos.empty() && ramos[0].Lado && tem_a) {
            EXPECT_TRUE(seguida) << c.J;
          }
        }
      }
  }
}

TEST(FonteDeColunas, BothSourcesJudgeACertificateAlike) {
  for (const TInstancia& i : Instancias)
    for (const bool cobertura : {false, true}) {
      SCOPED_TRACE(Formatar("%d tarefas, %s", i.tarefas, cobertura ? "cobertura" : "particao"));
      TDiretorioTemporario dir;
      GerarColunas(i.tarefas, i.aceite, i.semente);
      const TControle controle = Controle();
      TDuas d(controle);
      const TRelaxacao g = d.guardada->Relaxar(cobertura, d.a, controle);
      const TRelaxacao p = d.passagens->Relaxar(cobertura, d.a, controle);
      ASSERT_TRUE(g.Completa && p.Completa);
      ASSERT_EQ(g.Viavel, p.Viavel);
      EXPECT_NEAR(g.Valor, p.Valor, 1e-6 * std::abs(g.Valor));
      const TProva prova = g.Viavel ? TProva::Limite : TProva::Inviavel;
      // Each source's weights hold over the other's columns; raised, they fail in both.
      const auto kg = d.guardada->Certificar(g.Duais, prova, cobertura && g.Viavel, controle);
      const auto kp = d.passagens->Certificar(p.Duais, prova, cobertura && g.Viavel, controle);
      ASSERT_TRUE(kg && kp);
      EXPECT_EQ(d.passagens->Conferir(*kg, controle), TConferencia::Valido);
      EXPECT_EQ(d.guardada->Conferir(*kp, controle), TConferencia::Valido);
      if (prova == TProva::Limite) {
        EXPECT_EQ(LimiteProvado(*kg), LimiteProvado(*kp));
      }
      TCertificado estragado = *kg;
      for (int64_t& peso : estragado.Pesos) peso += estragado.Denominador * 100'000;
      EXPECT_EQ(d.guardada->Conferir(estragado, controle), TConferencia::Invalido);
      EXPECT_EQ(d.passagens->Conferir(estragado, controle), TConferencia::Invalido);
      if (!g.Viavel) continue;
      // The search's pool: columns of the file, as the file has them.
      TPedidoDaBusca pedido;
      pedido.Raiz = &*kp;
      pedido.Limite = static_cast<double>(LimiteProvado(*kp));
      std::vector<int64_t> usadas = p.Usadas;
      bool mudou = false;
      ASSERT_TRUE(d.passagens->ReunirBusca(pedido, controle, usadas, mudou));
      EXPECT_TRUE(mudou);
      const TColunasCompactas& piscina = d.passagens->Busca();
      EXPECT_GE(piscina.NumColunas(), static_cast<int64_t>(p.Usadas.size()));
      std::vector<uint16_t> e1, e2;
      for (int64_t j = 0; j < piscina.NumColunas(); ++j) {
        const int64_t n = d.passagens->NumeroNoArquivo(j);
        ASSERT_EQ(d.passagens->IndiceNaBusca(n), j);
        const auto l1 = piscina.LinhasDa(j, e1);
        const auto l2 = d.guardada->Busca().LinhasDa(n - 1, e2);
        EXPECT_EQ(piscina.CustoDa(j), d.guardada->Busca().CustoDa(n - 1)) << n;
        EXPECT_TRUE(std::equal(l1.begin(), l1.end(), l2.begin(), l2.end())) << n;
      }
      for (const int64_t u : usadas) EXPECT_GE(u, 0);
    }
}

// The plan from the figures alone: held while the floor in memory fits, else in passes while
// theirs does, else refused naming both.
TEST(PlanoDeMemoria, ChoosesTheSourceOnce) {
  struct TCaso {
    const char* nome;
    int64_t colunas, orcamento;
    bool passagens_pedidas;
    const char* resultado;  // "memoria", "passagens" or the start of the refusal
  };
  const TCaso casos[] = {
      {"cabe em memoria", 1'000'000, 1024 * MiB, false, "memoria"},
      {"so em passagens", 100'000'000, 1024 * MiB, false, "passagens"},
      {"pedidas", 1'000, 1024 * MiB, true, "passagens"},
      {"nenhuma", 100'000'000, 100 * MiB, false,
       "c.txt: memoria insuficiente: 100000000 colunas em 4096 bytes pedem ao menos 1416 MiB (ou "
       "197 MiB lidas do arquivo em passagens), e o limite e 100 MiB"},
      {"pedidas sem caber", 1'000, 100 * MiB, true,
       "c.txt: memoria insuficiente: 1000 colunas em 4096 bytes lidas do arquivo em passagens "
       "pedem ao menos 161 MiB, e o limite e 100 MiB"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      const TPlanoDeMemoria p =
          PlanejarMemoria("c.txt", c.colunas, 4096, 2, c.orcamento, c.passagens_pedidas);
      EXPECT_EQ(p.EmPassagens ? "passagens" : "memoria", std::string(c.resultado));
      EXPECT_EQ(p.Orcamento, c.orcamento);
      EXPECT_LE(p.Piso, p.Orcamento);
      if (p.EmPassagens) {
        EXPECT_GE(p.ColunasDaBusca, std::min<int64_t>(c.colunas, 1'000'000));
      }
    } catch (const EMemoria& e) {
      EXPECT_EQ(e.what(), std::string(c.resultado));
    }
  }
}

// A solve of colunas.txt with the reserves scaled down to a small file, so that budgets of a
// few tens of MiB decide between holding it and reading it in passes.
TOpcoesResolucao OpcoesDeUmArquivoPequeno(bool cobertura, int64_t reserva_em_memoria) {
  TOpcoesResolucao o;
  o.Colunas = "colunas.txt";
  o.Cobertura = cobertura;
  o.Silencioso = true;
  o.Fios = 2;
  o.Ajustes.ReservaEmMemoria = reserva_em_memoria;
  o.Ajustes.ReservaEmPassagens = MiB;
  o.Ajustes.BytesPorFatia = 4096;
  return o;
}

// Each chosen column's cost comes with the answer, as the file's line has it, so that no
// summary reads the file again for it.
void EsperarCustosDoArquivo(const TResposta& r) {
  std::vector<std::string> linhas;
  std::istringstream arquivo(teste::LerArquivo("colunas.txt"));
  for (std::string linha; std::getline(arquivo, linha);) linhas.push_back(linha);
  ASSERT_EQ(r.CustosDasColunas.size(), r.Colunas.size());
  int64_t soma = 0;
  for (size_t k = 0; k < r.Colunas.size(); ++k) {
    const std::string& linha = linhas.at(static_cast<size_t>(2 + r.Colunas[k]));
    std::istringstream campos(linha);
    int64_t numero = 0, custo = 0;
    campos >> numero >> custo;
    EXPECT_EQ(r.CustosDasColunas[k], custo) << linha;
    soma += r.CustosDasColunas[k];
  }
  EXPECT_EQ(soma, r.Custo);
}

// A budget below the small file's floor in memory but above the passes' switches it to the
// passes: the same answer as held.
TEST(PlanoDeMemoria, ASmallBudgetSwitchesToPassesWithTheSameAnswer) {
  for (const bool cobertura : {false, true}) {
    SCOPED_TRACE(cobertura ? "cobertura" : "particao");
    TDiretorioTemporario dir;
    GerarColunas(60, 100, 3);
    TOpcoesResolucao o = OpcoesDeUmArquivoPequeno(cobertura, 64 * MiB);
    o.Solucao = "m.sol";
    const TResposta m = Resolver(o);
    EXPECT_EQ(m.Passagens, 0);
    o.Memoria = 32 * MiB;
    o.Solucao = "p.sol";
    const TResposta p = Resolver(o);
    EXPECT_GT(p.Passagens, 1);
    ASSERT_NE(m.Situacao, TSituacao::Incompleto) << m.Motivo;
    EXPECT_EQ(p.Situacao, m.Situacao) << p.Motivo;
    EXPECT_EQ(p.Custo, m.Custo);
    EXPECT_EQ(p.LimiteProvado, m.LimiteProvado);
    EsperarCustosDoArquivo(m);
    EsperarCustosDoArquivo(p);
    // Of two solutions at the same cost, either may come first.
    EXPECT_EQ(std::filesystem::exists("p.sol"), m.TemSolucao);
  }
}

// A budget that leaves the integer step little shrinks its set, held and read in passes: the
// same answer as with room to spare, and no step above the plan's set. At 1 MiB a column of
// the step, the budgets leave it a few tens of columns of the 63 it takes with room.
TEST(PlanoDeMemoria, ASmallBudgetShrinksTheIntegerStepAndStillSolves) {
  TDiretorioTemporario dir;
  GerarColunas(80, 20, 3);
  TOpcoesResolucao o = OpcoesDeUmArquivoPequeno(true, 32 * MiB);
  o.Ajustes.MinColunasInteiro = 1;
  o.Ajustes.BytesPorColunaDoInteiro = MiB;
  const TResposta folga = Resolver(o);
  ASSERT_EQ(folga.Situacao, TSituacao::Otimo) << folga.Motivo;
  ASSERT_GT(folga.ColunasInteiro, 0);
  struct TCaso {
    const char* nome;
    int64_t memoria;
    bool passagens;
  };
  const TCaso casos[] = {{"guardadas", 56 * MiB, false}, {"em passagens", 24 * MiB, true}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    o.Memoria = c.memoria;
    const TPlanoDeMemoria p = PlanejarFonte(o.Colunas, o.Fios, o.Memoria, false, 0, o.Ajustes);
    EXPECT_EQ(p.EmPassagens, c.passagens);
    EXPECT_LT(p.ColunasDoInteiro, folga.ColunasInteiro);
    const TResposta r = Resolver(o);
    EXPECT_EQ(r.Passagens > 0, c.passagens);
    ASSERT_EQ(r.Situacao, TSituacao::Otimo) << r.Motivo;
    EXPECT_EQ(r.Custo, folga.Custo);
    EXPECT_GT(r.ColunasInteiro, 0);
    EXPECT_LE(r.ColunasInteiro, p.ColunasDoInteiro);
  }
}

}  // namespace
}  // namespace vorel
