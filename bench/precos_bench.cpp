// The pricing scan over a columns file held by the solver (PrecificarTodas, every round of a
// column generation over a held file) against fixed weights, on one thread and on eight, and
// the bytes the store holds per column. The file comes from the environment:
//   VOREL_COLUNAS=150_3304438.txt build/release/bin/vorel_precos_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solver/carga.h"
#include "solver/fonte.h"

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

// The scan of every round of the linear bound: the columns of least reduced cost, against
// weights under which some columns price out, and the least of all.
void BM_Precificar(benchmark::State& estado) {
  const TColunasCompactas& c = Colunas();
  const std::vector<double> y = Pesos(c.NumLinhas(), 100, 200);
  TPedidoDeColunas pedido;
  pedido.Pesos = y;
  pedido.Limite = -1e-6;
  pedido.Quantas = 1000;
  for (auto _ : estado) {
    TColunasAchadas r = PrecificarTodas(c, pedido, static_cast<int>(estado.range(0)));
    benchmark::DoNotOptimize(r.Colunas.data());
  }
  estado.SetItemsProcessed(estado.iterations() * c.NumColunas());
  estado.counters["bytes_por_coluna"] =
      static_cast<double>(c.Bytes()) / static_cast<double>(c.NumColunas());
}
BENCHMARK(BM_Precificar)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorel
BENCHMARK_MAIN();
