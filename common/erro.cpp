/*
 * Turns printf-style arguments and errno codes into the text that errors carry, measuring the
 * result before writing it.
 */
#include "common/erro.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vorel {

std::string Formatar(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  va_list copia;
  // The measuring pass uses up its va_list, so it gets a copy.
  va_copy(copia, args);
  const int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  std::string texto;
  if (n > 0) {
    texto.resize(static_cast<size_t>(n));
    std::vsnprintf(texto.data(), texto.size() + 1, formato, args);
  }
  va_end(args);
  return texto;
}

std::string MotivoDoSistema(int codigo) { return std::strerror(codigo); }

}  // namespace vorel
