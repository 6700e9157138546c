#include "arquivo.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "erro.h"

namespace vorel {

TArquivo::TArquivo()
    : blocos_(TamanhoBloco, [this](std::string_view bloco) { Gravar(bloco); }, false) {}

void TArquivo::Abrir(const std::string& nome, const char* modo) {
  Abandonar();
  nome_ = nome;
  errno = 0;
  arquivo_ = std::fopen(nome.c_str(), modo);
  if (arquivo_ == nullptr) Falhar("abrir o", errno);
  // The blocks are the only buffer: no second copy through stdio's.
  std::setvbuf(arquivo_, nullptr, _IONBF, 0);
}

void TArquivo::Gravar(std::string_view bloco) {
  errno = 0;
  if (std::fwrite(bloco.data(), 1, bloco.size(), arquivo_) != bloco.size())
    Falhar("escrever no", errno != 0 ? errno : EIO);
}

void TArquivo::Escrever(std::string_view texto) {
  while (!texto.empty()) {
    const size_t parte = std::min(texto.size(), TamanhoBloco);
    texto.copy(blocos_.Reservar(parte), parte);
    blocos_.Avancar(parte);
    texto.remove_prefix(parte);
  }
}

void TArquivo::VoltarAoInicio() {
  blocos_.Concluir();
  errno = 0;
  if (std::fseek(arquivo_, 0, SEEK_SET) != 0) Falhar("reposicionar o", errno);
}

void TArquivo::Fechar() {
  blocos_.Concluir();
  blocos_.Parar();
  std::FILE* arquivo = arquivo_;
  arquivo_ = nullptr;
  errno = 0;
  if (std::fclose(arquivo) != 0) Falhar("fechar o", errno != 0 ? errno : EIO);
}

void TArquivo::Abandonar() noexcept {
  blocos_.Parar();
  if (arquivo_ == nullptr) return;
  std::fclose(arquivo_);
  arquivo_ = nullptr;
}

void TArquivo::Falhar(const char* acao, int codigo) const {
  throw EVorel(Formatar("nao foi possivel %s arquivo '%s': %s", acao, nome_.c_str(),
                        MotivoDoSistema(codigo).c_str()));
}

void Exibir(std::string_view texto) { std::fwrite(texto.data(), 1, texto.size(), stdout); }

void VerificarConsole() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    throw EVorel("nao foi possivel escrever na saida padrao; a execucao nao pode ser confirmada.");
}

TConsoleCalado::TConsoleCalado() {
  std::fflush(stdout);
  salvo_ = dup(1);
  const int nulo = open("/dev/null", O_WRONLY);
  if (nulo >= 0) {
    dup2(nulo, 1);
    close(nulo);
  }
}

TConsoleCalado::~TConsoleCalado() {
  std::fflush(stdout);
  if (salvo_ >= 0) {
    dup2(salvo_, 1);
    close(salvo_);
  }
}

}  // namespace vorel
