/*
 * Keeps the clock of a solve, started when the object is built, and writes progress lines to
 * stderr stamped with the time elapsed.
 */
#include "solver/controle.h"

#include <cstdarg>
#include <cstdio>

namespace vorel {

TControle::TControle(double tempo, const std::atomic<bool>* interromper, bool silencioso,
                     int fios)
    : inicio_(std::chrono::steady_clock::now()),
      tempo_(tempo),
      interromper_(interromper),
      silencioso_(silencioso),
      fios_(fios < 1 ? 1 : fios) {}

double TControle::Decorrido() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
}

double TControle::Restante() const {
  // Zero or less means no limit, given as 1e9 seconds.
  if (tempo_ <= 0) return 1e9;
  const double r = tempo_ - Decorrido();
  return r > 0 ? r : 0;
}

void TControle::Registrar(const char* formato, ...) const {
  if (silencioso_) return;
  // A longer message is cut at 1023 characters.
  char texto[1024];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  std::fprintf(stderr, "[%7.2f s] %s\n", Decorrido(), texto);
}

}  // namespace vorel
