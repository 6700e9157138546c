// Work over every column, or every stretch of a file, on a few threads: the items go out one
// at a time to whichever thread is free, and each thread keeps what it gathers apart until
// the work ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorel {

// Calls fazer(fio, i) for every i in [0, n), fio in [0, fios).
template <class F>
void ParaCadaItem(int fios, int64_t n, const F& fazer) {
  if (fios <= 1 || n <= 1) {
    for (int64_t i = 0; i < n; ++i) fazer(0, i);
    return;
  }
  std::atomic<int64_t> proxima{0};
  std::vector<std::thread> grupo;
  for (int f = 0; f < fios; ++f)
    grupo.emplace_back([&, f] {
      for (int64_t i = proxima++; i < n; i = proxima++) fazer(f, i);
    });
  for (std::thread& t : grupo) t.join();
}

// Calls fazer(fio, de, ate) for stretches covering [0, n), fio in [0, fios).
template <class F>
void ParaCadaFaixa(int fios, int64_t n, const F& fazer) {
  constexpr int64_t Faixa = 1 << 16;
  if (fios <= 1 || n <= Faixa) {
    if (n > 0) fazer(0, int64_t{0}, n);
    return;
  }
  ParaCadaItem(fios, (n + Faixa - 1) / Faixa,
               [&](int f, int64_t k) { fazer(f, k * Faixa, std::min(n, (k + 1) * Faixa)); });
}

}  // namespace vorel
