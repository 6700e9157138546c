#include "common/temporario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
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

}  // namespace

void EncerrarPorSinal(int sinal) {
  for (int i = 0; i < Vagas; ++i)
    if (ocupadas[i].load()) unlink(nomes[i]);
  _exit(128 + sinal);
}

TSaidaTemporaria::TSaidaTemporaria(std::string destino)
    : destino_(std::move(destino)),
      temporario_(destino_ + ".parcial." + std::to_string(static_cast<long>(getpid()))) {
  if (NoLugar(destino_)) {
    temporario_ = destino_;
    direto_ = true;
    return;
  }
  if (temporario_.size() >= MaiorNome)
    throw EVorel(Formatar("nome de arquivo longo demais: '%s'", destino_.c_str()));
  for (int i = 0; i < Vagas && vaga_ < 0; ++i) {
    if (reservando[i].test_and_set()) continue;
    std::memcpy(nomes[i], temporario_.c_str(), temporario_.size() + 1);
    ocupadas[i].store(true);
    vaga_ = i;
  }
  if (vaga_ < 0) throw EVorel("arquivos temporarios demais abertos ao mesmo tempo");
}

bool TSaidaTemporaria::NoLugar(const std::string& destino) {
  // A device or a pipe (/dev/null, /dev/stdout) is written as it is: renaming over it would
  // put a plain file in its place, and it holds nothing half-written to remove.
  struct stat st {};
  return stat(destino.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

TSaidaTemporaria::~TSaidaTemporaria() {
  if (direto_) return;
  if (!concluida_) std::remove(temporario_.c_str());
  ocupadas[vaga_].store(false);
  reservando[vaga_].clear();
}

void TSaidaTemporaria::Concluir() {
  if (direto_) return;
  if (std::rename(temporario_.c_str(), destino_.c_str()) != 0)
    throw EVorel(Formatar("nao foi possivel renomear '%s' para '%s': %s", temporario_.c_str(),
                          destino_.c_str(), MotivoDoSistema(errno).c_str()));
  concluida_ = true;
  ocupadas[vaga_].store(false);
}

void RemoverTemporariosEmSinais() {
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&acao.sa_mask, sinal);
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP}) sigaction(sinal, &acao, nullptr);
}

void FalharNoLimiteDeTamanho() {
  struct sigaction acao {};
  acao.sa_handler = SIG_IGN;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGXFSZ, &acao, nullptr);
}

}  // namespace vorel
