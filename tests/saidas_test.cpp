// Every writer of every tool against the outputs that must not be destroyed: a symlink to the
// console (a file, then a pipe), a FIFO, a full device, the input itself, a hard link and a
// symlink to it, and a folder that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Escrever;
using teste::Executar;
using teste::LerArquivo;
using teste::TDiretorioTemporario;
using teste::TSaida;

// The paths go unquoted into shell commands, so they must hold no spaces or shell characters;
// Medir hands Gera straight to execv, which does not search PATH. These strings must stay above
// Escritores, whose rows are built from them at start-up in order of definition.
const std::string Gera = GERA, Verifica = VERIFICA, Mps = MPS, OrLib = ORLIB, Resolve = RESOLVE,
                  Relatorio = RELATORIO;

// One row per writer, with a gap where the output name goes, so the same command can be aimed at
// each kind of target: for the row "solucao", Comando("out") ends in "--solucao out c.txt".
struct TEscritor {
  const char* nome;
  std::string antes, depois;  // the command is antes + output + depois
  bool le_entrada;            // c.txt is one of its inputs
  bool fixo;                  // the same bytes on every run (no time in them)
  std::string Comando(const std::string& saida) const { return antes + saida + depois; }
};

// Comando adds no separator, so the space before and after the output name belongs to these
// strings. The relative names c.txt and s.txt are found in the folder the test prepares for each
// row.
const TEscritor Escritores[] = {
    {.nome = "colunas",
     .antes = Gera + " --silencioso --tarefas 40 --saida ",
     .depois = "",
     .le_entrada = false,
     .fixo = true},
    {.nome = "mps", .antes = Mps + " c.txt ", .depois = "", .le_entrada = true, .fixo = true},
    {.nome = "orlib", .antes = OrLib + " c.txt ", .depois = "", .le_entrada = true, .fixo = true},
    {.nome = "solucao",
     .antes = Resolve + " --cobertura --silencioso --solucao ",
     .depois = " c.txt",
     .le_entrada = true,
     .fixo = true},
    {.nome = "certificado",
     .antes = Resolve + " --cobertura --silencioso --certificado ",
     .depois = " c.txt",
     .le_entrada = true,
     .fixo = true},
    {.nome = "json do resolve",
     .antes = Resolve + " --cobertura --silencioso --json ",
     .depois = " c.txt",
     .le_entrada = true,
     .fixo = false},
    {.nome = "json do verifica",
     .antes = Verifica + " --json ",
     .depois = " c.txt",
     .le_entrada = true,
     .fixo = false},
    {.nome = "pagina",
     .antes = Relatorio + " c.txt --solucao s.txt ",
     .depois = "",
     .le_entrada = true,
     .fixo = true},
};

// Root writes into a read-only folder all the same: the refusal is seen as another user, when
// that user can reach the programs (a build under /root cannot).
std::optional<std::string> ComoOutroUsuario() {
  // Three answers: an empty prefix when the tests already run unprivileged, a setpriv prefix when
  // they run as root, and nullopt when root cannot switch. Callers must test the optional itself,
  // since an empty string is a good answer.
  if (geteuid() != 0) return "";
  const std::string prefixo = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  // A trial run of --help shows at once that setpriv exists and that the other user can execute
  // the program; either failure gives nullopt.
  if (std::system((prefixo + Gera + " --help > /dev/null 2>&1 < /dev/null").c_str()) != 0)
    return std::nullopt;
  return prefixo;
}

bool EhLink(const std::string& nome) {
  // lstat looks at the link itself, where stat would follow it and report the target. A missing
  // name gives false, so a link that was deleted fails the check as well as one replaced by a
  // file.
  struct stat st {};
  return lstat(nome.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The walk is recursive because a partial file may lie beside the real target, as in longe, and
// not beside the name given on the command line.
void SemTemporarios(const fs::path& pasta) {
  for (const auto& e : fs::recursive_directory_iterator(pasta))
    EXPECT_EQ(e.path().filename().string().find(".parcial."), std::string::npos) << e.path();
}

// The inputs are made once, c.txt first because the solver reads it to write s.txt. Each writer
// then works on its own copies in a new folder, so damage done by one cannot hide or cause a
// failure in the next.
TEST(Saidas, NoOutputDestroysWhatItShouldNot) {
  TDiretorioTemporario fixture;
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 40 --saida c.txt").status, 0);
  ASSERT_EQ(Executar(Resolve + " --cobertura --silencioso --solucao s.txt c.txt").status, 0);
  const std::string colunas = LerArquivo("c.txt");
  const std::optional<std::string> outro = ComoOutroUsuario();
  for (const TEscritor& w : Escritores) {
    SCOPED_TRACE(w.nome);
    TDiretorioTemporario dir;
    // The other user of the read-only check further down must be able to enter this folder and
    // read the inputs in it.
    fs::permissions(dir.Caminho(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    for (const char* nome : {"c.txt", "c.txt.json", "s.txt"})
      fs::copy_file(fixture.Caminho() / nome, nome);
    // An ordinary run to a plain file gives the bytes the special targets are compared with. They
    // must not be empty: searching for an empty string succeeds in any text, and the checks below
    // would then prove nothing.
    const TSaida ref = Executar(w.Comando("ref"));
    ASSERT_EQ(ref.status, 0) << ref.erros;
    const std::string esperado = LerArquivo("ref");
    ASSERT_FALSE(esperado.empty());
    // Both names go before the listing is taken, so that base holds only what was there ahead of
    // the runs under test. Removing a name that does not exist is no error, which covers writers
    // that leave no ref.json.
    fs::remove("ref");
    fs::remove("ref.json");
    // What the console or a reader must hold: the whole output, or its first line when it
    // holds the time of the run.
    const std::string marca = w.fixo ? esperado : esperado.substr(0, esperado.find('\n') + 1);
    const std::set<std::string> base = teste::Arquivos();
    // Joins the names a step is expected to add to the base listing. Comparing whole sets catches
    // a stray file as well as a lost one.
    const auto so = [&](std::set<std::string> mais) {
      mais.insert(base.begin(), base.end());
      return mais;
    };

    // The link leads to the writer's own standard output, whatever that is at the time. A writer
    // that renamed a finished file over "out" would leave a plain file there and nothing on the
    // console.
    fs::create_symlink("/proc/self/fd/1", "out");
    TSaida r = Executar(w.Comando("out"));
    EXPECT_EQ(r.status, 0) << r.erros;
    EXPECT_NE(r.saida.find(marca), std::string::npos) << "console em arquivo:\n" << r.saida;
    EXPECT_TRUE(EhLink("out"));
    EXPECT_EQ(teste::Arquivos(), so({"out"}));

    // Braces: Executar's redirections then hold for the whole line.
    std::string em_tubo = "{ ( ";
    em_tubo += w.Comando("out");
    // A pipeline's status is that of its last command, here cat, so the writer's own status is
    // echoed inside the subshell and looked for in the text.
    em_tubo += "; echo rc=$?) | cat; }";
    r = Executar(em_tubo);
    EXPECT_NE(r.saida.find(marca), std::string::npos) << "console em tubo:\n" << r.saida;
    EXPECT_NE(r.saida.find("rc=0\n"), std::string::npos) << r.saida << r.erros;
    EXPECT_TRUE(EhLink("out"));
    EXPECT_EQ(teste::Arquivos(), so({"out"}));
    fs::remove("out");

    // A symlink to a plain file elsewhere: that file is replaced, the link stays.
    fs::create_directory("longe");
    fs::create_symlink("longe/alvo", "perto");
    Escrever("longe/alvo", "antigo");
    r = Executar(w.Comando("perto"));
    EXPECT_EQ(r.status, 0) << r.erros;
    EXPECT_TRUE(EhLink("perto"));
    // Position 0 means the new output starts the file, with nothing of "antigo" before it.
    EXPECT_EQ(LerArquivo("longe/alvo").find(marca), 0u);
    // Only the link is looked up, not the whole listing, because a writer may also leave
    // perto.json, removed below with the rest.
    EXPECT_EQ(teste::Arquivos().count("perto"), 1u);
    SemTemporarios(dir.Caminho());
    fs::remove_all("longe");
    fs::remove("perto");
    fs::remove("perto.json");

    ASSERT_EQ(mkfifo("fila", 0644), 0);
    // Opening a FIFO blocks until both ends are there, so the reader starts first, in the
    // background. The wait lets cat finish before lido is read; it also replaces the line's
    // status, hence the echoed rc.
    r = Executar("{ cat fila > lido & " + w.Comando("fila") + "; echo rc=$?; wait; }");
    EXPECT_NE(r.saida.find("rc=0\n"), std::string::npos) << r.saida << r.erros;
    EXPECT_NE(LerArquivo("lido").find(marca), std::string::npos) << LerArquivo("lido");
    EXPECT_EQ(fs::status("fila").type(), fs::file_type::fifo);
    EXPECT_EQ(teste::Arquivos(), so({"fila", "lido"}));
    fs::remove("fila");
    fs::remove("lido");

    // Each write to /dev/full fails for want of space, and with buffered output the error may show
    // only at the flush or close. The device must still be a device afterwards, as root could have
    // replaced it.
    r = Executar(w.Comando("/dev/full"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.erros.find("'/dev/full'"), std::string::npos) << r.erros;
    EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);

    if (w.le_entrada) {
      fs::create_hard_link("c.txt", "duro");
      fs::create_symlink("c.txt", "mole");
      // Four ways to name one file: the same text, another path, a second name for the same inode,
      // and a symlink. Comparing the names as text would catch only the first.
      for (const char* saida : {"c.txt", "./c.txt", "duro", "mole"}) {
        SCOPED_TRACE(saida);
        r = Executar(w.Comando(saida));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.erros.find("a saida '" + std::string(saida) +
                               "' e o mesmo arquivo que a entrada 'c.txt'; nada foi escrito"),
                  std::string::npos)
            << r.erros;
        EXPECT_EQ(LerArquivo("c.txt"), colunas);
        EXPECT_TRUE(EhLink("mole"));
        EXPECT_EQ(teste::Arquivos(), so({"duro", "mole"}));
      }
      fs::remove("duro");
      fs::remove("mole");
    }

    if (outro) {
      fs::create_directory("ro");
      fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
      // With the write bits gone no entry can be created in ro, so neither the output nor a
      // temporary file may appear. The prefix is empty when the tests are already unprivileged.
      r = Executar(*outro + w.Comando("ro/out"));
      EXPECT_EQ(r.status, 1) << r.saida;
      EXPECT_NE(r.erros.find("'ro/out'"), std::string::npos) << r.erros;
      EXPECT_TRUE(fs::is_empty("ro"));
    }
    EXPECT_EQ(LerArquivo("c.txt"), colunas);
    SemTemporarios(dir.Caminho());
  }
  // The skip comes after the loop because GTEST_SKIP returns from the test: every other check has
  // run by then.
  if (!outro)
    GTEST_SKIP() << "no unprivileged user can run the programs here: the read-only "
                    "folder was not tried";
}

// A gzip file is decompressed into TMPDIR, never beside itself: its folder may be read-only.
TEST(Saidas, AGzipFileInAReadOnlyFolderIsSolved) {
  TDiretorioTemporario dir;
  fs::permissions(dir.Caminho(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory("ro");
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 40 --saida ro/c.txt.gz").status, 0);
  fs::create_directory("trabalho");
  fs::permissions("trabalho", fs::perms::all);
  // The write bits are taken away only after the gzip file is in place, or an unprivileged run
  // could not create it. The folder trabalho is open to all because the other user must write
  // there.
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const std::optional<std::string> outro = ComoOutroUsuario();
  if (!outro) GTEST_SKIP() << "no unprivileged user can run the programs here";
  // The assignment stands before the prefix, so the variable enters setpriv's environment and
  // passes on to the solver; with an empty prefix it applies to the solver directly.
  const TSaida r = Executar("TMPDIR=trabalho " + *outro + Resolve + " --cobertura ro/c.txt.gz");
  EXPECT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(r.Primeira(), "otimo 23965") << r.saida;
  EXPECT_EQ(teste::Arquivos(),
            (std::set<std::string>{"ro", "trabalho", "vazio", "saida.txt", "erros.txt"}));
  EXPECT_TRUE(fs::is_empty("trabalho"));
}

// A pipe cannot take the count's patch: the columns wait in a scratch file of TMPDIR, which goes
// also when the pipe's reader quits halfway (SIGPIPE).
TEST(Saidas, APipeThatClosesLeavesNoScratchFile) {
  TDiretorioTemporario dir;
  fs::create_directory("trabalho");
  const TSaida r = Executar("{ TMPDIR=trabalho " + Gera +
                            " --silencioso --tarefas 80 --saida /dev/stdout | head -c 10; }");
  // Exactly the ten bytes head takes: "80" and its newline make three, "4864" four, and the
  // padding after the count three.
  EXPECT_EQ(r.saida, "80\n4864   ") << r.erros;
  EXPECT_TRUE(fs::is_empty("trabalho"));
}

// The status stays -1 for a child that did not exit by itself, such as one killed by a signal.
struct TGasto {
  int status = -1;
  double segundos = 0;  // processor time, user and system
  long kib = 0;         // largest resident size
};

// Runs the program without a shell, so that the figures are the program's own. wait4 reports on
// this one child, whereas the totals for all children would mix in the earlier cases. The first
// argument must be a path.
TGasto Medir(const std::vector<std::string>& argumentos) {
  const pid_t filho = fork();
  if (filho == 0) {
    const int nulo = open("/dev/null", O_RDWR);
    dup2(nulo, 0);
    dup2(nulo, 1);
    dup2(nulo, 2);
    std::vector<char*> args;
    for (const std::string& a : argumentos) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 fails the caller's check for 0 or 1.
    _exit(127);
  }
  int status = 0;
  struct rusage uso {};
  while (wait4(filho, &status, 0, &uso) < 0 && errno == EINTR) {
  }
  TGasto g;
  g.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Whole seconds and microseconds are summed apart: 1 s 600000 us of user time and 0 s 700000 us
  // of system time give 1 + 1.3 = 2.3.
  g.segundos = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
               static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
  g.kib = uso.ru_maxrss;
  return g;
}

// Not a measurement: a bound every accepted set of parameters must keep, the densest graphs
// (two locations, no cap on the chain) and the largest counts included.
TEST(Saidas, TheEstimateStaysWithinASecondAnd100MB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own time and memory are not the program's";
#endif
  TDiretorioTemporario dir;
  const std::vector<std::vector<std::string>> casos = {
      {"--tarefas", "1000"},
      {"--tarefas", "3000"},
      {"--tarefas", "10000"},
      {"--tarefas", "10000", "--max-tarefas", "2147483647"},
      {"--tarefas", "10000", "--locais", "2", "--garagens", "2"},
      {"--tarefas", "5000", "--locais", "2", "--garagens", "2", "--max-tarefas", "2147483647"},
      {"--tarefas", "10000", "--locais", "500", "--garagens", "500", "--max-tarefas", "999"},
      {"--tarefas", "10000", "--aceite", "50", "--min-tarefas", "-7"},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> args = {Gera, "--estimar"};
    args.insert(args.end(), caso.begin(), caso.end());
    std::string texto;
    for (const std::string& a : caso) texto += a + " ";
    const TGasto g = Medir(args);
    // Either the estimate or its refusal, never a crash.
    EXPECT_TRUE(g.status == 0 || g.status == 1) << texto << g.status;
    // Processor time, not elapsed time, so a busy machine does not fail the bound by making the
    // program wait.
    EXPECT_LT(g.segundos, 1.0) << texto;
    EXPECT_LT(g.kib, 100 * 1024) << texto;
  }
  // Values past the accepted limits are usage errors, status 2, unlike the status 1 allowed above
  // for an estimate that is refused.
  for (const char* opcao : {"--tarefas 10001", "--tarefas 2147483647", "--locais 501"}) {
    const TSaida r = Executar(Gera + " --estimar " + opcao);
    EXPECT_EQ(r.status, 2) << opcao;
    EXPECT_NE(r.erros.find(" aceita ate "), std::string::npos) << r.erros;
    EXPECT_NE(r.erros.find("(vorel-gera --help mostra o uso)\n"), std::string::npos) << r.erros;
  }
}

// A bad option value, in every tool: two lines, the option as typed, status 2, nothing written.
TEST(Saidas, EveryBadOptionValueIsAUsageError) {
  TDiretorioTemporario dir;
  ASSERT_EQ(Executar(Gera + " --silencioso --tarefas 40 --saida c.txt").status, 0);
  struct Caso {
    std::string programa, argumentos, mensagem;
  };
  // The rows mix "--x v" with "--x=v" and keep apart the ways a value can fail: 10001 is a good
  // integer above the option's limit, 99999999999 does not fit in 32 bits, and an empty value
  // after "=" counts as none.
  const Caso casos[] = {
      {"vorel-verifica", "--margem 25:00 c.txt",
       "--margem espera uma hora HH:MM (de 00:00 a 23:59), nao '25:00'"},
      {"vorel-verifica", "--margem abc c.txt",
       "--margem espera uma hora HH:MM (de 00:00 a 23:59), nao 'abc'"},
      {"vorel-verifica", "--garagens x c.txt", "--garagens espera um numero inteiro, nao 'x'"},
      {"vorel-gera", "--tarefas 10001", "--tarefas aceita ate 10000: '10001'"},
      {"vorel-gera", "--locais 99999999999",
       "--locais espera um numero inteiro de 32 bits (de -2147483648 a 2147483647), nao "
       "'99999999999'"},
      {"vorel-gera", "--garagens=tres", "--garagens espera um numero inteiro, nao 'tres'"},
      {"vorel-resolve", "--tempo abc c.txt",
       "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao 'abc'"},
      {"vorel-resolve", "--fios=x c.txt", "--fios espera um numero inteiro, nao 'x'"},
      {"vorel-mps", "--cobertura=sim c.txt m.mps", "--cobertura nao leva valor"},
      {"vorel-orlib", "--formato x c.txt o.txt", "opcao desconhecida: --formato"},
      {"vorel-relatorio", "c.txt --solucao= p.html", "--solucao espera um valor"},
  };
  // The keys are the names the programs print in their messages, so one string both picks the path
  // to run and builds the expected text.
  const std::map<std::string, std::string> programas = {
      {"vorel-verifica", Verifica}, {"vorel-gera", Gera},   {"vorel-resolve", Resolve},
      {"vorel-mps", Mps},           {"vorel-orlib", OrLib}, {"vorel-relatorio", Relatorio}};
  for (const Caso& c : casos) {
    const TSaida r = Executar(programas.at(c.programa) + " " + c.argumentos);
    EXPECT_EQ(r.status, 2) << c.argumentos;
    EXPECT_EQ(r.erros,
              c.programa + ": " + c.mensagem + "\n(" + c.programa + " --help mostra o uso)\n")
        << c.argumentos;
    // m.mps, o.txt and p.html are absent from the set: the refusal must come before any output is
    // created.
    EXPECT_EQ(teste::Arquivos(),
              (std::set<std::string>{"c.txt", "c.txt.json", "vazio", "saida.txt", "erros.txt"}))
        << c.argumentos;
  }
}

}  // namespace
}  // namespace vorel
