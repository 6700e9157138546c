/*
 * Draws a random timetable of tasks from a trip matrix, repeatable for a given seed, and lists it.
 * Gerar checks the limits, seeds the generator, then draws two different locations, a cost and a
 * start for each task; the end follows from the trip's time. Starts snap back and ends snap
 * forward to a quarter hour, through text that is written and read again. Depots are drawn for
 * both ends of the list only once it is in order, and the lines are output last.
 */
#include "tasks/tarefas.h"

#include <algorithm>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/sorteio.h"

namespace vorel {
namespace {

// Keeps the date and hour and replaces the minutes, dropping anything finer. Instants in the same
// quarter yield the same text, hence identical values, which the equality test in TarefaPrecede
// relies on.
TDateTime NoQuarto(TDateTime instante, int32_t quarto) {
  return LerDataHora(FormatarDataHora(instante, "DD/MM/YYYY HH:") + TextoDeInteiro(quarto));
}

// One draw in ten is confined to the depots; the others cover every location, depots included.
// With 3 depots among 10 locations, a depot comes up with chance 0.1 + 0.9 * 0.3 = 0.37.
int32_t Local(int32_t garagens, int32_t locais) {
  return 1 + (Sortear(10) == 9 ? Sortear(garagens) : Sortear(locais));
}

void VerificarLimites(const TTarefas& t, const TViagens& viagens) {
  if (t.NumTarefas < 0)
    throw EVorel(Formatar("NumTarefas nao pode ser negativo (recebido %d).", t.NumTarefas));
  const size_t locais = viagens.Matriz.size();
  if (locais < 2)
    throw EVorel(Formatar("a matriz de viagens precisa de pelo menos 2 locais (tem %zu).", locais));
  bool quadrada = locais == static_cast<size_t>(viagens.NumLocais);
  for (const auto& linha : viagens.Matriz) quadrada = quadrada && linha.size() == locais;
  if (!quadrada)
    throw EVorel(Formatar("a matriz de viagens nao tem %d por %d celulas; gere-a antes.",
                          viagens.NumLocais, viagens.NumLocais));
  // Two depots at least, or the redraw of Destino at the end of Gerar could never differ from a
  // depot Origem.
  if (t.NumGaragens < 2 || static_cast<size_t>(t.NumGaragens) > locais)
    throw EVorel(
        Formatar("NumGaragens deve estar entre 2 e %zu, o numero de locais "
                 "(recebido %d).",
                 locais, t.NumGaragens));
  if (t.CustoExtraMin > t.CustoExtraMax)
    throw EVorel(Formatar("CustoExtraMin (%d) nao pode ser maior que CustoExtraMax (%d).",
                          t.CustoExtraMin, t.CustoExtraMax));
}

}  // namespace

TTarefas::TTarefas()
    : Inicio(LerDataHora("01/01/2006 08:00")),
      Fim(LerDataHora("04/01/2006 08:00")),
      MargemFinal(LerHora("12:01")) {}

bool TarefaPrecede(const TTarefa& a, const TTarefa& b) {
  if (a.Inicio < b.Inicio) return true;
  return a.Inicio == b.Inicio && a.Fim < b.Fim;
}

void OrdenarTarefas(std::vector<TTarefa>& lista) {
  std::stable_sort(lista.begin(), lista.end(), TarefaPrecede);
}

TDateTime InicioNoQuarto(TDateTime inicio) {
  const int32_t m = DecodificarHora(inicio).Minuto;
  return NoQuarto(inicio, m <= 15 ? 0 : m <= 30 ? 15 : m <= 45 ? 30 : 45);
}

TDateTime FimNoQuarto(TDateTime fim) {
  const int32_t m = DecodificarHora(fim).Minuto;
  // Adding the hour before formatting carries the date too: 23:50 becomes 00:00 of the next day.
  if (m >= 45) return NoQuarto(fim + UmaHora, 0);
  return NoQuarto(fim, m == 0 ? 0 : m < 15 ? 15 : m < 30 ? 30 : 45);
}

std::string LinhaDaTarefa(int32_t numero, const TTarefa& t) {
  return Formatar("%d %s %s %s %d %d %d", numero,
                  FormatarDataHora(t.Inicio, "DD/MM/YYYY HH:mm").c_str(),
                  FormatarDataHora(t.Fim, "DD/MM/YYYY HH:mm").c_str(),
                  FormatarDataHora(t.Duracao, "HH:mm").c_str(), t.Origem, t.Destino, t.Custo);
}

void TTarefas::Gerar(const TViagens& viagens, bool gravar, bool exibir) {
  VerificarLimites(*this, viagens);
  const int32_t m = NumTarefas;
  const int32_t d = NumGaragens;
  const int32_t n = static_cast<int32_t>(viagens.Matriz.size());

  // The order of the draws from here on decides the timetable a seed gives; moving, adding or
  // removing one changes the tasks after it.
  Semear(Semente);
  TArquivo arquivo;
  if (gravar) {
    arquivo.Abrir("arquivos/tarefas.txt", "w");
    arquivo.Escrever(Formatar("%d\n%d\n", NumTarefas, viagens.NumLocais));
  }

  Lista.reserve(Lista.size() + static_cast<size_t>(m));
  const int32_t k = m / 20;
  for (int32_t i = 0; i < m; ++i) {
    TTarefa t;
    t.Origem = Local(d, n);
    do {
      t.Destino = Local(d, n);
    } while (t.Destino == t.Origem);
    const TViagem& viagem =
        viagens.Matriz[static_cast<size_t>(t.Origem - 1)][static_cast<size_t>(t.Destino - 1)];
    t.Custo = CustoExtraMin + Sortear(CustoExtraMax - CustoExtraMin) + viagem.Custo;
    const double f = SortearFracao();
    // With the default horizon the raw start falls within 72:00 - 12:01 = 59:59 of 01/01 08:00, so
    // by 03/01 19:59.
    t.Inicio = InicioNoQuarto(Inicio + ((Fim - Inicio) - MargemFinal) * f);
    t.Fim = FimNoQuarto(t.Inicio + viagem.Tempo);
    // Taken from the snapped times, not from the trip: 20 minutes from 08:15 end at 08:35, snapped
    // to 08:45, so the task lasts 00:30.
    t.Duracao = t.Fim - t.Inicio;
    Lista.push_back(t);
  }
  OrdenarTarefas(Lista);

  // Each end gets k + 1 tasks: for 150 tasks k is 7, so positions 0 to 7 and 142 to 149. An empty
  // run must skip this, as the first loop would still touch position 0.
  if (m > 0) {
    for (int32_t i = 0; i <= k; ++i) Lista[static_cast<size_t>(i)].Origem = 1 + Sortear(d);
    for (int32_t i = m - k - 1; i < m; ++i) {
      TTarefa& t = Lista[static_cast<size_t>(i)];
      do {
        t.Destino = 1 + Sortear(d);
      } while (t.Destino == t.Origem);
    }
  }

  if (gravar || exibir) {
    for (size_t i = 0; i < static_cast<size_t>(m); ++i) {
      const std::string linha = LinhaDaTarefa(static_cast<int32_t>(i + 1), Lista[i]) + "\n";
      if (gravar) arquivo.Escrever(linha);
      if (exibir) Console.Exibir(linha);
    }
    if (exibir) Console.Exibir("\n\n");
  }
  // Closed before the success line, so that a write that fails late is never reported as done.
  if (gravar) arquivo.Fechar();
  Console.Exibir(Formatar("   %d tarefas geradas com sucesso.\n", NumTarefas));
  Console.Exibir("   Pressione ENTER para continuar!\n\n\n");
}

}  // namespace vorel
