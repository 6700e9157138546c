#include "common/temporario.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "common/arquivo.h"
#include "common/erro.h"

namespace vorel {
namespace {

// What the signal handler may touch: fixed buffers and lock-free flags, nothing allocated.
constexpr int Vagas = 16;
constexpr size_t MaiorNome = 4096;
char nomes[Vagas][MaiorNome];
std::atomic<bool> ocupadas[Vagas];
std::atomic_flag reservando[Vagas];
// Steps a signal must not cut in two (a temporary created but not yet listed, a set of outputs
// half renamed): while any runs, a signal that ends the program waits.
std::atomic<int> adiando{0};

constexpr int SinaisQueRemovem[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// While it lives, this thread holds those signals off and a handler on any other thread waits.
class TSemInterrupcao {
 public:
  TSemInterrupcao() {
    sigset_t sinais;
    sigemptyset(&sinais);
    for (const int sinal : SinaisQueRemovem) sigaddset(&sinais, sinal);
    pthread_sigmask(SIG_BLOCK, &sinais, &antes_);
    ++adiando;
  }
  ~TSemInterrupcao() {
    --adiando;
    pthread_sigmask(SIG_SETMASK, &antes_, nullptr);
  }
  TSemInterrupcao(const TSemInterrupcao&) = delete;
  TSemInterrupcao& operator=(const TSemInterrupcao&) = delete;

 private:
  sigset_t antes_;
};

extern "C" void AoSinal(int sinal) { EncerrarPorSinal(sinal); }

// A slot holding `nome` for the signal handler, not yet removed by it (Ativar); throws when
// none is free.
int Reservar(const std::string& nome) {
  if (nome.size() >= MaiorNome)
    throw EVorel(Formatar("nome de arquivo longo demais: '%s'", nome.c_str()));
  for (int i = 0; i < Vagas; ++i) {
    if (reservando[i].test_and_set()) continue;
    std::memcpy(nomes[i], nome.c_str(), nome.size() + 1);
    return i;
  }
  throw EVorel("arquivos temporarios demais abertos ao mesmo tempo");
}

// Only a file this process holds: a temporary another run holds is never the handler's.
void Ativar(int vaga) { ocupadas[vaga].store(true); }

void Liberar(int vaga) {
  ocupadas[vaga].store(false);
  reservando[vaga].clear();
}

// The temporary of the resolved path `real`: fixed in length, the same on every run for one
// output (so that a run finds what a dead one left), and told apart by a hash of the name
// (64-bit FNV-1a), which needs no room beyond what any legal name leaves.
std::string NomeDoTemporario(const std::string& real, const char* papel) {
  const size_t barra = real.find_last_of('/');
  uint64_t h = 14695981039346656037ull;
  for (size_t i = barra + 1; i < real.size(); ++i) {
    h ^= static_cast<unsigned char>(real[i]);
    h *= 1099511628211ull;
  }
  const bool propria = std::strcmp(papel, "parcial") == 0;
  return real.substr(0, barra + 1) +
         Formatar("vorel.parcial.%016llx%s%s", static_cast<unsigned long long>(h),
                  propria ? "" : ".", propria ? "" : papel);
}

// A name the folder cannot hold is refused now rather than at the rename, after the run.
void RecusarNomeLongo(const TAlvo& alvo) {
  const size_t barra = alvo.Resolvido.find_last_of('/');
  const long maior = pathconf(PastaDoAlvo(alvo).c_str(), _PC_NAME_MAX);
  if (alvo.Resolvido.size() - barra - 1 > static_cast<size_t>(maior > 0 ? maior : NAME_MAX))
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", alvo.Caminho.c_str(),
                          MotivoDoSistema(ENAMETOOLONG).c_str()));
}

// The process holding the lock on `fd`'s file, as /proc/locks tells it; 0 when it does not.
long DonoDaTrava(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  std::FILE* travas = std::fopen("/proc/locks", "re");
  if (travas == nullptr) return 0;
  char linha[256];
  long dono = 0;
  while (dono == 0 && std::fgets(linha, sizeof linha, travas) != nullptr) {
    char tipo[16] = {};
    long pid = 0;
    unsigned maior = 0, menor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(linha, "%*d: %15s %*s %*s %ld %x:%x:%llu", tipo, &pid, &maior, &menor,
                    &inode) == 5 &&
        std::strcmp(tipo, "FLOCK") == 0 && inode == st.st_ino && maior == major(st.st_dev) &&
        menor == minor(st.st_dev))
      dono = pid;
  }
  std::fclose(travas);
  return dono;
}

}  // namespace

void EncerrarPorSinal(int sinal) {
  const struct timespec espera = {0, 1'000'000};
  while (adiando.load() > 0) nanosleep(&espera, nullptr);
  for (int i = 0; i < Vagas; ++i)
    if (ocupadas[i].load()) unlink(nomes[i]);
  _exit(128 + sinal);
}

TSaidaTemporaria::TSaidaTemporaria(std::string destino, const char* papel)
    : destino_(std::move(destino)), alvo_(ResolverAlvo(destino_)) {
  RecusarSeNaoCabe(alvo_);
  if (alvo_.NoLugar()) {
    // Renaming over a device or a pipe would put a plain file in its place, and it holds
    // nothing half-written to remove.
    temporario_ = alvo_.Resolvido;
    direto_ = true;
    return;
  }
  RecusarNomeLongo(alvo_);
  // Beside what the symlinks lead to: the rename then replaces that file, never the link.
  temporario_ = NomeDoTemporario(alvo_.Resolvido, papel);
  vaga_ = Reservar(temporario_);
  // Created and listed for the handler in one step: a signal between the two would leave it.
  const TSemInterrupcao sem_interrupcao;
  try {
    Travar();
  } catch (...) {
    Liberar(vaga_);
    throw;
  }
  Ativar(vaga_);
}

void TSaidaTemporaria::Travar() {
  const auto falha = [this](int codigo) {
    return EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", destino_.c_str(),
                           MotivoDoSistema(codigo).c_str()));
  };
  // A writer that ends renames or removes its temporary before it lets the lock go: a lock
  // taken on a file no longer under the name is taken again on what the name holds now.
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    errno = 0;
    // Never through a link planted under the temporary name.
    const int fd = open(temporario_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw falha(errno != 0 ? errno : EIO);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int codigo = errno;
      const long dono = codigo == EWOULDBLOCK ? DonoDaTrava(fd) : 0;
      close(fd);
      if (codigo != EWOULDBLOCK) throw falha(codigo);
      throw EVorel(Formatar("'%s' ja esta sendo escrito por outra execucao do vorel%s",
                            destino_.c_str(),
                            dono > 0 ? Formatar(" (processo %ld)", dono).c_str() : ""));
    }
    struct stat aberto {};
    struct stat nome {};
    if (fstat(fd, &aberto) != 0 || lstat(temporario_.c_str(), &nome) != 0 ||
        aberto.st_dev != nome.st_dev || aberto.st_ino != nome.st_ino) {
      close(fd);
      continue;
    }
    // Ours to empty only when nothing else shares it: a temporary is one plain file.
    if (!S_ISREG(aberto.st_mode) || aberto.st_nlink != 1) {
      close(fd);
      throw EVorel(Formatar("'%s' nao e um temporario do vorel; remova-o para escrever '%s'",
                            temporario_.c_str(), destino_.c_str()));
    }
    // One a dead writer left (SIGKILL) goes now, however large.
    if (ftruncate(fd, 0) != 0) {
      const int codigo = errno;
      close(fd);
      throw falha(codigo);
    }
    trava_ = fd;
    return;
  }
  throw falha(EAGAIN);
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
  } else if (ftruncate(trava_, 0) == 0 && lseek(trava_, 0, SEEK_SET) == 0) {
    // A duplicate: closing it leaves the lock, which the first descriptor holds, in place.
    fd = fcntl(trava_, F_DUPFD_CLOEXEC, 3);
  }
  if (fd < 0)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", destino_.c_str(),
                          MotivoDoSistema(errno != 0 ? errno : EIO).c_str()));
  return fd;
}

TSaidaTemporaria::~TSaidaTemporaria() {
  if (direto_) return;
  if (!concluida_) {
    // Removed while still locked: no other run can have taken the name meanwhile.
    ocupadas[vaga_].store(false);
    unlink(temporario_.c_str());
  }
  if (trava_ >= 0) close(trava_);
  Liberar(vaga_);
}

void TSaidaTemporaria::Concluir() {
  if (direto_) return;
  // Off the handler's list first: once renamed, the name may be another run's temporary.
  ocupadas[vaga_].store(false);
  if (std::rename(temporario_.c_str(), alvo_.Resolvido.c_str()) != 0) {
    const int codigo = errno;
    ocupadas[vaga_].store(true);
    throw EVorel(Formatar("nao foi possivel renomear '%s' para '%s': %s", temporario_.c_str(),
                          destino_.c_str(), MotivoDoSistema(codigo).c_str()));
  }
  concluida_ = true;
  close(trava_);
  trava_ = -1;
}

struct TConjuntoDeSaidas::TItem {
  std::unique_ptr<TSaidaTemporaria> Saida;
  std::string Nome;  // as given
  enum class TEstado { Pendente, Escrita, Falhou } Estado = TEstado::Pendente;
  std::string Falha;
};

namespace {
TConjuntoDeSaidas* aberto = nullptr;
}  // namespace

TConjuntoDeSaidas::TConjuntoDeSaidas(const std::vector<std::string>& destinos) {
  for (const std::string& d : destinos) {
    if (d.empty()) continue;
    // Before its temporary is made: the second would find the first's locked.
    const TAlvo alvo = ResolverAlvo(d);
    for (const TItem& i : itens_)
      if (!alvo.NoLugar() && i.Saida->Alvo().Resolvido == alvo.Resolvido)
        throw EVorel(Formatar("as saidas '%s' e '%s' sao o mesmo arquivo; nada foi escrito",
                              i.Nome.c_str(), d.c_str()));
    TItem item;
    item.Saida = std::make_unique<TSaidaTemporaria>(d);
    item.Nome = d;
    itens_.push_back(std::move(item));
  }
  anterior_ = aberto;
  aberto = this;
}

TConjuntoDeSaidas::~TConjuntoDeSaidas() { aberto = anterior_; }

TConjuntoDeSaidas* TConjuntoDeSaidas::Aberto() { return aberto; }

const TConjuntoDeSaidas::TItem& TConjuntoDeSaidas::Item(const std::string& destino) const {
  for (const TItem& i : itens_)
    if (i.Nome == destino) return i;
  throw std::logic_error("saida fora do conjunto: " + destino);
}

TConjuntoDeSaidas::TItem& TConjuntoDeSaidas::Item(const std::string& destino) {
  return const_cast<TItem&>(std::as_const(*this).Item(destino));
}

bool TConjuntoDeSaidas::Tem(const std::string& destino) const {
  for (const TItem& i : itens_)
    if (i.Nome == destino) return true;
  return false;
}

const TSaidaTemporaria& TConjuntoDeSaidas::Saida(const std::string& destino) const {
  return *Item(destino).Saida;
}

void TConjuntoDeSaidas::Escrever(const std::string& destino,
                                 const std::function<void(const TSaidaTemporaria&)>& escrever) {
  TItem& i = Item(destino);
  try {
    escrever(*i.Saida);
    i.Estado = TItem::TEstado::Escrita;
  } catch (const EVorel& e) {
    i.Estado = TItem::TEstado::Falhou;
    i.Falha = e.what();
    // On a full disk the half-written file's room goes to the outputs still to come.
    if (!i.Saida->Direto()) {
      try {
        close(i.Saida->AbrirDescritor());
      } catch (const EVorel&) {
        // Only room given back; the failure kept is the write's.
      }
    }
  }
}

void TConjuntoDeSaidas::EscreverTexto(const std::string& destino, std::string_view texto) {
  Escrever(destino, [texto](const TSaidaTemporaria& saida) {
    TArquivo arquivo;
    arquivo.Abrir(saida);
    arquivo.EscreverBloco(texto);
    arquivo.Fechar();
  });
}

bool TConjuntoDeSaidas::Escrita(const std::string& destino) const {
  return Tem(destino) && Item(destino).Estado == TItem::TEstado::Escrita;
}

std::vector<std::string> TConjuntoDeSaidas::Falhas() const {
  std::vector<std::string> falhas;
  for (const TItem& i : itens_)
    if (i.Estado == TItem::TEstado::Falhou) falhas.push_back(i.Falha);
  return falhas;
}

std::vector<std::string> TConjuntoDeSaidas::Concluir() {
  const TSemInterrupcao sem_interrupcao;
  // The earlier files go before the new ones come: a reader meanwhile sees part of one run,
  // never two runs side by side.
  for (TItem& i : itens_) {
    if (i.Saida->Direto() || i.Estado == TItem::TEstado::Escrita) continue;
    const std::string& real = i.Saida->Alvo().Resolvido;
    struct stat st {};
    if (lstat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || unlink(real.c_str()) == 0 ||
        errno == ENOENT)
      continue;
    const std::string motivo = MotivoDoSistema(errno);
    if (i.Estado == TItem::TEstado::Pendente) {
      i.Estado = TItem::TEstado::Falhou;
      i.Falha = Formatar("nao foi possivel remover '%s', de uma execucao anterior: %s",
                         i.Nome.c_str(), motivo.c_str());
    }
  }
  for (TItem& i : itens_) {
    if (i.Estado != TItem::TEstado::Escrita) continue;
    try {
      i.Saida->Concluir();
    } catch (const EVorel& e) {
      i.Estado = TItem::TEstado::Falhou;
      i.Falha = e.what();
    }
  }
  return Falhas();
}

std::string PastaTemporaria() {
  const char* pasta = std::getenv("TMPDIR");
  return pasta != nullptr && *pasta != '\0' ? pasta : "/tmp";
}

TArquivoDeTrabalho::TArquivoDeTrabalho(const std::string& rotulo) {
  std::string modelo = PastaTemporaria() + "/vorel-" + rotulo + ".XXXXXX";
  const TSemInterrupcao sem_interrupcao;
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
  Ativar(vaga_);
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
  for (const int sinal : SinaisQueRemovem) sigaddset(&acao.sa_mask, sinal);
  for (const int sinal : SinaisQueRemovem) sigaction(sinal, &acao, nullptr);
}

void FalharNoLimiteDeTamanho() {
  struct sigaction acao {};
  acao.sa_handler = SIG_IGN;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGXFSZ, &acao, nullptr);
}

}  // namespace vorel
