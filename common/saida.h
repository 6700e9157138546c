// What an output path names once its symlinks are followed, and the one rule every writer
// follows: a device, a pipe or a socket (also an open descriptor named as /proc/self/fd/N or
// /dev/fd/N) is written in place; a plain file, new or not, is written under a temporary name in
// the folder of the resolved path and renamed over it; an output that is one of the run's
// inputs is refused before anything is written.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorel {

struct TAlvo {
  std::string Caminho;    // as the user gave it, for messages
  std::string Resolvido;  // every symlink followed; empty for a descriptor
  int Descritor = -1;     // N when the path leads to this process's descriptor N
  bool Existe = false;
  mode_t Modo = 0;  // of what the path or the descriptor leads to, when it exists
  dev_t Dispositivo = 0;
  ino_t Inode = 0;

  // Written as it is: no temporary, no card beside it.
  bool NoLugar() const;
};

// Follows every symlink of `caminho` (of its folders and of its last name). Throws EVorel naming
// `caminho` when a folder cannot be reached, the links loop, or the descriptor is not open.
TAlvo ResolverAlvo(const std::string& caminho);

// Throws EVorel naming the output when it is a folder or a block device.
void RecusarSeNaoCabe(const TAlvo& alvo);

// Throws EVorel, naming both, when an output is a folder or a block device, or is the same file
// as one of `entradas` (same device and inode, or the same resolved path). Call before the run
// writes or computes anything.
void RecusarSaidas(const std::vector<std::string>& saidas,
                   const std::vector<std::string>& entradas);

// The folder a plain output is written in: that of its resolved path.
std::string PastaDoAlvo(const TAlvo& alvo);

}  // namespace vorel
