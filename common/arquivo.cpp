/*
 * Writes files through one in-memory block over an unbuffered stdio stream, and reads them in
 * blocks of the same size. Small texts gather in the block until Despejar hands them to Gravar,
 * which advances the position and the size. Fechar has to be called for buffered bytes to reach
 * the file, since Abandonar, also run by the destructor, drops them.
 */
#include "common/arquivo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/erro.h"
#include "common/temporario.h"

namespace vorel {

void TArquivo::Abrir(const TSaidaTemporaria& destino) {
  Abandonar();
  nome_ = destino.Destino();
  const int fd = destino.AbrirDescritor();
  errno = 0;
  arquivo_ = fdopen(fd, "w");
  if (arquivo_ == nullptr) {
    // Saved before close, which may change errno; the descriptor is still ours to close when
    // fdopen fails.
    const int codigo = errno;
    close(fd);
    Falhar("abrir o", codigo);
  }
  Preparar();
}

void TArquivo::AbrirComo(const std::string& nome, const char* modo, const std::string& exibido) {
  Abandonar();
  nome_ = exibido;
  errno = 0;
  arquivo_ = std::fopen(nome.c_str(), modo);
  if (arquivo_ == nullptr) Falhar("abrir o", errno);
  Preparar();
}

void TArquivo::Preparar() {
  // The block here is the only buffer: no second copy through stdio's.
  std::setvbuf(arquivo_, nullptr, _IONBF, 0);
  if (!bloco_) bloco_.reset(new char[TamanhoBloco]);
  posicao_ = 0;
  tamanho_.store(0, std::memory_order_relaxed);
}

void TArquivo::Gravar(std::string_view bloco) {
  errno = 0;
  if (std::fwrite(bloco.data(), 1, bloco.size(), arquivo_) != bloco.size())
    Falhar("escrever no", errno != 0 ? errno : EIO);
  posicao_ += static_cast<int64_t>(bloco.size());
  // The size is the furthest point reached: after 100 bytes, a rewind and 30 more, posicao_ is 30
  // and tamanho_ stays 100.
  if (posicao_ > tamanho_.load(std::memory_order_relaxed))
    tamanho_.store(posicao_, std::memory_order_relaxed);
}

void TArquivo::Despejar() {
  const std::string_view bloco(bloco_.get(), usado_);
  // Emptied before the write, so that when Gravar throws a later flush does not send the same
  // bytes again.
  usado_ = 0;
  if (!bloco.empty()) Gravar(bloco);
}

void TArquivo::Escrever(std::string_view texto) {
  // With 65000 of the 65536 bytes used, a text of 600 flushes first and then starts the block; one
  // above 65536 goes straight to Gravar.
  if (texto.size() > TamanhoBloco - usado_) {
    Despejar();
    if (texto.size() > TamanhoBloco) {
      Gravar(texto);
      return;
    }
  }
  texto.copy(bloco_.get() + usado_, texto.size());
  usado_ += texto.size();
}

void TArquivo::EscreverBloco(std::string_view bloco) {
  Despejar();
  if (!bloco.empty()) Gravar(bloco);
}

void TArquivo::VoltarAoInicio() {
  Despejar();
  errno = 0;
  if (std::fseek(arquivo_, 0, SEEK_SET) != 0) Falhar("reposicionar o", errno);
  posicao_ = 0;
}

void TArquivo::Fechar() {
  Despejar();
  std::FILE* arquivo = arquivo_;
  // Cleared before fclose, which ends the stream even when it fails; otherwise Abandonar would
  // close it a second time.
  arquivo_ = nullptr;
  errno = 0;
  if (std::fclose(arquivo) != 0) Falhar("fechar o", errno != 0 ? errno : EIO);
}

void TArquivo::Abandonar() noexcept {
  usado_ = 0;
  if (arquivo_ == nullptr) return;
  std::fclose(arquivo_);
  arquivo_ = nullptr;
}

void TArquivo::Falhar(const char* acao, int codigo) const {
  throw EVorel(Formatar("nao foi possivel %s arquivo '%s': %s", acao, nome_.c_str(),
                        MotivoDoSistema(codigo).c_str()));
}

void Exibir(std::string_view texto) { std::fwrite(texto.data(), 1, texto.size(), stdout); }

// Exibir ignores its write's result, but the stream's error flag stays set, so ferror also finds a
// failure from before this flush.
void VerificarConsole() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    throw EVorel("nao foi possivel escrever na saida padrao; a execucao nao pode ser confirmada.");
}

void GravarArquivo(const std::string& destino, std::string_view texto) {
  TSaidaTemporaria saida(destino);
  TArquivo arquivo;
  arquivo.Abrir(saida);
  arquivo.EscreverBloco(texto);
  arquivo.Fechar();
  // Reached only after Fechar has returned, so a failed write or close throws before the file is
  // concluded.
  saida.Concluir();
}

}  // namespace vorel

namespace vorel {

void LerEmBlocos(const std::string& origem, const std::function<void(std::string_view)>& bloco) {
  errno = 0;
  std::FILE* entrada = std::fopen(origem.c_str(), "rb");
  if (entrada == nullptr)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", origem.c_str(),
                          MotivoDoSistema(errno != 0 ? errno : ENOENT).c_str()));
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> fechar(entrada, std::fclose);
  const auto buffer = std::make_unique<char[]>(TArquivo::TamanhoBloco);
  for (;;) {
    const size_t n = std::fread(buffer.get(), 1, TArquivo::TamanhoBloco, entrada);
    if (n > 0) bloco(std::string_view(buffer.get(), n));
    // A short count means end of file or an error, told apart by ferror below.
    if (n < TArquivo::TamanhoBloco) break;
  }
  if (std::ferror(entrada) != 0)
    throw EVorel(Formatar("nao foi possivel ler o arquivo '%s'", origem.c_str()));
}

std::string LerArquivo(const std::string& caminho) {
  std::string texto;
  LerEmBlocos(caminho, [&texto](std::string_view b) { texto.append(b); });
  return texto;
}

int64_t CopiarArquivo(const std::string& origem, const TSaidaTemporaria& destino) {
  TArquivo saida;
  saida.Abrir(destino);
  LerEmBlocos(origem, [&saida](std::string_view b) { saida.EscreverBloco(b); });
  saida.Fechar();
  return saida.Tamanho();
}

}  // namespace vorel
