#include "arquivo.h"

#include <cerrno>

#include "erro.h"

namespace vorel {

TArquivo::~TArquivo() { Abandonar(); }

void TArquivo::Abandonar() noexcept {
  if (arquivo_ != nullptr) std::fclose(arquivo_);
  arquivo_ = nullptr;
  usado_ = 0;
}

void TArquivo::Abrir(const std::string& nome, const char* modo) {
  nome_ = nome;
  errno = 0;
  arquivo_ = std::fopen(nome.c_str(), modo);
  if (arquivo_ == nullptr) Falhar("abrir o", errno);
  // The buffer here is the only one: no second copy through stdio's.
  std::setvbuf(arquivo_, nullptr, _IONBF, 0);
  if (!buffer_) buffer_ = std::make_unique<char[]>(TamanhoBuffer);
  usado_ = 0;
}

void TArquivo::Despejar() {
  if (usado_ == 0) return;
  const std::string_view dados(buffer_.get(), usado_);
  usado_ = 0;
  EscreverDireto(dados);
}

void TArquivo::EscreverDireto(std::string_view texto) {
  errno = 0;
  if (std::fwrite(texto.data(), 1, texto.size(), arquivo_) != texto.size())
    Falhar("escrever no", errno != 0 ? errno : EIO);
}

void TArquivo::VoltarAoInicio() {
  Despejar();
  errno = 0;
  if (std::fseek(arquivo_, 0, SEEK_SET) != 0) Falhar("reposicionar o", errno);
}

void TArquivo::Fechar() {
  Despejar();
  std::FILE* arquivo = arquivo_;
  arquivo_ = nullptr;
  errno = 0;
  if (std::fclose(arquivo) != 0) Falhar("fechar o", errno != 0 ? errno : EIO);
}

void TArquivo::Falhar(const char* acao, int codigo) const {
  throw EVorel(Formatar("nao foi possivel %s arquivo '%s': %s", acao, nome_.c_str(),
                        MotivoDoSistema(codigo).c_str()));
}

void Exibir(std::string_view texto) { std::fwrite(texto.data(), 1, texto.size(), stdout); }

bool ConsoleComFalha() { return std::fflush(stdout) != 0 || std::ferror(stdout) != 0; }

}  // namespace vorel
