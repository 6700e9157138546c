// Pricing over the graph of an instance drawn from its parameters (defaults but the task
// count, seed 1): one labelling pass for the chain, or the 1000 chains, of least negative
// reduced cost under fixed weights, on one thread and as many as the pass takes; the
// checker's pass over every column; and drawing the instance with its counts.
//   build/release/bin/vorel_grafo_bench
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "grafo/conferencia.h"
#include "grafo/grafo.h"
#include "grafo/precos.h"

namespace vorel {
namespace {

TParametrosInstancia Parametros(int32_t tarefas) {
  TParametrosInstancia p;
  p.NumTarefas = tarefas;
  p.Semente = 1;
  return p;
}

const TGrafo& Grafo(int32_t tarefas) {
  static std::map<int32_t, std::unique_ptr<TGrafo>> grafos;
  auto& g = grafos[tarefas];
  if (!g) g = std::make_unique<TGrafo>(Parametros(tarefas));
  return *g;
}

// Each task's cost and some more, the same on every run: duals of the size that leave
// chains of negative reduced cost, as early in column generation.
std::vector<double> Pesos(const TGrafo& g) {
  std::vector<double> y(static_cast<size_t>(g.NumTarefas()));
  uint32_t x = 12345;
  for (size_t t = 0; t < y.size(); ++t) {
    x = x * 1103515245u + 12345u;
    y[t] = g.CustoDaTarefa(static_cast<int32_t>(t)) + 100 + static_cast<double>((x >> 16) % 300);
  }
  return y;
}

// Times one pricing request, again and again, over the graph of `tarefas` tasks under the
// weights above, `ajustar` setting the rest of it; the chains it finds.
template <class F>
size_t Medir(benchmark::State& estado, int32_t tarefas, F ajustar) {
  TPrecificadorGrafo precos(Grafo(tarefas));
  const std::vector<double> y = Pesos(Grafo(tarefas));
  TPedidoPrecos pedido;
  pedido.Pesos = y;
  ajustar(pedido);
  size_t achadas = 0;
  for (auto _ : estado) {
    const TRespostaPrecos r = precos.Precificar(pedido);
    achadas = r.Cadeias.size();
    benchmark::DoNotOptimize(r.Cadeias.data());
  }
  return achadas;
}

void BM_Precificar(benchmark::State& estado) {
  const auto tarefas = static_cast<int32_t>(estado.range(0));
  const size_t achadas = Medir(estado, tarefas, [&](TPedidoPrecos& pedido) {
    pedido.Quantas = static_cast<size_t>(estado.range(2));
    pedido.Limite = 0;
    pedido.Fios = static_cast<unsigned>(estado.range(1));
  });
  if (achadas == 0) estado.SkipWithError("nenhuma cadeia de custo reduzido negativo");
  estado.counters["colunas"] = static_cast<double>(Grafo(tarefas).NumColunas());
  estado.counters["achadas"] = static_cast<double>(achadas);
}
BENCHMARK(BM_Precificar)
    ->ArgsProduct({{250, 300, 400, 600, 1000}, {1, 0}, {1, 1000}})
    ->ArgNames({"tarefas", "fios", "quantas"})
    ->Unit(benchmark::kMillisecond);
// Threads over the backward pass alone.
BENCHMARK(BM_Precificar)
    ->ArgsProduct({{1000}, {2, 4, 8}, {1}})
    ->ArgNames({"tarefas", "fios", "quantas"})
    ->Unit(benchmark::kMillisecond);

// A search's set: the chains of least reduced cost under the weights, with no limit and no
// tie settled, as the graph source gathers it. Its peak memory is the walk's
// (`/usr/bin/time -v` over one size alone).
void BM_Conjunto(benchmark::State& estado) {
  const size_t achadas =
      Medir(estado, static_cast<int32_t>(estado.range(0)), [&](TPedidoPrecos& pedido) {
        pedido.Quantas = static_cast<size_t>(estado.range(1));
        pedido.Desempatar = false;
        pedido.Fios = 1;
      });
  estado.counters["achadas"] = static_cast<double>(achadas);
}
BENCHMARK(BM_Conjunto)
    ->ArgsProduct({{400, 600}, {500'000}})
    ->ArgNames({"tarefas", "quantas"})
    ->Unit(benchmark::kMillisecond);

// The checker's pass over every column, under exact weights that every column respects (each
// task's cost and an even share of the fixed 800), so that nothing ends it early.
void BM_Conferir(benchmark::State& estado) {
  const TGrafo& g = Grafo(static_cast<int32_t>(estado.range(0)));
  TPesosExatos pesos;
  for (int32_t t = 0; t < g.NumTarefas(); ++t)
    pesos.Pesos.push_back(g.CustoDaTarefa(t) + 800 / static_cast<int64_t>(g.MaiorCadeia()));
  for (auto _ : estado) {
    const auto quebra = ColunaQueQuebra(g, pesos);
    if (quebra) estado.SkipWithError("uma coluna quebra pesos validos");
    benchmark::DoNotOptimize(quebra);
  }
}
BENCHMARK(BM_Conferir)->Arg(250)->Arg(300)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

// Under a root cut that lets in the columns within `folga` of their cost (-1: none), leaf
// weights two above the root's on every task. With -1 the column breaking them the most lies
// outside the cut, so the pass with two sums runs (and finds nothing within it); with 20 it
// lies within, and the plain pass settles it.
void BM_ConferirComCorte(benchmark::State& estado) {
  const TGrafo& g = Grafo(static_cast<int32_t>(estado.range(0)));
  TCorteExato corte;
  for (int32_t t = 0; t < g.NumTarefas(); ++t)
    corte.Pesos.push_back(g.CustoDaTarefa(t) + 800 / static_cast<int64_t>(g.MaiorCadeia()));
  corte.Folga = estado.range(1);
  TPesosExatos pesos;
  for (const int64_t w : corte.Pesos) pesos.Pesos.push_back(w + 2);
  for (auto _ : estado) {
    const auto quebra = ColunaQueQuebra(g, pesos, &corte);
    if (quebra.has_value() != (corte.Folga >= 0)) estado.SkipWithError("veredito inesperado");
    benchmark::DoNotOptimize(quebra);
  }
}
BENCHMARK(BM_ConferirComCorte)
    ->ArgsProduct({{250, 400, 1000}, {-1, 20}})
    ->ArgNames({"tarefas", "folga"})
    ->Unit(benchmark::kMillisecond);

void BM_Instancia(benchmark::State& estado) {
  const auto tarefas = static_cast<int32_t>(estado.range(0));
  for (auto _ : estado) {
    const TGrafo g(Parametros(tarefas));
    benchmark::DoNotOptimize(g.NumColunas());
  }
}
BENCHMARK(BM_Instancia)->Arg(250)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorel

BENCHMARK_MAIN();
