/*
 * Checks a graph that numbers, decodes and prices columns without writing them out, against
 * answers reached by other routes. The generated columns file, in process and from the real
 * vorel-gera, settles numbers, chains, costs and depots. Brute-force scans over small random
 * instances settle the pricing and the exact-weight checker, and on instances too large to scan
 * those two are set against each other. Each random test owns one seeded generator and hands it by
 * reference to its helpers, so adding, dropping or reordering a draw changes the instances after
 * it.
 */
#include "grafo/grafo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "columns/colunas.h"
#include "common/arquivo.h"
#include "common/comando.h"
#include "common/erro.h"
#include "grafo/conferencia.h"
#include "grafo/precos.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

using teste::TDiretorioTemporario;

// The parameters as a vorel-gera command line, put into failure messages so that a failing
// instance can be generated again. TakesVorelGerasOwnOptions compares this text literally, so a
// change in the order or spelling of the options breaks that test.
std::string Texto(const TParametrosInstancia& p) {
  return Formatar(
      "--tarefas %d --locais %d --garagens %d --aceite %d --min-tarefas %d "
      "--max-tarefas %d --semente %d",
      p.NumTarefas, p.NumLocais, p.NumGaragens, p.PercentualAceite, p.MinTarefas, p.MaxTarefas,
      p.Semente);
}

// One column line of the file, kept twice: raw in `texto`, for comparing whole lines with what the
// graph prints, and split into fields, for comparing one value at a time.
struct TLinha {
  std::string texto;
  int64_t numero;
  int32_t custo, garagem, minutos;
  std::vector<int32_t> tarefas;  // indices
};

// The columns file the generator writes for `p`, read back; `fora` gets the tasks it drops.
std::vector<TLinha> ColunasDoArquivo(const TParametrosInstancia& p, std::vector<int32_t>& fora) {
  // Has to outlive the reading loop below, since the file is written and then reopened by its bare
  // name.
  TDiretorioTemporario pasta;
  const TTarefas tarefas = GerarTarefas(p);
  TColunas colunas;
  colunas.MinTarefas = p.MinTarefas;
  colunas.MaxTarefas = p.MaxTarefas;
  colunas.PercentualAceite = p.PercentualAceite;
  colunas.Semente = p.Semente;
  colunas.NomeArquivo = "colunas.txt";
  colunas.Avisar = false;
  colunas.Console = TConsole::Nulo();
  colunas.Gerar(&tarefas, true, false);
  fora = colunas.ForaDasColunas;
  std::ifstream arquivo("colunas.txt");
  std::string linha;
  // Skips the three heading lines: the task count, the column count and one more that these tests
  // do not check.
  for (int i = 0; i < 3; ++i) std::getline(arquivo, linha);
  std::vector<TLinha> linhas;
  while (std::getline(arquivo, linha)) {
    std::istringstream campos(linha);
    TLinha l;
    l.texto = linha;
    // Stays 0 if the fields before it fail to parse, so a malformed line gives no tasks instead of
    // a loop over garbage.
    size_t n = 0;
    campos >> l.numero >> l.custo >> l.garagem >> l.minutos >> n;
    for (size_t k = 0; k < n; ++k) {
      int32_t t = 0;
      campos >> t;
      // The file counts tasks from 1 and the graph from 0: a 5 in the file is stored as 4.
      l.tarefas.push_back(t - 1);
    }
    linhas.push_back(std::move(l));
  }
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // has to return one.
  EXPECT_EQ(static_cast<int64_t>(linhas.size()), colunas.NumColunas) << Texto(p);
  return linhas;
}

// Small instances of varied parameters, each with every column decoded and priced, from a
// fixed seed; refused parameters and instances of over 20000 columns are skipped.
struct TPequena {
  TParametrosInstancia Parametros;
  // Held by pointer, so the graph keeps its address when a TPequena is moved or returned.
  std::unique_ptr<TGrafo> Grafo;
  std::vector<std::vector<int32_t>> Cadeias;  // column n is Cadeias[n - 1]
  // Runs parallel to Cadeias: Custos[j] is the cost of column j + 1.
  std::vector<int32_t> Custos;
};

// Draws parameters until the graph accepts them and the count is small enough. Rejected attempts
// use up draws too, so a change in what the graph refuses shifts the later instances of the same
// seed. An instance without columns is returned like the others, and the callers have to cope with
// it.
TPequena Pequena(std::mt19937_64& sorteio) {
  // Both ends are included, and `a` must not exceed `b`.
  const auto entre = [&](int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(sorteio);
  };
  for (;;) {
    TPequena q;
    TParametrosInstancia& p = q.Parametros;
    p.NumTarefas = entre(12, 45);
    p.NumLocais = entre(2, 6);
    // There are never more depots than places: with 2 places the only choice is 2, with 3 or more
    // it is 2 or 3.
    p.NumGaragens = entre(2, std::min(3, p.NumLocais));
    p.MinTarefas = entre(0, 3);
    // One time in five the maximum is -1; otherwise it lies 1 to 5 above the minimum, so a minimum
    // of 3 gives 4 to 8.
    p.MaxTarefas = entre(0, 4) == 0 ? -1 : p.MinTarefas + entre(1, 5);
    p.Semente = entre(0, 1000);
    try {
      q.Grafo = std::make_unique<TGrafo>(p);
    } catch (const EVorel&) {
      continue;  // parameters the generators refuse
    }
    // Asked before any column is decoded, so an oversized instance costs only its count.
    if (q.Grafo->NumColunas() > 20000) continue;
    // Column numbers start at 1, and pushing them in order is what puts column n at index n - 1.
    for (int64_t n = 1; n <= q.Grafo->NumColunas(); ++n) {
      q.Cadeias.push_back(q.Grafo->Cadeia(n));
      q.Custos.push_back(q.Grafo->Custo(q.Cadeias.back()));
    }
    return q;
  }
}

TEST(Grafo, RefusesAnAcceptanceThatOnlyTheDrawsDecide) {
  struct TCaso {
    int32_t aceite;
    bool recusa;
  };
  for (const TCaso c : {TCaso{.aceite = 98, .recusa = true}, TCaso{.aceite = 50, .recusa = true},
                        TCaso{.aceite = -1, .recusa = true}, TCaso{.aceite = 99, .recusa = false},
                        TCaso{.aceite = 100, .recusa = false}}) {
    TParametrosInstancia p;
    p.NumTarefas = 30;
    p.PercentualAceite = c.aceite;
    if (!c.recusa) {
      EXPECT_NO_THROW(TGrafo{p}) << c.aceite;
      continue;
    }
    // Caught by hand instead of with EXPECT_THROW because the wording matters: the message has to
    // name the refused option and point to solving from a vorel-gera file.
    try {
      TGrafo g(p);
      ADD_FAILURE() << "aceite " << c.aceite << " was taken";
    } catch (const EVorel& e) {
      const std::string texto = e.what();
      // The trailing space ends the number, so a message about 500 would not pass for one about
      // 50.
      EXPECT_NE(texto.find(Formatar("--aceite %d ", c.aceite)), std::string::npos) << texto;
      EXPECT_NE(texto.find("vorel-gera"), std::string::npos) << texto;
      EXPECT_NE(texto.find("resolva pelo arquivo"), std::string::npos) << texto;
    }
  }
}

TEST(Grafo, TakesVorelGerasOwnOptions) {
  // Mixes both spellings, `--tarefas 40` and `--locais=5`, and leaves `--aceite` out so that its
  // default of 100 shows in the text.
  const TParametrosInstancia p =
      ParametrosDoComando({"--tarefas", "40", "--locais=5", "--garagens", "2", "--min-tarefas", "1",
                           "--max-tarefas", "6", "--semente", "7"});
  EXPECT_EQ(Texto(p),
            "--tarefas 40 --locais 5 --garagens 2 --aceite 100 --min-tarefas 1 --max-tarefas 6 "
            "--semente 7");
  EXPECT_THROW(ParametrosDoComando({"--tarefas"}), EUso);
  // The tasks are those vorel-gera draws for the same options.
  const TGrafo g(p);
  const TTarefas t = GerarTarefas(p);
  // Fatal, because the loop indexes both lists by the same i.
  ASSERT_EQ(g.Tarefas().Lista.size(), t.Lista.size());
  for (size_t i = 0; i < t.Lista.size(); ++i) {
    EXPECT_EQ(g.Tarefas().Lista[i].Inicio, t.Lista[i].Inicio) << i;
    EXPECT_EQ(g.Tarefas().Lista[i].Custo, t.Lista[i].Custo) << i;
  }
}

// The counts of files too large for a test, as vorel-gera --estimar gives them; the first is
// vorel100's file.
TEST(Grafo, CountsTheColumnsOfLargeInstancesAsTheEstimate) {
  struct TCaso {
    int32_t tarefas;
    // Has to be 64 bits wide: the last case, 3'761'405'008, is past the 2'147'483'647 an int32_t
    // can hold.
    int64_t colunas;
  };
  for (const TCaso c :
       {TCaso{.tarefas = 150, .colunas = 1'503'325}, TCaso{.tarefas = 250, .colunas = 368'480'594},
        TCaso{.tarefas = 300, .colunas = 3'761'405'008}}) {
    TParametrosInstancia p;
    p.NumTarefas = c.tarefas;
    const TGrafo g(p);
    EXPECT_EQ(g.NumColunas(), c.colunas) << c.tarefas;
    // The last column decodes and numbers back.
    EXPECT_EQ(g.Numero(g.Cadeia(g.NumColunas())), g.NumColunas()) << c.tarefas;
  }
}

// Every column of the file, from the graph: its number, its chain and its cost.
TEST(Grafo, NumbersDecodesAndPricesEveryColumnAsTheFile) {
  struct TCaso {
    // `aceite` comes last with a default, so only the row that needs another acceptance names it.
    int32_t tarefas, locais, garagens, min, max, semente, aceite = 100;
  };
  const TCaso casos[] = {
      {.tarefas = 60, .locais = 10, .garagens = 3, .min = 2, .max = 13, .semente = 0},
      {.tarefas = 70, .locais = 6, .garagens = 2, .min = 2, .max = 6, .semente = 3},
      {.tarefas = 50, .locais = 4, .garagens = 2, .min = 0, .max = 5, .semente = 5},
      {.tarefas = 45, .locais = 3, .garagens = 3, .min = 3, .max = 7, .semente = 11},
      {.tarefas = 40, .locais = 5, .garagens = 2, .min = 1, .max = -1, .semente = 2},
      {.tarefas = 80, .locais = 8, .garagens = 4, .min = 4, .max = 6, .semente = 9, .aceite = 99},
      {.tarefas = 35, .locais = 2, .garagens = 2, .min = 2, .max = 4, .semente = 4},
      {.tarefas = 30, .locais = 12, .garagens = 2, .min = 5, .max = 9, .semente = 1},
  };
  // Counts the cases whose file holds columns of a covering search, and the cases that drop tasks.
  // The checks at the end keep the table from losing either kind unnoticed when rows are edited.
  int cobrindo = 0, deixando = 0;
  for (const TCaso& c : casos) {
    TParametrosInstancia p;
    p.NumTarefas = c.tarefas;
    p.NumLocais = c.locais;
    p.NumGaragens = c.garagens;
    p.MinTarefas = c.min;
    p.MaxTarefas = c.max;
    p.Semente = c.semente;
    p.PercentualAceite = c.aceite;
    const std::string caso = Texto(p);
    std::vector<int32_t> fora;
    const std::vector<TLinha> linhas = ColunasDoArquivo(p, fora);
    TGrafo g(p);
    ASSERT_EQ(g.NumColunas(), static_cast<int64_t>(linhas.size())) << caso;
    // Too few draws allowed changes nothing.
    const bool com_cobertura =
        std::any_of(g.Buscas().begin(), g.Buscas().end(),
                    [](const TBuscaGrafo& b) { return b.Cobertura && b.Colunas > 0; });
    // Only a covering search with columns needs its depots drawn, so only then must a limit of one
    // draw be refused. The full call below runs on the same graph and must still succeed after the
    // refusal.
    if (com_cobertura) {
      EXPECT_FALSE(g.SortearGaragens(1)) << caso;
    }
    // Comes before the loop because Linha prints depots, and those of covering columns are known
    // only once this replay has succeeded.
    const bool replay = g.SortearGaragens(std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(replay) << caso;
    EXPECT_EQ(g.ForaDasColunas(), fora) << caso;
    bool cobertura = false;
    for (const TLinha& l : linhas) {
      const std::string coluna = caso + Formatar(", coluna %lld", static_cast<long long>(l.numero));
      ASSERT_TRUE(g.EhColuna(l.tarefas)) << coluna;
      ASSERT_EQ(g.Numero(l.tarefas), l.numero) << coluna;
      const TColunaGrafo d = g.Coluna(l.numero);
      ASSERT_EQ(d.Tarefas, l.tarefas) << coluna;
      ASSERT_EQ(d.Custo, l.custo) << coluna;
      ASSERT_EQ(d.MinutosTrabalho, l.minutos) << coluna;
      // The labelling's whole-minute model of the same cost.
      int64_t modelo = 800, ociosos = 0;
      for (size_t k = 0; k < l.tarefas.size(); ++k) {
        modelo += g.CustoDaTarefa(l.tarefas[k]);
        // Idle minutes are added over the whole chain and divided by 100 once, at the end. Gaps of
        // 60 and 70 minutes make 130 and cost 1; divided gap by gap they would cost 0, and the
        // model would drift from the file.
        if (k > 0) ociosos += g.MinutoDoInicio(l.tarefas[k]) - g.MinutoDoFim(l.tarefas[k - 1]);
      }
      ASSERT_EQ(modelo + ociosos / 100, l.custo) << coluna;
      const TBuscaGrafo& b = g.Buscas()[static_cast<size_t>(g.BuscaDe(l.tarefas[0]))];
      cobertura = cobertura || b.Cobertura;
      // The depot in d is compared only outside the covering searches. Within them it is drawn,
      // and the comparison of the whole line below is what checks it.
      if (!b.Cobertura) {
        ASSERT_EQ(d.Garagem, l.garagem) << coluna;
      }
      if (replay) {
        // Its depot drawn as the enumeration draws it: the whole line is the file's.
        ASSERT_EQ(g.Linha(l.numero), l.texto) << coluna;
      }
    }
    cobrindo += cobertura ? 1 : 0;
    deixando += fora.empty() ? 0 : 1;
    // A set yields each task once in ascending order, which is also the form TarefasNasColunas has
    // to return.
    std::set<int32_t> nas_colunas;
    for (const TLinha& l : linhas) nas_colunas.insert(l.tarefas.begin(), l.tarefas.end());
    EXPECT_EQ(g.TarefasNasColunas(), std::vector<int32_t>(nas_colunas.begin(), nas_colunas.end()))
        << caso;
    // Valid numbers run from 1 to NumColunas(), so the first values outside on either side must
    // throw.
    EXPECT_THROW(g.Cadeia(0), EVorel) << caso;
    EXPECT_THROW(g.Cadeia(g.NumColunas() + 1), EVorel) << caso;
    // Not a column: a chain too short, and one off the graph's arcs.
    if (!linhas.empty()) {
      // A prefix of a real column, so its length is its only flaw: with MenorCadeia() at 3 it
      // keeps two tasks. The arithmetic needs MenorCadeia() to be at least 1.
      std::vector<int32_t> curta(linhas[0].tarefas.begin(),
                                 linhas[0].tarefas.begin() + g.MenorCadeia() - 1);
      EXPECT_FALSE(g.EhColuna(curta)) << caso;
      std::vector<int32_t> fora_do_grafo = linhas[0].tarefas;
      // Reverses the first arc and leaves the length and the set of tasks as they were, so only
      // the order can cause the refusal. The column must hold at least two tasks.
      std::swap(fora_do_grafo[0], fora_do_grafo[1]);
      EXPECT_FALSE(g.EhColuna(fora_do_grafo)) << caso;
    }
  }
  // The table reaches columns of the covering pass and tasks it drops.
  EXPECT_GE(cobrindo, 3);
  EXPECT_GE(deixando, 2);
}

// The real vorel-gera, run as a user runs it: every line of its file is a line of the graph.
TEST(Grafo, EveryLineOfVorelGerasFileComesFromTheGraph) {
  TDiretorioTemporario pasta;
  const std::string opcoes = "--tarefas 70 --locais 6 --max-tarefas 7 --semente 8";
  // The single quotes keep a program path with spaces together as one word.
  const teste::TSaida s = teste::Executar(std::string("'") + GERA + "' " + opcoes +
                                          " --saida colunas.txt --silencioso");
  ASSERT_EQ(s.status, 0) << s.erros;
  // The same option string drives the program and the graph, so the two cannot drift apart. It is
  // split on white space, so no value in it may contain a space.
  std::istringstream args(opcoes);
  std::vector<std::string> lista;
  for (std::string a; args >> a;) lista.push_back(a);
  TGrafo g(ParametrosDoComando(lista));
  // Fatal, since the lines compared below include the drawn depots.
  ASSERT_TRUE(g.SortearGaragens(std::numeric_limits<uint64_t>::max()));
  std::ifstream arquivo("colunas.txt");
  std::string linha;
  std::getline(arquivo, linha);
  EXPECT_EQ(linha, "70");
  std::getline(arquivo, linha);
  EXPECT_EQ(std::stoll(linha), g.NumColunas());
  std::getline(arquivo, linha);
  int64_t n = 0;
  while (std::getline(arquivo, linha)) {
    ++n;
    ASSERT_EQ(g.Linha(n), linha) << opcoes << ", coluna " << n;
  }
  // The loop alone would pass on a file cut off early; this count catches it, and the next line
  // keeps the instance from shrinking to a trivial one.
  EXPECT_EQ(n, g.NumColunas()) << opcoes;
  EXPECT_GT(n, 1000) << opcoes;
}

// The chains of least reduced cost by the labels against a scan of every column, under
// random weights and follow-on pairs.
TEST(Grafo, PricingEqualsAScanOfEveryColumn) {
  std::mt19937_64 sorteio(20261225);
  const auto entre = [&](int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(sorteio);
  };
  int instancias = 0, pedidos = 0, com_negativas = 0, cortadas = 0;
  // 40 instances of 12 rounds make 480 requests, so the closing checks ask for more than 120 with
  // a negative column and more than 24 cut short.
  while (instancias < 40) {
    const TPequena pequena = Pequena(sorteio);
    const TParametrosInstancia& p = pequena.Parametros;
    const TGrafo* const g = pequena.Grafo.get();
    const auto& cadeias = pequena.Cadeias;
    const auto& custos = pequena.Custos;
    ++instancias;
    const auto m = static_cast<size_t>(g->NumTarefas());
    // One pricer serves all 12 rounds of an instance, so anything a request leaves behind in it
    // would spoil a later answer and show up here.
    TPrecificadorGrafo precos(*g);
    for (int rodada = 0; rodada < 12; ++rodada) {
      ++pedidos;
      std::vector<double> pesos(m);
      // A third of the rounds use whole weights. Their sums are exact in a double, so equal
      // reduced costs really tie and the order among them can be checked; fractional weights allow
      // comparison only within a tolerance.
      const bool inteiros = entre(0, 2) == 0;
      for (size_t t = 0; t < m; ++t) {
        // Weights start from the task's own cost so that reduced costs fall on both sides of zero.
        // A chain pays 800 besides its tasks: three tasks weighted 300 above cost, with no idle
        // charge, come to 800 - 900 = -100.
        const double base = g->CustoDaTarefa(static_cast<int32_t>(t));
        pesos[t] = inteiros ? base + entre(0, 400)
                            : base + std::uniform_real_distribution<>(-50, 450)(sorteio);
      }
      std::vector<TSeguida> seguidas;
      for (int k = entre(0, 4); k > 0; --k) {
        const auto a = static_cast<int32_t>(entre(0, static_cast<int>(m) - 1));
        const auto& s = g->Sucessores()[static_cast<size_t>(a)];
        // Mostly a true successor of `a`, so that the pair touches real columns; one time in six
        // any task, which may be off the graph's arcs or `a` itself.
        const int32_t b = s.empty() || entre(0, 5) == 0
                              ? static_cast<int32_t>(entre(0, static_cast<int>(m) - 1))
                              : s[static_cast<size_t>(entre(0, static_cast<int>(s.size()) - 1))];
        const auto regra = static_cast<TSeguida::TRegra>(entre(0, 2));
        // A forbidden pair gets a weight as well, and it must have no effect: the scan below
        // leaves it out.
        seguidas.push_back({a, b, regra, static_cast<double>(entre(-100, 300))});
      }
      // Now and then a few tasks no chain may hold.
      std::vector<uint8_t> proibidas;
      // In the other three rounds out of four the list stays empty, which means nothing is
      // forbidden.
      if (entre(0, 3) == 0) {
        proibidas.assign(m, 0);
        for (int k = entre(1, 3); k > 0; --k) proibidas[static_cast<size_t>(entre(0, static_cast<int>(m) - 1))] = 1;
      }
      TPedidoPrecos pedido;
      pedido.Pesos = pesos;
      pedido.Proibidas = proibidas;
      pedido.SemCusto = entre(0, 5) == 0;
      // The last value is above the 20000 columns Pequena lets through, so it asks for everything
      // that qualifies.
      const size_t quantas[] = {1, 3, 20, 100000};
      pedido.Quantas = quantas[entre(0, 3)];
      // A limit of 0 asks for negative columns only; infinity lets every reduced cost through.
      pedido.Limite = entre(0, 1) == 0 ? 0.0 : std::numeric_limits<double>::infinity();
      pedido.Seguidas = seguidas;
      const int excluir = entre(0, 2) == 0 ? entre(2, 5) : 0;
      if (excluir > 0) pedido.Excluir = [excluir](int64_t n) { return n % excluir == 0; };
      pedido.Fios = static_cast<unsigned>(entre(0, 3));
      // A cap on the walk's tables, from one that stops it at once to one it never meets.
      const size_t caps[] = {0, 0, 1, 4096, 20000, 200000};
      pedido.MaxBytes = caps[entre(0, 5)];

      std::string caso = Texto(p) + Formatar(
                                        ", rodada %d, quantas %zu, limite %g%s, excluir %d, "
                                        "fios %u, bytes %zu, proibidas",
                                        rodada, pedido.Quantas, pedido.Limite,
                                        pedido.SemCusto ? ", sem custo" : "", excluir, pedido.Fios,
                                        pedido.MaxBytes);
      for (size_t t = 0; t < proibidas.size(); ++t)
        if (proibidas[t]) caso += Formatar(" %zu", t + 1);
      caso += ", pares";
      // Tasks are printed counting from 1, as in the file. The rule's numeric value picks its
      // sign, so the enumerators must stay within 0 to 2.
      for (const TSeguida& s : seguidas)
        caso +=
            Formatar(" %c%d-%d(%g)", "-+~"[static_cast<int>(s.Regra)], s.A + 1, s.B + 1, s.Peso);
      caso += ", pesos";
      // Seventeen significant digits bring back the same double when read, so a failing round can
      // be replayed exactly.
      for (const double w : pesos) caso += Formatar(" %.17g", w);

      // The scan: every column the pairs allow.
      std::vector<double> reduzidos(cadeias.size());
      std::vector<uint8_t> vale(cadeias.size(), 1);
      double menor = std::numeric_limits<double>::infinity();
      std::vector<std::pair<double, int64_t>> esperadas;
      for (size_t j = 0; j < cadeias.size(); ++j) {
        const auto& c = cadeias[j];
        // Reduced cost is the column's cost, or 0 under SemCusto, less the weights of its tasks
        // and of the pairs it follows.
        double rc = pedido.SemCusto ? 0 : custos[j];
        for (const int32_t t : c) rc -= pesos[static_cast<size_t>(t)];
        using enum TSeguida::TRegra;
        for (const TSeguida& s : seguidas)
          for (size_t k = 0; k < c.size(); ++k) {
            const bool a_depois_b = k + 1 < c.size() && c[k] == s.A && c[k + 1] == s.B;
            // Only immediate succession is forbidden: with the pair 3-7 the chain 3 7 is out,
            // while 3 5 7 stays.
            if (s.Regra == Proibida && a_depois_b) vale[j] = 0;
            if (s.Regra != Proibida && a_depois_b) rc -= s.Peso;
            if (s.Regra != Forcada) continue;
            // A forced pair binds each of its tasks to the other. With 3-7 forced, 3 7 9 stays and
            // earns the weight, 3 9 and 5 7 are out, and 5 9 is untouched because it holds
            // neither.
            if (c[k] == s.A && !(k + 1 < c.size() && c[k + 1] == s.B)) vale[j] = 0;
            if (c[k] == s.B && !(k > 0 && c[k - 1] == s.A)) vale[j] = 0;
          }
        for (const int32_t t : c)
          if (!proibidas.empty() && proibidas[static_cast<size_t>(t)]) vale[j] = 0;
        reduzidos[j] = rc;
        if (vale[j] == 0) continue;
        // Taken before the limit and Excluir are applied, so Menor must be the least over all the
        // columns that the pairs and forbidden tasks allow, even when the best one is not
        // returned.
        menor = std::min(menor, rc);
        const auto numero = static_cast<int64_t>(j + 1);
        // The limit is strict: with a limit of 0, a column of reduced cost exactly 0 is not
        // expected.
        if (rc < pedido.Limite && !(pedido.Excluir && pedido.Excluir(numero)))
          esperadas.emplace_back(rc, numero);
      }
      // Pairs sort by reduced cost and then by number, which sets the rule for ties: the lower
      // number first.
      std::sort(esperadas.begin(), esperadas.end());
      if (esperadas.size() > pedido.Quantas) esperadas.resize(pedido.Quantas);
      if (!esperadas.empty() && esperadas[0].first < 0) ++com_negativas;

      const TRespostaPrecos r = precos.Precificar(pedido);
      // A walk cut short gives the best chains still, only fewer of them.
      if (r.Cortada) {
        ++cortadas;
        // A MaxBytes of 0 means no cap, so an answer to such a request may not come back cut.
        ASSERT_NE(pedido.MaxBytes, 0u) << caso;
        ASSERT_LE(r.Cadeias.size(), esperadas.size()) << caso;
        esperadas.resize(r.Cadeias.size());
      }
      ASSERT_EQ(r.Cadeias.size(), esperadas.size()) << caso;
      // Infinity means that no column was allowed. Menor is compared for walks cut short as well:
      // a cap may cost chains but not the true minimum.
      if (std::isinf(menor))
        EXPECT_TRUE(std::isinf(r.Menor)) << caso;
      else
        EXPECT_NEAR(r.Menor, menor, 1e-7) << caso;
      std::set<int64_t> vistas;
      for (size_t i = 0; i < esperadas.size(); ++i) {
        const TCadeiaPrecificada& c = r.Cadeias[i];
        ASSERT_NEAR(c.CustoReduzido, esperadas[i].first, 1e-7) << caso << ", posicao " << i;
        // Whole weights sum exactly: ties go to the lower number, as in a scan of the file,
        // also in a walk cut short.
        if (inteiros) {
          ASSERT_EQ(c.Numero, esperadas[i].second) << caso << ", posicao " << i;
        }
        ASSERT_GE(c.Numero, 1) << caso;
        ASSERT_LE(c.Numero, g->NumColunas()) << caso;
        // From here each returned chain is checked against its own column, found by number. With
        // fractional weights near ties may swap places, so the comparison by position above cannot
        // vouch for the rest.
        const auto j = static_cast<size_t>(c.Numero - 1);
        ASSERT_EQ(c.Tarefas, cadeias[j]) << caso << ", coluna " << c.Numero;
        ASSERT_EQ(vale[j], 1) << caso << ", coluna " << c.Numero;
        ASSERT_NEAR(c.CustoReduzido, reduzidos[j], 1e-9) << caso << ", coluna " << c.Numero;
        ASSERT_EQ(c.Custo, pedido.SemCusto ? 0 : custos[j]) << caso;
        // The insertion fails on a number already seen, so a chain returned twice is caught.
        ASSERT_TRUE(vistas.insert(c.Numero).second) << caso << ", coluna " << c.Numero;
        ASSERT_FALSE(pedido.Excluir && pedido.Excluir(c.Numero)) << caso;
      }
    }
  }
  // The draws must reach what the test is for.
  EXPECT_GT(com_negativas, pedidos / 4);
  EXPECT_GT(cortadas, pedidos / 20);
}

// Weights under which every chain ties at the least value (a certificate's weights tie many):
// the lowest numbers come out at once, in a walk whose tables stay within a few pages, and a
// stop asked for ends the walk.
TEST(Grafo, TiesAreSettledWithoutGatheringThem) {
  const TGrafo g(ParametrosDoComando({"--tarefas", "200", "--semente", "1"}));
  ASSERT_GT(g.NumColunas(), 1'000'000);
  TPrecificadorGrafo precos(g);
  const std::vector<double> zero(static_cast<size_t>(g.NumTarefas()), 0.0);
  TPedidoPrecos pedido;
  pedido.Pesos = zero;
  pedido.SemCusto = true;
  pedido.Quantas = 3;
  // 64 KiB, while more than a million tied columns would take some 8 MB for their 64-bit numbers
  // alone. An uncut answer therefore shows that the ties were not gathered.
  pedido.MaxBytes = 64 << 10;
  const TRespostaPrecos r = precos.Precificar(pedido);
  EXPECT_FALSE(r.Cortada);
  ASSERT_EQ(r.Cadeias.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(r.Cadeias[k].Numero, static_cast<int64_t>(k + 1));
  int perguntas = 0;
  // Asks for far more chains and lifts the cap, so that the stop request is what ends this walk
  // early.
  pedido.Quantas = 1'000'000;
  pedido.MaxBytes = 0;
  // Says yes on the second question only, so the walk has to act on a single yes.
  pedido.Parar = [&perguntas] { return ++perguntas == 2; };
  const TRespostaPrecos parada = precos.Precificar(pedido);
  EXPECT_TRUE(parada.Parada);
  EXPECT_LT(parada.Cadeias.size(), pedido.Quantas);
}

// The columns a leaf's pairs allow, and each one's excess over its cost, by brute force.
struct TVarredura {
  // Parallel to the instance's Cadeias, as is Excesso, which is filled for columns the pairs rule
  // out too.
  std::vector<uint8_t> Vale;
  std::vector<TInteiroLargo> Excesso;
  // Stays empty when no column is allowed, which the callers treat as nothing broken.
  std::optional<TInteiroLargo> Maior;  // over the allowed columns
};

// The exact counterpart of the scan in the pricing test, with the same pair rules but integers
// throughout, so the checker's answers can be compared without a tolerance.
TVarredura Varrer(const TPequena& q, const TPesosExatos& pesos) {
  TVarredura v;
  for (size_t j = 0; j < q.Cadeias.size(); ++j) {
    const auto& c = q.Cadeias[j];
    bool vale = true;
    TInteiroLargo soma = 0;
    for (const int32_t t : c) soma += pesos.Pesos[static_cast<size_t>(t)];
    using enum TSeguidaExata::TRegra;
    for (const TSeguidaExata& s : pesos.Seguidas)
      for (size_t k = 0; k < c.size(); ++k) {
        const bool a_depois_b = k + 1 < c.size() && c[k] == s.A && c[k + 1] == s.B;
        if (s.Regra == Proibida && a_depois_b) vale = false;
        if (s.Regra != Proibida && a_depois_b) soma += s.Peso;
        if (s.Regra != Forcada) continue;
        if (c[k] == s.A && !(k + 1 < c.size() && c[k + 1] == s.B)) vale = false;
        if (c[k] == s.B && !(k > 0 && c[k - 1] == s.A)) vale = false;
      }
    // Excess is in units of 1/Denominador: with denominator 3, a cost of 900 and weights adding up
    // to 2710 give 2710 - 2700 = 10, a column broken by 10/3. The cost is widened before the
    // product, and under Inviavel it counts as 0.
    const TInteiroLargo excesso =
        soma - (pesos.Inviavel ? 0 : TInteiroLargo{q.Custos[j]} * pesos.Denominador);
    v.Vale.push_back(vale ? 1 : 0);
    v.Excesso.push_back(excesso);
    if (vale && (!v.Maior || excesso > *v.Maior)) v.Maior = excesso;
  }
  return v;
}

std::string Texto(const TPequena& q, const TPesosExatos& pesos) {
  std::string texto = Texto(q.Parametros) + Formatar(", denominador %lld%s, pares",
                                                     static_cast<long long>(pesos.Denominador),
                                                     pesos.Inviavel ? ", inviavel" : "");
  for (const TSeguidaExata& s : pesos.Seguidas)
    texto += Formatar(" %c%d-%d(%lld)", "-+~"[static_cast<int>(s.Regra)], s.A + 1, s.B + 1,
                      static_cast<long long>(s.Peso));
  texto += ", pesos";
  for (const int64_t w : pesos.Pesos) texto += Formatar(" %lld", static_cast<long long>(w));
  return texto;
}

// The checker's verdict and excess against a scan of every column, under random exact weights
// and pairs.
TEST(Grafo, CheckerFindsTheColumnThatBreaksTheWeightsAsAScan) {
  std::mt19937_64 sorteio(7031);
  const auto entre = [&](int64_t a, int64_t b) {
    return std::uniform_int_distribution<int64_t>(a, b)(sorteio);
  };
  int quebras = 0, rodadas = 0, quebras_abaixo = 0, so_sem_corte = 0;
  for (int instancia = 0; instancia < 30; ++instancia) {
    const TPequena q = Pequena(sorteio);
    const TGrafo& g = *q.Grafo;
    const auto m = static_cast<size_t>(g.NumTarefas());
    for (int rodada = 0; rodada < 8; ++rodada, ++rodadas) {
      TPesosExatos pesos;
      const int64_t denominadores[] = {1, 7, 1000000007};
      pesos.Denominador = denominadores[entre(0, 2)];
      pesos.Inviavel = entre(0, 4) == 0;
      // Around a share of the cost that some columns pass and others not.
      const int64_t acima =
          pesos.Inviavel ? 0 : entre(20, 800 / static_cast<int64_t>(g.MaiorCadeia()) + 60);
      // The last draw adds a fraction below one cost unit, so most weights are not multiples of a
      // large denominator. With denominator 7, cost 50, `acima` 100, a shift of -20 and a
      // remainder of 3, the weight is 350 + 560 + 3 = 913.
      for (size_t t = 0; t < m; ++t)
        pesos.Pesos.push_back(
            pesos.Denominador * (pesos.Inviavel ? 0 : g.CustoDaTarefa(static_cast<int32_t>(t))) +
            pesos.Denominador * (acima + entre(-100, 60)) + entre(0, pesos.Denominador - 1));
      for (int64_t k = entre(0, 4); k > 0; --k) {
        const auto a = static_cast<int32_t>(entre(0, static_cast<int64_t>(m) - 1));
        const auto& s = g.Sucessores()[static_cast<size_t>(a)];
        const int32_t b =
            s.empty() || entre(0, 5) == 0
                ? static_cast<int32_t>(entre(0, static_cast<int64_t>(m) - 1))
                : s[static_cast<size_t>(entre(0, static_cast<int64_t>(s.size()) - 1))];
        pesos.Seguidas.push_back({a, b, static_cast<TSeguidaExata::TRegra>(entre(0, 2)),
                                  pesos.Denominador * entre(-100, 300)});
      }
      const std::string caso = Texto(q, pesos);
      const TVarredura v = Varrer(q, pesos);
      // An instance without columns has no slack to pick a cut from, and the draw of an index
      // would get an empty range.
      if (!q.Cadeias.empty()) {
        // The same weights under a root cut: only the columns of slack within it count.
        TCorteExato corte;
        // The cut has its own denominator, independent of that of the weights, so slacks and
        // excesses are in different units and are never compared with each other.
        corte.Denominador = entre(1, 3);
        const int64_t parte = entre(30, 800 / static_cast<int64_t>(g.MaiorCadeia()) + 40);
        for (size_t t = 0; t < m; ++t)
          corte.Pesos.push_back(corte.Denominador * (g.CustoDaTarefa(static_cast<int32_t>(t)) +
                                                     parte + entre(-20, 20)));
        std::vector<TInteiroLargo> folgas;
        for (size_t j = 0; j < q.Cadeias.size(); ++j) {
          // A column's slack is its scaled cost less the cut's task weights; the pairs play no
          // part in it. Cost 900 with denominator 2 and weights of 1750 leaves 50.
          TInteiroLargo f = TInteiroLargo{q.Custos[j]} * corte.Denominador;
          for (const int32_t t : q.Cadeias[j]) f -= corte.Pesos[static_cast<size_t>(t)];
          folgas.push_back(f);
        }
        // The lesser of two columns' slacks: most cuts leave some columns out.
        const auto uma = [&] {
          return folgas[static_cast<size_t>(entre(0, static_cast<int64_t>(folgas.size()) - 1))];
        };
        // The shift of -1 to 1 lands on and around a real slack. A column whose slack equals Folga
        // is inside the cut, and one whose slack is 1 more is outside.
        corte.Folga = std::min(uma(), uma()) + entre(-1, 1);
        std::optional<TInteiroLargo> maior;
        for (size_t j = 0; j < q.Cadeias.size(); ++j)
          if (v.Vale[j] != 0 && folgas[j] <= corte.Folga && (!maior || v.Excesso[j] > *maior))
            maior = v.Excesso[j];
        const std::string com_corte =
            caso + Formatar(", corte %lld/%lld, pesos da raiz", static_cast<long long>(corte.Folga),
                            static_cast<long long>(corte.Denominador));
        const std::optional<TQuebra> abaixo = ColunaQueQuebra(g, pesos, &corte);
        const bool quebra_abaixo = maior && *maior > 0;
        ASSERT_EQ(abaixo.has_value(), quebra_abaixo) << com_corte;
        // Rounds in which columns break the weights but all of them lie outside the cut: only here
        // does passing the cut change the verdict.
        if (v.Maior && *v.Maior > 0 && !quebra_abaixo) ++so_sem_corte;
        if (quebra_abaixo) {
          const auto j = static_cast<size_t>(abaixo->Numero - 1);
          ASSERT_LT(j, q.Cadeias.size()) << com_corte;
          EXPECT_EQ(abaixo->Tarefas, q.Cadeias[j]) << com_corte;
          EXPECT_TRUE(v.Vale[j] != 0 && folgas[j] <= corte.Folga) << com_corte;
          // Several columns may share the greatest excess, so any of them is accepted as long as
          // its own excess, as scanned, is that maximum.
          EXPECT_TRUE(abaixo->Excesso == *maior && v.Excesso[j] == *maior) << com_corte;
          ++quebras_abaixo;
        }
      }
      // The same weights without a cut, so every column the pairs allow counts again.
      const std::optional<TQuebra> quebra = ColunaQueQuebra(g, pesos);
      const bool deve = v.Maior && *v.Maior > 0;
      ASSERT_EQ(quebra.has_value(), deve) << caso;
      if (!deve) continue;
      ++quebras;
      const auto j = static_cast<size_t>(quebra->Numero - 1);
      ASSERT_LT(j, q.Cadeias.size()) << caso;
      EXPECT_EQ(quebra->Tarefas, q.Cadeias[j]) << caso;
      EXPECT_EQ(v.Vale[j], 1) << caso;
      EXPECT_TRUE(quebra->Excesso == *v.Maior && v.Excesso[j] == *v.Maior) << caso;
      EXPECT_EQ(quebra->Custo, q.Custos[j]) << caso;
    }
  }
  // Both verdicts are reached often, and the cut changes some.
  EXPECT_GT(quebras, rodadas / 5);
  EXPECT_LT(quebras, rodadas * 4 / 5);
  EXPECT_GT(quebras_abaixo, rodadas / 10);
  EXPECT_GT(so_sem_corte, rodadas / 40);
}

// Weights every column respects, then spoiled: each spoil is refused naming a column it breaks.
TEST(Grafo, CheckerRefusesSpoiledWeightsNamingTheBreakingColumn) {
  std::mt19937_64 sorteio(99);
  int vistas = 0;
  while (vistas < 10) {
    const TPequena q = Pequena(sorteio);
    const TGrafo& g = *q.Grafo;
    if (g.NumColunas() == 0) continue;
    ++vistas;
    const auto m = static_cast<size_t>(g.NumTarefas());
    // Each task's cost and an even share of the fixed 800: no column's weights pass its cost.
    TPesosExatos valido;
    valido.Denominador = 3;
    // The division rounds down, which keeps the shares within the fixed part: with chains of up to
    // 7 tasks each gets 2400 / 7 = 342, and seven of them make 2394, not above 2400. Idle time
    // only adds to the cost.
    for (size_t t = 0; t < m; ++t)
      valido.Pesos.push_back(3 * g.CustoDaTarefa(static_cast<int32_t>(t)) +
                             3 * 800 / static_cast<int64_t>(g.MaiorCadeia()));
    ASSERT_FALSE(ColunaQueQuebra(g, valido).has_value()) << Texto(q, valido);

    const auto& alvo =
        q.Cadeias[std::uniform_int_distribution<size_t>(0, q.Cadeias.size() - 1)(sorteio)];
    // `a` and `t` open a real column, so the arc between them exists and each spoil has at least
    // one column to break.
    const int32_t t = alvo[1];
    const int32_t a = alvo[0];
    struct TCaso {
      const char* nome;
      TPesosExatos pesos;
      // The test of a named column is loose on purpose: a spoil may break several columns, and the
      // checker may name any that holds the spoiled part.
      std::function<bool(const std::vector<int32_t>&)> quebrada;  // what a breaking column holds
    };
    std::vector<TCaso> casos;
    {
      // A weight raised just past what the columns of task t allow.
      TPesosExatos p = valido;
      const TVarredura v = Varrer(q, p);
      // The least slack among the columns holding t, always set because `alvo` is one of them, and
      // not negative because the weights were valid.
      std::optional<TInteiroLargo> folga;
      for (size_t j = 0; j < q.Cadeias.size(); ++j)
        if (std::count(q.Cadeias[j].begin(), q.Cadeias[j].end(), t) != 0 &&
            (!folga || -v.Excesso[j] < *folga))
          folga = -v.Excesso[j];
      // One unit past the least slack: if that is 12, the weight grows by 13 and the tightest
      // column ends with an excess of 1. Columns without t do not change, so the one named must
      // hold it.
      p.Pesos[static_cast<size_t>(t)] += static_cast<int64_t>(*folga) + 1;
      casos.push_back({"um peso aumentado", p, [t](const std::vector<int32_t>& c) {
                         return std::count(c.begin(), c.end(), t) != 0;
                       }});
    }
    {
      // A pair's weight on an arc some column follows, with nothing forbidden.
      TPesosExatos p = valido;
      // 3 * 2000 is 2000 in cost units under denominator 3, well above the fixed 800 that the
      // valid weights share out.
      p.Seguidas.push_back({a, t, TSeguidaExata::TRegra::Livre, 3 * 2000});
      casos.push_back({"um par com peso", p, [a, t](const std::vector<int32_t>& c) {
                         for (size_t k = 0; k + 1 < c.size(); ++k)
                           if (c[k] == a && c[k + 1] == t) return true;
                         return false;
                       }});
    }
    {
      // A pair's weight that only its forbidden arc can carry, then the forbidden pair altered.
      TPesosExatos p = valido;
      p.Seguidas.push_back({a, t, TSeguidaExata::TRegra::Livre, 3 * 2000});
      // Forbids the very arc that carries the weight, so no allowed column collects it and the
      // weights still hold. That has to be checked before the pair is altered.
      p.Seguidas.push_back({a, t, TSeguidaExata::TRegra::Proibida, 0});
      EXPECT_FALSE(ColunaQueQuebra(g, p).has_value()) << Texto(q, p);
      // Moves the forbidden pair to the next task, wrapping from the last to the first. The arc
      // from `a` to `t` is allowed again and its weight breaks the columns that follow it.
      p.Seguidas.back().B = static_cast<int32_t>((static_cast<size_t>(t) + 1) % m);
      casos.push_back({"um par proibido alterado", p, [a, t](const std::vector<int32_t>& c) {
                         for (size_t k = 0; k + 1 < c.size(); ++k)
                           if (c[k] == a && c[k + 1] == t) return true;
                         return false;
                       }});
    }
    for (const TCaso& c : casos) {
      const std::string caso = std::string(c.nome) + ": " + Texto(q, c.pesos);
      const std::optional<TQuebra> quebra = ColunaQueQuebra(g, c.pesos);
      ASSERT_TRUE(quebra.has_value()) << caso;
      EXPECT_TRUE(c.quebrada(quebra->Tarefas)) << caso;
      const std::string texto = TextoDaQuebra(*quebra, c.pesos);
      // rfind from position 0 matches only at the start, so the message must open with the
      // column's number.
      EXPECT_EQ(texto.rfind(
                    Formatar("a coluna %lld (tarefas ", static_cast<long long>(quebra->Numero)), 0),
                0u)
          << caso << ": " << texto;
      EXPECT_NE(texto.find(Formatar("acima do custo %d", quebra->Custo)), std::string::npos)
          << texto;
    }
  }
}

// Where no scan can reach: the pricing's least reduced cost and the checker's greatest excess,
// two passes of separate code, agree under whole weights, on one thread and on four.
TEST(Grafo, PricingAndCheckerAgreeOnLargeInstances) {
  std::mt19937_64 sorteio(4);
  const auto entre = [&](int64_t a, int64_t b) {
    return std::uniform_int_distribution<int64_t>(a, b)(sorteio);
  };
  struct TCaso {
    int32_t tarefas, semente, max = 13;
  };
  int com_negativas = 0, sem_negativas = 0;
  for (const TCaso c :
       {TCaso{.tarefas = 250, .semente = 1}, TCaso{.tarefas = 300, .semente = 2},
        TCaso{.tarefas = 400, .semente = 3}, TCaso{.tarefas = 200, .semente = 5, .max = -1}}) {
    TParametrosInstancia p;
    p.NumTarefas = c.tarefas;
    p.Semente = c.semente;
    p.MaxTarefas = c.max;
    const TGrafo g(p);
    TPrecificadorGrafo precos(g);
    const auto m = static_cast<size_t>(g.NumTarefas());
    for (int rodada = 0; rodada < 4; ++rodada) {
      // The same weights go to the checker as integers and to the pricer as doubles, exact in
      // both. Denominador is left at its default, and the equality below needs that to be 1.
      TPesosExatos exatos;
      std::vector<double> pesos;
      // Drawn once a round to move the whole instance across zero: at 100 a task a chain of 13
      // gains 1300 against the fixed 800, at 0 it gains little.
      const int64_t acima = entre(0, 120);
      for (size_t t = 0; t < m; ++t) {
        exatos.Pesos.push_back(g.CustoDaTarefa(static_cast<int32_t>(t)) + acima + entre(-40, 40));
        pesos.push_back(static_cast<double>(exatos.Pesos.back()));
      }
      std::vector<TSeguida> seguidas;
      for (int k = 0; k < 6; ++k) {
        const auto a = static_cast<int32_t>(entre(0, static_cast<int64_t>(m) - 1));
        const auto& s = g.Sucessores()[static_cast<size_t>(a)];
        // A task without successors is passed over, so a round has up to six pairs, all on real
        // arcs.
        if (s.empty()) continue;
        const int32_t b = s[static_cast<size_t>(entre(0, static_cast<int64_t>(s.size()) - 1))];
        const int64_t peso = entre(-50, 200);
        const auto regra = entre(0, 2);
        // One number is cast to both rule types, so the two enumerations must list their rules in
        // the same order.
        seguidas.push_back({a, b, static_cast<TSeguida::TRegra>(regra), static_cast<double>(peso)});
        exatos.Seguidas.push_back({a, b, static_cast<TSeguidaExata::TRegra>(regra), peso});
      }
      const std::string caso = Texto(p) + Formatar(", rodada %d", rodada);
      const std::optional<TQuebra> quebra = ColunaQueQuebra(g, exatos);
      TPedidoPrecos pedido;
      pedido.Pesos = pesos;
      pedido.Seguidas = seguidas;
      // Limite keeps its default, which has to let non-negative chains through: the check below
      // wants chains even when none is negative.
      pedido.Quantas = 5;
      for (const unsigned fios : {1u, 4u}) {
        pedido.Fios = fios;
        const TRespostaPrecos r = precos.Precificar(pedido);
        ASSERT_FALSE(r.Cadeias.empty()) << caso;
        EXPECT_EQ(r.Menor, r.Cadeias[0].CustoReduzido) << caso;
        // A least reduced cost of exactly 0 still respects the weights, so the checker must name
        // no column.
        if (r.Menor >= 0) {
          EXPECT_FALSE(quebra.has_value()) << caso << ", fios " << fios;
          ++sem_negativas;
          continue;
        }
        ++com_negativas;
        ASSERT_TRUE(quebra.has_value()) << caso << ", fios " << fios;
        // Excess is the reduced cost with its sign turned: weights of 1030 over a cost of 1000
        // give -30 to the pricer and 30 to the checker. Whole weights allow strict equality.
        EXPECT_EQ(static_cast<double>(quebra->Excesso), -r.Menor) << caso << ", fios " << fios;
        EXPECT_EQ(quebra->Tarefas, g.Cadeia(quebra->Numero)) << caso;
      }
    }
  }
  // Four instances, four rounds and two thread counts give 32 answers, and both outcomes have to
  // appear among them.
  EXPECT_GT(com_negativas, 4);
  EXPECT_GT(sem_negativas, 4);
}

}  // namespace
}  // namespace vorel
