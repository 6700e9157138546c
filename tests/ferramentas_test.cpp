// Reading columns files back, checking them, exporting their model, and the two tools.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apoio.h"
#include "colunas.h"
#include "erro.h"
#include "leitura.h"
#include "mps.h"
#include "verificacao.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::LerArquivo;
using teste::TDiretorioTemporario;

void Escrever(const std::string& nome, const std::string& texto) {
  std::ofstream(nome, std::ios::binary) << texto;
}

constexpr double Minuto = 1.0 / 1440;

// Three depot tasks that all end at a hub (location 4), three tasks from the hub to locations
// 5 to 7, and three from there back to the depots: every depot task can take any hub task, so
// nine columns and six partitions, of different costs as the idle time differs.
TTarefas Encruzilhada() {
  TTarefas t;
  t.NumGaragens = 3;
  const double dia = LerDataHora("01/01/2006");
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
  for (int32_t g = 1; g <= 3; ++g) tarefa(480 - 120 * g, 540 - 100 * g, g, 4, 10 * g);
  for (int32_t g = 1; g <= 3; ++g) tarefa(600 + 45 * g, 700 + 50 * g, 4, g + 4, 20 + g);
  for (int32_t g = 1; g <= 3; ++g) tarefa(900 + 30 * g, 960 + 70 * g, g + 4, g, 30 + g);
  OrdenarTarefas(t.Lista);
  t.NumTarefas = static_cast<int32_t>(t.Lista.size());
  return t;
}

// The columns file of `t` with every candidate accepted.
std::string GerarArquivo(const TTarefas& t) {
  TColunas c;
  c.PercentualAceite = 100;
  ::testing::internal::CaptureStdout();
  c.Gerar(&t, true, false);
  ::testing::internal::GetCapturedStdout();
  return LerArquivo(NomeArquivoColunas);
}

TEST(LeitorColunas, ReportsBrokenFilesWithTheLine) {
  struct Caso {
    const char* nome;
    const char* texto;
    const char* erro;
  };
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
      while (leitor.Proxima(coluna)) {
      }
      ADD_FAILURE() << c.nome << ": aceito";
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("colunas.txt, ") + c.erro),
                std::string::npos)
          << c.nome << ": " << e.what();
    }
  }
  EXPECT_THROW(TLeitorColunas("nao/existe.txt"), EVorel);
}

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
  std::istringstream campos(primeira);
  int numero, custo, garagem, minutos, n, a, b, c3;
  campos >> numero >> custo >> garagem >> minutos >> n >> a >> b >> c3;
  ASSERT_EQ(n, 3) << primeira;
  const std::string contagem = linhas[1];
  const auto linha = [&](int num, int cus, int gar, int min, const std::string& tarefas) {
    return Formatar("%d %d %d %d %s", num, cus, gar, min, tarefas.c_str());
  };
  const std::string tarefas = Formatar("3 %d %d %d", a, b, c3);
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
  std::vector<int32_t> fora;
  for (int32_t tarefa = 4; tarefa <= 9; ++tarefa)
    if (tarefa != b && tarefa != c3) fora.push_back(tarefa);
  EXPECT_EQ(r.Fora, fora);
  // With a negative acceptance the covering pass covers nothing: no task is a violation.
  const TVerificacao negativo = VerificarColunas("descoberto.txt", t, 2, 13, -1);
  EXPECT_EQ(negativo.TotalViolacoes, 0);
  EXPECT_EQ(negativo.Fora.size(), 6u);
}

TEST(ExportarMps, WritesTheModel) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  EXPECT_EQ(ExportarMps("colunas.txt", "modelo.mps", false).Colunas, 2);
  EXPECT_EQ(LerArquivo("modelo.mps"),
            "NAME          VOREL\nROWS\n N  CUSTO\n E  T1\n E  T2\n E  T3\nCOLUMNS\n"
            "    C1        CUSTO     900\n    C1        T1        1\n    C1        T2        1\n"
            "    C2        CUSTO     850\n    C2        T2        1\n    C2        T3        1\n"
            "RHS\n    RHS       T1        1\n    RHS       T2        1\n    RHS       T3        1\n"
            "BOUNDS\n BV BND       C1\n BV BND       C2\nENDATA\n");
  ExportarMps("colunas.txt", "cobertura.mps", true);
  EXPECT_NE(LerArquivo("cobertura.mps").find(" G  T1\n G  T2\n G  T3\n"), std::string::npos);
}

TEST(ExportarMps, LeavesNoModelOfABrokenFile) {
  struct Caso {
    const char* nome;
    const char* texto;
  };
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

struct TSaida {
  int status;
  std::string saida, erros;
};

TSaida Executar(const std::string& comando) {
  const int status = std::system((comando + " > saida.txt 2> erros.txt").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, LerArquivo("saida.txt"),
          LerArquivo("erros.txt")};
}

TEST(Ferramentas, HelpUsageAndErrors) {
  TDiretorioTemporario dir;
  const std::string verifica = VERIFICA, mps = MPS;
  struct Caso {
    std::string comando;
    int status;
    const char* texto;  // in the output or the errors
  };
  const Caso casos[] = {
      {verifica + " --help", 0, "Uso: vorel-verifica"},
      {mps + " --help", 0, "Uso: vorel-mps"},
      {verifica, 2, "falta o arquivo de colunas"},
      {verifica + " --tarefas x a.txt", 2, "--tarefas espera um numero inteiro"},
      {mps + " so_um.txt", 2, "espera o arquivo de colunas e o arquivo MPS"},
      {verifica + " nao_existe.txt", 1, "nao foi possivel abrir o arquivo 'nao_existe.txt'"},
      {mps + " nao_existe.txt m.mps", 1, "nao foi possivel abrir o arquivo 'nao_existe.txt'"},
  };
  for (const auto& c : casos) {
    const TSaida r = Executar(c.comando);
    EXPECT_EQ(r.status, c.status) << c.comando;
    EXPECT_NE((r.saida + r.erros).find(c.texto), std::string::npos) << c.comando << "\n" << r.erros;
  }
}

// What cbc reports for a model: its status word and the columns it chose.
struct TSolucao {
  std::string estado;
  double objetivo = 0;
  std::vector<int64_t> escolhidas;  // column numbers
};

TSolucao Resolver(const std::string& mps) {
  const int status = std::system(("cbc " + mps + " solve solu solucao.txt > cbc.log 2>&1").c_str());
  EXPECT_EQ(status, 0) << LerArquivo("cbc.log");
  TSolucao r;
  std::istringstream solucao(LerArquivo("solucao.txt"));
  std::string linha;
  std::getline(solucao, linha);
  r.estado = linha.substr(0, linha.find(' '));
  const size_t valor = linha.find("objective value ");
  if (valor != std::string::npos) r.objetivo = std::stod(linha.substr(valor + 16));
  while (std::getline(solucao, linha)) {
    std::istringstream campos(linha);
    int64_t indice;
    std::string nome;
    double x;
    if (campos >> indice >> nome >> x && x > 0.5)
      r.escolhidas.push_back(std::stoll(nome.substr(1)));
  }
  return r;
}

bool TemCbc() { return std::system("command -v cbc > /dev/null 2>&1") == 0; }

// The cheapest exact partition by trying every subset of the (few) columns; -1 when none.
int64_t MenorParticao(const std::string& arquivo, size_t tarefas) {
  std::vector<TColunaLida> colunas;
  TLeitorColunas leitor(arquivo);
  for (TColunaLida c; leitor.Proxima(c);) colunas.push_back(c);
  int64_t melhor = -1;
  for (uint32_t subconjunto = 1; subconjunto < (1u << colunas.size()); ++subconjunto) {
    std::vector<int> vezes(tarefas, 0);
    int64_t custo = 0;
    for (size_t j = 0; j < colunas.size(); ++j) {
      if ((subconjunto >> j & 1) == 0) continue;
      custo += colunas[j].Custo;
      for (const int32_t t : colunas[j].Tarefas) ++vezes[static_cast<size_t>(t - 1)];
    }
    if (vezes == std::vector<int>(tarefas, 1) && (melhor < 0 || custo < melhor)) melhor = custo;
  }
  return melhor;
}

TEST(Solver, SolvesAGeneratedPartition) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  const TTarefas t = Encruzilhada();
  GerarArquivo(t);
  const int64_t otimo = MenorParticao(NomeArquivoColunas, t.Lista.size());
  ASSERT_GT(otimo, 0) << "the instance must have a partition";
  ASSERT_TRUE(VerificarColunas(NomeArquivoColunas, t, 2, 13).Valido());
  ExportarMps(NomeArquivoColunas, "modelo.mps", false);
  const TSolucao s = Resolver("modelo.mps");
  ASSERT_EQ(s.estado, "Optimal") << LerArquivo("solucao.txt");

  // Every task exactly once, and the objective is the chosen columns' cost.
  std::vector<int> vezes(t.Lista.size(), 0);
  int64_t custo = 0;
  TLeitorColunas leitor(NomeArquivoColunas);
  TColunaLida c;
  size_t k = 0;
  std::vector<int64_t> escolhidas = s.escolhidas;
  std::sort(escolhidas.begin(), escolhidas.end());
  while (leitor.Proxima(c)) {
    if (k < escolhidas.size() && escolhidas[k] == c.Numero) {
      ++k;
      custo += c.Custo;
      for (const int32_t tarefa : c.Tarefas) ++vezes[static_cast<size_t>(tarefa - 1)];
    }
  }
  EXPECT_EQ(k, escolhidas.size());
  EXPECT_EQ(vezes, std::vector<int>(t.Lista.size(), 1));
  EXPECT_DOUBLE_EQ(s.objetivo, static_cast<double>(custo));
  EXPECT_EQ(custo, otimo) << "cbc's partition is the cheapest";
}

TEST(Solver, NoPartitionIsInfeasible) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  // Task 2 lies in both columns: no exact partition, but a cover.
  Escrever("colunas.txt", "3\n2         \n1 1 0.400000\n1 900 1 60 2 1 2\n2 850 1 60 2 2 3\n");
  ExportarMps("colunas.txt", "particao.mps", false);
  EXPECT_EQ(Resolver("particao.mps").estado, "Infeasible");
  ExportarMps("colunas.txt", "cobertura.mps", true);
  const TSolucao cobertura = Resolver("cobertura.mps");
  EXPECT_EQ(cobertura.estado, "Optimal");
  EXPECT_DOUBLE_EQ(cobertura.objetivo, 1750);
}

}  // namespace
}  // namespace vorel
