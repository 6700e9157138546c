// Reading columns files back, checking them, exporting their model, and the two tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "columns/colunas.h"
#include "common/erro.h"
#include "driver/instancia.h"
#include "export/modelo.h"
#include "export/mps.h"
#include "export/orlib.h"
#include "reader/leitura.h"
#include "tests/apoio.h"
#include "verify/verificacao.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Executar;
using teste::TSaida;
using teste::Arquivos;
using teste::Escrever;
using teste::LerArquivo;
using teste::NomeArquivoColunas;
using teste::TDiretorioTemporario;

// Task times are counted in days, so a minute is 1/1440 of one; the fixtures write their times as
// whole minutes after midnight and scale them by this.
constexpr double Minuto = 1.0 / 1440;

// Three depot tasks that all end at a hub (location 4), three tasks from the hub to locations
// 5 to 7, and three from there back to the depots: every depot task can take any hub task, so
// nine columns and six partitions, of different costs as the idle time differs.
// With `sobra`, one more task, from location 8 to 9 between the depot and the hub tasks:
// nothing ends at 8 and nothing leaves 9, so no chain can hold it and the covering pass
// leaves it out (task 4 once ordered).
TTarefas Encruzilhada(bool sobra = false) {
  // The depot tasks end by minute 440, the hub tasks run from 645 to at most 850, and the return
  // tasks start at 930 or later, so each layer can follow the one before it. A hub task ending at
  // location g + 4 has a single return task leaving there, so a chain is fixed by its depot and
  // hub tasks: 3 x 3 = 9 columns, and 3! = 6 ways to pair them into a partition.
  TTarefas t;
  t.NumGaragens = 3;
  const double dia = LerDataHora("01/01/2006");
  // Takes start and end in minutes of the day; the duration is derived from them, so the three
  // fields cannot disagree.
  const auto tarefa = [&](int inicio, int fim, int32_t origem, int32_t destino, int32_t custo) {
    TTarefa a;
    a.Inicio = dia + inicio * Minuto;
    a.Fim = dia + fim * Minuto;
    a.Duracao = a.Fim - a.Inicio;
    a.Origem = origem;
    a.Destino = destino;
    a.Custo = custo;
    t.Lista.push_back(a);
  };
  // A higher `g` starts earlier (360, 240 and 120 for depots 1, 2 and 3), so the tasks are not
  // added in order of time and their final numbers do not follow `g`.
  for (int32_t g = 1; g <= 3; ++g) tarefa(480 - 120 * g, 540 - 100 * g, g, 4, 10 * g);
  for (int32_t g = 1; g <= 3; ++g) tarefa(600 + 45 * g, 700 + 50 * g, 4, g + 4, 20 + g);
  for (int32_t g = 1; g <= 3; ++g) tarefa(900 + 30 * g, 960 + 70 * g, g + 4, g, 30 + g);
  if (sobra) tarefa(560, 600, 8, 9, 50);
  // The tests name a task by its 1-based place in this ordered list, so the sort has to come
  // before any column is generated or checked. The count is taken from the list, 9 or 10, to
  // follow `sobra`.
  OrdenarTarefas(t.Lista);
  t.NumTarefas = static_cast<int32_t>(t.Lista.size());
  return t;
}

// The columns file of `t` with every candidate accepted; the generator's warnings go to
// `avisos` when given.
std::string GerarArquivo(const TTarefas& t, std::string* avisos = nullptr) {
  // Writes into the current directory and reads the result back from there, so the caller needs a
  // live TDiretorioTemporario. The file stays on disk for later steps, such as a check or an
  // export by name.
  TColunas c;
  c.PercentualAceite = 100;
  c.NomeArquivo = NomeArquivoColunas;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures have to be ended after this call even though the standard output is thrown away:
  // GoogleTest allows one capture per stream at a time, and one left open would abort the next.
  c.Gerar(&t, true, false);
  ::testing::internal::GetCapturedStdout();
  const std::string erros = ::testing::internal::GetCapturedStderr();
  if (avisos != nullptr) *avisos = erros;
  return LerArquivo(NomeArquivoColunas);
}

// A final newline adds no empty last line, so the size of the result is the number of lines in a
// well-formed file.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream entrada(texto);
  for (std::string l; std::getline(entrada, l);) linhas.push_back(l);
  return linhas;
}

// Each text goes through the reader until it throws, and the message must give the file name and
// the line of the fault. Reaching the end without an exception is itself a failure of the case.
TEST(LeitorColunas, ReportsBrokenFilesWithTheLine) {
  struct Caso {
    const char* nome;
    const char* texto;
    const char* erro;
  };
  // A column line holds number, cost, depot, minutes, task count and then that many tasks, with
  // single spaces between them. Its first possible line is 4, after the task count, a
  // ten-character column count and the depots. In "linha cortada" the last line lacks both a task
  // and its newline, and the missing newline is what must be reported. The two repetition cases
  // differ in that the repeated task is apart from its twin (2 3 2) or next to it (1 1 2).
  const Caso casos[] = {
      {"vazio", "", "linha 1: arquivo vazio"},
      {"sem contagem", "3\n", "linha 2: arquivo truncado"},
      {"campo curto", "3\n1        \n", "linha 2: o campo do numero de colunas deve ter 10"},
      {"contagem com letras", "3\n1x        \n1 1 0.400000\n",
       "linha 2: numero de colunas malformado"},
      {"sem garagens", "3\n1         \n", "linha 3: arquivo truncado"},
      {"linha cortada", "3\n1         \n1 1 0.400000\n1 900 1 60 3 1 2",
       "linha 4: arquivo truncado"},
      {"letra no custo", "3\n1         \n1 1 0.400000\n1 9x0 1 60 3 1 2 3\n",
       "linha 4: coluna malformada"},
      {"tarefas a menos", "3\n1         \n1 1 0.400000\n1 900 1 60 3 1 2\n",
       "linha 4: coluna malformada: esperava 3"},
      {"tarefas a mais", "3\n1         \n1 1 0.400000\n1 900 1 60 2 1 2 3\n",
       "linha 4: coluna malformada: mais de 2"},
      {"dois espacos", "3\n1         \n1 1 0.400000\n1  900 1 60 1 1\n",
       "linha 4: coluna malformada"},
      {"tarefa repetida", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 900 1 60 3 2 3 2\n",
       "linha 5: a coluna cita a tarefa 2 mais de uma vez"},
      {"repetida em ordem", "3\n1         \n1 1 0.400000\n1 900 1 60 3 1 1 2\n",
       "linha 4: a coluna cita a tarefa 1 mais de uma vez"},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.texto);
    try {
      TLeitorColunas leitor("colunas.txt");
      TColunaLida coluna;
      // The body is empty because the reading alone matters: the fault may lie in the header or in
      // a later column, so the file is read to its end inside the `try`, which also covers the
      // constructor.
      while (leitor.Proxima(coluna)) {
      }
      ADD_FAILURE() << c.nome << ": aceito";
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("colunas.txt, ") + c.erro),
                std::string::npos)
          << c.nome << ": " << e.what();
    }
  }
  // A file that cannot be opened is refused by the constructor, before any call to Proxima.
  EXPECT_THROW(TLeitorColunas("nao/existe.txt"), EVorel);
}

// The generator and the checker are run against each other on the same tasks. The limits 2 and 13
// are used throughout these tests; with them a column of two tasks is refused as outside "3 a 13",
// so the lower limit itself is not an accepted length.
TEST(VerificarColunas, AcceptsWhatTheGeneratorWrites) {
  TDiretorioTemporario dir;
  const TTarefas t = Encruzilhada();
  GerarArquivo(t);
  const TVerificacao r = VerificarColunas(NomeArquivoColunas, t, 2, 13);
  EXPECT_TRUE(r.Valido()) << (r.Violacoes.empty() ? "" : r.Violacoes[0]);
  EXPECT_EQ(r.Cobertas, 9);
  EXPECT_GT(r.Colunas, 0);
}

TEST(VerificarColunas, FindsEachKindOfViolation) {
  const TTarefas t = Encruzilhada();
  TDiretorioTemporario dir;
  const std::string original = GerarArquivo(t);
  std::vector<std::string> linhas;
  std::istringstream entrada(original);
  for (std::string l; std::getline(entrada, l);) linhas.push_back(l);
  const std::string primeira = linhas[3];  // "1 <custo> <garagem> <minutos> 3 a b c"

  struct Caso {
    const char* nome;
    std::string linha2, coluna;
    std::string violacao;
  };
  // The fields are read from the generated line instead of being written here, so the cases hold
  // whichever chain comes first. The three tasks are, in order, a depot task `a`, a hub task `b`
  // and a return task `c3`.
  std::istringstream campos(primeira);
  int numero, custo, garagem, minutos, n, a, b, c3;
  campos >> numero >> custo >> garagem >> minutos >> n >> a >> b >> c3;
  // The cases below rebuild the line from exactly three tasks; any other length would make them
  // test something else, so the test stops here.
  ASSERT_EQ(n, 3) << primeira;
  const std::string contagem = linhas[1];
  const auto linha = [&](int num, int cus, int gar, int min, const std::string& tarefas) {
    return Formatar("%d %d %d %d %s", num, cus, gar, min, tarefas.c_str());
  };
  const std::string tarefas = Formatar("3 %d %d %d", a, b, c3);
  // Each case keeps the line readable and breaks one rule, so the checker must report a violation
  // and not throw. For "encadeamento" the first two tasks are swapped, which puts the hub task
  // before the depot task. For "contagem" the header gets the number of lines in the file, three
  // more than its columns, padded with `%-10d` to keep the field ten characters wide.
  const Caso casos[] = {
      {"numeracao", contagem, linha(2, custo, garagem, minutos, tarefas),
       "linha 4: coluna 2 fora de ordem"},
      {"custo", contagem, linha(1, custo + 1, garagem, minutos, tarefas),
       Formatar("linha 4: custo %d; deveria ser %d", custo + 1, custo)},
      {"minutos", contagem, linha(1, custo, garagem, minutos + 1, tarefas),
       Formatar("linha 4: %d minutos de trabalho; deveriam ser %d", minutos + 1, minutos)},
      {"garagem", contagem, linha(1, custo, 4, minutos, tarefas),
       "linha 4: garagem 4 fora de 1 a 3"},
      {"encadeamento", contagem,
       linha(1, custo, garagem, minutos, Formatar("3 %d %d %d", b, a, c3)),
       Formatar("linha 4: a tarefa %d nao pode seguir a tarefa %d", a, b)},
      {"tamanho", contagem, linha(1, custo, garagem, minutos, Formatar("2 %d %d", a, b)),
       "linha 4: 2 tarefas; uma coluna tem de 3 a 13"},
      {"tarefa inexistente", contagem,
       linha(1, custo, garagem, minutos, Formatar("3 %d %d 10", a, b)),
       "linha 4: tarefa 10 fora de 1 a 9"},
      {"contagem", Formatar("%-10d", static_cast<int>(linhas.size())), primeira,
       "linha 2: o cabecalho diz"},
      {"incompleto", std::string(10, ' '), primeira, "linha 2: numero de colunas em branco"},
  };
  for (const auto& c : casos) {
    std::string texto = linhas[0] + "\n" + c.linha2 + "\n" + linhas[2] + "\n" + c.coluna + "\n";
    for (size_t i = 4; i < linhas.size(); ++i) texto += linhas[i] + "\n";
    Escrever("alterado.txt", texto);
    const TVerificacao r = VerificarColunas("alterado.txt", t, 2, 13);
    EXPECT_FALSE(r.Valido()) << c.nome;
    bool achou = false;
    // The whole list is searched, not just its first entry, because one change may break several
    // rules: dropping a task from a column can also put its cost and minutes out of step.
    for (const auto& v : r.Violacoes) achou = achou || v.find(c.violacao) != std::string::npos;
    EXPECT_TRUE(achou) << c.nome << ": " << (r.Violacoes.empty() ? "" : r.Violacoes[0]);
  }

  // Tasks in no column: the two other depot tasks are violations; the hub and return tasks
  // start no chain of three, so the covering pass would leave them out as well.
  Escrever("descoberto.txt", "9\n1         \n" + linhas[2] + "\n" + primeira + "\n");
  const TVerificacao r = VerificarColunas("descoberto.txt", t, 2, 13);
  EXPECT_EQ(r.Cobertas, 3);
  EXPECT_EQ(r.TotalViolacoes, 2);
  EXPECT_NE(r.Violacoes[0].find("nao esta em nenhuma coluna"), std::string::npos);
  // Tasks 4 to 9 are the hub and return tasks. Taking out the two in the remaining column leaves
  // four, and the checker must list them in ascending order.
  std::vector<int32_t> fora;
  for (int32_t tarefa = 4; tarefa <= 9; ++tarefa)
    if (tarefa != b && tarefa != c3) fora.push_back(tarefa);
  EXPECT_EQ(r.Fora, fora);
  // With a negative acceptance the covering pass covers nothing: no task is a violation.
  const TVerificacao negativo = VerificarColunas("descoberto.txt", t, 2, 13, -1);
  // The file covers 3 of the 9 tasks as before, so the other 6 all move to `Fora`, including the
  // two depot tasks that were violations under the default acceptance.
  EXPECT_EQ(negativo.TotalViolacoes, 0);
  EXPECT_EQ(negativo.Fora.size(), 6u);
}

// The text is compared whole, spacing included, since MPS readers may rely on the field positions.
// Columns become C1 and C2 with their cost and a 1 in the row of each task they hold; `E` rows ask
// for each task exactly once, and the `BV` bounds make each column a yes-or-no choice.
TEST(ExportarMps, WritesTheModel) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  EXPECT_EQ(ExportarMps("colunas.txt", "modelo.mps", false).Colunas, 2);
  EXPECT_EQ(LerArquivo("modelo.mps"),
            "NAME          colunas\nROWS\n N  CUSTO\n E  T1\n E  T2\n E  T3\nCOLUMNS\n"
            "    C1        CUSTO     900\n    C1        T1        1\n    C1        T2        1\n"
            "    C2        CUSTO     850\n    C2        T2        1\n    C2        T3        1\n"
            "RHS\n    RHS       T1        1\n    RHS       T2        1\n    RHS       T3        1\n"
            "BOUNDS\n BV BND       C1\n BV BND       C2\nENDATA\n");
  // With `true` the rows become `G`, at least once, which is the covering; only the rows section
  // is compared here.
  ExportarMps("colunas.txt", "cobertura.mps", true);
  EXPECT_NE(LerArquivo("cobertura.mps").find(" G  T1\n G  T2\n G  T3\n"), std::string::npos);
}

// The NAME line names the instance: the columns file without its folder and extensions.
TEST(ExportarMps, NamesTheInstance) {
  struct Caso {
    const char* colunas;
    const char* nome;
  };
  // Only the known endings go: `.txt.gz` is removed whole, while "a.b.txt" keeps its ".b". A space
  // or a line break becomes an underscore, because the name has to stay a single word on its line.
  // Where removing the ending would leave nothing the name is kept, so "pasta/.txt" gives ".txt",
  // and a path with no file name at all falls back to VOREL.
  const Caso casos[] = {
      {.colunas = "150_3304438.txt", .nome = "150_3304438"},
      {.colunas = "f/t300_l10_g3_a100_min2_max13_s1.txt.gz",
       .nome = "t300_l10_g3_a100_min2_max13_s1"},
      {.colunas = "./a.b.txt", .nome = "a.b"},
      {.colunas = "sem_extensao", .nome = "sem_extensao"},
      {.colunas = "/dev/stdin", .nome = "stdin"},
      {.colunas = "meu arquivo\n.txt", .nome = "meu_arquivo_"},
      {.colunas = "pasta/.txt", .nome = ".txt"},
      {.colunas = "pasta/", .nome = "VOREL"},
  };
  for (const Caso& c : casos) EXPECT_EQ(NomeDoModelo(c.colunas), c.nome) << c.colunas;
}

// An export that fails must leave the folder as it found it, whichever point it had reached.
TEST(ExportarMps, LeavesNoModelOfABrokenFile) {
  struct Caso {
    const char* nome;
    const char* texto;
  };
  // The faults come at different moments: a blank count is in the header, a malformed line or an
  // unknown task appears among the columns, and a wrong count can be known only once the last
  // column has been read.
  const Caso casos[] = {
      {"contagem em branco", "3\n          \n1 1 0.400000\n1 900 1 60 2 1 2\n"},
      {"contagem errada", "3\n5         \n1 1 0.400000\n1 900 1 60 2 1 2\n"},
      {"linha malformada", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 8x0 1 60 2 2 3\n"},
      {"tarefa inexistente", "3\n1         \n1 1 0.400000\n1 900 1 60 2 1 4\n"},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.texto);
    EXPECT_THROW(ExportarMps("colunas.txt", "modelo.mps", false), EVorel) << c.nome;
    // Nothing but the input: no model, no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << c.nome;
  }
}

// Covers the numbering of rows by the tasks present, with tasks on both sides of `Denso` so that
// the border between them is crossed in lookups and in gaps alike.
TEST(TarefasPresentes, RowsFollowTheTasksHeldInAscendingOrder) {
  constexpr int32_t D = TTarefasPresentes::Denso;
  TTarefasPresentes p;
  // Marks arrive out of order and with repeats. The distinct tasks are 1, 3, 5, D + 2, D + 7 and
  // 2'000'000'000, hence six rows. Concluir is called after the last mark and before the first
  // question.
  for (const int32_t t : {5, 3, 3, 1, D + 7, D + 2, 2'000'000'000, 5}) p.Marcar(t);
  p.Concluir();
  EXPECT_EQ(p.Quantas(), 6);
  struct Caso {
    int32_t tarefa, linha;
  };
  // A task's row is its 1-based place among the marked tasks in ascending order, so task 5 has row
  // 3. Zero means the task has no row, and that is also the answer for zero, for a negative number
  // and for the largest int32_t.
  const Caso casos[] = {{1, 1},
                        {2, 0},
                        {3, 2},
                        {5, 3},
                        {6, 0},
                        {D - 1, 0},
                        {D + 2, 4},
                        {D + 7, 5},
                        {D + 3, 0},
                        {0, 0},
                        {-4, 0},
                        {2'000'000'000, 6},
                        {2'147'483'647, 0}};
  for (const auto& c : casos) EXPECT_EQ(p.Linha(c.tarefa), c.linha) << c.tarefa;
  std::vector<std::pair<int32_t, int32_t>> lacunas;
  // Each gap is an inclusive range of unmarked tasks, as wide as possible: 6 to D + 1 comes as one
  // range although it crosses `Denso`. The limit is the largest int32_t, so a loop that stepped
  // one past the end of the last gap would overflow.
  p.Lacunas(2'147'483'647, [&](int32_t de, int32_t ate) { lacunas.emplace_back(de, ate); });
  const std::vector<std::pair<int32_t, int32_t>> esperadas = {{2, 2},
                                                              {4, 4},
                                                              {6, D + 1},
                                                              {D + 3, D + 6},
                                                              {D + 8, 1'999'999'999},
                                                              {2'000'000'001, 2'147'483'647}};
  EXPECT_EQ(lacunas, esperadas);
}

// The reader also takes an open stream, and the second argument stands in for the file name in its
// messages.
TEST(LeitorColunas, ReadsAStreamAndSizesTasksByTheLine) {
  std::istringstream boa("3\n1         \n1 1 0.400000\n1 900 1 60 3 1 2 3\n");
  TLeitorColunas leitor(boa, "memoria");
  TColunaLida c;
  ASSERT_TRUE(leitor.Proxima(c));
  EXPECT_EQ(c.Tarefas, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(leitor.Proxima(c));

  // A claim of 99999 tasks on a line of two: refused, and nothing sized for the claim.
  std::istringstream ma("3\n1         \n1 1 0.400000\n1 900 1 60 99999 1 2\n");
  TLeitorColunas curta(ma, "memoria");
  TColunaLida d;
  // The exception has to leave `d` alive, since its capacity is examined afterwards; that is why
  // it is declared outside the `try`.
  try {
    curta.Proxima(d);
    ADD_FAILURE() << "aceito";
  } catch (const EVorel& e) {
    EXPECT_STREQ(e.what(), "memoria, linha 4: coluna malformada: esperava 99999 tarefas");
  }
  // Room for a couple of tasks and the vector's own growth is allowed for, but not a reservation
  // of 99999 made from the count before the tasks were read.
  EXPECT_LE(d.Tarefas.capacity(), 8u);
}

// Ten tasks, of which task 4 fits no chain: the generator warns about it, and the checker must
// list it in `Fora` without treating it as a violation.
TEST(VerificarColunas, ListsTheTaskNoChainCoversAndSummarises) {
  TDiretorioTemporario dir;
  const TTarefas t = Encruzilhada(true);
  std::string avisos;
  GerarArquivo(t, &avisos);
  EXPECT_NE(avisos.find("a tarefa 4 nao pode ser coberta"), std::string::npos) << avisos;
  const TVerificacao r = VerificarColunas(NomeArquivoColunas, t, 2, 13);
  EXPECT_TRUE(r.Valido()) << (r.Violacoes.empty() ? "" : r.Violacoes[0]);
  EXPECT_EQ(r.Fora, std::vector<int32_t>{4});
  EXPECT_EQ(r.Cobertas, 9);

  // The summary against the file read here.
  std::vector<int64_t> vezes(10, 0);
  std::map<size_t, int64_t> tamanhos;
  int64_t colunas = 0, nao_nulos = 0;
  // Starts above any cost expected here, so that the first column read replaces it; `maior` starts
  // at zero for the same reason in the other direction.
  int32_t menor = 1 << 30, maior = 0;
  TLeitorColunas leitor(NomeArquivoColunas);
  for (TColunaLida c; leitor.Proxima(c);) {
    ++colunas;
    ++tamanhos[c.Tarefas.size()];
    menor = std::min(menor, c.Custo);
    maior = std::max(maior, c.Custo);
    // Tasks are numbered from 1 and the vector from 0, hence the shift. The comma keeps both
    // counts in the one loop: one per task and one for the nonzeros of the whole model.
    for (const int32_t tarefa : c.Tarefas) ++vezes[static_cast<size_t>(tarefa - 1)], ++nao_nulos;
  }
  vezes.erase(vezes.begin() + 3);  // the task left out is no row
  const TResumoInstancia& s = r.Resumo;
  EXPECT_EQ(s.Linhas, 9);
  EXPECT_EQ(s.Colunas, colunas);
  EXPECT_EQ(s.NaoNulos, nao_nulos);
  EXPECT_EQ(s.MinPorTarefa, *std::min_element(vezes.begin(), vezes.end()));
  EXPECT_EQ(s.MaxPorTarefa, *std::max_element(vezes.begin(), vezes.end()));
  // The average is nonzeros over rows, and the density is nonzeros over rows times columns. With
  // nine columns of three tasks that is 27 / 9 = 3 and 27 / 81, one third. The divisor is 9 and
  // not 10 because the task left out has no row.
  EXPECT_DOUBLE_EQ(s.MediaPorTarefa(), static_cast<double>(nao_nulos) / 9);
  EXPECT_DOUBLE_EQ(s.Densidade(), static_cast<double>(nao_nulos) / (9.0 * colunas));
  EXPECT_EQ(s.MenorCusto, menor);
  EXPECT_EQ(s.MaiorCusto, maior);
  EXPECT_EQ(s.PorTamanho, tamanhos);
  const std::string texto = FormatarResumo(s);
  EXPECT_NE(texto.find(Formatar("  linhas               9\n  colunas              %lld\n",
                                static_cast<long long>(colunas))),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find(Formatar("  custo                de %d a %d\n", menor, maior)),
            std::string::npos)
      << texto;
  EXPECT_NE(
      texto.find(Formatar("  colunas de 3 tarefas: %lld\n", static_cast<long long>(tamanhos[3]))),
      std::string::npos)
      << texto;
}


// Standard output on a full disk: the help and the success lines are lost, so the run fails
// with the reason instead of reporting success.
TEST(Ferramentas, AConsoleThatCannotBeWrittenFailsWithTheReason) {
  // Writes to /dev/full fail as on a disk with no space left, which makes the case repeatable
  // without filling anything.
  TDiretorioTemporario dir;
  Escrever("valido.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  Escrever("vazio", "");
  const std::string verifica = VERIFICA, mps = MPS, orlib = ORLIB;
  // Both kinds of normal ending are covered, the help and a completed run. The columns file is
  // valid for the commands that read it as an export, so the lost output is the one reason for
  // them to fail.
  const std::string casos[] = {
      verifica + " --help",
      mps + " --help",
      orlib + " --help",
      mps + " valido.txt m.mps",
      orlib + " valido.txt m.txt",
      verifica + " --tarefas 3 valido.txt",
  };
  for (const std::string& c : casos) {
    // Standard output goes to /dev/full while errors go to a regular file, so the reason can still
    // be read. Input comes from an empty file so that no tool can wait on the terminal.
    const int status = std::system((c + " < vazio > /dev/full 2> erros.txt").c_str());
    // WEXITSTATUS means something only for a process that exited; a run ended by a signal is
    // turned into -1, which cannot match the expected 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c;
    EXPECT_NE(LerArquivo("erros.txt").find(": nao foi possivel escrever na saida padrao: "),
              std::string::npos)
        << c << "\n" << LerArquivo("erros.txt");
  }
}

// Fixes the exit statuses scripts can depend on: 0 for help and success, 2 for a wrong command
// line, 1 for a run that failed on its files.
TEST(Ferramentas, HelpUsageAndErrors) {
  TDiretorioTemporario dir;
  Escrever("valido.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  const std::string verifica = VERIFICA, mps = MPS, orlib = ORLIB;
  struct Caso {
    std::string comando;
    int status;
    const char* texto;  // in the output or the errors
  };
  // In the cases that expect 2, files such as a.txt do not exist. A status of 2 instead of 1
  // therefore also shows that the command line is judged before any file is opened.
  const Caso casos[] = {
      {verifica + " --help", 0, "Uso: vorel-verifica"},
      {mps + " --help", 0, "Uso: vorel-mps"},
      {verifica, 2, "falta o arquivo de colunas"},
      {verifica + " --tarefas x a.txt", 2, "--tarefas espera um numero inteiro"},
      {mps + " so_um.txt", 2, "espera o arquivo de colunas e o arquivo MPS"},
      {verifica + " nao_existe.txt", 1, "nao foi possivel abrir o arquivo 'nao_existe.txt'"},
      {mps + " nao_existe.txt m.mps", 1, "nao foi possivel abrir o arquivo 'nao_existe.txt'"},
      {orlib + " --help", 0, "Uso: vorel-orlib [--particao|--cobertura] ARQUIVO_DE_COLUNAS SAIDA"},
      {orlib + " a.txt", 2, "espera o arquivo de colunas e o arquivo de saida"},
      // The covering unless --particao; never both.
      {mps + " valido.txt m.mps", 0, "linhas escritas em m.mps (cobertura)\n"},
      {mps + " --particao valido.txt m.mps", 0, "linhas escritas em m.mps (particao)\n"},
      {orlib + " --particao --cobertura a.txt b.txt", 2,
       "vorel-orlib: --particao e --cobertura pedem modelos diferentes\n"},
      {verifica + " --particao a.txt", 2,
       "vorel-verifica: --particao vale apenas com --solucao ou --certificado\n"},
      {orlib + " nao_existe.txt m.txt", 1, "nao foi possivel abrir o arquivo 'nao_existe.txt'"},
      // An output that cannot be created is named as the user gave it, not by its temporary.
      {mps + " valido.txt nao/m.mps", 1,
       "nao foi possivel abrir o arquivo 'nao/m.mps': No such file or directory"},
      {orlib + " valido.txt nao/m.txt", 1,
       "nao foi possivel abrir o arquivo 'nao/m.txt': No such file or directory"},
      {verifica + " --resumo=sim a.txt", 2, "--resumo nao leva valor"},
      {verifica + " --tarefas=x a.txt", 2, "--tarefas espera um numero inteiro, nao 'x'"},
      // One parser for every tool: the same words for the same faults.
      {mps + " --cobertura=sim a.txt b.txt", 2, "vorel-mps: --cobertura nao leva valor\n"},
      {orlib + " -h", 0, "Uso: vorel-orlib"},
      {verifica + " --solucao= a.txt", 2, "vorel-verifica: --solucao espera um valor\n"},
      {verifica + " --resumo --certificado c.txt a.txt", 2,
       "--resumo: opcao que nao vale com --solucao ou --certificado"},
      {verifica + " a.txt b.txt", 2, "apenas um arquivo de colunas, por favor"},
  };
  for (const auto& c : casos) {
    const TSaida r = Executar(c.comando);
    EXPECT_EQ(r.status, c.status) << c.comando;
    EXPECT_NE((r.saida + r.erros).find(c.texto), std::string::npos) << c.comando << "\n" << r.erros;
  }
}

// Runs the same damaged file through the three tools, because they judge it by different measures:
// the verifier compares it with an instance, while the two exporters go by what the file itself
// says.
TEST(Ferramentas, BrokenFilesAgainstEachTool) {
  const std::string verifica = VERIFICA, mps = MPS, orlib = ORLIB;
  const std::string garagens = "3 1 0.400000 2 0.300000 3 0.300000\n";
  const std::string uma = "3\n1         \n" + garagens;  // header of a one-column file
  // The expected status together with a piece of text that must appear; the wording can differ
  // between the verifier and the exporters for the same file.
  struct TEsperado {
    int status;
    const char* texto;  // in the output or the errors
  };
  struct Caso {
    const char* nome;
    std::string texto;
    TEsperado verifica, exportar;  // exportar: vorel-mps and vorel-orlib
  };
  using namespace std::string_literals;
  // Without `--tarefas` the verifier checks against 150 tasks, so task 400 is outside "1 a 150"
  // for it and outside the header's "1 a 3" for the exporters. A task in no column, or a header
  // claiming 150000000 of them, is an error for the verifier but just a warning for an export. The
  // NUL case needs the `s` suffix: built from a plain literal, the string would end at the NUL and
  // lose the rest of the line.
  const Caso casos[] = {
      {.nome = "tarefa repetida",
       .texto = "3\n2         \n" + garagens + "1 900 1 60 2 1 2\n2 900 1 60 3 2 3 2\n",
       .verifica = {1, "colunas.txt, linha 5: a coluna cita a tarefa 2 mais de uma vez"},
       .exportar = {1, "colunas.txt, linha 5: a coluna cita a tarefa 2 mais de uma vez"}},
      {.nome = "cabecalho com tarefas demais",
       .texto = "150000000\n2         \n" + garagens + "1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n",
       .verifica = {1, "linha 1: o arquivo fala de 150000000 tarefas"},
       .exportar = {0, "Aviso: as tarefas 4 a 150000000 nao estao em nenhuma coluna"}},
      {.nome = "coluna com tarefas demais",
       .texto = uma + "1 900 1 60 99999 1 2\n",
       .verifica = {1, "colunas.txt, linha 4: coluna malformada: esperava 99999 tarefas"},
       .exportar = {1, "colunas.txt, linha 4: coluna malformada: esperava 99999 tarefas"}},
      {.nome = "contagem da coluna enorme",
       .texto = uma + "1 900 1 60 2000000000 1 2\n",
       .verifica = {1, "colunas.txt, linha 4: numero de tarefas invalido: 2000000000"},
       .exportar = {1, "colunas.txt, linha 4: numero de tarefas invalido: 2000000000"}},
      {.nome = "tarefa de fora",
       .texto = uma + "1 900 1 60 2 1 3\n",
       .verifica = {1, "nao esta em nenhuma coluna"},
       .exportar = {0, "Aviso: a tarefa 2 nao esta em nenhuma coluna e fica fora do modelo"}},
      {.nome = "tarefa alem do cabecalho",
       .texto = uma + "1 900 1 60 2 1 400\n",
       .verifica = {1, "linha 4: tarefa 400 fora de 1 a 150"},
       .exportar = {1, "colunas.txt, linha 4: tarefa 400 fora de 1 a 3"}},
      {.nome = "linha cortada",
       .texto = uma + "1 900 1 60 3 1 2",
       .verifica = {1, "colunas.txt, linha 4: arquivo truncado"},
       .exportar = {1, "colunas.txt, linha 4: arquivo truncado"}},
      {.nome = "byte NUL",
       .texto = uma + "1 900 1 60 3 1 \0 3\n"s,
       .verifica = {1, "colunas.txt, linha 4: coluna malformada"},
       .exportar = {1, "colunas.txt, linha 4: coluna malformada"}},
      {.nome = "contagem em branco",
       .texto = "3\n          \n" + garagens + "1 900 1 60 3 1 2 3\n",
       .verifica = {1, "linha 2: numero de colunas em branco"},
       .exportar = {1, "colunas.txt, linha 2: o numero de colunas esta em branco"}},
      {.nome = "contagem errada",
       .texto = "3\n5         \n" + garagens + "1 900 1 60 3 1 2 3\n",
       .verifica = {1, "linha 2: o cabecalho diz 5 colunas, o arquivo tem 1"},
       .exportar = {1, "colunas.txt, linha 2: o cabecalho diz 5 colunas, o arquivo tem 1"}},
  };
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.texto);
    // The last three are left in the folder by Executar itself: the empty input and the two
    // captured streams. They belong to the expected contents after every run.
    const std::set<std::string> entradas = {"colunas.txt", "vazio", "saida.txt", "erros.txt"};
    const struct {
      std::string comando;
      const char* saida;  // the output file, if any
      TEsperado esperado;
    } execucoes[] = {{verifica + " colunas.txt", nullptr, c.verifica},
                     {mps + " colunas.txt modelo.mps", "modelo.mps", c.exportar},
                     {orlib + " colunas.txt modelo.txt", "modelo.txt", c.exportar}};
    // The tools run one after another in the same folder, each followed by a check of its
    // contents, so a leftover is blamed on the tool that made it.
    for (const auto& e : execucoes) {
      const TSaida r = Executar(e.comando);
      const std::string onde = std::string(c.nome) + ": " + e.comando;
      EXPECT_EQ(r.status, e.esperado.status) << onde << "\n" << r.saida << r.erros;
      EXPECT_NE((r.saida + r.erros).find(e.esperado.texto), std::string::npos)
          << onde << "\n"
          << r.saida << r.erros;
      std::set<std::string> esperados = entradas;
      // An output file is expected only from an export that succeeded. After a failure the folder
      // must hold nothing beyond `entradas`.
      if (e.saida != nullptr && e.esperado.status == 0) {
        esperados.insert(e.saida);
        // As large as what the file holds, not as its header claims.
        EXPECT_LT(fs::file_size(e.saida), 1000u) << onde;
      }
      EXPECT_EQ(Arquivos(), esperados) << onde;
      // Gives the next tool the same starting contents. Removing a file that was never created is
      // not an error for fs::remove.
      if (e.saida != nullptr) fs::remove(e.saida);
    }
  }
}

// Translates each column line by hand into the line the tool should write: the cost, the number of
// tasks, then the rows. It is done with and without the task no chain can hold, since that task
// shifts the row numbers.
TEST(Ferramentas, OrLibIsTheColumnsFileLineByLine) {
  const std::string orlib = ORLIB;
  for (const bool sobra : {false, true}) {
    TDiretorioTemporario dir;
    const std::vector<std::string> colunas = Linhas(GerarArquivo(Encruzilhada(sobra)));
    const TSaida r = Executar(orlib + " " + NomeArquivoColunas + " modelo.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    // Three header lines precede the columns, so the rest of the lines are the columns.
    const size_t n = colunas.size() - 3;
    EXPECT_EQ(r.saida, Formatar("%zu colunas e 9 linhas escritas em modelo.txt\n", n));
    // The task no chain holds is no row; the tasks after it move up one row.
    EXPECT_EQ(r.erros, sobra ? "Aviso: a tarefa 4 nao esta em nenhuma coluna e fica fora do "
                               "modelo.\n"
                             : "");
    const std::vector<std::string> modelo = Linhas(LerArquivo("modelo.txt"));
    ASSERT_EQ(modelo.size(), n + 1) << sobra;
    EXPECT_EQ(modelo[0], Formatar("9 %zu", n)) << sobra;
    for (size_t j = 1; j <= n; ++j) {
      std::istringstream campos(colunas[j + 2]);
      int32_t numero, custo, garagem, minutos, tarefas, tarefa;
      campos >> numero >> custo >> garagem >> minutos >> tarefas;
      std::string esperada = Formatar("%d %d", custo, tarefas);
      // Only tasks above 4 move, so with `sobra` the tasks 1 5 8 are written as rows 1 4 7. The
      // number of tasks before them does not change, because task 4 is in no column.
      while (campos >> tarefa)
        esperada += Formatar(" %d", sobra && tarefa > 4 ? tarefa - 1 : tarefa);
      EXPECT_EQ(modelo[j], esperada) << "coluna " << j << (sobra ? ", com a sobra" : "");
    }
  }
}

TEST(Ferramentas, VerifierListsTheTasksLeftOutAndSummarises) {
  TDiretorioTemporario dir;
  // Forty tasks: a few start no chain of three, and the covering pass leaves them out.
  TParametrosInstancia p;
  // The other parameters keep their defaults, and the tool is later given just the 40, so both
  // sides have to arrive at the same instance for the file to pass.
  p.NumTarefas = 40;
  std::string avisos;
  GerarArquivo(GerarTarefas(p), &avisos);
  std::string fora;
  size_t quantas = 0;
  std::istringstream linhas(avisos);
  // Every warning line must have this form, or the ASSERT ends the test. The task numbers are
  // gathered in the order printed, as " 7 12" would be, ready to be compared with the verifier's
  // own list.
  for (std::string l; std::getline(linhas, l); ++quantas) {
    int tarefa = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "Aviso: a tarefa %d nao pode ser coberta", &tarefa), 1) << l;
    fora += Formatar(" %d", tarefa);
  }
  ASSERT_GT(quantas, 0u) << "the instance must leave a task out";
  const std::string comando = std::string(VERIFICA) + " --tarefas 40 " + NomeArquivoColunas;
  const TSaida r = Executar(comando);
  EXPECT_EQ(r.status, 0) << r.saida << r.erros;
  // A search with rfind from position 0 can match only at the start, so this asks that the list be
  // the first thing printed, complete and in the same order.
  EXPECT_EQ(
      r.saida.rfind("Fora das colunas (nenhuma cadeia pode cobri-las): tarefa" + fora + "\n", 0),
      0u)
      << r.saida;
  EXPECT_NE(
      r.saida.find(Formatar(" colunas verificadas, %zu tarefas cobertas, %zu fora das colunas\n",
                            40 - quantas, quantas)),
      std::string::npos)
      << r.saida;
  EXPECT_EQ(r.saida.find("Resumo"), std::string::npos);

  // The option is written here as `--tarefas=40` and above as `--tarefas 40`; both forms have to
  // work. The summary counts as rows the tasks that are in some column, 40 minus those left out.
  const TSaida resumo =
      Executar(std::string(VERIFICA) + " --resumo --tarefas=40 " + NomeArquivoColunas);
  EXPECT_EQ(resumo.status, 0);
  EXPECT_NE(resumo.saida.find(Formatar("Resumo da instancia (linhas: as tarefas em alguma coluna)\n"
                                       "  linhas               %zu\n",
                                       40 - quantas)),
            std::string::npos)
      << resumo.saida;
}

// Starts `argumentos` with standard input from `vazio` and its output discarded.
pid_t Iniciar(const std::vector<std::string>& argumentos) {
  // The program is started directly and not through a shell, so the pid returned is its own: a
  // signal sent to it reaches the tool, and waitpid gives the tool's status.
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The file `vazio` must already exist in the current directory, because it is opened without
  // O_CREAT.
  posix_spawn_file_actions_addopen(&acoes, 0, "vazio", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
  // The pointers borrow the strings of `argumentos`, which outlive the call. The list has to end
  // in a null pointer, and posix_spawn takes `char*` without changing the text, hence the cast.
  std::vector<char*> argv;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself and does not search PATH, so the first argument
  // must be a path to the program. A failure is reported to the caller as -1, and a valid pid then
  // has to be collected with waitpid.
  const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  return erro == 0 ? pid : -1;
}

// Stops an export while its output is being written and requires the folder to return to its
// earlier contents. It needs an input large enough for the export to be caught at work, so it uses
// the file written by VOREL100.
TEST(Ferramentas, ASignalMidExportLeavesOnlyTheInputs) {
  TDiretorioTemporario dir;
  ASSERT_EQ(Executar(VOREL100).status, 0);
  // These two come from Executar and not from the tools under test; without them `entradas` is
  // exactly what every later listing must equal.
  fs::remove("saida.txt");
  fs::remove("erros.txt");
  const std::set<std::string> entradas = Arquivos();
  ASSERT_EQ(entradas, (std::set<std::string>{"150_3304438.txt", "vazio"}));
  struct Caso {
    const char* programa;
    const char* saida;
    int sinal;
  };
  // Both exporters and three different signals are covered; each case starts from the same folder,
  // which the last check of the case before it has confirmed.
  const Caso casos[] = {{MPS, "modelo.mps", SIGTERM},
                        {ORLIB, "modelo.txt", SIGTERM},
                        {MPS, "modelo.mps", SIGHUP},
                        {ORLIB, "modelo.txt", SIGINT}};
  for (const auto& c : casos) {
    const std::string nome = std::string(c.programa) + " " + strsignal(c.sinal);
    const pid_t pid = Iniciar({c.programa, "150_3304438.txt", c.saida});
    ASSERT_GT(pid, 0) << nome;
    // Wait for the temporary output to appear, then stop the export mid-write.
    int status = 0;
    bool terminou = false;
    // Any change in the folder is taken as the output having appeared. Each turn also asks,
    // without blocking, whether the process has ended, since otherwise an export that failed early
    // would keep this loop running for good.
    while (Arquivos() == entradas) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        terminou = true;
        break;
      }
      usleep(1000);
    }
    // If the process has already been collected its pid is no longer ours, so the test must stop
    // before sending it a signal.
    ASSERT_FALSE(terminou) << nome << ": the export ended before any output appeared";
    kill(pid, c.sinal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << nome;
    // The tool has to catch the signal, remove its output and exit by itself, not be killed by it.
    // The status follows the shell's custom of 128 plus the signal: 143 for SIGTERM, 129 for
    // SIGHUP, 130 for SIGINT.
    EXPECT_TRUE(WIFEXITED(status)) << nome;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.sinal) << nome;
    EXPECT_EQ(Arquivos(), entradas) << nome;
  }
}

// As after `ulimit -f` in a shell: SIGXFSZ at its default action would end the export at the
// limit, with no reason given and its temporary left behind.
TEST(Ferramentas, AFileSizeLimitEndsTheExportWithTheReasonAndNoOutput) {
  // The columns file is generated before the limit applies, and the limit covers just the export
  // run.
  TDiretorioTemporario dir;
  TParametrosInstancia p;
  p.NumTarefas = 60;  // a model of 280 kB in MPS, 33 kB in the OR-Library form
  GerarArquivo(GerarTarefas(p));
  const std::set<std::string> entradas = Arquivos();
  struct Caso {
    std::vector<std::string> argumentos;
    const char* mensagem;
  };
  const Caso casos[] = {
      {{MPS, NomeArquivoColunas, "modelo.mps"},
       "vorel-mps: nao foi possivel escrever no arquivo 'modelo.mps': File too large\n"},
      {{ORLIB, NomeArquivoColunas, "modelo.txt"},
       "vorel-orlib: nao foi possivel escrever no arquivo 'modelo.txt': File too large\n"},
  };
  for (const auto& c : casos) {
    // The limit of 16384 bytes lies below the size of both models, so each export meets it partway
    // through its output.
    const teste::TResultadoDoPrograma r = teste::RodarComLimiteDeTamanho(c.argumentos, ".", 16384);
    EXPECT_EQ(r.status, 1) << c.argumentos[0];
    const std::string mensagem = c.mensagem;
    // Only the end of the error text is compared, because warnings about tasks in no column may
    // come before the reason.
    EXPECT_TRUE(r.erros.size() >= mensagem.size() &&
                r.erros.compare(r.erros.size() - mensagem.size(), mensagem.size(), mensagem) == 0)
        << r.erros;
    // No success line may have been printed for an output that was not completed, and the folder
    // must hold just the inputs.
    EXPECT_EQ(r.saida, "") << c.argumentos[0];
    EXPECT_EQ(Arquivos(), entradas) << c.argumentos[0];
  }
}

// What cbc reports for a model: its status word and the columns it chose.
struct TSolucao {
  std::string estado;
  double objetivo = 0;
  std::vector<int64_t> escolhidas;  // column numbers
};

// `nome`: the instance's name, which cbc must read from the model's NAME line.
TSolucao Resolver(const std::string& mps, const std::string& nome) {
  // Leaves cbc.log and solucao.txt in the current directory; a second call there overwrites them,
  // so the result is parsed before returning. A status other than 0 shows the log in the failure
  // message.
  const int status = std::system(("cbc " + mps + " solve solu solucao.txt > cbc.log 2>&1").c_str());
  EXPECT_EQ(status, 0) << LerArquivo("cbc.log");
  EXPECT_NE(LerArquivo("cbc.log").find("Coin0008I " + nome + " read with 0 errors"),
            std::string::npos)
      << LerArquivo("cbc.log");
  TSolucao r;
  std::istringstream solucao(LerArquivo("solucao.txt"));
  std::string linha;
  std::getline(solucao, linha);
  // The first line starts with the status word, such as "Optimal" or "Infeasible".
  r.estado = linha.substr(0, linha.find(' '));
  const size_t valor = linha.find("objective value ");
  // The 16 is the length of "objective value ", so the number starts right after it. When the text
  // is absent the objective stays 0, so callers check `estado` first.
  if (valor != std::string::npos) r.objetivo = std::stod(linha.substr(valor + 16));
  while (std::getline(solucao, linha)) {
    std::istringstream campos(linha);
    int64_t indice;
    std::string nome;
    double x;
    // Values are compared with 0.5 because a solver may report a binary as nearly 0 or nearly 1.
    // Lines that do not have the expected fields are passed over. Dropping the first letter turns
    // a name such as C12 into the column number 12.
    if (campos >> indice >> nome >> x && x > 0.5)
      r.escolhidas.push_back(std::stoll(nome.substr(1)));
  }
  return r;
}

// Asks the shell whether the command can be found, so the solver tests can be skipped where cbc is
// not installed.
bool TemCbc() { return std::system("command -v cbc > /dev/null 2>&1") == 0; }

// The cheapest exact partition by trying every subset of the (few) columns; -1 when none.
// Task `fora`, when given, is in no column and no row.
int64_t MenorParticao(const std::string& arquivo, size_t tarefas, int32_t fora = 0) {
  // The number of times each task must appear in an exact partition. Setting the entry of `fora`
  // to 0 lets a subset match although that task is in none of its columns.
  std::vector<int> uma_vez(tarefas, 1);
  if (fora > 0) uma_vez[static_cast<size_t>(fora - 1)] = 0;
  std::vector<TColunaLida> colunas;
  TLeitorColunas leitor(arquivo);
  for (TColunaLida c; leitor.Proxima(c);) colunas.push_back(c);
  int64_t melhor = -1;
  // Each bit of the number stands for one column, so nine columns give 511 subsets, the empty one
  // left out. The shift needs fewer than 32 columns, and the work doubles with each one, so this
  // is for the small fixtures alone.
  for (uint32_t subconjunto = 1; subconjunto < (1u << colunas.size()); ++subconjunto) {
    std::vector<int> vezes(tarefas, 0);
    int64_t custo = 0;
    for (size_t j = 0; j < colunas.size(); ++j) {
      if ((subconjunto >> j & 1) == 0) continue;
      custo += colunas[j].Custo;
      for (const int32_t t : colunas[j].Tarefas) ++vezes[static_cast<size_t>(t - 1)];
    }
    // Comparing the whole vectors rejects both a task missed and a task taken twice. A negative
    // `melhor` means no partition has been found yet, so the first one is taken whatever its cost.
    if (vezes == uma_vez && (melhor < 0 || custo < melhor)) melhor = custo;
  }
  return melhor;
}

// Compares the solver's answer with one found independently by brute force, so a mistake in the
// exported costs or rows shows up as a different cost or as an inexact cover.
TEST(Solver, SolvesAGeneratedPartition) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  const TTarefas t = Encruzilhada();
  GerarArquivo(t);
  const int64_t otimo = MenorParticao(NomeArquivoColunas, t.Lista.size());
  ASSERT_GT(otimo, 0) << "the instance must have a partition";
  ASSERT_TRUE(VerificarColunas(NomeArquivoColunas, t, 2, 13).Valido());
  ExportarMps(NomeArquivoColunas, "modelo.mps", false);
  const TSolucao s = Resolver("modelo.mps", "colunas_teste");
  ASSERT_EQ(s.estado, "Optimal") << LerArquivo("solucao.txt");

  // Every task exactly once, and the objective is the chosen columns' cost.
  std::vector<int> vezes(t.Lista.size(), 0);
  int64_t custo = 0;
  TLeitorColunas leitor(NomeArquivoColunas);
  TColunaLida c;
  size_t k = 0;
  std::vector<int64_t> escolhidas = s.escolhidas;
  // The chosen numbers are sorted so that one pass over the file, whose columns are numbered in
  // ascending order, can match them with the single index `k`.
  std::sort(escolhidas.begin(), escolhidas.end());
  while (leitor.Proxima(c)) {
    if (k < escolhidas.size() && escolhidas[k] == c.Numero) {
      ++k;
      custo += c.Custo;
      for (const int32_t tarefa : c.Tarefas) ++vezes[static_cast<size_t>(tarefa - 1)];
    }
  }
  // A chosen number that matches no column would stop `k` there, so reaching the end shows that
  // every choice was found in the file.
  EXPECT_EQ(k, escolhidas.size());
  EXPECT_EQ(vezes, std::vector<int>(t.Lista.size(), 1));
  EXPECT_DOUBLE_EQ(s.objetivo, static_cast<double>(custo));
  // Costs are compared and not the columns themselves, since two partitions of equal cost would
  // both be right.
  EXPECT_EQ(custo, otimo) << "cbc's partition is the cheapest";
}

TEST(Solver, NoPartitionIsInfeasible) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  // Task 2 lies in both columns: no exact partition, but a cover.
  Escrever("colunas.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  ExportarMps("colunas.txt", "particao.mps", false);
  EXPECT_EQ(Resolver("particao.mps", "colunas").estado, "Infeasible");
  ExportarMps("colunas.txt", "cobertura.mps", true);
  const TSolucao cobertura = Resolver("cobertura.mps", "colunas");
  EXPECT_EQ(cobertura.estado, "Optimal");
  // Task 1 is only in the first column and task 3 only in the second, so a cover needs both: 900 +
  // 850 = 1750. Task 2 is then held twice, which the covering allows and the partition does not.
  EXPECT_DOUBLE_EQ(cobertura.objetivo, 1750);
}

TEST(Solver, ATaskLeftOutLeavesTheModelSolvable) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  const TTarefas t = Encruzilhada(true);
  GerarArquivo(t);
  ASSERT_EQ(VerificarColunas(NomeArquivoColunas, t, 2, 13).Fora, std::vector<int32_t>{4});
  // Task 4 is given as the one left out; otherwise no subset could hold every task once and the
  // result would be -1.
  const int64_t otimo = MenorParticao(NomeArquivoColunas, t.Lista.size(), 4);
  ASSERT_GT(otimo, 0);
  // A row for task 4 could be covered by no column: the model would be infeasible in both forms.
  for (const bool cobertura : {false, true}) {
    ::testing::internal::CaptureStderr();
    const TExportacao e = ExportarMps(NomeArquivoColunas, "modelo.mps", cobertura);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("a tarefa 4 nao esta"),
              std::string::npos);
    EXPECT_EQ(e.Linhas, 9);
    // Rows keep the number of their task here, so the names skip from T3 to T5. The spaces around
    // the name look for its entries in the columns and right-hand side, and keep other names from
    // matching.
    EXPECT_EQ(LerArquivo("modelo.mps").find(" T4 "), std::string::npos);
    const TSolucao s = Resolver("modelo.mps", "colunas_teste");
    ASSERT_EQ(s.estado, "Optimal") << cobertura << "\n" << LerArquivo("solucao.txt");
    // Any exact partition is also a cover, so the covering can cost no more than the cheapest
    // partition, and may cost less. For the partition form the two must be equal.
    EXPECT_LE(s.objetivo, static_cast<double>(otimo)) << cobertura;
    if (!cobertura) {
      EXPECT_DOUBLE_EQ(s.objetivo, static_cast<double>(otimo));
    }
  }
}

}  // namespace
}  // namespace vorel
