// The solve itself, linked in: answers above the linear bound proven by search trees that the
// verifier accepts, spoiled trees refused, the same path whatever the threads, the phases timed.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "common/erro.h"
#include "proof/provas.h"
#include "solver/fonte.h"
#include "solver/mergulho.h"
#include "solver/mestre.h"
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

// A dive is a heuristic: with the root's dives or without them, the same optimum, and a
// certificate the verifier accepts.
TEST(SolverArvore, TheDivesChangeNoVerdict) {
  for (const bool cobertura : {false, true}) {
    SCOPED_TRACE(cobertura ? "cobertura" : "particao");
    TDiretorioTemporario dir;
    Escrever("colunas.txt", Triangulos());
    TOpcoesResolucao o = Opcoes(cobertura, "com.txt");
    const TResposta com = vorel::Resolver(o);
    o.Ajustes.MergulharNaRaiz = false;
    o.Certificado = "sem.txt";
    const TResposta sem = vorel::Resolver(o);
    ASSERT_EQ(com.Situacao, TSituacao::Otimo);
    EXPECT_EQ(sem.Situacao, com.Situacao);
    EXPECT_EQ(sem.Custo, com.Custo);
    const TSolucao s = LerSolucao("sol.txt");
    for (const char* k : {"com.txt", "sem.txt"})
      EXPECT_TRUE(VerificarCertificado("colunas.txt", LerCertificado(k), cobertura, &s).Valido) << k;
  }
}

// Five tasks whose cheapest covering, {1, 3, 4} and {2, 4, 5}, costs 7: a dive that fixes what
// its relaxation takes ends at 8, and one that may take back a fix that raised its rounded
// bound (forbidding the column instead) finds 7.
TEST(SolverArvore, ADiveTakesBackTheFixThatRaisedItsBound) {
  const std::vector<std::pair<int32_t, std::vector<int>>> colunas = {
      {4, {1}}, {4, {2}},          {3, {3}},       {6, {4}},       {7, {5}},
      {5, {1, 3, 4, 5}}, {3, {1, 2, 3}}, {2, {1, 3, 4}}, {4, {5}},       {7, {4}},
      {5, {2, 4, 5}},    {5, {2}},       {9, {1, 2}}};
  std::string texto = "5\n13        \n1 1 1.000000\n";
  int n = 0;
  for (const auto& [custo, tarefas] : colunas) {
    texto += Formatar("%d %d 1 60 %zu", ++n, custo, tarefas.size());
    for (const int t : tarefas) texto += Formatar(" %d", t);
    texto += "\n";
  }
  TDiretorioTemporario dir;
  Escrever("colunas.txt", texto);
  const TControle controle(0, nullptr, true, 1);
  const std::unique_ptr<TFonteDeColunas> fonte = AbrirFonteGuardada("colunas.txt", int64_t{1} << 30);
  ASSERT_TRUE(fonte->Ler(TModelo::Cobertura, controle));
  for (const auto& [voltas, custo] : {std::pair<int64_t, int64_t>{0, 8}, {20, 7}}) {
    SCOPED_TRACE(Formatar("%lld voltas", static_cast<long long>(voltas)));
    TMestre mestre(fonte->NumLinhas(), TModelo::Cobertura, 1e4);
    std::vector<TColunaAchada> todas;
    for (int64_t j = 1; j <= fonte->NumColunas(); ++j) todas.push_back(fonte->Coluna(j));
    mestre.Acrescentar(todas);
    TPedidoDoMergulho m;
    m.Voltas = voltas;
    const TResultadoDoMergulho b = Mergulhar(mestre, *fonte, m, TAjustes(), controle);
    ASSERT_TRUE(b.Achou);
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

// A column of negative cost leaves the covering without a bound its certificates can state (no
// weight below 0): refused naming the file, the line and the column, before anything is solved;
// the partition takes it.
TEST(SolverErros, ANegativeCostIsRefusedInTheCoveringNamingItsLine) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", "3\n3         \n1 1 1.000000\n1 5 1 60 2 1 2\n2 -4 1 60 1 3\n"
                          "3 2 1 60 2 2 3\n");
  for (const bool fluxo : {false, true})
  for (const bool cobertura : {true, false}) {
    SCOPED_TRACE(Formatar("%s%s", cobertura ? "cobertura" : "particao", fluxo ? ", em passagens" : ""));
    TOpcoesResolucao o = Opcoes(cobertura, "");
    o.Solucao.clear();
    o.Fluxo = fluxo;
    if (!cobertura) {
      EXPECT_EQ(vorel::Resolver(o).Situacao, TSituacao::Otimo);
      continue;
    }
    try {
      vorel::Resolver(o);
      ADD_FAILURE() << "a cobertura aceitou uma coluna de custo -4";
    } catch (const EVorel& e) {
      EXPECT_EQ(std::string(e.what()),
                "colunas.txt, linha 5: a coluna 2 custa -4; a cobertura so se resolve com custos "
                "de 0 ou mais (use --particao)");
    }
  }
}

TEST(SolverErros, AMissingFileIsAnError) {
  TDiretorioTemporario dir;
  EXPECT_THROW(Resolver(false), EVorel);
}

}  // namespace
}  // namespace vorel
