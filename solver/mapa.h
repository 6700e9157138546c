// A columns file mapped read only, for the loader and the passes over a file too large to hold.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/erro.h"

namespace vorel {

// The file mapped read only; pages already parsed are handed back as the threads move on, so
// that the mapping does not count against the memory the solver holds.
class TArquivoMapeado {
 public:
  explicit TArquivoMapeado(const std::string& nome) {
    const int fd = open(nome.c_str(), O_RDONLY);
    if (fd < 0)
      throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(errno).c_str()));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int e = errno;
      close(fd);
      throw EVorel(Formatar("nao foi possivel ler o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(e).c_str()));
    }
    tamanho_ = static_cast<size_t>(st.st_size);
    if (tamanho_ > 0) {
      void* p = mmap(nullptr, tamanho_, PROT_READ, MAP_PRIVATE, fd, 0);
      const int e = errno;
      close(fd);
      if (p == MAP_FAILED)
        throw EVorel(Formatar("nao foi possivel ler o arquivo '%s': %s", nome.c_str(),
                              MotivoDoSistema(e).c_str()));
      dados_ = static_cast<const char*>(p);
      madvise(p, tamanho_, MADV_SEQUENTIAL);
    } else {
      close(fd);
    }
  }
  ~TArquivoMapeado() {
    if (dados_ != nullptr) munmap(const_cast<char*>(dados_), tamanho_);
  }
  TArquivoMapeado(const TArquivoMapeado&) = delete;
  TArquivoMapeado& operator=(const TArquivoMapeado&) = delete;
  const char* Dados() const { return dados_; }
  size_t Tamanho() const { return tamanho_; }
  // Drops the pages wholly inside [de, ate) from this process.
  void Liberar(const char* de, const char* ate) const {
    const size_t pagina = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t a = (static_cast<size_t>(de - dados_) + pagina - 1) / pagina * pagina;
    const size_t b = static_cast<size_t>(ate - dados_) / pagina * pagina;
    if (b > a) madvise(const_cast<char*>(dados_) + a, b - a, MADV_DONTNEED);
  }

 private:
  const char* dados_ = nullptr;
  size_t tamanho_ = 0;
};

}  // namespace vorel
