// The three column sources behind solver/fonte.h give the same prices and verdicts on a leaf's
// weights under a node's decisions, the memory plan chooses between the file's two from the
// figures alone, and a budget too small to hold a file switches its solve to the passes with the
// same answer.
#include "solver/fonte.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/erro.h"
#include "fontegrafo/fonte_grafo.h"
#include "grafo/grafo.h"
#include "solver/certificado.h"
#include "solver/geracao.h"
#include "solver/mestre.h"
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

// Every source of colunas.txt, read: held, in passes over stretches of 300 bytes, and (when
// every candidate is accepted) the graph of its parameters.
struct TFontes {
  TAjustes a;
  std::vector<std::pair<const char*, std::unique_ptr<TFonteDeColunas>>> todas;
  TFontes(const TInstancia& i, TModelo modelo, const TControle& controle) {
    a.BytesPorFatia = 300;
    a.SementesDoFluxo = 1;
    TPlanoDeMemoria plano;
    plano.EmPassagens = true;
    plano.ColunasDaBusca = 1'000'000;
    todas.emplace_back("guardada", AbrirFonteGuardada("colunas.txt", int64_t{1} << 34));
    todas.emplace_back("passagens", AbrirFonteEmPassagens("colunas.txt", plano, a));
    if (i.aceite == 100)
      todas.emplace_back("grafo", AbrirFonteDoGrafo(ParametrosDoComando(
                                      {"--tarefas", std::to_string(i.tarefas), "--semente",
                                       std::to_string(i.semente)})));
    for (auto& [nome, f] : todas) EXPECT_TRUE(f->Ler(modelo, controle)) << nome;
  }
  TFonteDeColunas& Guardada() const { return *todas[0].second; }
};

// Weights by row drawn around each column's cost per task, so that some columns price out.
std::vector<double> Pesos(int32_t linhas, uint32_t semente) {
  std::mt19937 sorteio(semente);
  std::uniform_real_distribution<double> peso(200, 700);
  std::vector<double> y(static_cast<size_t>(linhas));
  for (double& v : y) v = peso(sorteio);
  return y;
}

// The decisions on the first column's first pair of rows: none, forbidden, forced with the
// first column chosen.
std::vector<std::vector<TDecisao>> Decisoes(const TFonteDeColunas& f) {
  const TColunaAchada c = f.Coluna(1);
  EXPECT_GE(c.Linhas.size(), 2u);
  TDecisao par;
  par.A = c.Linhas[0];
  par.B = c.Linhas[1];
  TDecisao coluna;
  coluna.Tipo = TDecisao::TTipo::Coluna;
  coluna.Numero = 1;
  coluna.Lado = true;
  TDecisao forcado = par;
  forcado.Lado = true;
  return {{}, {par}, {forcado, coluna}};
}

// A pricing answer, from a source that keeps a cache asked again without what it gave until
// it answers from every column.
TColunasAchadas Exata(TFonteDeColunas& f, TPedidoDeColunas p, const TControle& controle) {
  std::set<int64_t> dadas;
  p.Excluir = [&](int64_t n) { return dadas.count(n) != 0; };
  for (;;) {
    TColunasAchadas r = f.Precificar(p, controle);
    if (r.Exata) return r;
    for (const TColunaAchada& c : r.Colunas) dadas.insert(c.J);
  }
}

TEST(FonteDeColunas, EverySourcePricesAlike) {
  for (const TInstancia& i : Instancias)
    for (const TModelo modelo : {TModelo::Particao, TModelo::Cobertura}) {
      SCOPED_TRACE(Formatar("%d tarefas, aceite %d, semente %d, %s", i.tarefas, i.aceite,
                            i.semente, NomeDoModelo(modelo)));
      TDiretorioTemporario dir;
      GerarColunas(i.tarefas, i.aceite, i.semente);
      const TControle controle = Controle();
      const TFontes f(i, modelo, controle);
      TFonteDeColunas& guardada = f.Guardada();
      const int32_t m = guardada.NumLinhas();
      std::vector<double> y = Pesos(m, static_cast<uint32_t>(i.semente));
      y.push_back(150);  // the weight of an extra row, where the decisions make one
      y.push_back(100);
      for (const auto& decisoes : Decisoes(guardada))
        for (const bool fase1 : {false, true}) {
          SCOPED_TRACE(Formatar("%zu decisoes%s", decisoes.size(), fase1 ? ", fase 1" : ""));
          const TRegrasDoNo regras(m, modelo, decisoes);
          TPedidoDeColunas p;
          p.Pesos = y;
          p.Regras = &regras;
          p.Farkas = fase1;
          p.Limite = -1e-7;
          p.Quantas = 50;
          const TColunasAchadas g = guardada.Precificar(p, controle);
          EXPECT_FALSE(g.Colunas.empty());
          for (size_t k = 0; k < g.Colunas.size(); ++k) {
            const TColunaAchada& c = g.Colunas[k];
            EXPECT_TRUE(regras.Permite(c.J, c.Linhas)) << c.J;
            EXPECT_NEAR(c.Rc, CustoReduzido(p, m, c.J, c.Custo, c.Linhas), 1e-9) << c.J;
            if (k > 0) {
              EXPECT_LE(g.Colunas[k - 1].Rc, c.Rc);
            }
          }
          EXPECT_LE(g.Menor, g.Colunas.empty() ? 0.0 : g.Colunas[0].Rc);
          for (size_t o = 1; o < f.todas.size(); ++o) {
            SCOPED_TRACE(f.todas[o].first);
            TFonteDeColunas& outra = *f.todas[o].second;
            ASSERT_EQ(outra.NumColunas(), guardada.NumColunas());
            ASSERT_EQ(outra.TarefaDaLinha(), guardada.TarefaDaLinha());
            EXPECT_EQ(outra.Figuras().MenorCusto, guardada.Figuras().MenorCusto);
            const TColunasAchadas r = Exata(outra, p, Controle(2));
            EXPECT_NEAR(r.Menor, g.Menor, 1e-6 * std::max(1.0, std::abs(g.Menor)));
            for (const TColunaAchada& c : r.Colunas) {
              const TColunaAchada na_guardada = guardada.Coluna(c.J);
              EXPECT_EQ(c.Custo, na_guardada.Custo) << c.J;
              EXPECT_EQ(c.Linhas, na_guardada.Linhas) << c.J;
              EXPECT_TRUE(regras.Permite(c.J, c.Linhas)) << c.J;
              EXPECT_NEAR(c.Rc, CustoReduzido(p, m, c.J, c.Custo, c.Linhas), 1e-6) << c.J;
            }
            // The exact sources give the same columns, ties aside.
            if (o == 2 && !g.Colunas.empty() && !r.Colunas.empty()) {
              EXPECT_NEAR(r.Colunas[0].Rc, g.Colunas[0].Rc, 1e-6);
            }
          }
        }
    }
}

TEST(FonteDeColunas, EverySourceJudgesALeafAlike) {
  for (const TInstancia& i : Instancias)
    for (const TModelo modelo : {TModelo::Particao, TModelo::Cobertura}) {
      SCOPED_TRACE(Formatar("%d tarefas, %s", i.tarefas, NomeDoModelo(modelo)));
      TDiretorioTemporario dir;
      GerarColunas(i.tarefas, i.aceite, i.semente);
      const TControle controle = Controle();
      TFontes f(i, modelo, controle);
      TFonteDeColunas& guardada = f.Guardada();
      const int32_t m = guardada.NumLinhas();
      for (const auto& decisoes : Decisoes(guardada)) {
        SCOPED_TRACE(Formatar("%zu decisoes", decisoes.size()));
        const TRegrasDoNo regras(m, modelo, decisoes);
        // Weights of a node's relaxation, made exact by the held source: every source passes
        // them; raised, every source refuses them.
        TMestre mestre(m, modelo, 1e6);
        TPedidoDeColunas todas;
        std::vector<double> zero(static_cast<size_t>(m) + regras.Extras().size(), 0.0);
        todas.Pesos = zero;
        todas.Limite = std::numeric_limits<double>::infinity();
        todas.Quantas = 100'000;
        mestre.Acrescentar(guardada.Precificar(todas, controle).Colunas);
        TPedidoDaGeracao g;
        g.Regras = &regras;
        const TNoResolvido r = Gerar(mestre, guardada, g, f.a, controle);
        ASSERT_NE(r.Estado, TNoResolvido::TEstado::Parado);
        const bool inviavel = r.Estado == TNoResolvido::TEstado::Inviavel;
        const TProva prova = inviavel ? TProva::Inviavel : TProva::Limite;
        const std::vector<double> pesos =
            inviavel ? r.Pesos : PesosDoLimite(r.Pesos, r.Menor, modelo, m, guardada.Figuras());
        const std::optional<TFolha> folha =
            FolhaExata(guardada, pesos, regras, prova, nullptr, controle);
        ASSERT_TRUE(folha.has_value());
        TFolha estragada = *folha;
        for (int64_t& peso : estragada.Pesos) peso += estragada.Denominador * 100'000;
        for (auto& [nome, fonte] : f.todas) {
          SCOPED_TRACE(nome);
          std::vector<TColunaAchada> acima;
          EXPECT_EQ(fonte->Conferir(*folha, regras, nullptr, acima, controle), TConferencia::Valido);
          EXPECT_EQ(fonte->Conferir(estragada, regras, nullptr, acima, controle),
                    TConferencia::Invalido);
          EXPECT_FALSE(acima.empty());
          for (const TColunaAchada& c : acima) EXPECT_TRUE(regras.Permite(c.J, c.Linhas)) << c.J;
        }
        if (!inviavel) {
          const std::optional<TFolha> outra =
              FolhaExata(*f.todas[1].second, pesos, regras, prova, nullptr, controle);
          ASSERT_TRUE(outra.has_value());
          EXPECT_EQ(LimiteDaFolha(*outra), LimiteDaFolha(*folha));
        }
      }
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
  o.Ajustes.MergulharNaRaiz = false;  // the step itself is what this shows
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
