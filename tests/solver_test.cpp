// The solve itself, linked in: answers above the linear bound proven by search trees that the
// verifier accepts, spoiled trees refused, the same path whatever the threads, the phases timed.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "common/erro.h"
#include "proof/provas.h"
#include "solver/arvore.h"
#include "solver/carga.h"
#include "solver/controle.h"
#include "solver/resolucao.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::Escrever;
using teste::TDiretorioTemporario;
using teste::Triangulos;

TOpcoesResolucao Opcoes(bool cobertura, const std::string& certificado = "cert.txt") {
  TOpcoesResolucao o;
  o.Colunas = "colunas.txt";
  o.Cobertura = cobertura;
  o.Solucao = "sol.txt";
  o.Certificado = certificado;
  o.Silencioso = true;
  return o;
}

TResposta Resolver(bool cobertura, int fios = 0, const std::string& certificado = "cert.txt") {
  TOpcoesResolucao o = Opcoes(cobertura, certificado);
  o.Fios = fios;
  return vorel::Resolver(o);
}

TEST(SolverArvore, TrianglesAreSixInBothModelsByATree) {
  for (const bool cobertura : {false, true}) {
    SCOPED_TRACE(cobertura ? "cobertura" : "particao");
    TDiretorioTemporario dir;
    Escrever("colunas.txt", Triangulos());
    const TResposta r = Resolver(cobertura);
    ASSERT_EQ(r.Situacao, TSituacao::Otimo) << r.Motivo;
    EXPECT_EQ(r.Custo, 6);
    EXPECT_EQ(r.LimiteProvado, 5);
    EXPECT_EQ(r.LimiteCertificado, 6);
    EXPECT_GT(r.Folhas, 1);
    EXPECT_GT(r.Nos, 1);
    const TCertificado k = LerCertificado("cert.txt");
    ASSERT_EQ(k.Prova, TProva::Arvore);
    EXPECT_EQ(static_cast<int64_t>(k.Folhas.size()), r.Folhas);
    // Found before the tree closed, the solution's cost is the cut the root's weights make.
    EXPECT_EQ(k.Corte, 6);
    EXPECT_EQ(k.Pesos.size(), 9u);
    const TSolucao s = LerSolucao("sol.txt");
    const TVeredito v = VerificarCertificado("colunas.txt", k, cobertura, &s);
    EXPECT_TRUE(v.Valido) << v.Mensagem;
    EXPECT_EQ(v.Mensagem, "certificado valido: a solucao de custo 6 e otima");
  }
}

// A leaf removed, a weight raised above a column the leaf allows, a branching decision
// altered: each is refused.
TEST(SolverArvore, SpoiledTreesAreRefused) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  ASSERT_EQ(Resolver(false).Situacao, TSituacao::Otimo);
  const TCertificado k = LerCertificado("cert.txt");
  ASSERT_GT(k.Folhas.size(), 1u);
  ASSERT_TRUE(VerificarCertificado("colunas.txt", k, false).Valido);
  std::vector<std::pair<std::string, TCertificado>> estragados;
  {
    TCertificado x = k;
    x.Folhas.pop_back();
    estragados.emplace_back("folha removida", x);
  }
  {
    // Task 1's weight in every leaf raised by a whole cost: its single column breaks.
    TCertificado x = k;
    for (TFolha& f : x.Folhas) f.Pesos[0] += f.Denominador;
    estragados.emplace_back("peso acima", x);
  }
  {
    TCertificado x = k;
    for (TFolha& f : x.Folhas)
      if (!f.Ramos.empty()) {
        TRamo& r = f.Ramos.front();
        r.Lado = !r.Lado;  // both leaves of the root now take the same side
        r.Peso = 0;
        break;
      }
    estragados.emplace_back("ramo alterado", x);
  }
  for (const auto& [nome, x] : estragados) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(VerificarCertificado("colunas.txt", x, false).Valido);
  }
}

// Decisions rest on counts of work: one thread or four, the same nodes and the same answer.
TEST(SolverArvore, TheSamePathOnAnyNumberOfThreads) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  const TResposta um = Resolver(true, 1, "");
  const TResposta quatro = Resolver(true, 4, "");
  EXPECT_EQ(um.Situacao, quatro.Situacao);
  EXPECT_EQ(um.Custo, quatro.Custo);
  EXPECT_EQ(um.Colunas, quatro.Colunas);
  EXPECT_EQ(um.Nos, quatro.Nos);
}

// The quick dive's solution is kept from the search: with the dive or without, the same
// nodes, the same answer and the same certificate.
TEST(SolverArvore, TheQuickDiveChangesNothingInTheSearch) {
  for (const bool cobertura : {false, true}) {
    SCOPED_TRACE(cobertura ? "cobertura" : "particao");
    TDiretorioTemporario dir;
    Escrever("colunas.txt", Triangulos());
    TOpcoesResolucao o = Opcoes(cobertura, "com.txt");
    const TResposta com = vorel::Resolver(o);
    o.Ajustes.FolgasDoMergulhoRapido.clear();
    o.Certificado = "sem.txt";
    const TResposta sem = vorel::Resolver(o);
    EXPECT_EQ(com.Situacao, sem.Situacao);
    EXPECT_EQ(com.Custo, sem.Custo);
    EXPECT_EQ(com.Colunas, sem.Colunas);
    EXPECT_EQ(com.Nos, sem.Nos);
    EXPECT_EQ(teste::LerArquivo("com.txt"), teste::LerArquivo("sem.txt"));
  }
}

// Five tasks whose cheapest covering, {1, 2, 4, 5} and {3}, costs 9: a dive that fixes what
// its relaxation takes ends at 10, and one that may take back a batch that raised its rounded
// bound (forbidding the batch's column instead) finds 9.
TEST(SolverArvore, ADiveTakesBackTheBatchThatRaisedItsBound) {
  const std::vector<std::pair<int32_t, std::vector<uint16_t>>> colunas = {
      {3, {0}},          {7, {1}},           {6, {2}},          {4, {3}},          {8, {4}},
      {7, {0, 1, 2, 4}}, {11, {0, 2, 3, 4}}, {8, {0, 2, 3, 4}}, {3, {0, 1, 3, 4}}, {11, {3, 4}}};
  std::vector<TPedacoDeColunas> pedacos(1);
  for (const auto& [custo, linhas] : colunas) pedacos[0].Acrescentar(custo, linhas);
  const TColunasCompactas c = MontarColunas(5, {1, 2, 3, 4, 5}, pedacos, 1);
  std::vector<int64_t> todas(colunas.size());
  std::iota(todas.begin(), todas.end(), 0);
  const std::vector<double> rc(colunas.size(), 0.0);
  const TControle controle(0, nullptr, true, 1);
  for (const auto& [voltas, custo] : {std::pair<int64_t, int64_t>{0, 10}, {20, 9}}) {
    SCOPED_TRACE(Formatar("%lld voltas", static_cast<long long>(voltas)));
    TMergulho m;
    m.Voltas = voltas;
    const TBuscaArvore b = Mergulhar(c, true, TAjustes(), controle, todas, rc, 0, std::nullopt, m);
    ASSERT_TRUE(b.TemSolucao);
    EXPECT_EQ(b.Custo, custo);
  }
}

// A limit that ends the solve anywhere never leaves a verdict without its proof.
TEST(SolverArvore, TinyLimitsClaimOnlyWhatTheyProve) {
  for (const bool cobertura : {false, true})
    for (const double tempo : {1e-6, 1e-4, 1e-3}) {
      SCOPED_TRACE(Formatar("%s, --tempo %g", cobertura ? "cobertura" : "particao", tempo));
      TDiretorioTemporario dir;
      Escrever("colunas.txt", Triangulos());
      TOpcoesResolucao o = Opcoes(cobertura);
      o.Tempo = tempo;
      const TResposta r = vorel::Resolver(o);
      if (r.Situacao == TSituacao::Incompleto) {
        EXPECT_FALSE(r.Motivo.empty());
        continue;
      }
      ASSERT_EQ(r.Situacao, TSituacao::Otimo);
      EXPECT_EQ(r.Custo, 6);
      const TSolucao s = LerSolucao("sol.txt");
      EXPECT_EQ(
          VerificarCertificado("colunas.txt", LerCertificado("cert.txt"), cobertura, &s).Mensagem,
          "certificado valido: a solucao de custo 6 e otima");
    }
}

TEST(SolverFases, EveryPhaseIsTimed) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  const TResposta r = Resolver(false);
  const TTempos& t = r.Tempos;
  for (const double f : {t.Carga, t.Curta, t.Limite, t.Busca, t.Escrita}) EXPECT_GE(f, 0);
  EXPECT_GT(t.Carga + t.Limite + t.Busca + t.Escrita, 0);
  EXPECT_LE(t.Carga + t.Curta + t.Limite + t.Busca + t.Escrita, r.Segundos + 1e-6);
}

TEST(SolverErros, AMissingFileIsAnError) {
  TDiretorioTemporario dir;
  EXPECT_THROW(Resolver(false), EVorel);
}

}  // namespace
}  // namespace vorel
