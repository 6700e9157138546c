// Column generation benchmarks on the run's own task set.
//   build/release/bin/vorel_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "columns/colunas.h"
#include "driver/instancia.h"

namespace vorel {

namespace {

// The tasks of a run.
const TTarefas& Tarefas() {
  static const TTarefas tarefas = GerarTarefas(TParametrosInstancia{});
  return tarefas;
}

// The first chains of 3 to 13 tasks in search order, as the columns of the run begin.
const std::vector<std::vector<int32_t>>& Cadeias() {
  static const std::vector<std::vector<int32_t>> cadeias = [] {
    TColunas c;
    c.MontarGrafo(Tarefas());
    std::vector<std::vector<int32_t>> todas;
    std::vector<int32_t> cadeia;
    std::function<void(int32_t)> buscar = [&](int32_t t) {
      if (todas.size() >= 200'000) return;
      cadeia.push_back(t);
      if (cadeia.size() >= 3) todas.push_back(cadeia);
      if (cadeia.size() < 13)
        for (const int32_t s : c.Sucessores[static_cast<size_t>(t)]) buscar(s);
      cadeia.pop_back();
    };
    for (const int32_t t : c.TarefasIniciais) buscar(t);
    return todas;
  }();
  return cadeias;
}

// The plain form: a printf-style format per column and a write per line.
void BM_LinhasFormaSimples(benchmark::State& estado) {
  const auto& lista = Tarefas().Lista;
  const auto& cadeias = Cadeias();
  std::FILE* nulo = std::fopen("/dev/null", "w");
  int32_t numero = 0;
  for (auto _ : estado) {
    for (const auto& cadeia : cadeias) {
      TColuna c;
      c.Numero = ++numero;
      c.Garagem = 1;
      c.Sequencia = cadeia;
      const std::string linha = LinhaDaColuna(c, lista) + "\n";
      std::fwrite(linha.data(), 1, linha.size(), nulo);
    }
  }
  std::fclose(nulo);
  estado.SetItemsProcessed(estado.iterations() * static_cast<int64_t>(cadeias.size()));
}
BENCHMARK(BM_LinhasFormaSimples)->Unit(benchmark::kMillisecond);

// The production form: compact records priced and formatted by the line writer into large
// blocks of the file.
void BM_LinhasFormaProducao(benchmark::State& estado) {
  const auto& lista = Tarefas().Lista;
  const auto& cadeias = Cadeias();
  TArquivo arquivo;
  arquivo.Abrir("/dev/null", "w");
  int32_t numero = 0;
  for (auto _ : estado) {
    TLinhasColunas linhas(lista, 13, &arquivo);
    const std::vector<int32_t>* anterior = nullptr;
    for (const auto& cadeia : cadeias) {
      // As the search does: the positions unchanged since the last column are not sent.
      size_t iguais = 0;
      while (anterior && iguais + 1 < cadeia.size() && iguais < anterior->size() &&
             (*anterior)[iguais] == cadeia[iguais])
        ++iguais;
      linhas.Coluna(cadeia, iguais, ++numero, 1, false);
      anterior = &cadeia;
    }
    linhas.Concluir();
  }
  arquivo.Fechar();
  estado.SetItemsProcessed(estado.iterations() * static_cast<int64_t>(cadeias.size()));
}
BENCHMARK(BM_LinhasFormaProducao)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole column generation of the run's task set, the file discarded; argument MaxTarefas.
void BM_GerarColunas(benchmark::State& estado) {
  const TTarefas& tarefas = Tarefas();
  int64_t colunas = 0;
  for (auto _ : estado) {
    TColunas c;
    c.Console = TConsole::Nulo();
    c.PercentualAceite = 100;
    c.MaxTarefas = static_cast<int32_t>(estado.range(0));
    c.NomeArquivo = "/dev/null";
    c.Gerar(&tarefas, true, false);
    colunas += c.NumColunas;
    benchmark::DoNotOptimize(c.NumColunas);
  }
  estado.SetItemsProcessed(colunas);
  estado.counters["colunas"] = static_cast<double>(colunas / estado.iterations());
}
BENCHMARK(BM_GerarColunas)->DenseRange(9, 13)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorel

BENCHMARK_MAIN();
