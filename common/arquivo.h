// Output files whose every failure is reported: opening, each write, the rewind and the close
// throw EVorel naming the file and the system's reason. Writes are gathered in a large buffer
// and handed to the system in big blocks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vorel {

class TArquivo {
 public:
  TArquivo() = default;
  TArquivo(const TArquivo&) = delete;
  TArquivo& operator=(const TArquivo&) = delete;
  // Closes an open file without flushing what is buffered: a file abandoned on an error path
  // keeps only what was already written.
  ~TArquivo();

  // Opens `nome` with the fopen `modo` ("w", "w+"). Never creates folders.
  void Abrir(const std::string& nome, const char* modo);
  bool Aberto() const { return arquivo_ != nullptr; }
  const std::string& Nome() const { return nome_; }

  void Escrever(std::string_view texto) {
    if (texto.size() > livre()) Despejar();
    if (texto.size() > livre()) {
      EscreverDireto(texto);
      return;
    }
    texto.copy(buffer_.get() + usado_, texto.size());
    usado_ += texto.size();
  }

  // Room for at least `n` bytes (n <= TamanhoBuffer); fill it, then call Avancar.
  char* Reservar(size_t n) {
    if (n > livre()) Despejar();
    return buffer_.get() + usado_;
  }
  void Avancar(size_t n) { usado_ += n; }

  // Writes out the buffer and moves to the start of the file.
  void VoltarAoInicio();

  // Writes out the buffer and closes; the file counts as written only when this returns.
  void Fechar();

  // Closes at once, dropping what is buffered (an error path); never throws.
  void Abandonar() noexcept;

  static constexpr size_t TamanhoBuffer = size_t{1} << 20;

 private:
  size_t livre() const { return TamanhoBuffer - usado_; }
  void Despejar();
  void EscreverDireto(std::string_view texto);
  [[noreturn]] void Falhar(const char* acao, int codigo) const;

  std::FILE* arquivo_ = nullptr;
  std::string nome_;
  std::unique_ptr<char[]> buffer_;
  size_t usado_ = 0;
};

// Console text, through standard output's own buffer. Its failures are looked for once, at
// the end of the run (ConsoleComFalha).
void Exibir(std::string_view texto);
bool ConsoleComFalha();

}  // namespace vorel
