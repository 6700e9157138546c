// The instance from its parameters against its file, run as a user runs the programs: the same
// verdict and optimum, and the answer files of the parameter route accepted by vorel-verifica
// against the file vorel-gera writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "common/erro.h"
#include "fontegrafo/fonte_grafo.h"
#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "proof/provas.h"
#include "solver/certificado.h"
#include "solver/geracao.h"
#include "solver/memoria.h"
#include "solver/mergulho.h"
#include "solver/mestre.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::Executar;

std::string Resolve(const std::string& argumentos) {
  // A time limit keeps a hard draw from holding the suite: its answer then differs, and the
  // failure names it.
  return std::string(RESOLVE) + " --silencioso --tempo 60 " + argumentos;
}

TEST(FonteDoGrafo, TheSameAnswerAsTheFileOnRandomInstances) {
  std::mt19937 sorteio(20261225);
  const auto entre = [&](int de, int ate) {
    return std::uniform_int_distribution<int>(de, ate)(sorteio);
  };
  int otimos = 0, inviaveis = 0;
  for (int i = 0; i < 30; ++i) {
    const int minimo = entre(1, 3);
    const int maximo = entre(0, 4) == 0 ? -1 : minimo + entre(4, 9);
    const int locais = entre(4, 10);
    const std::string instancia = Formatar(
        "--tarefas %d --locais %d --garagens %d --min-tarefas %d --max-tarefas %d --semente %d",
        entre(12, 50), locais, entre(2, 3), minimo, maximo, entre(0, 999));
    const bool cobertura = i % 2 == 1;
    const std::string modelo = cobertura ? "--cobertura " : "--particao ";
    SCOPED_TRACE(modelo + instancia);
    const teste::TDiretorioTemporario pasta;
    ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --saida f.txt " + instancia).status, 0);
    const teste::TSaida arquivo = Executar(Resolve(modelo + "f.txt"));
    const teste::TSaida grafo =
        Executar(Resolve(modelo + instancia + " --solucao s.txt --certificado k.txt"));
    ASSERT_EQ(arquivo.status, 0) << arquivo.erros;
    ASSERT_EQ(grafo.status, 0) << grafo.erros;
    EXPECT_EQ(grafo.Primeira(), arquivo.Primeira());
    const bool otimo = grafo.Primeira().rfind("otimo ", 0) == 0;
    ASSERT_TRUE(otimo || grafo.Primeira() == "inviavel") << grafo.saida;
    (otimo ? otimos : inviaveis)++;
    const teste::TSaida v =
        Executar(std::string(VERIFICA) + " " + modelo + (otimo ? "--solucao s.txt " : "") +
                 "--certificado k.txt f.txt");
    EXPECT_EQ(v.status, 0) << v.saida << v.erros;
    EXPECT_TRUE(v.Diz(otimo ? "certificado valido: a solucao de custo " +
                                  grafo.Primeira().substr(6) + " e otima"
                            : "certificado valido: nao existe particao"))
        << v.saida;
  }
  // Both verdicts are met, or the test shows less than it claims.
  EXPECT_GT(otimos, 3);
  EXPECT_GT(inviaveis, 0);
}

TEST(FonteDoGrafo, AnAcceptanceBelow99IsRefusedAtOnce) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r =
      Executar(Resolve("--tarefas 40 --aceite 98 --semente 3 --solucao s.txt --certificado k.txt "
                       "--json r.json"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erros,
            "vorel-resolve: --aceite 98 aceita so uma parte das candidatas, e so os sorteios da "
            "enumeracao dizem quais: as colunas existem apenas no arquivo. Escreva-o com "
            "vorel-gera e resolva pelo arquivo (ou use --aceite 99 ou mais).\n");
  EXPECT_EQ(teste::Arquivos(), (std::set<std::string>{"saida.txt", "erros.txt", "vazio"}));
}

TEST(FonteDoGrafo, AFileAndTheParametersTogetherAreAUsageError) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r = Executar(Resolve("--tarefas 40 f.txt"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.erros,
            "vorel-resolve: o arquivo de colunas ou as opcoes da instancia, nao ambos\n"
            "(vorel-resolve --help mostra o uso)\n");
}

// A search tree from the parameters, spoiled: a leaf's weight raised, a pair the tree branches
// on moved to another task, a leaf removed. vorel-verifica from the parameters and against
// the file must judge every spoil alike, and a refused weight names the chain that breaks it.
TEST(FonteDoGrafo, SpoiledTreesAreRefusedFromTheParametersAsAgainstTheFile) {
  const std::string instancia = "--tarefas 20 --locais 3 --garagens 2 --max-tarefas 4 --semente 3";
  const teste::TDiretorioTemporario pasta;
  ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --saida f.txt " + instancia).status, 0);
  const teste::TSaida r = Executar(Resolve("--cobertura --certificado k.txt " + instancia));
  ASSERT_EQ(r.Primeira(), "otimo 10374") << r.erros;
  const TCertificado arvore = LerCertificado("k.txt");
  ASSERT_EQ(arvore.Prova, TProva::Arvore);
  ASSERT_GT(arvore.Folhas.size(), 100u);
  const auto julgar = [&](const TCertificado& k, const std::string& nome) {
    SCOPED_TRACE(nome);
    EscreverCertificado("e.txt", k);
    const teste::TSaida arquivo =
        Executar(std::string(VERIFICA) + " --cobertura --certificado e.txt f.txt");
    const teste::TSaida grafo =
        Executar(std::string(VERIFICA) + " --cobertura --certificado e.txt " + instancia);
    EXPECT_EQ(grafo.status, arquivo.status) << arquivo.saida << grafo.saida << grafo.erros;
    return grafo;
  };
  ASSERT_EQ(julgar(arvore, "intacta").status, 0);
  std::mt19937 sorteio(7);
  int recusas = 0, pares_recusados = 0;
  for (int i = 0; i < 16; ++i) {
    TCertificado k = arvore;
    TFolha& f = k.Folhas[sorteio() % k.Folhas.size()];
    std::string nome;
    if (i % 2 == 0) {
      const size_t t = sorteio() % f.Pesos.size();
      f.Pesos[t] += f.Denominador * static_cast<int64_t>(1 + sorteio() % 400);
      nome = Formatar("folha com o peso da tarefa %zu aumentado", t + 1);
    } else {
      // The pair moved in every leaf that decides it, so that the leaves still form a tree.
      const TRamo* par = nullptr;
      for (const TRamo& d : f.Ramos)
        if (d.Tipo == TRamo::TTipo::Seguida && sorteio() % 2 == 0) par = &d;
      if (par == nullptr || par->B >= k.Tarefas) continue;
      const int64_t a = par->A, b = par->B, outro = par->B + 1;
      bool usado = false;
      for (const TFolha& g : k.Folhas)
        for (const TRamo& d : g.Ramos)
          usado |= d.Tipo == TRamo::TTipo::Seguida && d.A == a && d.B == outro;
      if (usado) continue;
      for (TFolha& g : k.Folhas)
        for (TRamo& d : g.Ramos)
          if (d.Tipo == TRamo::TTipo::Seguida && d.A == a && d.B == b) d.B = outro;
      nome = Formatar("o par %lld %lld alterado para %lld %lld", static_cast<long long>(a),
                      static_cast<long long>(b), static_cast<long long>(a),
                      static_cast<long long>(outro));
    }
    const teste::TSaida v = julgar(k, nome);
    if (v.status != 0) {
      ++recusas;
      pares_recusados += i % 2;
      EXPECT_NE(v.saida.find("quebra os pesos"), std::string::npos) << nome << ": " << v.saida;
    }
  }
  EXPECT_GT(recusas, 3);
  EXPECT_GT(pares_recusados, 0);
  TCertificado sem_folha = arvore;
  sem_folha.Folhas.erase(sem_folha.Folhas.begin() + 1);
  EXPECT_EQ(julgar(sem_folha, "uma folha removida").status, 1);
}

// The root of a solve from the parameters, as the solve reaches it: the source, the master
// its column generation left, and the root's exact weights.
struct TRaizDoGrafo {
  std::unique_ptr<TFonteDeColunas> Fonte;
  std::unique_ptr<TMestre> Mestre;
  std::optional<TCertificado> Raiz;
  std::vector<double> Pesos;  // by row
};

TRaizDoGrafo Raiz(const TParametrosInstancia& p, bool cobertura, const TControle& controle) {
  TRaizDoGrafo r;
  const TModelo modelo = cobertura ? TModelo::Cobertura : TModelo::Particao;
  r.Fonte = AbrirFonteDoGrafo(p);
  if (!r.Fonte->Ler(modelo, controle) || r.Fonte->NumLinhas() == 0) return r;
  r.Mestre = std::make_unique<TMestre>(r.Fonte->NumLinhas(), modelo, 1e6);
  const TColunasCompactas& g = r.Fonte->Guardadas();
  std::vector<TColunaAchada> iniciais;
  std::vector<uint16_t> espaco;
  for (int64_t j = 0; j < g.NumColunas(); ++j) {
    const auto ls = g.LinhasDa(j, espaco);
    iniciais.push_back({0, r.Fonte->NumeroDaGuardada(j), g.CustoDa(j), {ls.begin(), ls.end()}});
  }
  r.Mestre->Acrescentar(iniciais);
  const TRegrasDoNo nenhuma(r.Fonte->NumLinhas(), modelo, {});
  TPedidoDaGeracao pedido;
  pedido.Regras = &nenhuma;
  const TNoResolvido no = Gerar(*r.Mestre, *r.Fonte, pedido, TAjustes{}, controle);
  if (no.Estado != TNoResolvido::TEstado::Resolvido) return r;
  const std::vector<double> pesos =
      PesosDoLimite(no.Pesos, no.Menor, modelo, r.Fonte->NumLinhas(), r.Fonte->Figuras());
  r.Raiz = CertificadoExato(*r.Fonte, pesos, modelo, TProva::Limite, controle);
  if (r.Raiz) r.Pesos = PesosPorLinha(r.Fonte->TarefaDaLinha(), *r.Raiz);
  return r;
}

std::vector<std::string> Palavras(const std::string& texto) {
  std::vector<std::string> ps;
  std::istringstream entrada(texto);
  for (std::string p; entrada >> p;) ps.push_back(p);
  return ps;
}

// The dive from the root's master, as the solve makes it, taking back at most `voltas` fixes.
TResultadoDoMergulho Mergulho(TRaizDoGrafo& raiz, int64_t voltas, const TControle& controle) {
  TPedidoDoMergulho pedido;
  pedido.Alvo = LimiteProvado(*raiz.Raiz);
  pedido.Voltas = voltas;
  pedido.PesosDaRaiz = raiz.Pesos;
  return Mergulhar(*raiz.Mestre, *raiz.Fonte, pedido, TAjustes{}, controle);
}

// From the parameters a budget below the source's floor (the graph, its tables and the
// reserves) is refused with both figures before anything is solved or written.
TEST(FonteDoGrafo, ABudgetBelowTheFloorIsRefusedWithItsFigures) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r =
      Executar(Resolve("--cobertura --tarefas 40 --memoria 0.1 --solucao s.txt --certificado k.txt "
                       "--json r.json"));
  EXPECT_EQ(r.status, 1);
  // The floor's figure depends on the graph's size; the rest is fixed.
  const std::string antes =
      "vorel-resolve: o grafo de 40 tarefas: memoria insuficiente: pede ao menos ";
  const std::string depois = " MiB, e o limite e 102 MiB\n";
  ASSERT_TRUE(r.erros.starts_with(antes) && r.erros.ends_with(depois)) << r.erros;
  const std::string piso =
      r.erros.substr(antes.size(), r.erros.size() - antes.size() - depois.size());
  EXPECT_TRUE(!piso.empty() && piso.find_first_not_of("0123456789") == std::string::npos)
      << r.erros;
  EXPECT_EQ(teste::Arquivos(), (std::set<std::string>{"saida.txt", "erros.txt", "vazio"}));
}

// The dive's answer is a solution of the instance with the costs the graph gives: checked from
// the parameters and against the written file, never below the root's bound.
TEST(FonteDoGrafo, TheDiveGivesValidSolutions) {
  const TControle controle(0, nullptr, true, 1);
  std::mt19937 sorteio(20261226);
  const auto entre = [&](int de, int ate) {
    return std::uniform_int_distribution<int>(de, ate)(sorteio);
  };
  int achadas = 0, particoes = 0, no_limite = 0;
  for (int i = 0; i < 16; ++i) {
    const bool cobertura = i % 2 == 0;
    // Short chains and few locations, so that many partitions exist.
    const int minimo = cobertura ? entre(1, 3) : 1;
    const int locais = cobertura ? entre(3, 10) : 3;
    const std::string instancia = Formatar(
        "--tarefas %d --locais %d --garagens %d --min-tarefas %d --max-tarefas %d --semente %d",
        cobertura ? entre(15, 70) : entre(12, 40), locais, entre(2, 3), minimo,
        minimo + entre(3, 8), entre(0, 999));
    SCOPED_TRACE((cobertura ? "--cobertura " : "") + instancia);
    const TParametrosInstancia p = ParametrosDoComando(Palavras(instancia));
    TRaizDoGrafo raiz = Raiz(p, cobertura, controle);
    if (!raiz.Raiz) continue;
    const int64_t alvo = LimiteProvado(*raiz.Raiz);
    const TResultadoDoMergulho r = Mergulho(raiz, 20, controle);
    if (!r.Achou) continue;
    ++achadas;
    particoes += !cobertura;
    no_limite += r.Custo == alvo;
    EXPECT_GE(r.Custo, alvo);
    TSolucao s;
    s.Modelo = cobertura ? TModelo::Cobertura : TModelo::Particao;
    s.Custo = r.Custo;
    s.Colunas = r.Numeros;
    const TGrafo grafo(p);
    const TVeredito pelo_grafo = VerificarPeloGrafo(grafo, nullptr, &s, cobertura);
    EXPECT_TRUE(pelo_grafo.Valido) << pelo_grafo.Mensagem;
    const teste::TDiretorioTemporario pasta;
    ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --saida f.txt " + instancia).status, 0);
    const TVeredito pelo_arquivo = VerificarSolucao("f.txt", s, cobertura);
    EXPECT_TRUE(pelo_arquivo.Valido) << pelo_arquivo.Mensagem;
  }
  EXPECT_GE(achadas, 12);
  EXPECT_GE(particoes, 4);
  EXPECT_GE(no_limite, 6);
}

// A small instance whose dive reaches the root's rounded bound only by taking fixes back: with
// none allowed it ends above it. (Found by a search over seeded random instances.)
TEST(FonteDoGrafo, ATakeBackLetsTheDiveReachTheBound) {
  const std::string instancia =
      "--tarefas 42 --locais 3 --garagens 2 --min-tarefas 3 --max-tarefas 6 --semente 358";
  const TControle controle(0, nullptr, true, 1);
  const TParametrosInstancia p = ParametrosDoComando(Palavras(instancia));
  // Each dive from a root of its own: a dive leaves its columns in the master.
  TRaizDoGrafo raiz = Raiz(p, true, controle), outra = Raiz(p, true, controle);
  ASSERT_TRUE(raiz.Raiz && outra.Raiz);
  const int64_t alvo = LimiteProvado(*raiz.Raiz);
  const TResultadoDoMergulho sem = Mergulho(raiz, 0, controle);
  const TResultadoDoMergulho com = Mergulho(outra, 20, controle);
  ASSERT_TRUE(sem.Achou);
  ASSERT_TRUE(com.Achou);
  EXPECT_GT(sem.Custo, alvo);
  EXPECT_EQ(com.Custo, alvo);
  EXPECT_GT(com.Voltas, 0);
  const TGrafo grafo(p);
  const TSolucao s{TModelo::Cobertura, com.Custo, com.Numeros};
  const TVeredito v = VerificarPeloGrafo(grafo, nullptr, &s, true);
  EXPECT_TRUE(v.Valido) << v.Mensagem;
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r = Executar(Resolve("--cobertura " + instancia));
  EXPECT_EQ(r.Primeira(), Formatar("otimo %lld", static_cast<long long>(alvo))) << r.erros;
}

// Here the fix that first raises the bound is taken back and forbidding its column raises it
// too, so the first dive ends one above the bound. Going back before that point, to the last
// fix kept, reaches the bound, and the root's dives prove the optimum with nothing else run
// (the dive once found no fix that had raised the bound and never went back).
TEST(FonteDoGrafo, ADiscrepancyGoesBackBeforeATakeBackThatRaisedTheBound) {
  const teste::TDiretorioTemporario pasta;
  const teste::TSaida r =
      Executar(std::string(RESOLVE) + " --tempo 60 --tarefas 120 --semente 15 --certificado k.txt");
  EXPECT_EQ(r.Primeira(), "otimo 51446") << r.erros;
  EXPECT_NE(r.erros.find("mergulho: solucao de custo 51447 (11 passos, 1 voltas, 0 discrepancias)"),
            std::string::npos)
      << r.erros;
  EXPECT_NE(r.erros.find("mergulho: solucao de custo 51446 (11 passos, 1 voltas, 1 discrepancias)"),
            std::string::npos)
      << r.erros;
  EXPECT_EQ(r.erros.find("passo inteiro"), std::string::npos) << r.erros;
  EXPECT_EQ(
      Executar(std::string(VERIFICA) + " --tarefas 120 --semente 15 --certificado k.txt").status,
      0);
}

}  // namespace
}  // namespace vorel
