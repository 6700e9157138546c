// The one process-wide pseudo-random generator and the draws made from it. It is a
// std::mt19937 whose raw output is shifted, never passed through a distribution, because the
// standard fixes mt19937's sequence but not the distributions' results.
#pragma once

#include <cstdint>

namespace vorel {

void Semear(uint32_t semente);

// One narrow draw: 0 to 32767.
int32_t SortearCurto();

// One narrow draw divided by 32767: 0.0 and 1.0 both possible.
double SortearFracao();

// One wide draw (0 to 2^31 - 1) modulo n; 0 without drawing when n is 0. Expects n >= 0.
int32_t Sortear(int32_t n);

}  // namespace vorel
