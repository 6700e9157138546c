/*
 * Runs the column generator on small hand-made task sets and checks its text output byte for byte.
 * Tasks are sketched in minutes and turned into task lists by Tarefas; the helper Gerar then runs
 * a TColunas in a scratch directory and collects console, warnings and file. Expected values are
 * either worked out by hand or come from TReferencia, a plain recursive search that has to make
 * the same random draws in the same order as the generator. The rule tests call the length,
 * coverage and cost functions directly, and the closing fixture checks that a failed write leaves
 * no file, descriptor or thread behind.
 */
#include "columns/colunas.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <thread>

#include "common/erro.h"
#include "common/sorteio.h"
#include "common/temporario.h"
#include "tests/apoio.h"

namespace vorel {

// Reaches the private column record operation. The chain need not follow a graph: no graph
// is built, and the writer is sized for the chain.
struct TAcessoColunas {
  // Returns the text one column prints. `contador` is the number of the column before it, so 6
  // gives a line that begins with 7, and the chain holds indices from 0 that print from 1.
  static std::string Coluna(TColunas& c, const TTarefas& t, int32_t garagem, int32_t contador,
                            std::vector<int32_t> cadeia) {
    c.Preparar(&t, false, true);
    c.linhas_ = std::make_unique<TLinhasColunas>(t.Lista, cadeia.size(), nullptr, 0, c.Console);
    for (const int32_t i : cadeia) c.Empilhar(i);
    ::testing::internal::CaptureStdout();
    c.MontarColuna(garagem, contador, c.Cadeia(), false, true);
    // The writer is finished before stdout is flushed and the capture read, so the returned text
    // is the whole record.
    c.linhas_->Concluir();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
};

namespace {

using teste::LerArquivo;
using teste::NomeArquivoColunas;
using teste::TDiretorioTemporario;

// Open descriptors and live threads of this process.
size_t Entradas(const char* pasta) {
  // Listing /proc/self/fd opens a descriptor of its own, which is counted too. Two counts taken
  // this way can be compared, but a single one is not the exact number.
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(pasta),
                                           std::filesystem::directory_iterator()));
}

// Times are doubles counted in days, so one minute is 1/1440.
constexpr double Minuto = 1.0 / 1440;
const double Dia1 = LerDataHora("01/01/2006");

// Minutes may run past 1440 to reach later days: 2000 is 09:20 on 2 January.
struct TEsboco {
  int inicio, fim;  // minutes from midnight of 1 January 2006
  int32_t origem, destino, custo = 0;
};

// Keeps the tasks in the order given. Successors are only looked for further down the list, so a
// caller whose sketches are not in start order must sort the result. Locations 1 to `garagens` are
// the depots.
TTarefas Tarefas(const std::vector<TEsboco>& esbocos, int32_t garagens = 3) {
  TTarefas t;
  t.NumTarefas = static_cast<int32_t>(esbocos.size());
  t.NumGaragens = garagens;
  for (const auto& e : esbocos) {
    TTarefa a;
    a.Inicio = Dia1 + e.inicio * Minuto;
    a.Fim = Dia1 + e.fim * Minuto;
    a.Duracao = a.Fim - a.Inicio;
    a.Origem = e.origem;
    a.Destino = e.destino;
    a.Custo = e.custo;
    t.Lista.push_back(a);
  }
  return t;
}

// What one run left behind; `arquivo` is empty when the run was told not to write.
struct TResultado {
  std::string console, erros, arquivo;
  int32_t colunas;
};

// `c` stays with the caller, who sets its options before the call and can inspect its state after
// it. The scratch directory is gone on return, so the file's text is read into the result first.
TResultado Gerar(TColunas& c, const TTarefas& t, bool gravar = true, bool exibir = false) {
  TDiretorioTemporario dir;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  c.NomeArquivo = NomeArquivoColunas;
  c.Gerar(&t, gravar, exibir);
  std::fflush(stdout);
  TResultado r;
  r.console = ::testing::internal::GetCapturedStdout();
  r.erros = ::testing::internal::GetCapturedStderr();
  r.arquivo = gravar ? LerArquivo(NomeArquivoColunas) : "";
  r.colunas = c.NumColunas;
  return r;
}

// A final newline adds no empty last line, and trailing blanks are kept, which lets the tests
// check the padded count on the second line.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream entrada(texto);
  for (std::string l; std::getline(entrada, l);) linhas.push_back(l);
  return linhas;
}

// The slow twin of the generator: recursive search, definitions taken literally.
struct TReferencia {
  // Held by reference, so the task list must outlive this object. The two result vectors are only
  // appended to, so an object serves for one Executar.
  const TTarefas& t;
  int32_t min_tarefas, max_tarefas, percentual;
  std::vector<std::string> linhas;
  std::vector<std::string> avisos;

  // Counts whole days as 1440 minutes each and adds the hour and minute of the rest, dropping
  // seconds: 1.5 days is 1440 + 12 * 60 = 2160.
  int32_t Minutos(TDateTime x) const {
    const int64_t ms = Milissegundos(x);
    const auto h = DecodificarHora(x);
    return static_cast<int32_t>(1440 * (ms / 86'400'000) + 60 * h.Hora + h.Minuto);
  }
  // The start must be strictly later than the end, so tasks that touch do not connect. Requiring j
  // > i also rules out cycles, which is what makes the recursions below end.
  bool Segue(size_t i, size_t j) const {
    return j > i && t.Lista[j].Inicio > t.Lista[i].Fim && t.Lista[j].Origem == t.Lista[i].Destino;
  }
  // The longest chain from task i, counted in tasks with i included, so 1 when nothing follows.
  // Nothing is remembered between calls and the time grows exponentially, which the small random
  // instances allow.
  size_t Maior(size_t i) const {
    size_t maior = 1;
    for (size_t j = i + 1; j < t.Lista.size(); ++j)
      if (Segue(i, j)) maior = std::max(maior, 1 + Maior(j));
    return maior;
  }
  // Writes the chain as the next numbered line and strikes its tasks from `abertas`; striking a
  // task already covered changes nothing.
  void Aceitar(const std::vector<size_t>& cadeia, int32_t garagem, std::set<size_t>& abertas) {
    int32_t custo = 0;
    double trabalho = 0;
    for (const size_t i : cadeia) {
      custo += t.Lista[i].Custo;
      trabalho += t.Lista[i].Fim - t.Lista[i].Inicio;
    }
    const int32_t duracao = Minutos(t.Lista[cadeia.back()].Fim - t.Lista[cadeia.front()].Inicio);
    const int32_t minutos = Minutos(trabalho);
    // Idle time is the span less the work, charged 1 per full 100 minutes by integer division: 99
    // idle minutes add 0, 199 add 1. The 800 is added once per column.
    custo += (duracao - minutos) / 100 + 800;
    std::string linha = Formatar("%d %d %d %d %d", static_cast<int>(linhas.size() + 1), custo,
                                 garagem, minutos, static_cast<int>(cadeia.size()));
    for (const size_t i : cadeia) {
      linha += Formatar(" %zu", i + 1);
      abertas.erase(i);
    }
    linhas.push_back(linha);
  }
  // Preorder: a chain is judged before its extensions, and successors are tried in list order.
  // Both the line numbers and the sequence of random draws depend on this.
  void Buscar(std::vector<size_t>& cadeia, int32_t garagem, std::set<size_t>& abertas) {
    for (size_t j = 0; j < t.Lista.size(); ++j) {
      // The cast makes a maximum of -1 into 4294967295, which is no limit in practice.
      if (!Segue(cadeia.back(), j) || cadeia.size() >= static_cast<uint32_t>(max_tarefas)) continue;
      cadeia.push_back(j);
      // Strictly greater, so a minimum of 2 asks for three tasks. The length is tested first so
      // that a chain too short draws no random number; a draw too many would shift every later
      // decision away from the generator's. A minimum of -1 turns into 4294967295 and accepts
      // nothing.
      if (cadeia.size() > static_cast<uint32_t>(min_tarefas) && Sortear(100) <= percentual)
        Aceitar(cadeia, garagem, abertas);
      // Extensions are searched whether or not the chain itself was accepted.
      Buscar(cadeia, garagem, abertas);
      cadeia.pop_back();
    }
  }
  // Two passes: first from every task that starts at a depot, then from the least task still
  // uncovered until none is left. The seed 0 matches the default Semente of the TColunas it is
  // compared with.
  void Executar() {
    Semear(0);
    std::set<size_t> abertas;
    for (size_t i = 0; i < t.Lista.size(); ++i) abertas.insert(i);
    for (size_t i = 0; i < t.Lista.size(); ++i) {
      if (t.Lista[i].Origem > t.NumGaragens) continue;
      std::vector<size_t> cadeia{i};
      Buscar(cadeia, t.Lista[i].Origem, abertas);
    }
    // A round that accepts nothing leaves the task in the set, so the same task is searched again
    // with fresh draws. Tasks that could never be accepted must therefore be dropped before the
    // search, or the loop would not end.
    while (!abertas.empty()) {
      const size_t i = *abertas.begin();
      // The longest column possible from task i: its longest chain cut at the maximum, but never
      // below 1 because the start task is placed before any limit is tested.
      const size_t alcance =
          std::min<size_t>(Maior(i), std::max<uint32_t>(1, static_cast<uint32_t>(max_tarefas)));
      // Three ways to be hopeless: a negative percentage accepts nothing, a lone task is never a
      // candidate, and a reach not above the minimum gives no chain long enough.
      if (percentual < 0 || alcance < 2 || alcance <= static_cast<uint32_t>(min_tarefas)) {
        abertas.erase(i);
        avisos.push_back(std::to_string(i + 1));
        continue;
      }
      std::vector<size_t> cadeia{i};
      // The depot is drawn anew in each round and before the search, which fixes its place in the
      // random stream.
      const int32_t garagem = Sortear(t.NumGaragens) + 1;
      Buscar(cadeia, garagem, abertas);
    }
  }
};

TEST(MontarGrafo, ConnectionRules) {
  // 0: 08:00-09:00 from 1 to 2; the others test the rules against it and against 3.
  const TTarefas t = Tarefas({
      {480, 540, 1, 2},  // 0
      {480, 540, 2, 2},  // 1: same times as 0, at 0's end location
      {540, 600, 2, 1},  // 2: starts exactly when 0 ends: no
      {555, 600, 2, 3},  // 3: a quarter hour later, at 2: yes
      {600, 660, 3, 1},  // 4: starts exactly when 3 ends: no
      {615, 660, 3, 1},  // 5: later but at 3: no for 0; yes for 3
      {700, 800, 4, 4},  // 6: Origem 4 is no depot (D = 3)
      {900, 960, 3, 5},  // 7: last, no successors
  });
  TColunas c;
  c.MontarGrafo(t);
  const std::vector<std::vector<int32_t>> esperado = {{3}, {3}, {}, {5, 7}, {}, {}, {}, {}};
  // Task 3 ends at 600 in location 3, so 5 (615) and 7 (900) follow it, while 4, which starts at
  // 600 exactly, does not.
  EXPECT_EQ(c.Sucessores, esperado);
  EXPECT_EQ(c.TarefasIniciais, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7}));

  // A task that starts at no depot still gets its own, empty, successor row but is not a start.
  TColunas uma;
  uma.MontarGrafo(Tarefas({{480, 540, 4, 1}}));
  EXPECT_EQ(uma.Sucessores, (std::vector<std::vector<int32_t>>{{}}));
  EXPECT_TRUE(uma.TarefasIniciais.empty());
}

// Other tests lean on these values: those that set only the acceptance expect columns of 3 to 13
// tasks and a stream seeded with 0.
TEST(TColunas, ConstructorDefaults) {
  const TColunas c;
  EXPECT_EQ(c.MinTarefas, 2);
  EXPECT_EQ(c.MaxTarefas, 13);
  EXPECT_EQ(c.PercentualAceite, 1);
  EXPECT_EQ(c.Semente, 0);
  EXPECT_TRUE(c.NaoCobertas.Vazia());
  EXPECT_TRUE(c.Sucessores.empty());
  EXPECT_TRUE(c.TarefasIniciais.empty());
  EXPECT_TRUE(c.NomeArquivo.empty());
}

// Work is 150 + 195 + 120 = 465 minutes within a span of 630, so 165 are idle and add 1: 100 + 120
// + 90 + 1 + 800 = 1111. The filler tasks only push the three to positions 5, 17 and 42.
TEST(MontarColuna, LineExample) {
  std::vector<TEsboco> esbocos(42, TEsboco{0, 15, 5, 5});
  esbocos[4] = {480, 630, 1, 2, 100};   // 08:00-10:30
  esbocos[16] = {700, 895, 2, 3, 120};  // 3:15
  esbocos[41] = {990, 1110, 3, 1, 90};  // 2:00, ends 18:30
  const TTarefas t = Tarefas(esbocos);
  TColunas c;
  EXPECT_EQ(TAcessoColunas::Coluna(c, t, 2, 6, {4, 16, 41}), "7 1111 2 465 3 5 17 42\n\n");
}

TEST(MontarColuna, IdleChargeAndWholeDays) {
  struct Caso {
    std::vector<TEsboco> tarefas;
    const char* linha;
  };
  // In the third case the span is 4400 - 1380 = 3020 and the work 260, so 2760 idle minutes add 27
  // to the 800.
  const Caso casos[] = {
      // idle 99 minutes adds nothing, 100 adds 1
      {{{0, 60, 1, 1}, {159, 219, 1, 1}, {219, 279, 1, 1}}, "1 800 1 180 3 1 2 3\n\n"},
      {{{0, 60, 1, 1}, {160, 220, 1, 1}, {220, 280, 1, 1}}, "1 801 1 180 3 1 2 3\n\n"},
      // a duty over midnight and two days: 1440 minutes a day
      {{{1380, 1440, 1, 1}, {2000, 2100, 1, 1}, {4300, 4400, 1, 1}}, "1 827 1 260 3 1 2 3\n\n"},
  };
  for (const auto& c : casos) {
    TColunas colunas;
    EXPECT_EQ(TAcessoColunas::Coluna(colunas, Tarefas(c.tarefas), 1, 0, {0, 1, 2}), c.linha);
  }
}

TEST(MontarColuna, SpanAHairBelowADayCountsTheDay) {
  // Two half days whose durations add up to just under one day.
  TTarefas t = Tarefas({{0, 1, 1, 1}, {0, 1, 1, 1}});
  // Only the times are replaced. Duracao still says one minute per task, so the expected 1440 can
  // come only from Inicio and Fim.
  t.Lista[0].Inicio = 0;
  // Two steps below 0.5 are needed: with a single one, adding the other half day would round to
  // exactly 1.0 and the case would test nothing.
  t.Lista[0].Fim = std::nextafter(std::nextafter(0.5, 0.0), 0.0);
  t.Lista[1].Inicio = 0.5;
  t.Lista[1].Fim = 1.0;
  ASSERT_LT(t.Lista[0].Fim + (t.Lista[1].Fim - t.Lista[1].Inicio), 1.0);
  TColunas c;
  EXPECT_EQ(TAcessoColunas::Coluna(c, t, 1, 0, {0, 1}), "1 800 1 1440 2 1 2\n\n");
}

// The first depot weighs 0.4 and the others share 0.6 equally. With one depot there is nobody to
// take the rest, so the weights do not add up to 1.
TEST(LinhaDasGaragens, Weights) {
  EXPECT_EQ(LinhaDasGaragens(3), "3 1 0.400000 2 0.300000 3 0.300000");
  EXPECT_EQ(LinhaDasGaragens(2), "2 1 0.400000 2 0.600000");
  EXPECT_EQ(LinhaDasGaragens(1), "1 1 0.400000");
}

// Removing an index twice, or one never added, changes nothing: five less 0 and 2 leaves three.
// After 1 goes, the first is 3, past the gap left by 2.
TEST(NaoCobertas, FirstAndRemoval) {
  TNaoCobertas n;
  for (int32_t i = 0; i < 5; ++i) n.Adicionar(i);
  n.Remover(0);
  n.Remover(2);
  n.Remover(2);
  n.Remover(99);
  EXPECT_EQ(n.Primeira(), 1);
  EXPECT_EQ(n.Tamanho(), 3u);
  n.Remover(1);
  EXPECT_EQ(n.Primeira(), 3);
  n.Remover(3);
  n.Remover(4);
  EXPECT_TRUE(n.Vazia());
}

// The lengths a column may have, as the search compares them: unsigned, the start task alone
// never a candidate, no longer than the graph allows.
TEST(Regras, ChainLengths) {
  // `menor` and `maior` are the shortest and longest column allowed, and `nenhum` says that the
  // range between them is empty.
  struct TCaso {
    int32_t min, max;
    uint64_t mais_longa, menor, maior;
    bool nenhum;
  };
  // The shortest is the minimum plus one, at least 2; the longest is the maximum, at least 1, cut
  // at the graph's longest chain. So 2 and 13 with chains up to 5 give 3 to 5, while 4 and 4 give
  // 5 to 4, which is empty. A minimum of -1 gives 4294967296, which needs 64 bits to avoid
  // wrapping to 0.
  const TCaso casos[] = {
      {.min = 2, .max = 13, .mais_longa = 20, .menor = 3, .maior = 13, .nenhum = false},
      {.min = 2, .max = 13, .mais_longa = 5, .menor = 3, .maior = 5, .nenhum = false},
      {.min = 0, .max = 2, .mais_longa = 9, .menor = 2, .maior = 2, .nenhum = false},
      {.min = 0, .max = 1, .mais_longa = 9, .menor = 2, .maior = 1, .nenhum = true},
      {.min = 2, .max = 0, .mais_longa = 9, .menor = 3, .maior = 1, .nenhum = true},
      {.min = 4, .max = 4, .mais_longa = 9, .menor = 5, .maior = 4, .nenhum = true},
      {.min = 2, .max = -1, .mais_longa = 40, .menor = 3, .maior = 40, .nenhum = false},
      {.min = -1, .max = 13, .mais_longa = 20, .menor = 4294967296, .maior = 13, .nenhum = true},
  };
  for (const TCaso& c : casos) {
    const std::string caso = Formatar("min %d max %d, cadeias de ate %llu", c.min, c.max,
                                      static_cast<unsigned long long>(c.mais_longa));
    const TComprimentos k(c.min, c.max, c.mais_longa);
    EXPECT_EQ(k.Menor, c.menor) << caso;
    EXPECT_EQ(k.Maior, c.maior) << caso;
    EXPECT_EQ(k.Nenhum(), c.nenhum) << caso;
    // A task is covered from where a chain of a column's length starts, unless nothing is
    // accepted.
    EXPECT_EQ(k.Cobre(static_cast<int32_t>(c.mais_longa), 0), !c.nenhum) << caso;
    // A negative percentage covers no task, whatever the lengths.
    EXPECT_FALSE(k.Cobre(static_cast<int32_t>(c.mais_longa), -1)) << caso;
    // A reach one task short of the shortest column is not enough even at full acceptance.
    EXPECT_EQ(k.Cobre(static_cast<int32_t>(k.Menor > 1 ? k.Menor - 1 : 1), 100), false) << caso;
  }
}

// Where a search that accepts everything puts a task on a column: at a position from which a
// chain of a column's length can still end, and nowhere when there is no such length. Cobre is
// the search's first position.
TEST(Regras, AColumnPassesWhereAChainOfItsLengthEnds) {
  // `alcance` counts the task itself, so the longest chain through it has posicao + alcance - 1
  // tasks: position 2 with reach 1 ends at 2, below the 3 needed, while reach 2 makes 3.
  struct TCaso {
    uint64_t posicao;
    int32_t alcance;
    bool passa;
  };
  const TComprimentos k(2, 5, 9);  // 3 to 5 tasks
  const TCaso casos[] = {
      {.posicao = 1, .alcance = 2, .passa = false}, {.posicao = 1, .alcance = 3, .passa = true},
      {.posicao = 2, .alcance = 1, .passa = false}, {.posicao = 2, .alcance = 2, .passa = true},
      {.posicao = 3, .alcance = 1, .passa = true},  {.posicao = 5, .alcance = 1, .passa = true},
      {.posicao = 4, .alcance = 9, .passa = true},
  };
  // Needs five tasks but allows four, so no position may pass.
  const TComprimentos nenhum(4, 4, 9);
  for (const TCaso& c : casos) {
    const std::string caso =
        Formatar("posicao %llu, alcance %d", static_cast<unsigned long long>(c.posicao), c.alcance);
    EXPECT_EQ(k.PassaPor(c.posicao, c.alcance), c.passa) << caso;
    EXPECT_FALSE(nenhum.PassaPor(c.posicao, c.alcance)) << caso;
    if (c.posicao == 1) {
      EXPECT_EQ(k.Cobre(c.alcance, 0), c.passa) << caso;
    }
  }
}

// One refusal for chains the line writer cannot hold: the run's, before anything is searched.
TEST(Regras, ChainsLongerThanTheWriterHoldsAreRefusedOnce) {
  const std::string recusa =
      Formatar("cadeias de mais de %zu tarefas nao sao suportadas; limite MaxTarefas.",
               TLinhasColunas::MaximoTarefas);
  // Gives the refusal's message or a marker when nothing was thrown, so both outcomes compare as
  // text.
  const auto texto = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EVorel& e) {
      return std::string(e.what());
    }
    return std::string("(nada recusado)");
  };
  // One task more than the writer holds. It is refused only when the maximum lets a chain grow
  // that long; a maximum of 13 cuts it first.
  std::vector<int32_t> alcance{static_cast<int32_t>(TLinhasColunas::MaximoTarefas) + 1, 1};
  EXPECT_EQ(texto([&] { ComprimentosDasColunas(2, -1, alcance); }), recusa);
  EXPECT_EQ(texto([&] { ComprimentosDasColunas(2, 13, alcance); }), "(nada recusado)");
  // A line of tasks each following the one before.
  std::vector<TEsboco> linha;
  // The `<=` makes one task more than the limit. Each lasts 15 minutes and ends 15 before the next
  // starts, so all of them form a single chain.
  for (int i = 0; i <= static_cast<int>(TLinhasColunas::MaximoTarefas); ++i)
    linha.push_back({30 * i, 30 * i + 15, 1, 1});
  const TTarefas t = Tarefas(linha);
  TColunas c;
  c.MaxTarefas = -1;
  c.Console = TConsole::Nulo();
  EXPECT_EQ(texto([&] { c.Gerar(&t, false, false); }), recusa);
}

// The idle charge in whole numbers is the deliverables' double product for every 32-bit
// count: the product never decreases as the count grows, so agreeing on both sides of every
// hundred is agreeing everywhere.
TEST(Regras, TheWholeIdleChargeIsTheDoublesOnes) {
  // Takes 64 bits so that the loop can step past the 32-bit range; the caller filters by range
  // before the cast narrows the count.
  const auto igual = [](int64_t ociosos) {
    return EncargoOciosoInteiro(ociosos) == EncargoOcioso(static_cast<int32_t>(ociosos));
  };
  constexpr int64_t Maior = std::numeric_limits<int32_t>::max();
  int64_t erradas = 0, primeira = 0;
  // Checks both sides of each hundred, positive and negative. Only the first mismatch is kept and
  // one assertion made at the end, not one per count. The two extreme values are not next to a
  // hundred and are checked after the loop.
  for (int64_t centena = 0; centena <= Maior; centena += MinutosPorEncargo)
    for (const int64_t n : {centena, centena - 1, -centena, 1 - centena})
      if (n >= -Maior && n <= Maior && !igual(n) && erradas++ == 0) primeira = n;
  EXPECT_EQ(erradas, 0) << "a primeira: " << primeira;
  EXPECT_TRUE(igual(Maior));
  EXPECT_TRUE(igual(-Maior - 1));
}

// The estimate's cost of a mean column is a column's cost on whole means, and charges a
// fraction of a minute as the count below it.
TEST(Regras, TheMeanCostIsAColumnsOne) {
  for (const int32_t tarefas : {0, 37})
    for (const int32_t ociosos : {0, 99, 100, 199, 250, 12345}) {
      const TCustoDaColuna c{.Tarefas = tarefas, .Ocioso = EncargoOcioso(ociosos)};
      EXPECT_EQ(CustoMedioDaColuna(tarefas, ociosos), c.Custo())
          << "tarefas " << tarefas << ", ociosos " << ociosos;
      // With 99.75 idle minutes the charge is still that of 99, which is 0, although rounding
      // would make it 100 and charge 1.
      EXPECT_EQ(EncargoOciosoMedio(ociosos + 0.75), EncargoOcioso(ociosos)) << ociosos;
    }
}

// A chain's cost in whole minutes is the deliverables' in doubles, field by field, on chains
// whose sums of doubles do not fall on the minutes.
TEST(Regras, TheWholeMinuteCostIsTheDoublesOne) {
  // `custo` and `minutos` are worked out by hand and pin the double version; the whole-minute
  // version is then compared with that.
  struct TCaso {
    const char* nome;
    std::vector<TEsboco> tarefas;
    int32_t custo, minutos;
  };
  const TCaso casos[] = {
      {.nome = "the line example",
       .tarefas = {{480, 630, 1, 2, 100}, {700, 895, 2, 3, 120}, {990, 1110, 3, 1, 90}},
       .custo = 1111,
       .minutos = 465},
      {.nome = "99 idle minutes",
       .tarefas = {{0, 60, 1, 1, 5}, {159, 219, 1, 1, 6}},
       .custo = 811,
       .minutos = 120},
      {.nome = "100 idle minutes",
       .tarefas = {{0, 60, 1, 1, 5}, {160, 220, 1, 1, 6}},
       .custo = 812,
       .minutos = 120},
      {.nome = "over midnight and two days",
       .tarefas = {{1380, 1440, 1, 1}, {2000, 2100, 1, 1}, {4300, 4400, 1, 1}},
       .custo = 827,
       .minutos = 260},
      {.nome = "thirteen tasks of 1:45, 7 minutes apart",
       .tarefas =
           [] {
             // Starts 112 minutes apart and 105 long leave 12 gaps of 7, or 84 idle minutes, below
             // the first charge. Costs 0 to 12 add up to 78 and the work is 13 * 105 = 1365.
             std::vector<TEsboco> t;
             for (int i = 0; i < 13; ++i) t.push_back({7000 + 112 * i, 7105 + 112 * i, 1, 1, i});
             return t;
           }(),
       .custo = 78 + 0 + 800,
       .minutos = 1365},
      {.nome = "durations of a whole day",
       .tarefas = {{1, 481, 1, 1, 1}, {500, 980, 1, 1, 2}, {1000, 1480, 1, 1, 3}},
       .custo = 806,
       .minutos = 1440},
  };
  for (const TCaso& c : casos) {
    const TTarefas t = Tarefas(c.tarefas);
    std::vector<int32_t> cadeia(c.tarefas.size());
    std::iota(cadeia.begin(), cadeia.end(), 0);
    const TCustoDaColuna duplo = CustoDaCadeia(cadeia, t.Lista);
    // The same chain summed from whole minutes: the three functions give a task's cost, start
    // minute and end minute.
    const TCustoDaColuna inteiro = CustoDaColuna(SomarCadeia(
        cadeia, [&](int32_t i) { return t.Lista[static_cast<size_t>(i)].Custo; },
        [&](int32_t i) { return MinutoDoInstante(t.Lista[static_cast<size_t>(i)].Inicio); },
        [&](int32_t i) { return MinutoDoInstante(t.Lista[static_cast<size_t>(i)].Fim); }));
    EXPECT_EQ(duplo.Custo(), c.custo) << c.nome;
    EXPECT_EQ(duplo.MinutosTrabalho, c.minutos) << c.nome;
    // Every field is compared besides the total, since two wrong parts could cancel out in the
    // cost.
    EXPECT_EQ(inteiro.Custo(), duplo.Custo()) << c.nome;
    EXPECT_EQ(inteiro.Tarefas, duplo.Tarefas) << c.nome;
    EXPECT_EQ(inteiro.MinutosTrabalho, duplo.MinutosTrabalho) << c.nome;
    EXPECT_EQ(inteiro.MinutosOciosos, duplo.MinutosOciosos) << c.nome;
    EXPECT_EQ(inteiro.Ocioso, duplo.Ocioso) << c.nome;
  }
}

// Random small task sets, compared line for line against the recursive twin.
TEST(Gerar, MatchesTheReferenceOnRandomInstances) {
  // A fixed seed and a plain remainder give the same instances with every standard library, which
  // the library's distributions do not promise.
  std::mt19937 gerador(12345);
  const auto numero = [&](int de, int ate) {
    return de + static_cast<int>(gerador() % static_cast<uint32_t>(ate - de + 1));
  };
  struct Ajuste {
    int32_t min, max, percentual;
  };
  // Besides ordinary settings: no upper limit (maximum -1), and three where no column can exist: a
  // negative percentage, minimum equal to maximum, and minimum -1. In those every task must end in
  // a warning.
  const Ajuste ajustes[] = {{2, 13, 100}, {2, 13, 50}, {2, 5, 30},  {0, 3, 100},
                            {1, 4, -1},   {3, 3, 100}, {2, -1, 20}, {-1, 13, 100}};
  for (int rodada = 0; rodada < 60; ++rodada) {
    std::vector<TEsboco> esbocos;
    const int m = numero(0, 16);
    for (int i = 0; i < m; ++i) {
      // Quarter-hour steps within ten hours make equal starts and touching ends common, and four
      // locations against two or three depots leave some tasks without a depot start.
      const int inicio = numero(0, 40) * 15;
      esbocos.push_back(
          {inicio, inicio + numero(1, 8) * 15, numero(1, 4), numero(1, 4), numero(0, 300)});
    }
    TTarefas t = Tarefas(esbocos, numero(2, 3));
    // Needed by both sides, which only look for successors later in the list. Sorting before
    // either runs also gives them the same task numbers.
    OrdenarTarefas(t.Lista);
    const Ajuste& a = ajustes[rodada % std::size(ajustes)];
    TReferencia ref{t, a.min, a.max, a.percentual, {}, {}};
    ref.Executar();

    TColunas c;
    c.MinTarefas = a.min;
    c.MaxTarefas = a.max;
    c.PercentualAceite = a.percentual;
    const TResultado r = Gerar(c, t);
    std::ostringstream instancia;
    for (const auto& tarefa : t.Lista) instancia << LinhaDaTarefa(0, tarefa) << "\n";
    SCOPED_TRACE(Formatar("rodada %d\n%s", rodada, instancia.str().c_str()));

    const auto linhas = Linhas(r.arquivo);
    ASSERT_GE(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], std::to_string(m));
    EXPECT_EQ(linhas[1], Formatar("%-10d", static_cast<int>(ref.linhas.size())));
    EXPECT_EQ(linhas[2], LinhaDasGaragens(t.NumGaragens));
    // Three header lines come first; the rest must match in text and order, so one random draw out
    // of step shows up here.
    EXPECT_EQ(std::vector<std::string>(linhas.begin() + 3, linhas.end()), ref.linhas);
    EXPECT_EQ(r.colunas, static_cast<int32_t>(ref.linhas.size()));
    std::string avisos;
    for (const auto& n : ref.avisos)
      avisos +=
          Formatar("Aviso: a tarefa %s nao pode ser coberta e fica fora das colunas.\n", n.c_str());
    EXPECT_EQ(r.erros, avisos);
    EXPECT_TRUE(c.NaoCobertas.Vazia());
  }
}

TEST(Gerar, EveryChainOnceInPreorderWithFullAcceptance) {
  // One depot task followed by a complete order of ten more at the same location.
  std::vector<TEsboco> esbocos;
  // Only task 1 starts at a depot, as location 5 is above the three there are. The others follow
  // one another freely, and eleven tasks stay under the default maximum of 13.
  for (int i = 0; i < 11; ++i) esbocos.push_back({i * 60, i * 60 + 30, i == 0 ? 1 : 5, 5, 1});
  const TTarefas t = Tarefas(esbocos);
  TColunas c;
  c.PercentualAceite = 100;
  const TResultado r = Gerar(c, t);
  const auto linhas = Linhas(r.arquivo);
  // Subsets of tasks 2..11 of size 2 to 10 after task 1: 2^10 - 1 - 10.
  ASSERT_EQ(r.colunas, 1013);
  EXPECT_EQ(linhas[1], "1013      ");
  std::set<std::string> vistas;
  for (size_t i = 3; i < linhas.size(); ++i) {
    const auto palavras = Linhas(linhas[i]);
    std::istringstream p(linhas[i]);
    int numero, custo, garagem, minutos, n;
    p >> numero >> custo >> garagem >> minutos >> n;
    EXPECT_EQ(numero, static_cast<int>(i - 2));
    EXPECT_EQ(garagem, 1);
    EXPECT_GE(n, 3);
    std::string resto;
    // What is left of the line is the task list alone, so a chain written twice under different
    // numbers is still caught.
    std::getline(p, resto);
    EXPECT_TRUE(vistas.insert(resto).second) << "repeated chain" << resto;
  }
  // Preorder: the first lines extend the earliest successors first.
  EXPECT_EQ(linhas[3].substr(linhas[3].find(" 3 ") + 3), "1 2 3");
  // The chain just written is extended before any sibling is tried, so 1 2 3 4 comes ahead of 1 2
  // 4.
  EXPECT_EQ(linhas[4].substr(linhas[4].find(" 4 ") + 3), "1 2 3 4");
  EXPECT_EQ(r.console,
            "   1013 colunas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
}

// The only chain of three tasks covers everything from the depot start, so the second pass has
// nothing to do and draws no depot.
TEST(Gerar, CoveredAfterTheStartPassDrawsNoMore) {
  const TTarefas t = Tarefas({{0, 30, 1, 5}, {60, 90, 5, 5}, {120, 150, 5, 2}});
  TColunas c;
  c.PercentualAceite = 100;
  Gerar(c, t);
  EXPECT_EQ(c.NumColunas, 1);
  // Exactly one draw was made (the single candidate).
  const int32_t depois = Sortear(1'000'000);
  // Replays the stream with the one acceptance draw. Had the run drawn once more, its next number
  // would differ, and the wide range makes a chance match unlikely.
  Semear(0);
  Sortear(100);
  EXPECT_EQ(Sortear(1'000'000), depois);
}

TEST(Gerar, EchoesEveryTenThousandthColumn) {
  // 16 tasks in a complete order from one depot task: 32631 columns.
  std::vector<TEsboco> esbocos;
  // Subsets of the 15 later tasks of size 2 to 12: 32768 - 1 - 15 - 105 - 15 - 1 = 32631.
  for (int i = 0; i < 16; ++i) esbocos.push_back({i * 60, i * 60 + 30, i == 0 ? 1 : 5, 5, 1});
  const TTarefas t = Tarefas(esbocos);
  TColunas c;
  c.PercentualAceite = 100;
  const TResultado r = Gerar(c, t, true, true);
  ASSERT_GT(c.NumColunas, 20001);
  const auto linhas = Linhas(r.arquivo);
  std::string eco;
  // Columns 1, 10001, 20001 and 30001. With three header lines and indices from 0, column n is at
  // n + 2.
  for (int32_t n = 1; n <= c.NumColunas; n += 10000)
    eco += linhas[static_cast<size_t>(n + 2)] + "\n\n";
  EXPECT_EQ(r.console, eco + Formatar("\n   %d colunas geradas com sucesso.\n"
                                      "   Pressione ENTER para continuar!\n\n\n",
                                      c.NumColunas));
}

TEST(Gerar, WithoutGravarNoFile) {
  TDiretorioTemporario dir;
  const TTarefas t = Tarefas({{0, 30, 1, 5}, {60, 90, 5, 5}, {120, 150, 5, 2}});
  TColunas c;
  c.PercentualAceite = 100;
  ::testing::internal::CaptureStdout();
  c.Gerar(&t, false, false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "   1 colunas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
  EXPECT_FALSE(std::filesystem::exists(NomeArquivoColunas));
}

// A caller's silence: with the null sink the three generators print nothing, echoes included,
// and standard output stays the file it was all along, nothing swapped in behind it.
TEST(Console, TheNullSinkWritesNothingAndSwapsNoDescriptor) {
  struct Caso {
    const char* nome;
    TConsole console;
    bool fala;
  };
  // The talking case is the control: it shows that the same calls do print when the sink is not
  // null.
  const Caso casos[] = {{.nome = "padrao", .console = {}, .fala = true},
                        {.nome = "nulo", .console = TConsole::Nulo(), .fala = false}};
  for (const Caso& c : casos) {
    TDiretorioTemporario dir;
    ::testing::internal::CaptureStdout();
    struct stat antes {};
    // Taken once the capture is in place, so it identifies the capture's file and not the
    // terminal.
    fstat(1, &antes);
    TViagens viagens;
    viagens.NumLocais = 10;
    viagens.Console = c.console;
    viagens.Gerar(false, true);
    TTarefas tarefas;
    tarefas.NumTarefas = 40;
    tarefas.Console = c.console;
    tarefas.Gerar(viagens, false, true);
    TColunas colunas;
    colunas.PercentualAceite = 100;
    colunas.NomeArquivo = NomeArquivoColunas;
    colunas.Console = c.console;
    bool mesma_saida = true;
    // Runs while columns are being generated, when a temporary swap of descriptor 1 would be
    // visible. Device and inode together identify the file behind it.
    colunas.Receber = [&](int32_t, int32_t, std::span<const int32_t>) {
      struct stat agora {};
      fstat(1, &agora);
      mesma_saida = mesma_saida && agora.st_dev == antes.st_dev && agora.st_ino == antes.st_ino;
    };
    colunas.Gerar(&tarefas, true, true);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    // Without a column the callback would never run and the check below would pass without testing
    // anything.
    ASSERT_GT(colunas.NumColunas, 0) << c.nome;
    EXPECT_TRUE(mesma_saida) << c.nome;
    const std::string fim =
        Formatar("\n   %d colunas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n",
                 colunas.NumColunas);
    if (c.fala) {
      EXPECT_NE(console.find("   10 viagens geradas com sucesso.\n"), std::string::npos);
      EXPECT_NE(console.find("   40 tarefas geradas com sucesso.\n"), std::string::npos);
      EXPECT_NE(console.find("\n\n1 "), std::string::npos) << "the echo of column 1";
      EXPECT_EQ(console.substr(console.size() - std::min(console.size(), fim.size())), fim);
    } else {
      EXPECT_EQ(console, "") << c.nome;
    }
  }
}

// No tasks is a valid run: the file still has its three header lines, with a padded zero as the
// count.
TEST(Gerar, EmptyTaskList) {
  const TTarefas t = Tarefas({});
  TColunas c;
  const TResultado r = Gerar(c, t, true, true);
  EXPECT_EQ(r.arquivo, "0\n0         \n3 1 0.400000 2 0.300000 3 0.300000\n");
  EXPECT_EQ(r.console,
            "\n   0 colunas geradas com sucesso.\n   Pressione ENTER para continuar!\n\n\n");
  EXPECT_EQ(c.NumColunas, 0);
}

// The other three tasks form the chain 1 3 4. A task that cannot be covered costs a warning, not
// the run, which still ends with its success message.
TEST(Gerar, UncoverableTasksAreDroppedWithAWarning) {
  // Task 2 has no successor and no chain passes through it.
  const TTarefas t = Tarefas({{0, 30, 1, 5}, {40, 50, 7, 8}, {60, 90, 5, 5}, {120, 150, 5, 2}});
  TColunas c;
  c.PercentualAceite = 100;
  const TResultado r = Gerar(c, t);
  EXPECT_EQ(r.erros, "Aviso: a tarefa 2 nao pode ser coberta e fica fora das colunas.\n");
  EXPECT_EQ(c.NumColunas, 1);
  EXPECT_NE(r.console.find("1 colunas geradas com sucesso"), std::string::npos);
}

class TFalhaDoArquivo : public ::testing::Test {
 protected:
  // Runs `preparar` in a fresh directory, then a generation that must fail with a message naming
  // the file. The directory is listed after the preparation, so whatever was put there must still
  // be there at the end.
  void Esperar(const std::function<void()>& preparar) {
    TDiretorioTemporario dir;
    preparar();
    const std::set<std::string> antes = teste::Arquivos();
    std::vector<TEsboco> esbocos;
    // The same 32631 columns as in the echo test, enough to write well over the size limit used
    // below.
    for (int i = 0; i < 16; ++i) esbocos.push_back({i * 60, i * 60 + 30, i == 0 ? 1 : 5, 5, 1});
    const TTarefas t = Tarefas(esbocos);
    TColunas c;
    c.PercentualAceite = 100;
    c.NomeArquivo = NomeArquivoColunas;
    // A thread first, so that a runtime starting helpers of its own (a sanitizer's) has.
    std::thread([] {}).join();
    const size_t descritores = Entradas("/proc/self/fd");
    const size_t tarefas = Entradas("/proc/self/task");
    ::testing::internal::CaptureStdout();
    try {
      c.Gerar(&t, true, true);
      ADD_FAILURE() << "Gerar deveria falhar";
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find("'colunas_teste.txt'"), std::string::npos) << e.what();
    }
    std::fflush(stdout);
    // Ends the capture before descriptors are counted again, so its own files are not taken for a
    // leak.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("sucesso"), std::string::npos);
    EXPECT_FALSE(c.Arquivo.Aberto());
    // Counted while `c` still exists: the failed run itself must have closed everything, without
    // help from the destructor.
    EXPECT_EQ(Entradas("/proc/self/fd"), descritores) << "every file closed";
    EXPECT_EQ(Entradas("/proc/self/task"), tarefas) << "every worker thread ended";
    EXPECT_EQ(teste::Arquivos(), antes) << "nothing left behind: no file, no temporary";
  }
};

TEST_F(TFalhaDoArquivo, NameIsADirectory) {
  Esperar([] { std::filesystem::create_directory(NomeArquivoColunas); });
}

// Every write to /dev/full fails for lack of space, though opening it works. The link must outlive
// the failure.
TEST_F(TFalhaDoArquivo, DiskFull) {
  Esperar([] { std::filesystem::create_symlink("/dev/full", NomeArquivoColunas); });
}

// In a process of its own, started as a program under `ulimit -f` is: SIGXFSZ at its default
// action, which ends the process at the limit, until the program's first step ignores it.
TEST_F(TFalhaDoArquivo, FileSizeLimit) {
  // This style starts the test program afresh for the child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run starts threads of its own
  // The lowered limit stays in the child, and so do its failed checks, which the parent cannot
  // see; the exit status carries them back as 0 or 1. Only the soft limit is changed.
  // FalharNoLimiteDeTamanho has to come before the writing, or the signal would end the child
  // before any error could be reported.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limite;
        getrlimit(RLIMIT_FSIZE, &limite);
        limite.rlim_cur = 512 << 10;  // well inside the first buffered block
        setrlimit(RLIMIT_FSIZE, &limite);
        FalharNoLimiteDeTamanho();
        Esperar([] {});
        std::exit(HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorel
