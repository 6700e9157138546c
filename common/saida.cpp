/*
 * Finds what a path really leads to and refuses outputs that cannot or must not be written.
 * ResolverAlvo follows the last name's symlinks one hop per turn, leaving the folder part to
 * realpath, and stops at a file, a missing name, a folder or one of this process's descriptors.
 * RecusarSaidas runs that on the outputs and compares each with the inputs by identity and by
 * resolved path.
 */
#include "common/saida.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/erro.h"

namespace vorel {
namespace {

std::string RealDe(const std::string& pasta, const std::string& caminho) {
  char* real = realpath(pasta.c_str(), nullptr);
  if (real == nullptr)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", caminho.c_str(),
                          MotivoDoSistema(errno).c_str()));
  std::string texto = real;
  std::free(real);
  return texto;
}

// /proc/self/fd, /proc/thread-self/fd and /dev/fd all resolve to one of these.
bool PastaDeDescritores(const std::string& real) {
  // For process 42, "/proc/42/fd" and "/proc/42/task/42/fd" match, but another process's folder
  // does not. The shortest match is the prefix plus "fd", because prefix and suffix share a slash.
  const std::string proprio = Formatar("/proc/%ld/", static_cast<long>(getpid()));
  return real.size() >= proprio.size() + 2 && real.compare(0, proprio.size(), proprio) == 0 &&
         real.compare(real.size() - 3, 3, "/fd") == 0;
}

bool SoDigitos(const std::string& texto) {
  // Nine digits at most, so 999999999 is the largest value and atoi cannot overflow an int.
  if (texto.empty() || texto.size() > 9) return false;
  for (const char c : texto)
    if (c < '0' || c > '9') return false;
  return true;
}

void Preencher(TAlvo& alvo, const struct stat& st) {
  alvo.Existe = true;
  alvo.Modo = st.st_mode;
  alvo.Dispositivo = st.st_dev;
  alvo.Inode = st.st_ino;
}

}  // namespace

bool TAlvo::NoLugar() const {
  // A descriptor counts even when it is open on a plain file.
  return Descritor >= 0 || (Existe && (S_ISCHR(Modo) || S_ISFIFO(Modo) || S_ISSOCK(Modo)));
}

TAlvo ResolverAlvo(const std::string& caminho) {
  TAlvo alvo;
  alvo.Caminho = caminho;
  std::string atual = caminho;
  // Each link costs one turn and the final name another: 39 links in a row still resolve, 40 end
  // in the ELOOP error.
  for (int saltos = 0; saltos < 40; ++saltos) {
    const size_t barra = atual.find_last_of('/');
    const std::string pasta = barra == std::string::npos ? std::string(".")
                              : barra == 0               ? std::string("/")
                                                         : atual.substr(0, barra);
    const std::string nome = barra == std::string::npos ? atual : atual.substr(barra + 1);
    const std::string real = RealDe(pasta, caminho);
    if (nome.empty() || nome == "." || nome == "..") {
      // Names a folder: what it is, the caller refuses.
      alvo.Resolvido = RealDe(atual, caminho);
      struct stat st {};
      if (stat(alvo.Resolvido.c_str(), &st) == 0) Preencher(alvo, st);
      return alvo;
    }
    // Checked before lstat, because these entries are themselves symlinks whose text, for a pipe,
    // is not a usable path.
    if (PastaDeDescritores(real) && SoDigitos(nome)) {
      alvo.Descritor = std::atoi(nome.c_str());
      struct stat st {};
      if (fstat(alvo.Descritor, &st) != 0)
        throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", caminho.c_str(),
                              MotivoDoSistema(errno).c_str()));
      Preencher(alvo, st);
      return alvo;
    }
    const std::string completo = real == "/" ? "/" + nome : real + "/" + nome;
    struct stat st {};
    // lstat sees the link itself. A missing name is a valid new output, also at the end of a
    // dangling link, and keeps Existe false.
    if (lstat(completo.c_str(), &st) != 0) {
      if (errno != ENOENT)
        throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", caminho.c_str(),
                              MotivoDoSistema(errno).c_str()));
      alvo.Resolvido = completo;
      return alvo;
    }
    if (!S_ISLNK(st.st_mode)) {
      alvo.Resolvido = completo;
      Preencher(alvo, st);
      return alvo;
    }
    char destino[PATH_MAX];
    const ssize_t n = readlink(completo.c_str(), destino, sizeof destino - 1);
    if (n < 0)
      throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", caminho.c_str(),
                            MotivoDoSistema(errno).c_str()));
    // readlink adds no terminator, so the length comes from n.
    const std::string alvo_do_link(destino, static_cast<size_t>(n));
    // A relative target starts at the link's own folder: "/a/b" pointing to "../c" becomes
    // "/a/../c", which the next turn reduces to "/c".
    atual = alvo_do_link.front() == '/' ? alvo_do_link : real + "/" + alvo_do_link;
  }
  throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", caminho.c_str(),
                        MotivoDoSistema(ELOOP).c_str()));
}

void RecusarSeNaoCabe(const TAlvo& alvo) {
  if (alvo.Existe && S_ISDIR(alvo.Modo))
    throw EVorel(Formatar("'%s' e uma pasta; espera-se um nome de arquivo", alvo.Caminho.c_str()));
  // A disk or a partition: never what a tool's output means.
  if (alvo.Existe && S_ISBLK(alvo.Modo))
    throw EVorel(Formatar("'%s' e um dispositivo de blocos; o vorel nao escreve nele",
                          alvo.Caminho.c_str()));
}

std::string PastaDoAlvo(const TAlvo& alvo) {
  const size_t barra = alvo.Resolvido.find_last_of('/');
  // "/x" gives "/" and "/a/x" gives "/a"; the empty Resolvido of a descriptor gives an empty
  // string.
  return barra == 0 ? "/" : alvo.Resolvido.substr(0, barra);
}

void RecusarSaidas(const std::vector<std::string>& saidas,
                   const std::vector<std::string>& entradas) {
  for (const std::string& saida : saidas) {
    if (saida.empty()) continue;
    const TAlvo s = ResolverAlvo(saida);
    RecusarSeNaoCabe(s);
    for (const std::string& entrada : entradas) {
      if (entrada.empty()) continue;
      struct stat st {};
      // Device and inode catch hard links and open descriptors. The path comparison also covers
      // files that do not exist yet; a descriptor output skips it, having no resolved path.
      const bool mesmo = (s.Existe && stat(entrada.c_str(), &st) == 0 &&
                          st.st_dev == s.Dispositivo && st.st_ino == s.Inode) ||
                         (s.Descritor < 0 && ResolverAlvo(entrada).Resolvido == s.Resolvido);
      if (mesmo)
        throw EVorel(
            Formatar("a saida '%s' e o mesmo arquivo que a entrada '%s'; nada foi "
                     "escrito",
                     saida.c_str(), entrada.c_str()));
    }
  }
}

}  // namespace vorel
