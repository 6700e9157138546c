// gzip files through zlib: a name ending in ".gz" is read and written compressed. Every fault
// (a file that cannot be opened, written or closed, a stream cut short or corrupt) is an
// EVorel naming the file as the user gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "common/arquivo.h"
#include "common/temporario.h"

namespace vorel {

// Whether `nome` asks for gzip: it ends in ".gz".
bool NomeComprimido(const std::string& nome);

// The uncompressed text of the gzip file `nome` as a stream. Opening throws EVorel; so does a
// read that meets a stream cut short or corrupt, through the stream (badbit is in its
// exceptions), so a line reader never takes a truncated file for a shorter one.
std::unique_ptr<std::istream> AbrirComprimido(const std::string& nome);

// TArquivo's interface, writing gzip: the text given is compressed into the file.
class TArquivoGz {
 public:
  TArquivoGz();
  ~TArquivoGz();
  TArquivoGz(const TArquivoGz&) = delete;
  TArquivoGz& operator=(const TArquivoGz&) = delete;

  // Opens the temporary file of `destino`; messages name the destination.
  void Abrir(const TSaidaTemporaria& destino);
  void Escrever(std::string_view texto);
  char* Reservar(size_t n) {
    if (n > TArquivo::TamanhoBloco - usado_) Despejar();
    return bloco_.get() + usado_;
  }
  void Avancar(size_t n) { usado_ += n; }
  // Ends the gzip stream, writes it out and closes; the file counts as written only then.
  void Fechar();
  // Compressed bytes written so far.
  int64_t Tamanho() const { return arquivo_.Tamanho(); }

 private:
  void Despejar();
  void Comprimir(int modo);

  struct TFluxo;
  std::unique_ptr<TFluxo> fluxo_;
  TArquivo arquivo_;
  std::unique_ptr<char[]> bloco_;
  size_t usado_ = 0;
};

// Compresses the whole file `origem` into the temporary file of `destino`; the bytes written.
int64_t Comprimir(const std::string& origem, const TSaidaTemporaria& destino);

// A gzip file decompressed in full into a scratch file of the temporary folder (TMPDIR), never
// beside it (its folder may be read-only, or not the user's), that goes with the object (and
// with SIGINT, SIGTERM and SIGHUP): for a reader that needs a plain file to map. Messages name
// the gzip file.
class TDescomprimido {
 public:
  explicit TDescomprimido(const std::string& gz);
  const std::string& Caminho() const { return texto_.Caminho(); }
  // `mensagem` with the scratch file's name replaced by the gzip file's.
  std::string NaMensagem(std::string mensagem) const;

 private:
  std::string gz_;
  TArquivoDeTrabalho texto_;
};

}  // namespace vorel
