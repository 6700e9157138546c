// Output files that appear under their name only when complete: written under a temporary
// name in the folder of the resolved path, renamed over that path once closed, removed on every
// error and when SIGINT, SIGTERM or SIGHUP ends the program.
#pragma once

#include <string>

#include "common/saida.h"

namespace vorel {

class TSaidaTemporaria {
 public:
  // Follows the symlinks of `destino` and reserves the temporary name beside what they lead
  // to; nothing is created yet. A device, a pipe, a socket or an open descriptor is written in
  // place (TAlvo::NoLugar). Throws EVorel for a folder or a block device.
  explicit TSaidaTemporaria(std::string destino);
  // Removes the temporary file unless Concluir succeeded. Never throws.
  ~TSaidaTemporaria();
  TSaidaTemporaria(const TSaidaTemporaria&) = delete;
  TSaidaTemporaria& operator=(const TSaidaTemporaria&) = delete;

  // The file written until Concluir: the temporary, or the resolved path itself when direct.
  // Empty for a descriptor, which has no name to open.
  const std::string& Temporario() const { return temporario_; }
  const std::string& Destino() const { return destino_; }
  const TAlvo& Alvo() const { return alvo_; }
  bool Direto() const { return direto_; }

  // A descriptor open for writing what Temporario names (created empty), or a duplicate of the
  // descriptor written in place; throws EVorel naming the destination.
  int AbrirDescritor() const;

  // Renames the (closed) temporary file to its destination; throws EVorel naming both.
  void Concluir();

 private:
  std::string destino_;
  TAlvo alvo_;
  std::string temporario_;
  int vaga_ = -1;  // slot in the list the signal handler removes
  bool concluida_ = false;
  bool direto_ = false;  // the destination is a device or a pipe, written in place
};

// A scratch file in the temporary folder ($TMPDIR, else /tmp), never beside the user's files:
// created empty at once, removed with the object and with SIGINT, SIGTERM, SIGHUP and SIGPIPE.
class TArquivoDeTrabalho {
 public:
  // `rotulo` goes into the name, to tell whose file it is. Throws EVorel naming the folder.
  explicit TArquivoDeTrabalho(const std::string& rotulo);
  ~TArquivoDeTrabalho();
  TArquivoDeTrabalho(const TArquivoDeTrabalho&) = delete;
  TArquivoDeTrabalho& operator=(const TArquivoDeTrabalho&) = delete;

  const std::string& Caminho() const { return caminho_; }

 private:
  std::string caminho_;
  int vaga_ = -1;
};

// The temporary folder scratch files go to.
std::string PastaTemporaria();

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every temporary file still pending
// and end the program with status 128 + the signal's number.
void RemoverTemporariosEmSinais();

// A write past the file size limit (`ulimit -f`) raises SIGXFSZ, whose default action ends the
// program at once: no message, its temporaries left behind. Ignored, the write fails with
// EFBIG instead and the ordinary error path runs. Every program calls this first.
void FalharNoLimiteDeTamanho();

// What those signals do, for a program that takes one of them itself: removes every pending
// temporary file and ends with status 128 + `sinal`. Async-signal-safe.
[[noreturn]] void EncerrarPorSinal(int sinal);

}  // namespace vorel
