// The pricing scans over a columns file held by the solver, MelhoresColunas and
// CustosReduzidos against fixed weights, on one thread and on eight, and the bytes the store
// holds per column. The file comes
// from the environment:
//   VOREL_COLUNAS=150_3304438.txt build/release/bin/vorel_precos_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/carga.h"
#include "solver/precos.h"

namespace vorel {
namespace {

const TColunasCompactas& Colunas() {
  static const TColunasCompactas c = [] {
    const char* nome = std::getenv("VOREL_COLUNAS");
    if (nome == nullptr) {
      std::fputs("precos_bench: falta VOREL_COLUNAS (o arquivo de colunas)\n", stderr);
      std::exit(2);
    }
    return CarregarColunas(nome, 8);
  }();
  return c;
}

// Weights of the size of real duals, the same on every run.
std::vector<double> Pesos(int32_t m, double de, int32_t faixa) {
  std::vector<double> y(static_cast<size_t>(m));
  uint32_t x = 12345;
  for (double& v : y) {
    x = x * 1103515245u + 12345u;
    v = de + static_cast<double>((x >> 16) % static_cast<uint32_t>(faixa));
  }
  return y;
}

void BM_CustosReduzidos(benchmark::State& estado) {
  const TColunasCompactas& c = Colunas();
  const std::vector<double> y = Pesos(c.NumLinhas(), 200, 400);
  for (auto _ : estado) {
    std::vector<double> rc = CustosReduzidos(c, y, static_cast<int>(estado.range(0)));
    benchmark::DoNotOptimize(rc.data());
  }
  estado.SetItemsProcessed(estado.iterations() * c.NumColunas());
  estado.counters["bytes_por_coluna"] =
      static_cast<double>(c.Bytes()) / static_cast<double>(c.NumColunas());
}
// The scan of every iteration of the linear bound: the columns of least reduced cost, against
// weights under which some columns price out.
void BM_MelhoresColunas(benchmark::State& estado) {
  const TColunasCompactas& c = Colunas();
  const std::vector<double> y = Pesos(c.NumLinhas(), 100, 200);
  const std::vector<uint8_t> no_mestre(static_cast<size_t>(c.NumColunas()), 0);
  double menor = 0;
  for (auto _ : estado) {
    std::vector<int64_t> j = MelhoresColunas(c, y, false, no_mestre, 1e-7, 1000,
                                             static_cast<int>(estado.range(0)), menor);
    benchmark::DoNotOptimize(j.data());
  }
  estado.SetItemsProcessed(estado.iterations() * c.NumColunas());
}
BENCHMARK(BM_MelhoresColunas)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CustosReduzidos)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorel
BENCHMARK_MAIN();
