// Branch and price alone, every heuristic off, so that the tree must both find the optimum and
// prove it: on seeded random small instances, from the parameters (every node priced by
// labelling) and from the file written with them (every node priced by a scan), against the
// optimum of a brute force over subsets of tasks, each certificate accepted by its route's
// verifier; and the search's hard cases as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "columns/colunas.h"
#include "common/erro.h"
#include "driver/instancia.h"
#include "fontegrafo/fonte_grafo.h"
#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "proof/provas.h"
#include "solver/resolucao.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

constexpr int64_t SemSolucao = std::numeric_limits<int64_t>::max();

// The cheapest partition (or covering) of the tasks some column holds, by a walk over the
// subsets of covered tasks: each step covers the least task not yet covered.
int64_t ForcaBruta(const TGrafo& g, bool cobertura) {
  const std::vector<int32_t> linhas = g.TarefasNasColunas();
  std::vector<int32_t> linha(static_cast<size_t>(g.NumTarefas()), -1);
  for (size_t l = 0; l < linhas.size(); ++l) linha[static_cast<size_t>(linhas[l])] = static_cast<int32_t>(l);
  const size_t m = linhas.size();
  std::vector<std::pair<uint32_t, int32_t>> colunas;  // (rows as bits, cost)
  for (int64_t n = 1; n <= g.NumColunas(); ++n) {
    const std::vector<int32_t> cadeia = g.Cadeia(n);
    uint32_t bits = 0;
    for (const int32_t t : cadeia) bits |= uint32_t{1} << linha[static_cast<size_t>(t)];
    colunas.emplace_back(bits, g.Custo(cadeia));
  }
  const uint32_t todas = m == 32 ? ~uint32_t{0} : (uint32_t{1} << m) - 1;
  std::vector<int64_t> custo(static_cast<size_t>(todas) + 1, SemSolucao);
  custo[0] = 0;
  for (uint32_t coberto = 0; coberto < todas; ++coberto) {
    if (custo[coberto] == SemSolucao) continue;
    const uint32_t menor = ~coberto & (coberto + 1);  // the least task not yet covered
    for (const auto& [bits, c] : colunas) {
      if ((bits & menor) == 0 || (!cobertura && (bits & coberto) != 0)) continue;
      int64_t& destino = custo[coberto | bits];
      destino = std::min(destino, custo[coberto] + c);
    }
  }
  return custo[todas];
}

// The tree alone: no dive, no integer step worth the name, no search for a cheaper solution.
TOpcoesResolucao SoArvore(bool cobertura) {
  TOpcoesResolucao o;
  o.Cobertura = cobertura;
  o.Silencioso = true;
  o.Fios = 2;
  o.Tempo = 60;
  o.Solucao = "s.txt";
  o.Certificado = "k.txt";
  TAjustes& a = o.Ajustes;
  a.MergulharNaRaiz = false;
  a.MergulhoACadaNos = 0;
  a.NosHeuristica = 0;
  a.ColunasIniciais = a.MaxColunasInteiro = a.MinColunasInteiro = 1;
  a.ColunasPorLinha = 0;
  return o;
}

// The columns file of `p`, as vorel-gera writes it.
void EscreverArquivo(const TParametrosInstancia& p, const std::string& nome) {
  const TTarefas tarefas = GerarTarefas(p);
  TColunas colunas;
  colunas.MinTarefas = p.MinTarefas;
  colunas.MaxTarefas = p.MaxTarefas;
  colunas.PercentualAceite = p.PercentualAceite;
  colunas.Semente = p.Semente;
  colunas.NomeArquivo = nome;
  colunas.Avisar = false;
  colunas.Console = TConsole::Nulo();
  colunas.Gerar(&tarefas, true, false);
}

struct TResolvida {
  TResposta Resposta;
  std::optional<TSolucao> Solucao;
  TCertificado Certificado;
};

TResolvida Resolvida(TOpcoesResolucao o) {
  TResolvida r;
  r.Resposta = vorel::Resolver(o);
  if (r.Resposta.SolucaoEscrita) r.Solucao = LerSolucao(o.Solucao);
  if (r.Resposta.CertificadoEscrito) r.Certificado = LerCertificado(o.Certificado);
  return r;
}

TEST(BranchAndPrice, TheTreeAloneFindsAndProvesTheBruteForcesOptimumByBothRoutes) {
  std::mt19937 sorteio(20270102);
  const auto entre = [&](int de, int ate) {
    return std::uniform_int_distribution<int>(de, ate)(sorteio);
  };
  int casos = 0, arvores = 0, inviaveis = 0, tentativas = 0;
  // Drawn until enough of them need a tree (an optimum above the root's rounded bound).
  while (arvores < 16 && ++tentativas < 400) {
    TParametrosInstancia p;
    p.NumTarefas = entre(12, 20);
    p.NumLocais = entre(2, 6);
    p.NumGaragens = entre(2, std::min(3, p.NumLocais));
    p.MinTarefas = entre(0, 2);
    p.MaxTarefas = p.MinTarefas + entre(2, 5);
    p.Semente = entre(0, 9999);
    std::unique_ptr<TGrafo> g;
    try {
      g = std::make_unique<TGrafo>(p);
    } catch (const EVorel&) {
      continue;
    }
    if (g->NumColunas() == 0 || g->TarefasNasColunas().size() > 18) continue;
    ++casos;
    const bool cobertura = tentativas % 2 == 0;
    const std::string caso = Formatar(
        "--tarefas %d --locais %d --garagens %d --min-tarefas %d --max-tarefas %d --semente %d%s",
        p.NumTarefas, p.NumLocais, p.NumGaragens, p.MinTarefas, p.MaxTarefas, p.Semente,
        cobertura ? " (cobertura)" : " (particao)");
    const int64_t otimo = ForcaBruta(*g, cobertura);
    const teste::TDiretorioTemporario dir;
    EscreverArquivo(p, "f.txt");

    TOpcoesResolucao pelo_arquivo = SoArvore(cobertura);
    pelo_arquivo.Colunas = "f.txt";
    const TResolvida a = Resolvida(pelo_arquivo);
    TOpcoesResolucao pelo_grafo = SoArvore(cobertura);
    pelo_grafo.Solucao = "sg.txt";
    pelo_grafo.Certificado = "kg.txt";
    auto fonte = std::make_shared<std::unique_ptr<TFonteDeColunas>>(AbrirFonteDoGrafo(p));
    pelo_grafo.Fonte = [fonte](const TAjustes&) { return std::move(*fonte); };
    const TResolvida b = Resolvida(pelo_grafo);

    for (const TResolvida* r : {&a, &b}) {
      const char* rota = r == &a ? "arquivo" : "grafo";
      if (otimo == SemSolucao) {
        ASSERT_EQ(r->Resposta.Situacao, TSituacao::Inviavel) << caso << ", " << rota;
      } else {
        ASSERT_EQ(r->Resposta.Situacao, TSituacao::Otimo) << caso << ", " << rota << ": " << r->Resposta.Motivo;
        EXPECT_EQ(r->Resposta.Custo, otimo) << caso << ", " << rota;
      }
      ASSERT_TRUE(r->Resposta.CertificadoEscrito) << caso << ", " << rota;
      arvores += r->Certificado.Prova == TProva::Arvore;
    }
    inviaveis += otimo == SemSolucao;
    const TSolucao* sa = a.Solucao ? &*a.Solucao : nullptr;
    const TSolucao* sb = b.Solucao ? &*b.Solucao : nullptr;
    const TVeredito va = VerificarCertificado("f.txt", a.Certificado, cobertura, sa);
    EXPECT_TRUE(va.Valido) << caso << ": " << va.Mensagem;
    const TVeredito vb = VerificarPeloGrafo(*g, &b.Certificado, sb, cobertura);
    EXPECT_TRUE(vb.Valido) << caso << ": " << vb.Mensagem;
    // Each route's answer also holds on the other's columns: the numbers are the same.
    EXPECT_TRUE(VerificarCertificado("f.txt", b.Certificado, cobertura, sb).Valido) << caso;
  }
  // Trees were built, not only root bounds met, and both verdicts occur.
  EXPECT_GE(arvores, 16) << casos << " casos";
  EXPECT_GT(inviaveis, 0) << casos << " casos";
}

}  // namespace
}  // namespace vorel
