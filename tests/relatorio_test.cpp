// vorel-relatorio as a user runs it, on an instance written by vorel-gera and solved by
// vorel-resolve: the page's chart read back against the columns file and the regenerated tasks,
// its costs, its verdicts, and the solutions, files and command lines it refuses.
#include "report/relatorio.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/erro.h"
#include "common/versao.h"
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
  // The quotes keep the program's path one word even if it holds spaces. The arguments go in
  // unquoted and are split at their spaces, so file names used in them must have none.
  return teste::Executar(std::string("'") + programa + "' " + argumentos);
}

// Drops the names left by capturing a run's input and output, so a test can compare the whole
// directory with an exact set and notice a stray or half-written file.
std::set<std::string> Arquivos() {
  std::set<std::string> nomes = teste::Arquivos();
  for (const char* console : {"vazio", "saida.txt", "erros.txt"}) nomes.erase(console);
  return nomes;
}

// The search resumes one character after a hit, not after its end, so overlapping occurrences
// count too: "aa" is found twice in "aaa".
size_t Vezes(const std::string& texto, const std::string& trecho) {
  size_t n = 0;
  for (size_t i = texto.find(trecho); i != std::string::npos; i = texto.find(trecho, i + 1)) ++n;
  return n;
}

// 40 tasks, seed 1: 110 columns, three tasks left out, a covering optimum of 19 duties that
// covers some tasks twice; the partition is infeasible.
constexpr int32_t Tarefas = 40, Semente = 1;

// SetUp runs before each test, so every test starts with its own colunas.txt, card, sol.txt and
// cert.txt and may remove or overwrite them without disturbing the others.
class Relatorio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size and seed are repeated here as text. They must agree with Tarefas and Semente, from
    // which the tests generate the tasks again to check the page.
    const TSaida g = Executar(GERA, "--tarefas 40 --semente 1 --saida colunas.txt --silencioso");
    ASSERT_EQ(g.status, 0) << g.erros;
    // The covering model is asked for because this instance has no partition. The later runs of
    // vorel-verifica on this solution have to ask for the same model.
    const TSaida r = Executar(
        RESOLVE, "--silencioso --cobertura --solucao sol.txt --certificado cert.txt colunas.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    // Status 0 is not taken as enough: the tests below expect a proved optimum, so the answer
    // itself must begin with that word. A fatal failure here keeps the test body from running.
    ASSERT_EQ(r.saida.substr(0, 6), "otimo ") << r.saida;
    solucao_ = LerSolucao("sol.txt");
  }

  // The chosen columns' tasks, read from the file.
  std::map<int32_t, std::vector<int32_t>> Escolhidas() const {
    // Reads the file from start to end and keeps the columns whose number is in the solution, with
    // their tasks in file order. A chosen number that the file lacks gets no entry, so the result
    // can be smaller than the solution.
    std::map<int32_t, std::vector<int32_t>> r;
    const std::set<int64_t> numeros(solucao_.Colunas.begin(), solucao_.Colunas.end());
    TLeitorColunas leitor("colunas.txt");
    TColunaLida c;
    while (leitor.Proxima(c))
      if (numeros.count(c.Numero)) r[c.Numero] = c.Tarefas;
    return r;
  }

  // The programs and the tests name their files by relative path, so this directory has to exist
  // before SetUp writes the first one. Member order guarantees that it is also destroyed last.
  TDiretorioTemporario dir_;
  // The solution as vorel-resolve wrote it, and the source of the expected costs and duty counts.
  // Tests that need a bad solution alter a copy.
  TSolucao solucao_;
};

// The chart's rows, each with its bars: (task, title) in the order the page draws them.
struct TBarra {
  int32_t tarefa;
  // True when the bar's group carries the second class name, which the page gives to tasks covered
  // by more than one chosen column.
  bool repetida;
  std::string titulo;
  // Memberwise comparison lets whole charts from two pages be compared with a single EXPECT_EQ.
  bool operator==(const TBarra&) const = default;
};
// Returns the bars by column number and, in linhas, how many row groups the page has. The two
// differ if a column is drawn twice, because the map merges both rows under one key, so a caller
// that cares must check both.
std::map<int32_t, std::vector<TBarra>> Barras(const std::string& pagina, int& linhas) {
  std::map<int32_t, std::vector<TBarra>> r;
  // The closing quote right after the class name keeps the overview's rows, of class visao-escala,
  // out of the match.
  const std::regex escala("<g class=\"escala\" data-coluna=\"([0-9]+)\"[^>]*>");
  const std::regex barra(
      "<g class=\"tarefa( repetida)?\" data-tarefa=\"([0-9]+)\"><title>([^<]*)</title>");
  linhas = 0;
  auto inicio = std::sregex_iterator(pagina.begin(), pagina.end(), escala);
  for (auto i = inicio; i != std::sregex_iterator(); ++i) {
    ++linhas;
    // The position of a match is counted from the start of the whole page, also for later matches,
    // so it can be used directly as an index into pagina.
    const size_t de = static_cast<size_t>(i->position() + i->length());
    // A row ends at a closing tag alone on its line. The bars inside are groups as well, so
    // looking for the bare tag would cut the row off after its first bar.
    const size_t ate = pagina.find("\n</g>\n", de);
    const std::string corpo = pagina.substr(de, ate - de);
    // Taking the reference creates the entry, so a row without bars still appears in the result,
    // with an empty list.
    auto& lista = r[std::stoi((*i)[1])];
    for (auto b = std::sregex_iterator(corpo.begin(), corpo.end(), barra);
         b != std::sregex_iterator(); ++b)
      lista.push_back({std::stoi((*b)[2]), (*b)[1].matched, (*b)[3]});
  }
  return r;
}

// Compares three independent sources: the bars drawn on the page, the chosen columns in the file,
// and the tasks generated again from the parameters.
TEST_F(Relatorio, ChartHoldsEveryChosenColumnAndEveryTaskItCovers) {
  const TSaida r =
      Executar(RELATORIO, "colunas.txt --solucao sol.txt --certificado cert.txt pagina.html");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(r.saida, Formatar("relatorio escrito em pagina.html: %zu escalas, custo %lld, otima "
                              "(provado)\n",
                              solucao_.Colunas.size(), static_cast<long long>(solucao_.Custo)));
  EXPECT_EQ(r.erros, "");
  // Exact equality also shows that the run left no temporary file behind.
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.json", "sol.txt",
                                               "cert.txt", "pagina.html"}));
  const std::string pagina = LerArquivo("pagina.html");

  // The tasks as the verifier draws them again, with the card's parameters.
  TParametrosInstancia p;
  // Just the size and seed are set. The other parameters keep their defaults, as they did on the
  // command line that wrote the instance.
  p.NumTarefas = Tarefas;
  p.Semente = Semente;
  const TTarefas tarefas = GerarTarefas(p);

  int linhas = 0;
  const auto barras = Barras(pagina, linhas);
  const auto escolhidas = Escolhidas();
  // The number of rows is checked apart from the number of distinct columns on the next line,
  // which alone would not notice a row drawn twice.
  EXPECT_EQ(linhas, static_cast<int>(solucao_.Colunas.size()));
  ASSERT_EQ(barras.size(), escolhidas.size());
  // Counts how many chosen columns cover each task. A task in two duties reaches 2, and its bar
  // must then be marked as repeated in both rows.
  std::map<int32_t, int> vezes;
  for (const auto& [coluna, lista] : escolhidas)
    for (const int32_t t : lista) ++vezes[t];
  int repetidas = 0;
  for (const auto& [coluna, lista] : escolhidas) {
    SCOPED_TRACE(Formatar("coluna %d", coluna));
    ASSERT_TRUE(barras.count(coluna));
    const auto& desenho = barras.at(coluna);
    // Fatal on a mismatch, because the loop below indexes the drawn bars by positions of the
    // file's list.
    ASSERT_EQ(desenho.size(), lista.size());
    for (size_t k = 0; k < lista.size(); ++k) {
      // Task numbers start at 1 and the list at index 0, so task 25 is at index 24.
      const TTarefa& t = tarefas.Lista[static_cast<size_t>(lista[k] - 1)];
      EXPECT_EQ(desenho[k].tarefa, lista[k]);
      EXPECT_EQ(desenho[k].repetida, vezes[lista[k]] > 1);
      // The flag adds 0 or 1, giving the number of marked bars for the check after the loop.
      repetidas += desenho[k].repetida;
      // Compares the title up to and including its first comma. In a title with no comma, npos + 1
      // wraps to 0, the substring is empty and the comparison fails as it should.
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
  // These task numbers belong to the instance of 40 tasks and seed 1, and have to be revised along
  // with those constants.
  EXPECT_NE(pagina.find("<th>fora das colunas</th><td>25 35 40</td>"), std::string::npos);

  // Self-contained: nothing is fetched; the one script is inline and only sorts.
  for (const char* proibido : {"<script src", "src=", "href=", "@import",
                               "http:", "https:", "fetch(", "XMLHttpRequest", "import("})
    EXPECT_EQ(pagina.find(proibido), std::string::npos) << proibido;
  // A url( followed by # points to an element of the page itself and is allowed; with anything
  // else after the parenthesis it would name an outside resource.
  EXPECT_FALSE(std::regex_search(pagina, std::regex("url\\([^#]")));
  EXPECT_EQ(Vezes(pagina, "<script"), 1u);
}

// Recomputes the parts of each duty's cost from the columns file and the regenerated tasks, then
// compares them with the cells of that duty's row.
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
  // The groups are, in order, the column, its depot, the cost of its tasks, working minutes, idle
  // minutes, the charge for idle time, the fixed part and the total. The cell without a group
  // stops at a newline, so a match cannot run on into another row.
  const std::regex linha(
      "<tr data-coluna=\"([0-9]+)\"[^>]*><td class=\"n\">[0-9]+</td><td class=\"n\">([0-9]+)</td>"
      "<td>[^\n]*</td><td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td>"
      "<td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td>"
      "<td class=\"n\">([0-9]+)</td></tr>");
  // Each stored match holds iterators into pagina and not copies of the text, so the page must
  // stay alive and unchanged for as long as this map is read.
  std::map<int32_t, std::smatch> linhas;
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), linha);
       i != std::sregex_iterator(); ++i)
    linhas[std::stoi((*i)[1])] = *i;
  // A row missing from the page, or one whose cells do not fit the pattern, shows up here as a
  // smaller count.
  EXPECT_EQ(linhas.size(), numeros.size());
  while (leitor.Proxima(c)) {
    if (!numeros.count(c.Numero)) continue;
    SCOPED_TRACE(Formatar("coluna %d", c.Numero));
    ASSERT_TRUE(linhas.count(c.Numero));
    const std::smatch& m = linhas.at(c.Numero);
    int32_t custo_tarefas = 0;
    for (const int32_t t : c.Tarefas)
      custo_tarefas += tarefas.Lista[static_cast<size_t>(t - 1)].Custo;
    // The first and last entries serve as the start and end of the duty, which relies on a column
    // listing its tasks in time order.
    const TTarefa& primeira = tarefas.Lista[static_cast<size_t>(c.Tarefas.front() - 1)];
    const TTarefa& ultima = tarefas.Lista[static_cast<size_t>(c.Tarefas.back() - 1)];
    // Idle time is the span of the duty less its working minutes. From 08:00 to 16:00 with 230
    // minutes of work, it is 480 - 230 = 250.
    const int32_t ociosos = MinutosDoIntervalo(ultima.Fim - primeira.Inicio) - c.Minutos;
    EXPECT_EQ(std::stoi(m[2]), c.Garagem);
    EXPECT_EQ(std::stoi(m[3]), custo_tarefas);
    EXPECT_EQ(std::stoi(m[4]), c.Minutos);
    EXPECT_EQ(std::stoi(m[5]), ociosos);
    // Integer division charges one unit for each full hundred idle minutes: 250 give 2, and 99
    // give 0.
    EXPECT_EQ(std::stoi(m[6]), ociosos / 100);
    EXPECT_EQ(std::stoi(m[7]), 800);
    EXPECT_EQ(std::stoi(m[8]), c.Custo);
  }
  // No certificate, no claim.
  EXPECT_NE(pagina.find("Otimo nao provado"), std::string::npos);
  EXPECT_EQ(pagina.find("sim, provado"), std::string::npos);
}

// A refused certificate costs the page its claim of optimality but not its existence: the run
// still ends with status 0 and a warning, unlike a refused solution.
TEST_F(Relatorio, CertificateTheVerifierRefusesIsShownRefused) {
  TCertificado k = LerCertificado("cert.txt");
  // Spoils the first weight that is not zero. If there were none, the certificate would stay as it
  // was, and the check that the verifier refuses it would stop the test.
  for (int64_t& peso : k.Pesos)
    if (peso != 0) {
      // Taking the weights as numerators over Denominador, the multiplication makes the change
      // 1000000 whole units whatever the denominator is: 3/4 becomes 4000003/4.
      peso += 1000000 * k.Denominador;
      break;
    }
  EscreverCertificado("estragado.txt", k);
  // The verifier runs first because its output is the reference: the warning and the page must
  // repeat the same words.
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
  // The verifier's message ends in a newline that the page does not carry, so the last character
  // is dropped before searching.
  EXPECT_NE(pagina.find("recusado</span>: " + v.saida.substr(0, v.saida.size() - 1)),
            std::string::npos);
  EXPECT_EQ(pagina.find("sim, provado"), std::string::npos);
}

// A solution that does not fit the file: the verifier's message, exit 1, no page.
TEST_F(Relatorio, SolutionThatDoesNotFitIsRefused) {
  // Each copy differs from the good solution in one way: a column taken out, a cost one too high,
  // a column number beyond the 110 in the file, or the other model.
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
    // The verifier is asked for the model that the solution declares. The refusal then comes from
    // the columns or the cost, and not from a disagreement about the model.
    const TSaida v =
        Executar(VERIFICA, std::string(s.Modelo == TModelo::Cobertura ? "--cobertura " : "") +
                               "--solucao ruim.txt colunas.txt");
    ASSERT_EQ(v.status, 1) << v.saida;
    // No model option is given here, because vorel-relatorio takes the model from the solution.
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

// The model is the solution's: --cobertura confirms it, --particao contradicts it.
TEST_F(Relatorio, AModelOptionThatContradictsTheSolutionIsRefused) {
  EXPECT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt --cobertura pagina.html").status, 0);
  // Removes the page of the accepted run, so that the last check speaks only about the refused
  // one.
  fs::remove("pagina.html");
  const TSaida r = Executar(RELATORIO, "colunas.txt --solucao sol.txt --particao pagina.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            "vorel-relatorio: a solucao sol.txt nao serve para colunas.txt: a solucao e do modelo "
            "cobertura, a verificacao pedida e do modelo particao\n");
  EXPECT_FALSE(fs::exists("pagina.html"));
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
  // A columns file that does not exist ends with status 1, like other failures of a well-formed
  // command; status 2 is kept for errors in the command line itself.
  const TSaida falta = Executar(RELATORIO, "nada.txt --solucao sol.txt pagina.html");
  EXPECT_EQ(falta.status, 1);
  EXPECT_NE(falta.erros.find("nada.txt"), std::string::npos) << falta.erros;
  EXPECT_FALSE(fs::exists("pagina.html"));
}

TEST_F(Relatorio, PageThatCannotBeWrittenLeavesNothing) {
  fs::create_directory("pasta");
  // Two ways for the writing to fail: the directory of the page does not exist, or the page's name
  // is already taken by a directory.
  for (const char* destino : {"falta/pagina.html", "pasta"}) {
    SCOPED_TRACE(destino);
    const TSaida r = Executar(RELATORIO, std::string("colunas.txt --solucao sol.txt ") + destino);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida, "");
    EXPECT_NE(r.erros.find(std::string("'") + destino + "'"), std::string::npos) << r.erros;
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "colunas.txt.json", "sol.txt",
                                                 "cert.txt", "pasta"}));
    // The listing above shows pasta only by its name, so a temporary file left inside it has to be
    // looked for separately.
    EXPECT_TRUE(fs::is_empty("pasta"));
  }
}

// The overview: one row per chosen column with its bars, every bar inside the frame, placed
// along one time scale that spans the whole horizon in the frame's width.
TEST_F(Relatorio, OverviewFitsTheWholeHorizonIntoThePageWidth) {
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt pagina.html").status, 0);
  const std::string pagina = LerArquivo("pagina.html");
  TParametrosInstancia p;
  p.NumTarefas = Tarefas;
  p.Semente = Semente;
  const TTarefas tarefas = GerarTarefas(p);
  // Starts from the instance's own horizon and widens it to take in any task that begins earlier
  // or ends later. The page's time scale is expected to cover this same span.
  TDateTime inicio = tarefas.Inicio, fim = tarefas.Fim;
  for (const TTarefa& t : tarefas.Lista) {
    inicio = std::min(inicio, t.Inicio);
    fim = std::max(fim, t.Fim);
  }

  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(pagina, m, std::regex("<svg class=\"visao\" viewBox=\"0 0 ([0-9]+) ")));
  EXPECT_LE(std::stoi(m[1]), 1240);  // the page's width
  // This search overwrites m, so the width of the view had to be checked before it. The frame is
  // told from other rectangles by having no fill and this stroke.
  ASSERT_TRUE(std::regex_search(
      pagina, m,
      std::regex("<rect x=\"([0-9]+)\" y=\"[0-9]+\" width=\"([0-9]+)\" height=\"([0-9]+)\" "
                 "fill=\"none\" stroke=\"#3d405b\"")));
  const double x0 = std::stod(m[1]), largura = std::stod(m[2]);
  // Each row takes 14 units of height, so the 19 duties of this instance need a frame of 266.
  EXPECT_EQ(std::stoi(m[3]), 14 * static_cast<int>(solucao_.Colunas.size()));

  const std::regex linha("<g class=\"visao-escala\" data-coluna=\"([0-9]+)\"[^>]*>");
  const std::regex barra(
      "<rect class=\"barra\" data-tarefa=\"([0-9]+)\" x=\"([0-9.]+)\" y=\"[0-9]+\" "
      "width=\"([0-9.]+)\"");
  std::map<int32_t, std::vector<int32_t>> desenhadas;
  // One drawn bar: the start of its task in minutes from the beginning of the horizon, and the
  // left and right edges of the bar in the view's units.
  struct TPosicao {
    int32_t minuto;
    double x, fim;
  };
  std::vector<TPosicao> posicoes;
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), linha);
       i != std::sregex_iterator(); ++i) {
    const size_t de = static_cast<size_t>(i->position() + i->length());
    // The first closing tag ends the row here, since the overview's bars are plain rectangles and
    // not groups as in the detailed chart.
    const std::string corpo = pagina.substr(de, pagina.find("</g>", de) - de);
    auto& lista = desenhadas[std::stoi((*i)[1])];
    for (auto b = std::sregex_iterator(corpo.begin(), corpo.end(), barra);
         b != std::sregex_iterator(); ++b) {
      const int32_t t = std::stoi((*b)[1]);
      lista.push_back(t);
      const double x = std::stod((*b)[2]);
      posicoes.push_back(
          {MinutosDoIntervalo(tarefas.Lista[static_cast<size_t>(t - 1)].Inicio - inicio), x,
           x + std::stod((*b)[3])});
    }
  }
  // Equality of the maps works both ways: no chosen column is missing, no other is drawn, and each
  // row has its tasks in the file's order.
  EXPECT_EQ(desenhadas, Escolhidas());
  // Without the script: the rows by first start, the sorting buttons hidden.
  std::vector<int32_t> partidas;
  // Goes through the page a second time because the map is ordered by column number and has lost
  // the order in which the rows are drawn. Rows with the same start may come in either order.
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), linha);
       i != std::sregex_iterator(); ++i)
    partidas.push_back(MinutosDoIntervalo(
        tarefas.Lista[static_cast<size_t>(desenhadas.at(std::stoi((*i)[1])).front() - 1)].Inicio -
        inicio));
  EXPECT_TRUE(std::is_sorted(partidas.begin(), partidas.end()));
  EXPECT_NE(pagina.find("<div id=\"ordem\" hidden>"), std::string::npos);
  // Units of width per minute. With a frame 1080 wide and a horizon of 4320 minutes it is 0.25, so
  // a task starting at minute 600 must be drawn 150 units from the frame's left edge.
  const double escala = largura / MinutosDoIntervalo(fim - inicio);
  for (const TPosicao& q : posicoes) {
    SCOPED_TRACE(Formatar("barra em %.2f", q.x));
    // The small tolerance absorbs the rounding of coordinates printed as decimal text.
    EXPECT_NEAR(q.x, x0 + escala * q.minuto, 0.01);
    EXPECT_LE(q.fim, x0 + largura + 0.01);
  }
}

// The detailed chart's two axes: the same labels, every other hour over the whole horizon,
// each with its day.
TEST_F(Relatorio, BothAxesLabelEveryOtherHourWithItsDay) {
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt pagina.html").status, 0);
  const std::string pagina = LerArquivo("pagina.html");
  std::vector<std::string> rotulos;
  const std::regex hora("<text class=\"hora\"[^>]*>([^<]*)</text>");
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), hora);
       i != std::sregex_iterator(); ++i)
    rotulos.push_back((*i)[1]);
  // Both axes use the same class and come one after the other in the page, so the first half of
  // the labels is the top axis and the second half the bottom one. An odd count could not be split
  // that way.
  ASSERT_EQ(rotulos.size() % 2, 0u);
  const std::vector<std::string> cima(rotulos.begin(), rotulos.begin() + rotulos.size() / 2);
  const std::vector<std::string> baixo(rotulos.begin() + rotulos.size() / 2, rotulos.end());
  EXPECT_EQ(cima, baixo);
  // The 40 tasks fall between 01/01 08:00 and 04/01 08:00, the deliverables' horizon.
  std::vector<std::string> esperados;
  // Both ends are included, which makes 37 labels. Dates count in days, hence the division by
  // 24.0, a double: 26 hours are 1.083 days and give 02/01 10:00, while an integer division would
  // lose the hours.
  for (int h = 0; h <= 72; h += 2)
    esperados.push_back(
        FormatarDataHora(LerDataHora("01/01/2006 08:00") + h / 24.0, "DD/MM HH:mm"));
  EXPECT_EQ(cima, esperados);
}

// The summary by depot against the chosen columns as the file has them.
TEST_F(Relatorio, DepotSummaryAddsUpTheChosenColumns) {
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt pagina.html").status, 0);
  const std::string pagina = LerArquivo("pagina.html");
  TParametrosInstancia p;
  p.NumTarefas = Tarefas;
  p.Semente = Semente;
  const TTarefas tarefas = GerarTarefas(p);
  // duties, cost, tasks, working minutes, idle minutes: by depot, and 0 for the total
  std::map<int32_t, std::vector<long long>> esperado;
  const std::set<int64_t> numeros(solucao_.Colunas.begin(), solucao_.Colunas.end());
  TLeitorColunas leitor("colunas.txt");
  TColunaLida c;
  while (leitor.Proxima(c)) {
    if (!numeros.count(c.Numero)) continue;
    const TTarefa& primeira = tarefas.Lista[static_cast<size_t>(c.Tarefas.front() - 1)];
    const TTarefa& ultima = tarefas.Lista[static_cast<size_t>(c.Tarefas.back() - 1)];
    // What one duty contributes, in the order of the table's cells. The leading 1 counts the duty
    // itself.
    const long long parcelas[] = {1, c.Custo, static_cast<long long>(c.Tarefas.size()), c.Minutos,
                                  MinutosDoIntervalo(ultima.Fim - primeira.Inicio) - c.Minutos};
    // Each duty is added twice, to its depot and to the total under key 0. This needs depots to be
    // numbered from 1, or one of them would mix with the total.
    for (const int32_t g : {c.Garagem, 0}) {
      auto& soma = esperado[g];
      // On a new entry this fills in five zeros; on an existing one it changes nothing, so the
      // sums are kept.
      soma.resize(5);
      for (size_t k = 0; k < 5; ++k) soma[k] += parcelas[k];
    }
  }
  const std::string cinco =
      "<td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td>"
      "<td class=\"n\">([0-9]+)</td><td class=\"n\">([0-9]+)</td></tr>";
  std::map<int32_t, std::vector<long long>> lido;
  // Two alternatives in one pattern: a depot's row fills group 1 with the depot and groups 2 to 6
  // with its figures, while the total's row leaves those unmatched and fills groups 7 to 11.
  const std::regex linha("<tr data-garagem=\"([0-9]+)\"><td>[^\n]*?</td>" + cinco +
                         "|<tfoot><tr><td>total</td>" + cinco);
  for (auto i = std::sregex_iterator(pagina.begin(), pagina.end(), linha);
       i != std::sregex_iterator(); ++i) {
    const bool total = !(*i)[1].matched;
    auto& valores = lido[total ? 0 : std::stoi((*i)[1])];
    // Values are appended, not assigned, so a depot listed twice would end up with ten figures and
    // fail the comparison.
    for (int k = 0; k < 5; ++k) valores.push_back(std::stoll((*i)[(total ? 7 : 2) + k]));
  }
  EXPECT_EQ(lido, esperado);
  EXPECT_GT(esperado.size(), 2u);  // two depots at least, and the total
}

// The solve's figures: those of its real JSON, then files with fields missing, of another
// type, or added, and files that are no JSON object.
TEST_F(Relatorio, RunFiguresFromTheSolvesJson) {
  ASSERT_EQ(Executar(RESOLVE, "--silencioso --cobertura --json r.json colunas.txt").status, 0);
  const std::string json = LerArquivo("r.json");
  // Returns the value of the first field of that name as the text in the file, up to a comma or
  // the end of the line, so that numbers are compared as written. A missing field fails the test
  // and gives an empty text.
  const auto campo = [&json](const std::string& nome) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(json, m, std::regex("\"" + nome + "\": ([^,\n]+)"))) << nome;
    return m[1].str();
  };
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt --json r.json pagina.html").status,
            0);
  const std::string pagina = LerArquivo("pagina.html");
  const long long custo = static_cast<long long>(solucao_.Custo);
  // The time is expected with three decimals, or with six when it is under a millisecond, where
  // three would show nothing: 0.0004 becomes 0.000400 s.
  for (const std::string& linha : std::vector<std::string>{
           "<tr><th>resposta</th><td>otimo</td></tr>", "<tr><th>modelo</th><td>cobertura</td></tr>",
           Formatar("<tr><th>custo</th><td>%lld</td></tr>", custo),
           Formatar("<tr><th>diferenca</th><td>0 (0 %% do custo)</td></tr>"),
           "<tr><th>nos</th><td>" + campo("nos") + "</td></tr>",
           Formatar(std::stod(campo("total")) < 0.001 ? "<tr><th>tempo</th><td>%.6f s</td></tr>"
                                                      : "<tr><th>tempo</th><td>%.3f s</td></tr>",
                    std::stod(campo("total")))})
    EXPECT_NE(pagina.find(linha), std::string::npos) << linha;

  // Both lists are looked for in the run's section of the page: every entry of linhas has to be
  // there and none of ausentes.
  struct TCaso {
    const char* nome;
    std::string json;
    std::vector<std::string> linhas, ausentes;
  };
  // The first case shows the translations: total leaves the list of times for a line of its own, a
  // null option reads as padrao, and underscores become spaces. The third shows that a field of
  // the wrong type is passed over without an error, and that segundos gives the time when tempos
  // has no usable total.
  const TCaso casos[] = {
      {.nome = "tudo",
       .json = Formatar("{\"resposta\": \"incompleto\", \"motivo\": \"tempo\", \"custo\": %lld, "
                        "\"limite\": %lld, \"diferenca\": 1, \"nos\": 7, \"tempos\": {\"busca\": "
                        "1.25, \"total\": 1.5, \"primeira_solucao\": 0.5}, \"opcoes\": "
                        "{\"tempo\": 30, \"fios\": null, \"memoria\": \"4G\", "
                        "\"max_colunas\": 5, \"cobertura\": true}}",
                        custo, custo - 1),
       .linhas = {"<th>resposta</th><td>incompleto (tempo)</td>",
                  Formatar("<th>limite</th><td>%lld</td>", custo - 1),
                  "<th>diferenca</th><td>1 (0.00", "<th>nos</th><td>7</td>",
                  "<th>tempo</th><td>1.500 s</td>",
                  "<th>tempos</th><td>busca 1.250 s, primeira solucao 0.500 s</td>",
                  "<th>opcoes</th><td>tempo 30, fios padrao, memoria 4G, max colunas 5, "
                  "cobertura true</td>"},
       .ausentes = {}},
      {.nome = "vazio",
       .json = "{}",
       .linhas = {"<td>o arquivo nao traz resposta, custo, limite, nos, tempos nem opcoes</td>"},
       .ausentes = {"<th>resposta</th>", "<th>nos</th>"}},
      {.nome = "tipos",
       .json = "{\"resposta\": 3, \"custo\": \"28267\", \"nos\": 5, \"tempos\": [1], "
               "\"segundos\": 0.25}",
       .linhas = {"<th>nos</th><td>5</td>", "<th>tempo</th><td>0.250 s</td>"},
       .ausentes = {"<th>resposta</th>", "<th>custo</th>", "<th>tempos</th>"}},
      {.nome = "outro custo",
       .json = Formatar("{\"custo\": %lld}", custo + 1),
       .linhas = {Formatar("%lld <span class=\"nao\">(a solucao lida custa %lld)</span>", custo + 1,
                           custo)},
       .ausentes = {}},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Escrever("f.json", caso.json);
    const TSaida r = Executar(RELATORIO, "colunas.txt --solucao sol.txt --json f.json p.html");
    ASSERT_EQ(r.status, 0) << r.erros;
    const std::string texto = LerArquivo("p.html");
    const size_t de = texto.find("<h2>Execucao do vorel-resolve</h2>");
    // Fatal, because taking a substring from npos would throw.
    ASSERT_NE(de, std::string::npos);
    // Cuts out the run's section alone. Labels such as custo also belong to other tables, and a
    // match there would satisfy or break a check by mistake.
    const std::string secao = texto.substr(de, texto.find("</table>", de) - de);
    for (const std::string& l : caso.linhas) EXPECT_NE(secao.find(l), std::string::npos) << l;
    for (const std::string& l : caso.ausentes) EXPECT_EQ(secao.find(l), std::string::npos) << l;
  }

  // The first text is cut short and does not parse; the second is valid JSON but an array. Only
  // the start of the message is compared, which leaves the parser's own explanation free to vary.
  const std::pair<std::string, std::string> ruins[] = {
      {"{\"custo\": ", "vorel-relatorio: f.json: nao e JSON: "},
      {"[1, 2]", "vorel-relatorio: f.json: nao e um objeto JSON\n"},
  };
  // The accepted cases left a page behind, which would make the checks that none is written fail.
  fs::remove("p.html");
  for (const auto& [texto, erro] : ruins) {
    SCOPED_TRACE(texto);
    Escrever("f.json", texto);
    const TSaida r = Executar(RELATORIO, "colunas.txt --solucao sol.txt --json f.json p.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.erros.substr(0, erro.size()), erro);
    EXPECT_FALSE(fs::exists("p.html"));
  }
  const TSaida falta = Executar(RELATORIO, "colunas.txt --solucao sol.txt --json nada.json p.html");
  EXPECT_EQ(falta.status, 1);
  EXPECT_NE(falta.erros.find("'nada.json'"), std::string::npos) << falta.erros;
  EXPECT_FALSE(fs::exists("p.html"));
}

// The instance options: without the card they stand in for it and give the same page; with
// it they win over it, as in vorel-verifica.
TEST_F(Relatorio, InstanceOptionsStandInForTheCard) {
  // A solution that names its instance is held to the options (below); this one, as written
  // before the instancia line, is not.
  TSolucao sem_instancia = solucao_;
  sem_instancia.Instancia.reset();
  EscreverSolucao("sol.txt", sem_instancia);
  ASSERT_EQ(Executar(RELATORIO, "colunas.txt --solucao sol.txt com.html").status, 0);
  int linhas = 0;
  const auto com_cartao = Barras(LerArquivo("com.html"), linhas);
  // Puts the card aside under a name that the program does not look for. Each case that needs it
  // copies it back.
  fs::rename("colunas.txt.json", "cartao.json");

  // cartao says whether the card lies beside the columns file during the run, and status decides
  // whether texto is looked for in the page or at the start of the error output.
  struct TCaso {
    const char* opcoes;
    bool cartao;
    int status;
    std::string texto;  // on the page, or the start of the message on standard error
  };
  // --tarefas 40 alone is refused because the default seed does not give this file's tasks.
  // --aceite 30 passes even though the card says otherwise: it affects which candidates become
  // columns, not the tasks that are compared.
  const TCaso casos[] = {
      {.opcoes = "--tarefas 40 --semente 1",
       .cartao = false,
       .status = 0,
       .texto = "Parametros: sem cartao ao lado do arquivo, os das opcoes --semente, --tarefas e, "
                "no resto, os padroes dos entregaveis."},
      {.opcoes = "--tarefas=40 --semente=1 --locais 10 --garagens 3 --margem 09:01 "
                 "--min-tarefas 2 --max-tarefas 13 --aceite 100",
       .cartao = false,
       .status = 0,
       .texto = "<th>aceite</th><td>todas as candidatas (--aceite 100)</td>"},
      {.opcoes = "--aceite 30",
       .cartao = true,
       .status = 0,
       .texto = "<th>aceite</th><td>31 % das candidatas (--aceite 30)</td>"},
      {.opcoes = "--aceite 30",
       .cartao = true,
       .status = 0,
       .texto = "Parametros do cartao colunas.txt.json, menos os das opcoes --aceite, que "
                "prevalecem."},
      {.opcoes = "--tarefas 40",
       .cartao = false,
       .status = 1,
       .texto = "vorel-relatorio: colunas.txt nao confere com as tarefas geradas de novo com os "
                "parametros padrao e as opcoes --tarefas: "},
      {.opcoes = "--semente 2",
       .cartao = true,
       .status = 1,
       .texto = "vorel-relatorio: colunas.txt nao confere com as tarefas geradas de novo com os "
                "parametros de colunas.txt.json e as opcoes --semente: "},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.opcoes);
    // copy_file reports an error if the target exists, so the card must be gone at the start of
    // every round.
    if (caso.cartao) fs::copy_file("cartao.json", "colunas.txt.json");
    const TSaida r = Executar(
        RELATORIO, std::string("colunas.txt --solucao sol.txt ") + caso.opcoes + " p.html");
    EXPECT_EQ(r.status, caso.status) << r.erros;
    if (caso.status == 0) {
      const std::string pagina = LerArquivo("p.html");
      EXPECT_NE(pagina.find(caso.texto), std::string::npos) << caso.texto;
      // Whatever the source of the parameters, an accepted run has to draw the same chart as the
      // page made with the card.
      EXPECT_EQ(Barras(pagina, linhas), com_cartao);
      fs::remove("p.html");
    } else {
      EXPECT_EQ(r.erros.substr(0, caso.texto.size()), caso.texto);
      EXPECT_FALSE(fs::exists("p.html"));
    }
    // Removing a file that is not there is no error, so this also serves the rounds that ran
    // without the card.
    fs::remove("colunas.txt.json");
  }
  // The solution as vorel-resolve wrote it names its instance: options of another one are
  // refused, naming both.
  EscreverSolucao("sol.txt", solucao_);
  fs::copy_file("cartao.json", "colunas.txt.json");
  // The same option that was accepted above is refused now, because the instance's name includes
  // the acceptance: a100 in the solution against a30 in the request.
  const TSaida r = Executar(RELATORIO, "colunas.txt --solucao sol.txt --aceite 30 p.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            "vorel-relatorio: a solucao sol.txt nao serve para colunas.txt: a solucao e da "
            "instancia t40_l10_g3_a100_min2_max13_s1.txt, a verificacao e da instancia "
            "t40_l10_g3_a30_min2_max13_s1.txt\n");
  EXPECT_FALSE(fs::exists("p.html"));
}

// The page from the parameters, with no columns file: the same duties, costs and depots as the
// file's page, the instance named by vorel-gera's file name, the summary the graph can give.
TEST_F(Relatorio, FromTheParametersTheSamePageAsFromTheFile) {
  const std::string resposta = "--solucao sol.txt --certificado cert.txt ";
  const TSaida a = Executar(RELATORIO, resposta + "colunas.txt arquivo.html");
  const TSaida p = Executar(RELATORIO, resposta + "--tarefas 40 --semente 1 parametros.html");
  ASSERT_EQ(a.status, 0) << a.erros;
  ASSERT_EQ(p.status, 0) << p.erros;
  EXPECT_EQ(p.saida, Formatar("relatorio escrito em parametros.html: %zu escalas, custo %lld, "
                              "otima (provado)\n",
                              solucao_.Colunas.size(), static_cast<long long>(solucao_.Custo)));
  EXPECT_EQ(p.erros, "");
  const std::string arquivo = LerArquivo("arquivo.html"), parametros = LerArquivo("parametros.html");
  int linhas = 0;
  // The count of rows is required by the function but not used here; the comparison is between the
  // two charts.
  EXPECT_EQ(Barras(parametros, linhas), Barras(arquivo, linhas));
  // The cost table and the depot summary, and the overview, whole.
  const auto trecho = [](const std::string& pagina, const std::string& de, const std::string& ate) {
    // A missing starting mark gives an empty text instead of an exception.
    const size_t i = pagina.find(de);
    return i == std::string::npos ? std::string() : pagina.substr(i, pagina.find(ate, i) - i);
  };
  for (const auto& [de, ate] : std::vector<std::pair<std::string, std::string>>{
           {"<table class=\"custos\">", "</table>"},
           {"<table class=\"garagens\">", "</table>"},
           {"<svg class=\"visao\"", "</svg>"},
           {"<h2>Veredito do verificador</h2>", "</table>"}}) {
    // Without this check, a section missing from both pages would compare as equal on the next
    // line.
    EXPECT_FALSE(trecho(arquivo, de, ate).empty()) << de;
    EXPECT_EQ(trecho(parametros, de, ate), trecho(arquivo, de, ate)) << de;
  }
  EXPECT_NE(parametros.find("<h1>Relatorio de t40_l10_g3_a100_min2_max13_s1.txt, pelos "
                            "parametros</h1>"),
            std::string::npos);
  EXPECT_NE(parametros.find("Parametros, sem arquivo de colunas, os das opcoes --semente, "
                            "--tarefas e, no resto, os padroes do vorel-gera"),
            std::string::npos);
  EXPECT_NE(parametros.find("<th>colunas</th><td>110</td>"), std::string::npos);
  EXPECT_NE(parametros.find("<th>fora das colunas</th><td>25 35 40</td>"), std::string::npos);
  // The count of nonzeros is given only when there is a columns file to read it from.
  EXPECT_EQ(parametros.find("<th>nao nulos</th>"), std::string::npos);
  // Both name the version and the commit they were written by.
  for (const std::string* pagina : {&arquivo, &parametros})
    EXPECT_NE(pagina->find(std::string("Escrito pelo vorel-relatorio (vorel) ") + VersaoDoVorel() +
                           ", commit " + CommitDoVorel() + ", a partir "),
              std::string::npos);
  EXPECT_NE(parametros.find(", a partir das opcoes da instancia, sol.txt, cert.txt."),
            std::string::npos);
}

// From the parameters, what the table of the parameters refuses and what does not fit the
// instance, in the words of the options, with no page.
TEST_F(Relatorio, FromTheParametersRefusalsNameTheOptions) {
  // A directory passed as the solution file: it is there, but reading it as a file fails with
  // EISDIR, whose text the last case takes from the system.
  fs::create_directory("pasta");
  const struct {
    std::string argumentos, erro;
  } casos[] = {
      {"--solucao sol.txt --tarefas -1 p.html",
       "vorel-relatorio: --tarefas deve ser 0 ou mais (recebido -1).\n"},
      {"--solucao sol.txt --tarefas 40 --garagens 1 p.html",
       "vorel-relatorio: --garagens deve estar entre 2 e 10, o numero de locais (recebido 1).\n"},
      {"--solucao sol.txt --tarefas 40 --aceite 50 p.html",
       "vorel-relatorio: --aceite 50 aceita so uma parte das candidatas, e so os sorteios da "
       "enumeracao dizem quais: as colunas existem apenas no arquivo. Escreva-o com vorel-gera "
       "e resolva pelo arquivo (ou use --aceite 99 ou mais).\n"},
      {"--solucao sol.txt --tarefas 40 --semente 2 p.html",
       "vorel-relatorio: a solucao sol.txt nao serve para a instancia "
       "t40_l10_g3_a100_min2_max13_s2.txt: a solucao e da instancia "
       "t40_l10_g3_a100_min2_max13_s1.txt, a verificacao e da instancia "
       "t40_l10_g3_a100_min2_max13_s2.txt\n"},
      {"--solucao pasta --tarefas 40 --semente 1 p.html",
       Formatar("vorel-relatorio: nao foi possivel ler o arquivo 'pasta': %s\n",
                std::strerror(EISDIR))},
  };
  // The complete error text is compared, and status 1 tells these refusals from the usage errors,
  // which give 2.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos);
    const TSaida r = Executar(RELATORIO, c.argumentos);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, c.erro);
    EXPECT_FALSE(fs::exists("p.html"));
  }
}

TEST(RelatorioTextos, GapWithDigitsEnoughAndAcceptanceAsItsShare) {
  // Two decimals are enough for larger gaps; small ones get more, until two significant digits
  // show. 1 in 80741 is 0.00124 %, written 0.0012 and not 0.00. A negative gap keeps its sign, and
  // a cost of zero gives 0 % instead of a division by zero.
  const struct {
    int64_t diferenca, custo;
    const char* texto;
  } diferencas[] = {
      {0, 80741, "0 %"},         {1, 80741, "0.0012 %"},
      {5000, 80741, "6.19 %"},   {8, 800, "1.00 %"},
      {1, 1000000, "0.00010 %"}, {1, 3, "33.33 %"},
      {-1, 80741, "-0.0012 %"},  {1, 0, "0 %"},
  };
  for (const auto& c : diferencas)
    EXPECT_EQ(FormatarDiferencaRelativa(c.diferenca, c.custo), c.texto)
        << c.diferenca << " de " << c.custo;
  // An acceptance of n lets through n + 1 candidates in a hundred: 30 gives 31 %, and 0 still
  // gives 1 %. From 99 on all pass, so 100 reads the same as 99, and -1 lets none through.
  const struct {
    int32_t aceite;
    const char* texto;
  } aceites[] = {
      {30, "31 % das candidatas"}, {50, "51 % das candidatas"}, {0, "1 % das candidatas"},
      {98, "99 % das candidatas"}, {99, "todas as candidatas"}, {100, "todas as candidatas"},
      {-1, "nenhuma candidata"},
  };
  for (const auto& c : aceites) EXPECT_EQ(FormatarAceite(c.aceite), c.texto) << c.aceite;
}

// Needs no instance: the files named in these command lines do not exist, and the error must still
// be about the usage, so the arguments are checked before any file is opened.
TEST(RelatorioUso, BadCallsAreUsageErrors) {
  TDiretorioTemporario dir;
  // The command line is the key, so the cases run in alphabetical order and a repeated line would
  // silently be dropped. With instance options one or two file names are allowed, as the columns
  // file may be left out, but three are too many.
  const std::map<std::string, std::string> casos = {
      {"", "falta --solucao"},
      {"c.txt p.html", "falta --solucao"},
      {"c.txt --solucao", "--solucao espera um valor"},
      {"c.txt --solucao= p.html", "--solucao espera um valor"},
      {"c.txt --solucao s.txt",
       "espera o arquivo de colunas (ou as opcoes da instancia) e a pagina a escrever"},
      {"c.txt --solucao s.txt p.html q.html",
       "espera o arquivo de colunas (ou as opcoes da instancia) e a pagina a escrever"},
      {"--solucao s.txt --tarefas 40 c.txt p.html q.html",
       "espera o arquivo de colunas (ou as opcoes da instancia) e a pagina a escrever"},
      {"--solucao s.txt --tarefas 40 --margem 99:00 p.html",
       "--margem espera uma hora HH:MM (de 00:00 a 23:59), nao '99:00'"},
      {"c.txt --solucao s.txt --cobertura --particao p.html",
       "--particao e --cobertura pedem modelos diferentes"},
      {"c.txt --solucao s.txt --json= p.html", "--json espera um valor"},
      {"c.txt --solucao s.txt --tarefas x p.html", "--tarefas espera um numero inteiro, nao 'x'"},
      {"c.txt --solucao s.txt --semente=1.5 p.html",
       "--semente espera um numero inteiro, nao '1.5'"},
  };
  for (const auto& [argumentos, mensagem] : casos) {
    SCOPED_TRACE(argumentos);
    const TSaida r = Executar(RELATORIO, argumentos);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.saida, "");
    // Every usage error has the same form: the program's name, the message and a pointer to the
    // help.
    EXPECT_EQ(r.erros,
              "vorel-relatorio: " + mensagem + "\n(vorel-relatorio --help mostra o uso)\n");
    EXPECT_EQ(Arquivos(), std::set<std::string>{});
  }
  const TSaida ajuda = Executar(RELATORIO, "--help");
  EXPECT_EQ(ajuda.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // help text begins without scanning the rest.
  EXPECT_EQ(ajuda.saida.rfind("Uso: vorel-relatorio ARQUIVO_DE_COLUNAS --solucao ARQ", 0), 0u);
}

}  // namespace
}  // namespace vorel
