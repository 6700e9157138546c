// Output files that appear under their name only when complete: written under a temporary
// name in the folder of the resolved path, renamed over that path once closed, removed on every
// error and when SIGINT, SIGTERM or SIGHUP ends the program. A temporary is locked by its writer
// while it lives, so that a second run writing the same output is refused at once, and one left
// by a writer that died (SIGKILL) is taken over by the next run that writes that output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/saida.h"

namespace vorel {

class TSaidaTemporaria {
 public:
  // Follows the symlinks of `destino` and creates its temporary beside what they lead to,
  // empty and locked: "vorel.parcial.H", H the 16 hex digits of a hash of the resolved name, so
  // that every legal name has room for it; another `papel` is a scratch file of the same
  // output ("vorel.parcial.H.PAPEL"), never concluded. A device, a pipe, a socket or an open
  // descriptor is written in place (TAlvo::NoLugar), with no temporary. Throws EVorel naming
  // `destino` for a folder, a block device, a name too long, a folder that cannot be written, or a
  // temporary another live run holds (naming its process).
  explicit TSaidaTemporaria(std::string destino, const char* papel = "parcial");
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

  // A descriptor for writing the temporary from its start (emptied again), or a duplicate of
  // the descriptor written in place; throws EVorel naming the destination.
  int AbrirDescritor() const;

  // Renames the (closed) temporary file to its destination; throws EVorel naming both.
  void Concluir();

 private:
  void Travar();

  std::string destino_;
  TAlvo alvo_;
  std::string temporario_;
  int trava_ = -1;  // the temporary, open and locked from creation to Concluir
  int vaga_ = -1;   // slot in the list the signal handler removes
  bool concluida_ = false;
  bool direto_ = false;  // the destination is a device or a pipe, written in place
};

// The outputs of one run, opened together before the run computes anything, so that one that
// cannot be written (or that another run is writing) is refused before any work is lost, and
// renamed together at its end, so that no set of files mixes two runs.
class TConjuntoDeSaidas {
 public:
  // Empty names are left out. Throws EVorel for the first output that cannot be opened, or
  // for two names of one file; what was opened so far is removed.
  explicit TConjuntoDeSaidas(const std::vector<std::string>& destinos);
  ~TConjuntoDeSaidas();
  TConjuntoDeSaidas(const TConjuntoDeSaidas&) = delete;
  TConjuntoDeSaidas& operator=(const TConjuntoDeSaidas&) = delete;

  bool Tem(const std::string& destino) const;
  // The output named `destino` as given; it must be in the set.
  const TSaidaTemporaria& Saida(const std::string& destino) const;

  // Writes the output `destino` with `escrever`. An EVorel it throws is kept as that output's
  // failure rather than thrown: one output lost late (a full disk) costs none of the others.
  void Escrever(const std::string& destino,
                const std::function<void(const TSaidaTemporaria&)>& escrever);
  // The whole of `texto` as the output `destino`, as Escrever does.
  void EscreverTexto(const std::string& destino, std::string_view texto);
  // Written without failure (and, after Concluir, renamed).
  bool Escrita(const std::string& destino) const;
  // The failures kept so far, in the order of the outputs.
  std::vector<std::string> Falhas() const;

  // Renames every output written over its destination, one right after the other (a signal
  // that ends the program waits for the last), and removes the earlier file under the name of
  // each one not written, so that none of an earlier run sits beside this run's. Gives every
  // failure, in the order of the outputs. Never throws.
  std::vector<std::string> Concluir();

  // The set this program has open, or nullptr: for a writer deep inside the run (the solve
  // writes the solution and the certificate) to write into it.
  static TConjuntoDeSaidas* Aberto();

 private:
  struct TItem;
  std::vector<TItem> itens_;
  TConjuntoDeSaidas* anterior_ = nullptr;

  TItem& Item(const std::string& destino);
  const TItem& Item(const std::string& destino) const;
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
