// Output files whose every failure is reported: opening, each write, the rewind and the close
// throw EVorel naming the file and the system's reason. Small writes are gathered in a block
// and handed to the system whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorel {

class TSaidaTemporaria;

class TArquivo {
 public:
  TArquivo() = default;
  TArquivo(const TArquivo&) = delete;
  TArquivo& operator=(const TArquivo&) = delete;
  ~TArquivo() { Abandonar(); }

  // Opens `nome` with the fopen `modo` ("w", "w+"). Never creates folders.
  void Abrir(const std::string& nome, const char* modo) { AbrirComo(nome, modo, nome); }
  // Opens the temporary file of `destino` for writing; messages name the destination, which is
  // what the user asked for.
  void Abrir(const TSaidaTemporaria& destino);
  bool Aberto() const { return arquivo_ != nullptr; }

  void Escrever(std::string_view texto);
  // Room for at least `n` bytes (n <= TamanhoBloco); fill it, then call Avancar.
  char* Reservar(size_t n) {
    if (n > TamanhoBloco - usado_) Despejar();
    return bloco_.get() + usado_;
  }
  void Avancar(size_t n) { usado_ += n; }
  // A large block goes to the system as it is, after what is buffered.
  void EscreverBloco(std::string_view bloco);

  // Writes out everything buffered and moves to the start of the file.
  void VoltarAoInicio();

  // Writes out everything buffered and closes; the file counts as written only when this
  // returns.
  void Fechar();

  // Closes at once, dropping what is buffered (an error path): the file keeps only what was
  // already written. Never throws.
  void Abandonar() noexcept;

  // Bytes up to the furthest point written since Abrir (which truncates), without what is
  // still buffered: the file's size, kept after the close, and known also for a device that
  // keeps nothing. Another thread may read it while the file is written.
  int64_t Tamanho() const { return tamanho_.load(std::memory_order_relaxed); }

  static constexpr size_t TamanhoBloco = size_t{1} << 16;

 private:
  void AbrirComo(const std::string& nome, const char* modo, const std::string& exibido);
  void Preparar();
  void Despejar();
  void Gravar(std::string_view bloco);
  [[noreturn]] void Falhar(const char* acao, int codigo) const;

  std::FILE* arquivo_ = nullptr;
  std::string nome_;
  std::unique_ptr<char[]> bloco_;
  size_t usado_ = 0;
  int64_t posicao_ = 0;
  std::atomic<int64_t> tamanho_{0};
};

// Console text, through standard output's own buffer; its failures are looked for by
// VerificarConsole.
void Exibir(std::string_view texto);

// Flushes standard output; throws EVorel when anything shown so far could not be written.
void VerificarConsole();

// Where a generator's console text goes: standard output, as the deliverables show it, or
// nowhere, for a caller that reports in its own words. Discarding writes nothing anywhere, so no
// descriptor is ever redirected for it.
class TConsole {
 public:
  TConsole() = default;  // standard output
  static TConsole Nulo() {
    TConsole console;
    console.nulo_ = true;
    return console;
  }
  void Exibir(std::string_view texto) const {
    if (!nulo_) vorel::Exibir(texto);
  }
  // VerificarConsole for standard output; what was discarded cannot have failed.
  void Verificar() const {
    if (!nulo_) VerificarConsole();
  }

 private:
  bool nulo_ = false;
};

// A whole text as the file `destino`, under a temporary name until complete; throws EVorel
// naming the file and the reason.
void GravarArquivo(const std::string& destino, std::string_view texto);

// The whole file `origem` into the temporary file of `destino` (or in place); the bytes that
// reached it.
int64_t CopiarArquivo(const std::string& origem, const TSaidaTemporaria& destino);

// Hands the bytes of the file `origem` to `bloco` in order, a block at a time; throws EVorel
// naming `origem` when it cannot be opened or read.
void LerEmBlocos(const std::string& origem, const std::function<void(std::string_view)>& bloco);

// The whole of a small file (a card, a JSON answer), with LerEmBlocos' messages.
std::string LerArquivo(const std::string& caminho);

}  // namespace vorel
