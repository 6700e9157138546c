// Output files that appear under their name only when complete: written under a temporary
// name in the same folder, renamed into place once closed, removed on every error and when
// SIGINT, SIGTERM or SIGHUP ends the program.
#pragma once

#include <string>

namespace vorel {

class TSaidaTemporaria {
 public:
  // Reserves the temporary name beside `destino`; nothing is created yet. A destination that
  // exists and is neither a plain file nor a folder (a device, a pipe) is written in place.
  explicit TSaidaTemporaria(std::string destino);
  // Removes the temporary file unless Concluir succeeded. Never throws.
  ~TSaidaTemporaria();
  TSaidaTemporaria(const TSaidaTemporaria&) = delete;
  TSaidaTemporaria& operator=(const TSaidaTemporaria&) = delete;

  // Whether `destino` would be written in place.
  static bool NoLugar(const std::string& destino);

  const std::string& Temporario() const { return temporario_; }
  const std::string& Destino() const { return destino_; }
  bool Direto() const { return direto_; }

  // Renames the (closed) temporary file to its destination; throws EVorel naming both.
  void Concluir();

 private:
  std::string destino_;
  std::string temporario_;
  int vaga_ = -1;  // slot in the list the signal handler removes
  bool concluida_ = false;
  bool direto_ = false;  // the destination is a device or a pipe, written in place
};

// From now on SIGINT, SIGTERM and SIGHUP remove every temporary file still pending and end
// the program with status 128 + the signal's number.
void RemoverTemporariosEmSinais();

// A write past the file size limit (`ulimit -f`) raises SIGXFSZ, whose default action ends the
// program at once: no message, its temporaries left behind. Ignored, the write fails with
// EFBIG instead and the ordinary error path runs. Every program calls this first.
void FalharNoLimiteDeTamanho();

// What those signals do, for a program that takes one of them itself: removes every pending
// temporary file and ends with status 128 + `sinal`. Async-signal-safe.
[[noreturn]] void EncerrarPorSinal(int sinal);

}  // namespace vorel
