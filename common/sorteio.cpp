#include "sorteio.h"

#include <random>

namespace vorel {
namespace {

std::mt19937 gerador;

}  // namespace

void Semear(uint32_t semente) { gerador.seed(semente); }

int32_t SortearCurto() { return static_cast<int32_t>(gerador() >> 17); }

double SortearFracao() { return SortearCurto() / 32767.0; }

int32_t Sortear(int32_t n) {
  if (n == 0) return 0;
  return static_cast<int32_t>((gerador() >> 1) % static_cast<uint32_t>(n));
}

}  // namespace vorel
