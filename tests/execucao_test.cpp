// End to end: the real deliverables in fresh directories, standard input from an empty file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "common/erro.h"
#include "driver/instancia.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::LerArquivo;

struct TExecucao {
  int status = -1;
  std::string saida, erros;
  fs::path dir;
  // Removes the run's directory (a full run leaves tens of megabytes) with the last copy.
  std::shared_ptr<void> limpeza;
};

// How a run is started: its redirections, and files laid in the directory first.
struct TComo {
  std::string entrada = "< entrada";
  std::string saida = "> saida";
  std::string erros = "2> erros";
  void (*preparar)(const fs::path&) = nullptr;
};

// A new directory for a run, with its empty standard input `entrada` and `saida`.
TExecucao Diretorio() {
  std::string modelo = (fs::temp_directory_path() / "vorel-e2e-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  TExecucao r;
  r.dir = modelo;
  r.limpeza = std::shared_ptr<void>(nullptr, [dir = r.dir](void*) {
    std::error_code erro;
    fs::remove_all(dir, erro);
  });
  std::fclose(std::fopen((r.dir / "entrada").c_str(), "w"));
  std::fclose(std::fopen((r.dir / "saida").c_str(), "w"));
  return r;
}

// Runs `programa` in a new directory.
TExecucao Rodar(const char* programa, const TComo& como = {}) {
  TExecucao r = Diretorio();
  if (como.preparar) como.preparar(r.dir);
  const std::string comando = "cd '" + r.dir.string() + "' && '" + programa + "' " + como.entrada +
                              " " + como.erros + " " + como.saida;
  const int status = std::system(comando.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.saida = LerArquivo(r.dir / "saida");
  r.erros = LerArquivo(r.dir / "erros");
  return r;
}

// sha256sum prints the 64 hexadecimal digits first, so the file name after them is not read. A
// short read gives an empty string; two of those would compare equal, and it is the comparison
// with the known digest that catches it.
std::string Sha256(const fs::path& arquivo) {
  const std::string comando = "sha256sum '" + arquivo.string() + "'";
  std::FILE* p = popen(comando.c_str(), "r");
  char digesto[65] = {};
  if (p == nullptr || std::fread(digesto, 1, 64, p) != 64) digesto[0] = 0;
  if (p) pclose(p);
  return digesto;
}

// The names in a run's directory.
std::set<std::string> Nomes(const fs::path& dir) {
  std::set<std::string> nomes;
  for (const auto& e : fs::directory_iterator(dir)) nomes.insert(e.path().filename().string());
  return nomes;
}

const char* const Abertura =
    "\n"
    "   10 viagens geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n"
    "   150 tarefas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n";

struct TEntregavel {
  const char* programa;
  const char* arquivo;
  const char* sha256;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& o, const TEntregavel& e) { return o << e.arquivo; }

class Entregavel : public ::testing::TestWithParam<TEntregavel> {};

// The task set every run draws, for checking the columns independently of how they were made.
const TTarefas& TarefasDaExecucao() {
  // Drawn on first use and then shared, since both deliverables are checked against the same task
  // set.
  static const TTarefas tarefas = GerarTarefas(TParametrosInstancia{});
  return tarefas;
}

TEST_P(Entregavel, FullRunIsCompleteAndRepeatable) {
  const TEntregavel& e = GetParam();
  const TExecucao a = Rodar(e.programa);
  const TExecucao b = Rodar(e.programa);
  ASSERT_EQ(a.status, 0) << a.erros;
  ASSERT_EQ(b.status, 0) << b.erros;
  EXPECT_EQ(a.saida, b.saida);
  EXPECT_EQ(a.erros, b.erros);
  const fs::path arquivo = a.dir / e.arquivo;
  EXPECT_EQ(Sha256(arquivo), Sha256(b.dir / e.arquivo));
  EXPECT_EQ(Sha256(arquivo), e.sha256) << "the instance changed";
  EXPECT_FALSE(fs::exists(a.dir / "arquivos"));
  // With position 0, rfind matches only at the start, so this is a prefix test.
  ASSERT_EQ(a.saida.rfind(Abertura, 0), 0u) << a.saida.substr(0, 300);

  // Read the columns file back and check it against the tasks.
  const TTarefas& t = TarefasDaExecucao();
  std::istringstream linhas(LerArquivo(arquivo));
  std::string linha;
  std::getline(linhas, linha);
  EXPECT_EQ(linha, "150");
  std::string contagem;
  std::getline(linhas, contagem);
  // The width is checked here, the value at the end, when the rows have been counted.
  ASSERT_EQ(contagem.size(), 10u);
  std::getline(linhas, linha);
  EXPECT_EQ(linha, "3 1 0.400000 2 0.300000 3 0.300000");

  std::set<int> cobertas;
  std::string eco;
  int numero = 0;
  while (std::getline(linhas, linha)) {
    ++numero;
    std::istringstream p(linha);
    int n_coluna, custo, garagem, minutos, n;
    ASSERT_TRUE(p >> n_coluna >> custo >> garagem >> minutos >> n) << linha;
    // Rows are numbered from 1 without gaps, so after the loop `numero` is the row count.
    ASSERT_EQ(n_coluna, numero);
    ASSERT_GE(garagem, 1);
    ASSERT_LE(garagem, 3);
    ASSERT_GE(n, 3);
    ASSERT_LE(n, 13);
    int soma_custo = 0;
    double trabalho = 0;
    const TTarefa* anterior = nullptr;
    const TTarefa* primeira = nullptr;
    for (int k = 0; k < n; ++k) {
      int tarefa;
      ASSERT_TRUE(p >> tarefa) << linha;
      ASSERT_GE(tarefa, 1);
      ASSERT_LE(tarefa, 150);
      // Task 1 is at index 0 and task 150 at index 149; the two range checks above must come
      // first.
      const TTarefa& a_tarefa = t.Lista[static_cast<size_t>(tarefa - 1)];
      if (anterior) {
        // A column is a chain: a task starts strictly after the previous one ends, in the place
        // where that one ended.
        ASSERT_GT(a_tarefa.Inicio, anterior->Fim) << linha;
        ASSERT_EQ(a_tarefa.Origem, anterior->Destino) << linha;
      } else {
        primeira = &a_tarefa;
      }
      anterior = &a_tarefa;
      soma_custo += a_tarefa.Custo;
      trabalho += a_tarefa.Fim - a_tarefa.Inicio;
      cobertas.insert(tarefa);
    }
    std::string resto;
    // One more read must fail, or the row holds more than the n tasks it announces.
    ASSERT_FALSE(p >> resto) << linha;
    const int32_t trabalho_min = MinutosDoIntervalo(trabalho);
    ASSERT_EQ(minutos, trabalho_min) << linha;
    // The cost is that of the tasks, plus a hundredth of the idle minutes in integer division,
    // plus 800. A span of 480 minutes with 230 worked leaves 250 idle, so the row costs the tasks
    // plus 2 plus 800. Both pointers are set here because n is at least 3.
    ASSERT_EQ(custo,
              soma_custo +
                  (MinutosDoIntervalo(anterior->Fim - primeira->Inicio) - trabalho_min) / 100 + 800)
        << linha;
    // Rows 1, 10001, 20001 and so on are also shown on standard output, which is compared whole
    // below.
    if (numero % 10000 == 1) eco += linha + "\n\n";
  }
  EXPECT_EQ(contagem, Formatar("%-10d", numero));
  std::set<int> avisadas;
  std::istringstream avisos(a.erros);
  while (std::getline(avisos, linha)) {
    int tarefa = 0;
    ASSERT_EQ(
        std::sscanf(linha.c_str(),
                    "Aviso: a tarefa %d nao pode ser coberta e fica fora das colunas.", &tarefa),
        1)
        << linha;
    avisadas.insert(tarefa);
  }
  // With 148 tasks covered, for example, two warnings must account for the rest.
  EXPECT_EQ(cobertas.size() + avisadas.size(), 150u);
  EXPECT_EQ(a.saida, Abertura + eco +
                         Formatar("\n   %d colunas geradas com sucesso.\n"
                                  "   Pressione ENTER para continuar!\n\n\n",
                                  numero));
}

TEST_P(Entregavel, ColumnsFileThatCannotBeCreated) {
  const TEntregavel& e = GetParam();
  static const char* nome;
  nome = e.arquivo;
  TComo como;
  como.preparar = [](const fs::path& dir) { fs::create_directory(dir / nome); };
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros, Formatar("'%s' e uma pasta; espera-se um nome de arquivo\n", nome));
  EXPECT_EQ(r.saida.find("colunas geradas"), std::string::npos);
}

TEST_P(Entregavel, DiskFullDuringTheRun) {
  const TEntregavel& e = GetParam();
  static const char* nome;
  nome = e.arquivo;
  TComo como;
  // /dev/full opens normally and fails on write, so this reaches the write error and not the open
  // error of the test above.
  como.preparar = [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / nome); };
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            Formatar("nao foi possivel escrever no arquivo '%s': No space left on device\n", nome));
  EXPECT_EQ(r.saida.find("colunas geradas"), std::string::npos);
}

TEST_P(Entregavel, FileSizeLimitReachedDuringTheRun) {
  const TEntregavel& e = GetParam();
  teste::TDiretorioTemporario dir;
  // As after `ulimit -f 4096` in a shell: SIGXFSZ at its default action would end the program
  // at the limit with no reason given, unless the program ignores it.
  const teste::TResultadoDoPrograma r =
      teste::RodarComLimiteDeTamanho({e.programa}, dir.Caminho(), 4096 * 512);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            Formatar("nao foi possivel escrever no arquivo '%s': File too large\n", e.arquivo));
  EXPECT_EQ(r.saida.find("colunas geradas"), std::string::npos);
  EXPECT_EQ(teste::Arquivos(), std::set<std::string>{}) << "neither the file nor its temporary";
}

TEST_P(Entregavel, StandardOutputThatCannotBeWritten) {
  const TEntregavel& e = GetParam();
  TComo como;
  como.saida = "> /dev/full";
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros,
            "nao foi possivel escrever na saida padrao; a execucao nao pode ser confirmada.\n");
  EXPECT_EQ(Nomes(r.dir), (std::set<std::string>{"entrada", "saida", "erros"}))
      << "no file that looks complete, and no temporary";
}

// A good columns file, from a complete run, laid in the directory of the next.
const fs::path* bom = nullptr;
void CopiarBom(const fs::path& dir) { fs::copy_file(*bom, dir / bom->filename()); }

// A reader of the console that quits early (`| head -c 10`) ends the run by SIGPIPE, at
// whatever point it had reached: the good file is there byte for byte, no temporary beside it.
TEST_P(Entregavel, AReaderThatQuitsLeavesTheGoodFile) {
  const TEntregavel& e = GetParam();
  const TExecucao completa = Rodar(e.programa);
  ASSERT_EQ(completa.status, 0) << completa.erros;
  const fs::path arquivo = completa.dir / e.arquivo;
  bom = &arquivo;
  TComo como;
  como.saida = "| head -c 10 > saida";
  como.preparar = CopiarBom;
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.saida, "\n   10 via");
  EXPECT_EQ(Sha256(r.dir / e.arquivo), e.sha256);
  EXPECT_EQ(Nomes(r.dir), (std::set<std::string>{"entrada", "saida", "erros", e.arquivo}));
}

// Starts `programa` in `dir`, standard input empty, standard output a pipe already full (one
// page, written to the brim), so that its first write there blocks; that comes before the
// columns file is complete. The pipe's read end goes to `leitura`.
pid_t IniciarBloqueado(const char* programa, const fs::path& dir, int& leitura) {
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe falhou");
  fcntl(tubo[1], F_SETPIPE_SZ, 4096);
  fcntl(tubo[1], F_SETFL, O_NONBLOCK);
  const std::string cheio(4096, 'x');
  while (write(tubo[1], cheio.data(), cheio.size()) > 0) {
  }
  fcntl(tubo[1], F_SETFL, 0);
  const std::string onde = dir.string(), entrada = (dir / "entrada").string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork falhou");
  if (pid == 0) {
    const int vazia = open(entrada.c_str(), O_RDONLY);
    if (chdir(onde.c_str()) != 0 || vazia < 0 || dup2(vazia, 0) != 0 || dup2(tubo[1], 1) != 1)
      _exit(126);
    execl(programa, programa, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(tubo[1]);
  leitura = tubo[0];
  return pid;
}

// A run stopped by SIGTERM, SIGINT or SIGHUP while it writes: the good file is there byte for
// byte and its temporary is gone.
TEST_P(Entregavel, AKilledRunLeavesTheGoodFile) {
  const TEntregavel& e = GetParam();
  const TExecucao completa = Rodar(e.programa);
  ASSERT_EQ(completa.status, 0) << completa.erros;
  for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
    const TExecucao r = Diretorio();
    fs::copy_file(completa.dir / e.arquivo, r.dir / e.arquivo);
    int leitura = -1;
    const pid_t pid = IniciarBloqueado(e.programa, r.dir, leitura);
    // Its temporary shows that it is writing.
    bool escrevendo = false;
    for (int i = 0; i < 10000 && !escrevendo; ++i) {
      for (const std::string& nome : Nomes(r.dir))
        escrevendo = escrevendo || nome.find(".parcial.") != std::string::npos;
      if (!escrevendo) usleep(1000);
    }
    EXPECT_TRUE(escrevendo) << sinal;
    kill(pid, sinal);
    // Drained until the run ends: a run whose signals wait for its blocked write to return (as
    // under a thread sanitizer) then gets to them.
    char lixo[4096];
    while (read(leitura, lixo, sizeof lixo) > 0) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(leitura);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sinal) << sinal << ": " << status;
    EXPECT_EQ(Sha256(r.dir / e.arquivo), e.sha256) << sinal;
    EXPECT_EQ(Nomes(r.dir), (std::set<std::string>{"entrada", "saida", e.arquivo})) << sinal;
  }
}

TEST_P(Entregavel, StandardOutputClosed) {
  const TEntregavel& e = GetParam();
  TComo como;
  como.saida = ">&-";
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.erros, "a saida padrao esta fechada; a execucao nao pode ser acompanhada.\n");
  // With descriptor 1 closed, the next file opened could receive that number and collect the
  // program's messages. The refusal therefore has to come before the columns file is created.
  EXPECT_FALSE(fs::exists(r.dir / e.arquivo));
}

TEST_P(Entregavel, StandardInputClosed) {
  const TEntregavel& e = GetParam();
  TComo como;
  como.entrada = "<&-";
  const TExecucao r = Rodar(e.programa, como);
  EXPECT_EQ(r.status, 0) << r.erros;
  EXPECT_NE(r.saida.find("colunas geradas com sucesso"), std::string::npos);
  // Descriptor 0 is free in this run and may go to another file, so the digest shows that the
  // instance still comes out the same.
  EXPECT_EQ(Sha256(r.dir / e.arquivo), e.sha256);
}

// A digest pins the whole columns file, so a deliberate change to the generated instance needs new
// values here.
INSTANTIATE_TEST_SUITE_P(
    Vorel, Entregavel,
    ::testing::Values(
        TEntregavel{VOREL100, "150_3304438.txt",
                    "55ea1d2a3bc20a70c1550fd7999bf3f65a127390629e2331ba9a29d3f26fce01"},
        TEntregavel{VOREL50, "150_1685654.txt",
                    "67d36de4b4ff60e32bfefa7a36eac1dd0f16a2a50e3b880960a58f96d5c00173"}));

TEST(Entregaveis, SameTripsAndTasksDifferentColumns) {
  const TExecucao cem = Rodar(VOREL100);
  const TExecucao cinquenta = Rodar(VOREL50);
  EXPECT_EQ(cem.saida.rfind(Abertura, 0), 0u);
  EXPECT_EQ(cinquenta.saida.rfind(Abertura, 0), 0u);
  // The openings match because trips and tasks are the same; the difference is in the echoed
  // columns and their count.
  EXPECT_NE(cem.saida, cinquenta.saida);
  EXPECT_TRUE(fs::exists(cem.dir / "150_3304438.txt"));
  EXPECT_FALSE(fs::exists(cem.dir / "150_1685654.txt"));
  EXPECT_TRUE(fs::exists(cinquenta.dir / "150_1685654.txt"));
}

}  // namespace
}  // namespace vorel
