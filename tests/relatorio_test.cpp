// vorel-relatorio as a user runs it, on an instance written by vorel-gera and solved by
// vorel-resolve: the page's chart read back against the columns file and the regenerated tasks,
// its costs, its verdicts, and the solutions, files and command lines it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/erro.h"
#include "driver/instancia.h"
#include "proof/provas.h"
#include "reader/leitura.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Escrever;
using teste::LerArquivo;
using teste::TDiretorioTemporario;

using teste::TSaida;

// Runs `programa` with `argumentos` in the working directory, standard input from an empty file.
TSaida Executar(const char* programa, const std::string& argumentos) {
  return teste::Executar(std::string("'") + programa + "' " + argumentos);
}

std::set<std::string> Arquivos() {
  std::set<std::string> nomes = teste::Arquivos();
  for (const char* console : {"vazio", "saida.txt", "erros.txt"}) nomes.erase(console);
  return nomes;
}

size_t Vezes(const std::string& texto, const std::string& trecho) {
  size_t n = 0;
  for (size_t i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1)) ++n;
  return n;
}

// 40 tasks, seed 1: 110 columns, three tasks left out, a covering optimum of 19 duties that
// covers some tasks twice; the partition is infeasible.
constexpr int32_t Tarefas = 40, Semente = 1;

class Relatorio : public ::testing::Test {
 protected:
  void SetUp() override {
    const TSaida g = Executar(GERA, "--tarefas 40 --semente 1 --saida colunas.txt --silencioso");
    ASSERT_EQ(g.status, 0) << g.erros;
    const TSaida r = Executar(
        RESOLVE, "--silencioso --cobertura --solucao sol.txt --certificado cert.txt colunas.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    ASSERT_EQ(r.saida.substr(0, 6), "otimo ") << r.saida;
    solucao_ = LerSolucao("sol.txt");
  }

  // The chosen columns' tasks, read from the file.
  std::map<int32_t, std::vector<int32_t>> Escolhidas() const {
    std::map<int32_t, std::vector<int32_t>> r;
    const std::set<int64_t> numeros(solucao_.Colunas.begin(), solucao_.Colunas.end());
    TLeitorColunas leitor("colunas.txt");
    TColunaLida c;
    while (leitor.Proxima(c))
      if (numeros.count(c.Numero)) r[c.Numero] = c.Tarefas;
    return r;
  }

  TDiretorioTemporario dir_;
  TSolucao solucao_;
};

// The chart's rows, each with its bars: (task, title) in the order the page draws them.
struct TBarra {
  int32_t tarefa;
  bool repetida;
  std::string titulo;
};
std::map<int32_t, std::vector<TBarra>> Barras(const std::string& pagina, int& linhas) {
  std::map<int32_t, std::vector<TBarra>> r;
  const std::regex escala("<g class=\"escala\" data-coluna=\"([0-9]+)\"[^>]*>");
  const std::regex barra(
      "<g class=\"tarefa( repetida)?\" data-tarefa=\"([0-9]+)\"><title>([^<]*)</title>");
  linhas = 0;
  auto inicio = std::sregex_iterator(pagina.begin(), pagina.end(), escala);
  for (auto i = inicio; i != std::sregex_iterator(); ++i) {
    ++linhas;
    const size_t de = static_cast<size_t>(i->position() + i->length());
    const size_t ate = pagina.find("\n</g>\n", de);
    const std::string corpo = pagina.substr(de, ate - de);
    auto& lista = r[std::stoi((*i)[1])];
    for (auto b = std::sregex_iterator(corpo.begin(), corpo.end(), barra);
         b != std::sregex_iterator(); ++b)
      lista.push_back({std::stoi((*b)[2]), (*b)[1].matched, (*b)[3]});
  }
  return r;
}

TEST_F(Relatorio, ChartHoldsEveryChosenColumnAndEveryTaskItCovers) {
  const TSaida r =
      Executar(RELATORIO, "colunas.txt --solucao sol.txt --certificado cert.txt pagina.html");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(r.saida, Formatar("relatorio escrito em pagina.html: %zu escalas, custo %lld, otima "
                              "(provado)\n",
                              solucao_.Colunas.size(), static_cast<long long>(solucao_.Custo)));
  EXPECT_EQ(r.erros, "");
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.json", "sol.txt",
                                               "cert.txt", "pagina.html"}));
  const std::string pagina = LerArquivo("pagina.html");

  // The tasks as the verifier draws them again, with the card's parameters.
  TParametrosInstancia p;
  p.NumTarefas = Tarefas;
  p.Semente = Semente;
  const TTarefas tarefas = GerarTarefas(p);

  int linhas = 0;
  const auto barras = Barras(pagina, linhas);
  const auto escolhidas = Escolhidas();
  EXPECT_EQ(linhas, static_cast<int>(solucao_.Colunas.size()));
  ASSERT_EQ(barras.size(), escolhidas.size());
  std::map<int32_t, int> vezes;
  for (const auto& [coluna, lista] : escolhidas)
    for (const int32_t t : lista) ++vezes[t];
  int repetidas = 0;
  for (const auto& [coluna, lista] : escolhidas) {
    SCOPED_TRACE(Formatar("coluna %d", coluna));
    ASSERT_TRUE(barras.count(coluna));
    const auto& desenho = barras.at(coluna);
    ASSERT_EQ(desenho.size(), lista.size());
    for (size_t k = 0; k < lista.size(); ++k) {
      const TTarefa& t = tarefas.Lista[static_cast<size_t>(lista[k] - 1)];
      EXPECT_EQ(desenho[k].tarefa, lista[k]);
      EXPECT_EQ(desenho[k].repetida, vezes[lista[k]] > 1);
      repetidas += desenho[k].repetida;
      EXPECT_EQ(desenho[k].titulo.substr(0, desenho[k].titulo.find(',') + 1),
                Formatar("tarefa %d: local %d para %d,", lista[k], t.Origem, t.Destino));
      EXPECT_NE(desenho[k].titulo.find(FormatarDataHora(t.Inicio, "HH:mm") + " a "),
                std::string::npos);
    }
  }
  EXPECT_GT(repetidas, 0);  // the covering optimum of this file rides along on some tasks

  // The costs add up to the solution's, and the verdicts are the verifier's.
  EXPECT_NE(pagina.find(Formatar("<td class=\"n\">%lld</td></tr></tfoot>",
                                 static_cast<long long>(solucao_.Custo))),
            std::string::npos);
  EXPECT_NE(pagina.find(Formatar("certificado valido: a solucao de custo %lld e otima",
                                 static_cast<long long>(solucao_.Custo))),
            std::string::npos);
  EXPECT_NE(pagina.find("Parametros do cartao colunas.txt.json"), std::string::npos);
  EXPECT_NE(pagina.find("<th>fora das colunas</th><td>25 35 40</td>"), std::string::npos);

  // Self-contained: nothing is fetched; the one script is inline and only sorts.
  for (const char* proibido : {"<script src", "src=", "href=", "@import", "http:", "https:",
                               "fetch(", "XMLHttpRequest", "import("})
    EXPECT_EQ(pagina.find(proibido), std::string::npos) << proibido;
  EXPECT_FALSE(std::regex_search(pagina, std::regex("url\\([^#]")));
  EXPECT_EQ(Vezes(pagina, "<script"), 1u);
}

TEST_F(Relatorio, CostOfEachDutyTakenApart) {
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt pagina.html").status, 0);
  const std::string pagina = LerArquivo("pagina.html");
  TParametrosInstancia p;
  p.NumTarefas = Tarefas;
  p.Semente = Semente;
  const TTarefas tarefas = GerarTarefas(p);
  TLeitorColunas leitor("colunas.txt");
  TColunaLida c;
  const std::set<int64_t> numeros(solucao_.Colunas.begin(), solucao_.Colunas.end());
  const std::regex linha(
      "<tr data-coluna=\"([0-9]+)\"[^>]*><td class=\"n\">[0-9]+</td><td class=\"n\">([0-9]+)</td>"
      "<td>[^\n]*</td><td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td>"
      "<td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td>"
      "<td class=\"n\">([0-9]+)</td></tr>");
  std::map<int32_t, std::smatch> linhas;
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), linha);
       i != std::sregex_iterator(); ++i)
    linhas[std::stoi((*i)[1])] = *i;
  EXPECT_EQ(linhas.size(), numeros.size());
  while (leitor.Proxima(c)) {
    if (!numeros.count(c.Numero)) continue;
    SCOPED_TRACE(Formatar("coluna %d", c.Numero));
    ASSERT_TRUE(linhas.count(c.Numero));
    const std::smatch& m = linhas.at(c.Numero);
    int32_t custo_tarefas = 0;
    for (const int32_t t : c.Tarefas)
      custo_tarefas += tarefas.Lista[static_cast<size_t>(t - 1)].Custo;
    const TTarefa& primeira = tarefas.Lista[static_cast<size_t>(c.Tarefas.front() - 1)];
    const TTarefa& ultima = tarefas.Lista[static_cast<size_t>(c.Tarefas.back() - 1)];
    const int32_t ociosos = MinutosDoIntervalo(ultima.Fim - primeira.Inicio) - c.Minutos;
    EXPECT_EQ(std::stoi(m[2]), c.Garagem);
    EXPECT_EQ(std::stoi(m[3]), custo_tarefas);
    EXPECT_EQ(std::stoi(m[4]), c.Minutos);
    EXPECT_EQ(std::stoi(m[5]), ociosos);
    EXPECT_EQ(std::stoi(m[6]), ociosos / 100);
    EXPECT_EQ(std::stoi(m[7]), 800);
    EXPECT_EQ(std::stoi(m[8]), c.Custo);
  }
  // No certificate, no claim.
  EXPECT_NE(pagina.find("Otimo nao provado"), std::string::npos);
  EXPECT_EQ(pagina.find("sim, provado"), std::string::npos);
}

TEST_F(Relatorio, CertificateTheVerifierRefusesIsShownRefused) {
  TCertificado k = LerCertificado("cert.txt");
  for (int64_t& peso : k.Pesos)
    if (peso != 0) {
      peso += 1000000 * k.Denominador;
      break;
    }
  EscreverCertificado("estragado.txt", k);
  const TSaida v = Executar(VERIFICA,
                            "--cobertura --solucao sol.txt --certificado estragado.txt "
                            "colunas.txt");
  ASSERT_EQ(v.status, 1);
  const TSaida r =
      Executar(RELATORIO, "colunas.txt --solucao sol.txt --certificado estragado.txt p.html");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_NE(r.saida.find("otimo nao provado"), std::string::npos) << r.saida;
  EXPECT_EQ(r.erros, "vorel-relatorio: aviso: certificado recusado: " + v.saida);
  const std::string pagina = LerArquivo("p.html");
  EXPECT_NE(pagina.find("recusado</span>: " + v.saida.substr(0, v.saida.size() - 1)),
            std::string::npos);
  EXPECT_EQ(pagina.find("sim, provado"), std::string::npos);
}

// A solution that does not fit the file: the verifier's message, exit 1, no page.
TEST_F(Relatorio, SolutionThatDoesNotFitIsRefused) {
  TSolucao sem_uma = solucao_;
  sem_uma.Colunas.erase(sem_uma.Colunas.begin());
  TSolucao cara = solucao_;
  cara.Custo += 1;
  TSolucao alem = solucao_;
  alem.Colunas.push_back(100000);
  TSolucao particao = solucao_;
  particao.Modelo = TModelo::Particao;
  for (const auto& [nome, s] : std::map<std::string, TSolucao>{
           {"sem_uma", sem_uma}, {"cara", cara}, {"alem", alem}, {"particao", particao}}) {
    SCOPED_TRACE(nome);
    EscreverSolucao("ruim.txt", s);
    const TSaida v =
        Executar(VERIFICA, std::string(s.Modelo == TModelo::Cobertura ? "--cobertura " : "") +
                               "--solucao ruim.txt colunas.txt");
    ASSERT_EQ(v.status, 1) << v.saida;
    const TSaida r = Executar(RELATORIO, "colunas.txt --solucao ruim.txt pagina.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros,
              "vorel-relatorio: a solucao ruim.txt nao serve para colunas.txt: " + v.saida);
    EXPECT_FALSE(fs::exists("pagina.html"));
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.json", "sol.txt",
                                                 "cert.txt", "ruim.txt"}));
  }
}

TEST_F(Relatorio, ColumnsThatDoNotMatchTheTasksAreRefused) {
  // Without its card the file is taken for a deliverable's, of 150 tasks.
  fs::remove("colunas.txt.json");
  const TSaida r = Executar(RELATORIO, "colunas.txt --solucao sol.txt pagina.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            "vorel-relatorio: colunas.txt nao confere com as tarefas geradas de novo com os "
            "parametros padrao: linha 1: o arquivo fala de 40 tarefas, o conjunto gerado tem "
            "150\n");
  EXPECT_FALSE(fs::exists("pagina.html"));
  const TSaida falta = Executar(RELATORIO, "nada.txt --solucao sol.txt pagina.html");
  EXPECT_EQ(falta.status, 1);
  EXPECT_NE(falta.erros.find("nada.txt"), std::string::npos) << falta.erros;
  EXPECT_FALSE(fs::exists("pagina.html"));
}

TEST_F(Relatorio, PageThatCannotBeWrittenLeavesNothing) {
  fs::create_directory("pasta");
  for (const char* destino : {"falta/pagina.html", "pasta"}) {
    SCOPED_TRACE(destino);
    const TSaida r = Executar(RELATORIO, std::string("colunas.txt --solucao sol.txt ") + destino);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida, "");
    EXPECT_NE(r.erros.find(std::string("'") + destino + "'"), std::string::npos) << r.erros;
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.json", "sol.txt",
                                                 "cert.txt", "pasta"}));
    EXPECT_TRUE(fs::is_empty("pasta"));
  }
}

TEST(RelatorioUso, BadCallsAreUsageErrors) {
  TDiretorioTemporario dir;
  const std::map<std::string, std::string> casos = {
      {"", "falta --solucao"},
      {"c.txt p.html", "falta --solucao"},
      {"c.txt --solucao", "--solucao espera um valor"},
      {"c.txt --solucao= p.html", "--solucao espera um valor"},
      {"c.txt --solucao s.txt", "espera o arquivo de colunas e a pagina a escrever"},
      {"c.txt --solucao s.txt p.html q.html", "espera o arquivo de colunas e a pagina a escrever"},
      {"c.txt --solucao s.txt --cobertura p.html", "opcao desconhecida: --cobertura"},
  };
  for (const auto& [argumentos, mensagem] : casos) {
    SCOPED_TRACE(argumentos);
    const TSaida r = Executar(RELATORIO, argumentos);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros,
              "vorel-relatorio: " + mensagem + "\n(vorel-relatorio --help mostra o uso)\n");
    EXPECT_EQ(Arquivos(), std::set<std::string>{});
  }
  const TSaida ajuda = Executar(RELATORIO, "--help");
  EXPECT_EQ(ajuda.status, 0);
  EXPECT_EQ(ajuda.saida.rfind("Uso: vorel-relatorio ARQUIVO_DE_COLUNAS --solucao ARQ", 0), 0u);
}

}  // namespace
}  // namespace vorel
