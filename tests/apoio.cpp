/*
 * Gives the tests a scratch directory, small file helpers and two ways to run a program: through
 * the shell, or by fork and exec under a file size limit. The helpers use relative names, so a
 * TDiretorioTemporario should be alive first, to keep their files out of the caller's directory.
 */
#include "tests/apoio.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "common/sorteio.h"

namespace vorel::teste {

TDiretorioTemporario::TDiretorioTemporario() : anterior_(std::filesystem::current_path()) {
  std::string modelo = (std::filesystem::temp_directory_path() / "vorel-XXXXXX").string();
  // mkdtemp replaces the X's in place, so modelo holds the real name afterwards.
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
  std::filesystem::current_path(caminho_);
}

TDiretorioTemporario::~TDiretorioTemporario() {
  std::error_code erro;
  // Steps out before removing the directory; the error_code forms keep a failure from throwing out
  // of the destructor.
  std::filesystem::current_path(anterior_, erro);
  std::filesystem::remove_all(caminho_, erro);
}

std::string Triangulos() {
  std::string t = "9\n18        \n1 1 1.000000\n";
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const int b = 3 * k;
    // For k = 1, b is 3 and columns 7 to 12 are {4,5} {4,6} {5,6} {4} {5} {6}.
    for (const auto& [x, y] : {std::pair{1, 2}, {1, 3}, {2, 3}})
      t += std::to_string(++n) + " 1 1 60 2 " + std::to_string(b + x) + " " +
           std::to_string(b + y) + "\n";
    for (int x = 1; x <= 3; ++x)
      t += std::to_string(++n) + " 1 1 60 1 " + std::to_string(b + x) + "\n";
  }
  return t;
}

TSaida Executar(const std::string& comando) {
  // This file and the two outputs stay in the working directory, so Arquivos lists them as well.
  Escrever("vazio", "");
  const int status = std::system((comando + " < vazio > saida.txt 2> erros.txt").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, LerArquivo("saida.txt"),
          LerArquivo("erros.txt")};
}

// A file that cannot be opened gives an empty text, just as an empty file does.
std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

void Escrever(const std::filesystem::path& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary) << texto;
}

std::set<std::string> Arquivos() {
  std::set<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator("."))
    nomes.insert(e.path().filename().string());
  return nomes;
}

namespace {

std::string LerTudo(std::FILE* arquivo) {
  std::string texto;
  // The child wrote through the same file offset, which now stands at the end of its output.
  std::rewind(arquivo);
  char bloco[4096];
  for (size_t n; (n = std::fread(bloco, 1, sizeof bloco, arquivo)) > 0;) texto.append(bloco, n);
  std::fclose(arquivo);
  return texto;
}

}  // namespace

TResultadoDoPrograma RodarComLimiteDeTamanho(const std::vector<std::string>& argumentos,
                                             const std::filesystem::path& pasta, uint64_t limite) {
  std::FILE* const console[] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
  for (std::FILE* f : console) {
    if (f == nullptr) throw std::runtime_error("tmpfile falhou");
    fcntl(fileno(f), F_SETFD, FD_CLOEXEC);  // the copies on 0, 1 and 2 stay open
  }
  // Built before the fork, since allocating is not async-signal-safe; the pointers borrow from
  // argumentos.
  std::vector<char*> argv;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string onde = pasta.string();
  struct rlimit tamanho {};
  getrlimit(RLIMIT_FSIZE, &tamanho);
  // Only the soft limit changes; a value above the hard one makes the child exit with 126.
  tamanho.rlim_cur = static_cast<rlim_t>(limite);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork falhou");
  if (pid == 0) {
    // Only async-signal-safe calls until the exec.
    struct sigaction padrao {};
    // An ignored signal and the signal mask both survive an exec, so each is reset here.
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    sigset_t nenhum;
    sigemptyset(&nenhum);
    if (sigaction(SIGXFSZ, &padrao, nullptr) != 0 ||
        sigprocmask(SIG_SETMASK, &nenhum, nullptr) != 0 || chdir(onde.c_str()) != 0)
      _exit(126);
    for (int fd = 0; fd < 3; ++fd)
      if (dup2(fileno(console[fd]), fd) != fd) _exit(126);
    if (setrlimit(RLIMIT_FSIZE, &tamanho) != 0) _exit(126);
    // No PATH search, and a relative program name is resolved from pasta, after the chdir.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) != pid)
    if (errno != EINTR) throw std::runtime_error("waitpid falhou");
  TResultadoDoPrograma r;
  // On Linux, a program ended by SIGXFSZ (25) gives 153.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fclose(console[0]);
  r.saida = LerTudo(console[1]);
  r.erros = LerTudo(console[2]);
  return r;
}

// The caller must compare with its own Sortear(1000), as another range would give another number.
int32_t ProximoSorteio() {
  Semear(5);
  Sortear(1000);
  const int32_t proximo = Sortear(1000);
  Semear(5);
  Sortear(1000);
  return proximo;
}

}  // namespace vorel::teste
