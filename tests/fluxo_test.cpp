// A file read in passes instead of held (solver/fluxo.h): the same verdicts and costs as the
// solve in memory, certificates the verifier accepts over the whole file, and solutions and
// tree decisions numbered as the file numbers its columns.
#include "solver/fluxo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/erro.h"
#include "common/temporario.h"
#include "compress/gz.h"
#include "proof/provas.h"
#include "solver/resolucao.h"
#include "tests/apoio.h"
#include "tests/geracao.h"

namespace vorel {
namespace {

using teste::Escrever;
using teste::GerarColunas;
using teste::SemTrinca;
using teste::TDiretorioTemporario;
using teste::Trinca;

struct TCaso {
  std::string nome;
  std::string colunas;  // empty: generated
  int32_t tarefas = 0, aceite = 100, semente = 0;
};

TResposta Resolver(bool cobertura, bool fluxo, int64_t piscina, const std::string& prefixo,
                   int fios = 3) {
  TOpcoesResolucao o;
  o.Colunas = "colunas.txt";
  o.Cobertura = cobertura;
  o.Solucao = prefixo + ".sol";
  o.Certificado = prefixo + ".cert";
  o.Silencioso = true;
  o.Fios = fios;
  o.Fluxo = fluxo;
  o.ColunasDoFluxo = piscina;
  // Stretches of a few lines, so that the threads share even a small file, few columns per
  // pass, so that the pool grows over several passes.
  o.Ajustes.BytesPorFatia = 200;
  o.Ajustes.SementesDoFluxo = 1;
  o.Ajustes.NovasPorPassagemMinimo = 5;
  o.Ajustes.NovasPorPassagemPorLinha = 0;
  // A dive over a pool smaller than the rest of the search's.
  o.Ajustes.ColunasDoMergulhoPorLinha = 1;
  o.Ajustes.MaxColunasInteiro = 20;
  return vorel::Resolver(o);
}

// What the files of a run prove over the whole file, as the verifier says it.
std::string Veredito(const TResposta& r, bool cobertura, const std::string& prefixo) {
  if (!r.CertificadoEscrito) return "sem certificado";
  const TCertificado k = LerCertificado(prefixo + ".cert");
  if (!r.SolucaoEscrita) return VerificarCertificado("colunas.txt", k, cobertura).Mensagem;
  const TSolucao s = LerSolucao(prefixo + ".sol");
  EXPECT_TRUE(VerificarSolucao("colunas.txt", s, cobertura).Valido);
  EXPECT_EQ(s.Colunas, r.Colunas);
  return VerificarCertificado("colunas.txt", k, cobertura, &s).Mensagem;
}

TEST(Fluxo, TheSameAnswersAsInMemoryWithCertificatesOverTheWholeFile) {
  const TCaso casos[] = {
      {"40 tarefas", "", 40, 100, 1},
      {"60 tarefas, aceite 50", "", 60, 50, 2},
      {"80 tarefas", "", 80, 100, 4},
      {"tres triangulos", teste::Triangulos()},
      {"trinca", Trinca},
      {"sem trinca", SemTrinca},
  };
  for (const TCaso& c : casos)
    for (const bool cobertura : {false, true}) {
      SCOPED_TRACE(c.nome + (cobertura ? ", cobertura" : ", particao"));
      TDiretorioTemporario dir;
      int64_t colunas = 0;
      if (c.colunas.empty()) {
        colunas = GerarColunas(c.tarefas, c.aceite, c.semente);
      } else {
        Escrever("colunas.txt", c.colunas);
        colunas = 5;
      }
      const TResposta m = Resolver(cobertura, false, 0, "m");
      ASSERT_NE(m.Situacao, TSituacao::Incompleto) << m.Motivo;
      // The search's pool holds every column, then a third of them.
      for (const int64_t piscina : {int64_t{0}, std::max<int64_t>(colunas / 3, 1)}) {
        SCOPED_TRACE(Formatar("piscina %lld", static_cast<long long>(piscina)));
        const TResposta f = Resolver(cobertura, true, piscina, "f");
        EXPECT_GT(f.Passagens, 2);
        EXPECT_EQ(f.NumColunas, m.NumColunas);
        EXPECT_EQ(f.NumLinhas, m.NumLinhas);
        EXPECT_EQ(f.TemLimite, m.TemLimite);
        EXPECT_EQ(f.LimiteProvado, m.LimiteProvado);
        if (piscina == 0 || f.Situacao != TSituacao::Incompleto) {
          ASSERT_EQ(f.Situacao, m.Situacao) << f.Motivo;
          EXPECT_EQ(f.Custo, m.Custo);
        }
        const std::string v = Veredito(f, cobertura, "f");
        if (f.Situacao == TSituacao::Otimo)
          EXPECT_EQ(v, Formatar("certificado valido: a solucao de custo %lld e otima",
                                static_cast<long long>(f.Custo)));
        else if (f.Situacao == TSituacao::Inviavel)
          EXPECT_EQ(v, "certificado valido: nao existe particao");
        else
          EXPECT_EQ(v.rfind("certificado valido", 0), 0u) << v;
      }
    }
}

// Decisions rest on counts of work, and a pass's findings on the file's order: one thread or
// four, the same passes, pools and answer.
TEST(Fluxo, TheSamePathOnAnyNumberOfThreads) {
  TDiretorioTemporario dir;
  GerarColunas(60, 50, 2);
  for (const bool cobertura : {false, true}) {
    const TResposta um = Resolver(cobertura, true, 300, "um", 1);
    const TResposta quatro = Resolver(cobertura, true, 300, "quatro", 4);
    EXPECT_EQ(um.Situacao, quatro.Situacao);
    EXPECT_EQ(um.Passagens, quatro.Passagens);
    EXPECT_EQ(um.Colunas, quatro.Colunas);
    EXPECT_EQ(um.Nos, quatro.Nos);
    EXPECT_EQ(teste::LerArquivo("um.cert"), teste::LerArquivo("quatro.cert"));
  }
}

// The passes check each line as the loader does: the same message, at the same line, when
// the fault is in the tenth stretch of a file.
TEST(Fluxo, ABrokenLineGivesTheLoadersMessage) {
  TDiretorioTemporario dir;
  GerarColunas(40, 100, 1);
  std::string texto = teste::LerArquivo("colunas.txt");
  size_t p = 0;
  for (int l = 0; l < 40; ++l) p = texto.find('\n', p) + 1;
  texto.insert(texto.find(' ', p), "x");
  Escrever("colunas.txt", texto);
  std::string carga;
  try {
    CarregarColunas("colunas.txt", 2);
  } catch (const EVorel& e) {
    carga = e.what();
  }
  ASSERT_NE(carga, "");
  EXPECT_NE(carga.find("linha 41:"), std::string::npos) << carga;
  TArquivoEmFluxo a("colunas.txt", 200);
  const TControle controle(0, nullptr, true, 3);
  try {
    a.Levantar(controle, 1);
    ADD_FAILURE() << "aceito";
  } catch (const EVorel& e) {
    EXPECT_EQ(e.what(), carga);
  }
}

// A gzip file is read in passes from its text, decompressed beside it and removed at the end.
TEST(Fluxo, AGzipFileGivesTheSameAnswer) {
  TDiretorioTemporario dir;
  GerarColunas(40, 100, 1);
  {
    TSaidaTemporaria gz("colunas.txt.gz");
    Comprimir("colunas.txt", gz);
    gz.Concluir();
  }
  TOpcoesResolucao o;
  o.Cobertura = true;
  o.Silencioso = true;
  o.Fluxo = true;
  o.Colunas = "colunas.txt";
  const TResposta texto = vorel::Resolver(o);
  o.Colunas = "colunas.txt.gz";
  o.Solucao = "sol.txt";
  const TResposta gz = vorel::Resolver(o);
  ASSERT_EQ(gz.Situacao, TSituacao::Otimo) << gz.Motivo;
  EXPECT_EQ(gz.Custo, texto.Custo);
  EXPECT_EQ(gz.Colunas, texto.Colunas);
  EXPECT_EQ(teste::Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.gz", "sol.txt"}));
}

// A limit that ends the solve in any pass never leaves a verdict without its proof.
TEST(Fluxo, TinyLimitsClaimOnlyWhatTheyProve) {
  TDiretorioTemporario dir;
  GerarColunas(60, 50, 2);
  for (const bool cobertura : {false, true})
    for (const double tempo : {1e-4, 1e-3, 3e-3, 1e-2}) {
      SCOPED_TRACE(Formatar("%s, --tempo %g", cobertura ? "cobertura" : "particao", tempo));
      TOpcoesResolucao o;
      o.Colunas = "colunas.txt";
      o.Cobertura = cobertura;
      o.Solucao = "t.sol";
      o.Certificado = "t.cert";
      o.Silencioso = true;
      o.Fluxo = true;
      o.Tempo = tempo;
      o.Ajustes.BytesPorFatia = 200;
      const TResposta r = vorel::Resolver(o);
      if (r.Situacao == TSituacao::Incompleto) {
        EXPECT_FALSE(r.Motivo.empty());
      }
      if (r.Situacao != TSituacao::Incompleto || r.CertificadoEscrito) {
        const std::string v = Veredito(r, cobertura, "t");
        EXPECT_EQ(v.rfind("certificado valido", 0), 0u) << v;
      }
      for (const char* nome : {"t.sol", "t.cert"}) std::filesystem::remove(nome);
    }
}

// An interruption ends a pass, and the solve says so without a verdict.
TEST(Fluxo, AnInterruptionEndsThePasses) {
  TDiretorioTemporario dir;
  GerarColunas(40, 100, 1);
  const std::atomic<bool> interromper{true};
  TOpcoesResolucao o;
  o.Colunas = "colunas.txt";
  o.Cobertura = true;
  o.Certificado = "cert.txt";
  o.Silencioso = true;
  o.Fluxo = true;
  o.Interromper = &interromper;
  const TResposta r = vorel::Resolver(o);
  EXPECT_EQ(r.Situacao, TSituacao::Incompleto);
  EXPECT_EQ(r.Motivo, "interrompido");
  EXPECT_FALSE(r.CertificadoEscrito);
  EXPECT_FALSE(std::filesystem::exists("cert.txt"));
}

}  // namespace
}  // namespace vorel
