/*
 * Streams a columns file once and checks it against a task set, then condenses the same pass into
 * instance figures that can be printed as text. Header mismatches are recorded first, then each
 * column is checked on its own while per-task counts and cost extremes accumulate. Coverage can be
 * judged only after the last column, when those counts are complete. Content mismatches are
 * collected as violations and reading goes on, so one run reports many of them.
 */
#include "verify/verificacao.h"

#include "columns/colunas.h"
#include "common/erro.h"
#include "reader/leitura.h"

namespace vorel {

double TResumoInstancia::Densidade() const {
  const double celulas = static_cast<double>(Linhas) * static_cast<double>(Colunas);
  // An instance with no rows or no columns yields 0 instead of dividing by zero. With 4 rows, 3
  // columns and 6 entries the result is 0.5, which the summary prints as 50.0000 %.
  return celulas > 0 ? static_cast<double>(NaoNulos) / celulas : 0;
}

double TResumoInstancia::MediaPorTarefa() const {
  return Linhas > 0 ? static_cast<double>(NaoNulos) / Linhas : 0;
}

std::string FormatarResumo(const TResumoInstancia& r) {
  std::string texto = Formatar(
      "Resumo da instancia (linhas: as tarefas em alguma coluna)\n"
      "  linhas               %d\n"
      "  colunas              %lld\n"
      "  nao nulos            %lld\n"
      "  densidade            %.4f %%\n"
      "  colunas por tarefa   minimo %lld, media %.1f, maximo %lld\n",
      r.Linhas, static_cast<long long>(r.Colunas), static_cast<long long>(r.NaoNulos),
      100 * r.Densidade(), static_cast<long long>(r.MinPorTarefa), r.MediaPorTarefa(),
      static_cast<long long>(r.MaxPorTarefa));
  // Without columns the cost limits still hold their initial zeros, so the line is left out.
  if (r.Colunas > 0)
    texto += Formatar("  custo                de %d a %d\n", r.MenorCusto, r.MaiorCusto);
  for (const auto& [tamanho, colunas] : r.PorTamanho)
    texto += Formatar("  colunas de %zu tarefas: %lld\n", tamanho, static_cast<long long>(colunas));
  return texto;
}

TVerificacao VerificarColunas(const std::string& arquivo, const TTarefas& tarefas,
                              int32_t min_tarefas, int32_t max_tarefas, int32_t percentual_aceite,
                              size_t max_violacoes) {
  TVerificacao r;
  const auto violacao = [&](int64_t linha, const std::string& texto) {
    ++r.TotalViolacoes;
    // The limit caps only the stored texts. With 25 violations and a limit of 20, 20 are kept but
    // the total is 25, and Valido() depends on the total.
    if (r.Violacoes.size() < max_violacoes)
      r.Violacoes.push_back(
          Formatar("linha %lld: %s", static_cast<long long>(linha), texto.c_str()));
  };

  TLeitorColunas leitor(arquivo);
  const TCabecalhoColunas& cabecalho = leitor.Cabecalho();
  const auto& lista = tarefas.Lista;
  const auto m = static_cast<int32_t>(lista.size());
  if (cabecalho.NumTarefas != m)
    violacao(1, Formatar("o arquivo fala de %d tarefas, o conjunto gerado tem %d",
                         cabecalho.NumTarefas, m));
  if (!cabecalho.NumColunas) violacao(2, "numero de colunas em branco: arquivo incompleto");
  if (cabecalho.LinhaGaragens != LinhaDasGaragens(tarefas.NumGaragens))
    violacao(3, Formatar("linha das garagens deveria ser '%s'",
                         LinhaDasGaragens(tarefas.NumGaragens).c_str()));

  // Columns holding each task.
  std::vector<int64_t> vezes(lista.size(), 0);
  TResumoInstancia& resumo = r.Resumo;
  TColunaLida c;
  while (leitor.Proxima(c)) {
    ++r.Colunas;
    ++resumo.PorTamanho[c.Tarefas.size()];
    // The first column sets both extremes; otherwise the initial 0 would remain the minimum for
    // positive costs.
    if (r.Colunas == 1 || c.Custo < resumo.MenorCusto) resumo.MenorCusto = c.Custo;
    if (r.Colunas == 1 || c.Custo > resumo.MaiorCusto) resumo.MaiorCusto = c.Custo;
    const int64_t l = c.Linha;
    // Numbers are compared with the count of columns read, so a gap is reported for every later
    // column too: 1, 2, 4, 5 fails at 4 (expected 3) and at 5 (expected 4).
    if (c.Numero != r.Colunas)
      violacao(l, Formatar("coluna %d fora de ordem; esperava %lld", c.Numero,
                           static_cast<long long>(r.Colunas)));
    const auto n = static_cast<uint32_t>(c.Tarefas.size());
    // The lower limit is exclusive and the upper one inclusive: limits 2 and 5 accept 3, 4 or 5
    // tasks.
    if (n <= static_cast<uint32_t>(min_tarefas) || n > static_cast<uint32_t>(max_tarefas))
      violacao(
          l, Formatar("%u tarefas; uma coluna tem de %u a %u", n,
                      static_cast<uint32_t>(min_tarefas) + 1, static_cast<uint32_t>(max_tarefas)));
    if (c.Garagem < 1 || c.Garagem > tarefas.NumGaragens)
      violacao(l, Formatar("garagem %d fora de 1 a %d", c.Garagem, tarefas.NumGaragens));
    bool tarefas_validas = n > 0;
    for (const int32_t t : c.Tarefas)
      if (t < 1 || t > m) {
        violacao(l, Formatar("tarefa %d fora de 1 a %d", t, m));
        tarefas_validas = false;
      } else {
        ++vezes[static_cast<size_t>(t - 1)];
        ++resumo.NaoNulos;
      }
    // The steps below index the list by task number and use front() and back(), so an empty column
    // or one with an out-of-range task must stop here. Its valid tasks have already been counted
    // towards coverage.
    if (!tarefas_validas) continue;

    int32_t custo = 0;
    TDateTime trabalho = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const TTarefa& t = lista[static_cast<size_t>(c.Tarefas[k] - 1)];
      custo += t.Custo;
      trabalho += t.Fim - t.Inicio;
      if (k == 0) continue;
      const TTarefa& antes = lista[static_cast<size_t>(c.Tarefas[k - 1] - 1)];
      // The start must be strictly later than the previous end, so a task starting at the very
      // moment the other finishes is refused. The places must match as well.
      if (!(t.Inicio > antes.Fim) || t.Origem != antes.Destino)
        violacao(
            l, Formatar("a tarefa %d nao pode seguir a tarefa %d", c.Tarefas[k], c.Tarefas[k - 1]));
    }
    // Duration spans the first start to the last end, gaps included, while work sums only the
    // tasks: 10 to 20 followed by 25 to 40 gives work 25 and duration 30.
    const TCustoDaColuna preco = CustoDaColuna(TSomasDaCadeia<TDateTime>{
        .Custo = custo,
        .Trabalho = trabalho,
        .Duracao = lista[static_cast<size_t>(c.Tarefas.back() - 1)].Fim -
                   lista[static_cast<size_t>(c.Tarefas.front() - 1)].Inicio});
    const int32_t minutos = preco.MinutosTrabalho;
    custo = preco.Custo();
    if (c.Minutos != minutos)
      violacao(l, Formatar("%d minutos de trabalho; deveriam ser %d", c.Minutos, minutos));
    if (c.Custo != custo) violacao(l, Formatar("custo %d; deveria ser %d", c.Custo, custo));
  }
  if (cabecalho.NumColunas && *cabecalho.NumColunas != r.Colunas)
    violacao(2, Formatar("o cabecalho diz %d colunas, o arquivo tem %lld", *cabecalho.NumColunas,
                         static_cast<long long>(r.Colunas)));

  // The generator's own rule for the tasks its covering pass leaves out.
  if (lista.size() != static_cast<size_t>(tarefas.NumTarefas))
    throw EVorel(
        Formatar("a lista tem %zu tarefas, mas NumTarefas e %d", lista.size(), tarefas.NumTarefas));
  TColunas grafo;
  grafo.MontarGrafo(tarefas);
  const std::vector<int32_t> alcance = MaioresCadeias(grafo.Sucessores);
  resumo.Colunas = r.Colunas;
  for (size_t i = 0; i < vezes.size(); ++i) {
    if (vezes[i] != 0) {
      ++r.Cobertas;
      // Cobertas was just incremented, so 1 marks the first covered task, which seeds both
      // extremes. Uncovered tasks never pull the minimum down to 0.
      if (r.Cobertas == 1 || vezes[i] < resumo.MinPorTarefa) resumo.MinPorTarefa = vezes[i];
      if (r.Cobertas == 1 || vezes[i] > resumo.MaxPorTarefa) resumo.MaxPorTarefa = vezes[i];
    } else if (!PodeSerCoberta(alcance[i], min_tarefas, max_tarefas, percentual_aceite)) {
      r.Fora.push_back(static_cast<int32_t>(i + 1));
    } else {
      violacao(leitor.Linha(), Formatar("a tarefa %zu nao esta em nenhuma coluna", i + 1));
    }
  }
  // Rows are covered tasks only: with 10 tasks and 2 in no column, density and mean are computed
  // over 8.
  resumo.Linhas = r.Cobertas;
  return r;
}

}  // namespace vorel
