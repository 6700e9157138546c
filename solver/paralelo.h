// Scans over every column on a few threads: the columns go out in stretches, each thread
// keeps what it gathers apart until the scan ends.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vorel {

// Calls fazer(fio, de, ate) for stretches covering [0, n), fio in [0, fios).
template <class F>
void ParaCadaFaixa(int fios, int64_t n, const F& fazer) {
  constexpr int64_t Faixa = 1 << 16;
  if (fios <= 1 || n <= Faixa) {
    if (n > 0) fazer(0, int64_t{0}, n);
    return;
  }
  std::atomic<int64_t> proxima{0};
  std::vector<std::thread> grupo;
  for (int f = 0; f < fios; ++f)
    grupo.emplace_back([&, f] {
      for (int64_t de = proxima.fetch_add(Faixa); de < n; de = proxima.fetch_add(Faixa))
        fazer(f, de, std::min(n, de + Faixa));
    });
  for (std::thread& t : grupo) t.join();
}

}  // namespace vorel
