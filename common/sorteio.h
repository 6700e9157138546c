// The one process-wide pseudo-random generator and the draws made from it. It is a
// std::mt19937 whose raw output is shifted, never passed through a distribution, because the
// standard fixes mt19937's sequence but not the distributions' results.
#pragma once

#include <cstdint>
#include <random>

namespace vorel {

namespace detalhe {
// Inline so that the column search, which draws once per candidate, pays no call.
extern std::mt19937 gerador;
}  // namespace detalhe

inline void Semear(uint32_t semente) { detalhe::gerador.seed(semente); }

// One narrow draw: 0 to 32767.
inline int32_t SortearCurto() { return static_cast<int32_t>(detalhe::gerador() >> 17); }

// One narrow draw divided by 32767: 0.0 and 1.0 both possible.
inline double SortearFracao() { return SortearCurto() / 32767.0; }

// One wide draw (0 to 2^31 - 1) modulo n from `gerador`; 0 without drawing when n is 0. Expects
// n >= 0. An engine of one's own replays the process's draws apart from it.
inline int32_t Sortear(std::mt19937& gerador, int32_t n) {
  if (n == 0) return 0;
  return static_cast<int32_t>((gerador() >> 1) % static_cast<uint32_t>(n));
}

// The same from the process-wide generator.
inline int32_t Sortear(int32_t n) { return Sortear(detalhe::gerador, n); }

}  // namespace vorel
