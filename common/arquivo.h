// Output files whose every failure is reported: opening, each write, the rewind and the close
// throw EVorel naming the file and the system's reason. Writes are gathered in blocks that a
// worker thread hands to the system while the next block fills, so a large file costs its
// producer little more than producing the bytes; the bytes and their order are exactly those
// written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "esteira.h"

namespace vorel {

class TArquivo {
 public:
  TArquivo();
  TArquivo(const TArquivo&) = delete;
  TArquivo& operator=(const TArquivo&) = delete;
  ~TArquivo() { Abandonar(); }

  // Opens `nome` with the fopen `modo` ("w", "w+"). Never creates folders.
  void Abrir(const std::string& nome, const char* modo);
  bool Aberto() const { return arquivo_ != nullptr; }

  void Escrever(std::string_view texto);

  // Room for at least `n` bytes (n <= TamanhoBloco); fill it, then call Avancar.
  char* Reservar(size_t n) { return blocos_.Reservar(n); }
  void Avancar(size_t n) { blocos_.Avancar(n); }

  // Writes out everything buffered and moves to the start of the file.
  void VoltarAoInicio();

  // Writes out everything buffered and closes; the file counts as written only when this
  // returns.
  void Fechar();

  // Closes at once, dropping what is buffered (an error path): the file keeps only what was
  // already written. Never throws.
  void Abandonar() noexcept;

  static constexpr size_t TamanhoBloco = size_t{1} << 16;

 private:
  void Gravar(std::string_view bloco);
  [[noreturn]] void Falhar(const char* acao, int codigo) const;

  std::FILE* arquivo_ = nullptr;
  std::string nome_;
  TEsteira blocos_;
};

// Console text, through standard output's own buffer; its failures are looked for by
// VerificarConsole.
void Exibir(std::string_view texto);

// Flushes standard output; throws EVorel when anything shown so far could not be written.
void VerificarConsole();

// While it lives, standard output goes to the null device: for running a generator whose
// closing lines are not wanted.
class TConsoleCalado {
 public:
  TConsoleCalado();
  ~TConsoleCalado();
  TConsoleCalado(const TConsoleCalado&) = delete;
  TConsoleCalado& operator=(const TConsoleCalado&) = delete;

 private:
  int salvo_;
};

}  // namespace vorel
