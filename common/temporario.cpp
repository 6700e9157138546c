#include "common/temporario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/erro.h"

namespace vorel {
namespace {

// What the signal handler may touch: fixed buffers and lock-free flags, nothing allocated.
constexpr int Vagas = 16;
constexpr size_t MaiorNome = 4096;
char nomes[Vagas][MaiorNome];
std::atomic<bool> ocupadas[Vagas];
std::atomic_flag reservando[Vagas];

extern "C" void AoSinal(int sinal) { EncerrarPorSinal(sinal); }

// A slot holding `nome` for the signal handler; throws when none is free.
int Reservar(const std::string& nome) {
  if (nome.size() >= MaiorNome)
    throw EVorel(Formatar("nome de arquivo longo demais: '%s'", nome.c_str()));
  for (int i = 0; i < Vagas; ++i) {
    if (reservando[i].test_and_set()) continue;
    std::memcpy(nomes[i], nome.c_str(), nome.size() + 1);
    ocupadas[i].store(true);
    return i;
  }
  throw EVorel("arquivos temporarios demais abertos ao mesmo tempo");
}

void Liberar(int vaga) {
  ocupadas[vaga].store(false);
  reservando[vaga].clear();
}

}  // namespace

void EncerrarPorSinal(int sinal) {
  for (int i = 0; i < Vagas; ++i)
    if (ocupadas[i].load()) unlink(nomes[i]);
  _exit(128 + sinal);
}

TSaidaTemporaria::TSaidaTemporaria(std::string destino)
    : destino_(std::move(destino)), alvo_(ResolverAlvo(destino_)) {
  RecusarSeNaoCabe(alvo_);
  if (alvo_.NoLugar()) {
    // Renaming over a device or a pipe would put a plain file in its place, and it holds
    // nothing half-written to remove.
    temporario_ = alvo_.Resolvido;
    direto_ = true;
    return;
  }
  // Beside what the symlinks lead to: the rename then replaces that file, never the link.
  temporario_ = alvo_.Resolvido + ".parcial." + std::to_string(static_cast<long>(getpid()));
  vaga_ = Reservar(temporario_);
}

int TSaidaTemporaria::AbrirDescritor() const {
  int fd = -1;
  errno = 0;
  if (alvo_.Descritor >= 0) {
    // What was shown so far goes first when the descriptor is standard output.
    std::fflush(stdout);
    fd = fcntl(alvo_.Descritor, F_DUPFD_CLOEXEC, 3);
  } else if (direto_) {
    fd = open(temporario_.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    // Never through a link planted under the temporary name.
    fd = open(temporario_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", destino_.c_str(),
                          MotivoDoSistema(errno != 0 ? errno : EIO).c_str()));
  return fd;
}

TSaidaTemporaria::~TSaidaTemporaria() {
  if (direto_) return;
  if (!concluida_) std::remove(temporario_.c_str());
  Liberar(vaga_);
}

void TSaidaTemporaria::Concluir() {
  if (direto_) return;
  if (std::rename(temporario_.c_str(), alvo_.Resolvido.c_str()) != 0)
    throw EVorel(Formatar("nao foi possivel renomear '%s' para '%s': %s", temporario_.c_str(),
                          destino_.c_str(), MotivoDoSistema(errno).c_str()));
  concluida_ = true;
  ocupadas[vaga_].store(false);
}

std::string PastaTemporaria() {
  const char* pasta = std::getenv("TMPDIR");
  return pasta != nullptr && *pasta != '\0' ? pasta : "/tmp";
}

TArquivoDeTrabalho::TArquivoDeTrabalho(const std::string& rotulo) {
  std::string modelo = PastaTemporaria() + "/vorel-" + rotulo + ".XXXXXX";
  errno = 0;
  const int fd = mkstemp(modelo.data());
  if (fd < 0)
    throw EVorel(Formatar("nao foi possivel criar um arquivo de trabalho em '%s': %s",
                          PastaTemporaria().c_str(), MotivoDoSistema(errno).c_str()));
  close(fd);
  caminho_ = modelo;
  try {
    vaga_ = Reservar(caminho_);
  } catch (...) {
    std::remove(caminho_.c_str());
    throw;
  }
}

TArquivoDeTrabalho::~TArquivoDeTrabalho() {
  std::remove(caminho_.c_str());
  Liberar(vaga_);
}

void RemoverTemporariosEmSinais() {
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  // SIGPIPE too: a pipe's reader that quits ends the program as before, now without leaving
  // the scratch file of a column run behind in the temporary folder.
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&acao.sa_mask, sinal);
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(sinal, &acao, nullptr);
}

void FalharNoLimiteDeTamanho() {
  struct sigaction acao {};
  acao.sa_handler = SIG_IGN;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGXFSZ, &acao, nullptr);
}

}  // namespace vorel
