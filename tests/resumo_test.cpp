// The summary of a solve from the solver's result alone, no file: the rules every rendering
// shares (an optimum's bound is its cost, the better of two bounds, a relaxation cut short),
// and the console's lines they give.
#include "results/resumo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace vorel {
namespace {

// Sets the status and the matrix size alone. Each case below fills in only the fields its
// situation needs, so whatever it leaves out is tested at its default.
TResposta Resposta(TSituacao situacao) {
  TResposta r;
  r.Situacao = situacao;
  r.NumLinhas = 9;
  r.NumColunas = 18;
  return r;
}

TEST(Resumo, BoundsAndGapsByTheAnswer) {
  TResposta arvore = Resposta(TSituacao::Otimo);  // the triangles: 6 proven by a tree
  arvore.TemSolucao = arvore.TemLimite = true;
  arvore.Custo = 6;
  // The text gives how many columns were chosen, not which: six entries here print as "colunas
  // escolhidas: 6". The next case leaves the list empty and so expects 0, although it has a
  // solution.
  arvore.Colunas = {1, 6, 7, 12, 13, 18};
  arvore.LimiteRelaxacao = 4.5;
  arvore.LimiteProvado = 5;
  arvore.LimiteBusca = 6;

  // Two proven bounds compete here, 31 from the weights and 35 from the search. The larger one
  // must win, so the gap is 40 - 35 = 5 and not 40 - 31 = 9.
  TResposta busca = Resposta(TSituacao::Incompleto);  // the search proved more than the weights
  busca.TemSolucao = busca.TemLimite = true;
  busca.Custo = 40;
  busca.LimiteRelaxacao = 30.5;
  busca.LimiteProvado = 31;
  busca.LimiteBusca = 35;
  busca.Motivo = "tempo esgotado";

  // The weights of an unfinished relaxation still give a valid bound, 20362.25 rounded up to
  // 20363, but not the relaxation's own value. That is why LimiteLinear must stay empty while the
  // text prints the number under another wording.
  TResposta cortada = Resposta(TSituacao::Incompleto);  // stopped inside the relaxation
  cortada.TemLimite = true;
  cortada.RelaxacaoIncompleta = true;
  cortada.LimiteRelaxacao = 20362.25;
  cortada.LimiteProvado = 20363;
  cortada.Motivo = "tempo esgotado";

  // With neither a solution nor a bound, only the reason is left to tell, and the text shrinks to
  // one line.
  TResposta nada = Resposta(TSituacao::Incompleto);
  nada.Motivo = "interrompido";

  TResposta inviavel = Resposta(TSituacao::Inviavel);
  inviavel.Prova = "pesos em 3 tarefas";

  const struct {
    const char* nome;
    TResposta r;
    // An empty optional and a zero mean different things: a gap of 0 is a closed proof, as in the
    // first case, while nullopt says there is no gap to give.
    std::optional<int64_t> limite, diferenca;
    std::optional<double> linear;
    std::string texto;
  } casos[] = {
      {.nome = "otimo pela arvore",
       .r = arvore,
       .limite = 6,
       .diferenca = 0,
       .linear = 4.5,
       .texto = "otimo 6\nlimite da relaxacao linear: 4.500000 (arredondado: 5)\n"
                "limite provado pela busca inteira: 6\ncolunas escolhidas: 6\n"},
      {.nome = "sem prova, limite da busca",
       .r = busca,
       .limite = 35,
       .diferenca = 5,
       .linear = 30.5,
       .texto = "sem prova de otimo (tempo esgotado): melhor custo 40, limite 35, diferenca 5\n"
                "limite da relaxacao linear: 30.500000 (arredondado: 31)\n"
                "limite provado pela busca inteira: 35\ncolunas escolhidas: 0\n"},
      {.nome = "relaxacao nao terminada",
       .r = cortada,
       .limite = 20363,
       .diferenca = std::nullopt,
       .linear = std::nullopt,
       .texto = "sem solucao conhecida (tempo esgotado): limite 20363\n"
                "limite dos pesos da relaxacao linear nao terminada (tempo esgotado): "
                "20362.250000 (arredondado: 20363)\n"},
      {.nome = "sem resposta",
       .r = nada,
       .limite = std::nullopt,
       .diferenca = std::nullopt,
       .linear = std::nullopt,
       .texto = "sem resposta (interrompido)\n"},
      {.nome = "inviavel",
       .r = inviavel,
       .limite = std::nullopt,
       .diferenca = std::nullopt,
       .linear = std::nullopt,
       .texto = "inviavel\nprova: pesos em 3 tarefas\n"},
  };
  for (const auto& c : casos) {
    TOpcoesResolucao o;
    const TResumoResposta s = Resumir(o, c.r, false);
    EXPECT_EQ(s.Resposta, PalavraDaResposta(c.r)) << c.nome;
    EXPECT_EQ(s.Limite, c.limite) << c.nome;
    EXPECT_EQ(s.Diferenca, c.diferenca) << c.nome;
    EXPECT_EQ(s.LimiteLinear, c.linear) << c.nome;
    // Both flags count: an answer without any bound must not pass for a complete relaxation merely
    // because nothing marked it as cut short.
    EXPECT_EQ(s.RelaxacaoCompleta, c.r.TemLimite && !c.r.RelaxacaoIncompleta) << c.nome;
    EXPECT_EQ(TextoDoResumo(s, ""), c.texto) << c.nome;
  }
}

// The memory budget in GiB, as --memoria and memoria= take it and the JSON gives it back: the
// bytes the solver keeps to, and the same figure again; a figure out of the range refused in
// the one reader's words.
TEST(Resumo, TheMemoryBudgetInGiBBothWays) {
  const struct {
    const char* gib;
    bool aceita;
  } casos[] = {{"1.5", true},   {"0.3", true},  {"4", true},      {"1e6", true},
               {"0.001", true}, {"0", false},   {"-1", false},    {"1000001", false},
               {"nan", false},  {"1,5", false}, {"0.0009", false}};
  for (const auto& c : casos) {
    try {
      const int64_t bytes = LerMemoria("--memoria", c.gib);
      EXPECT_TRUE(c.aceita) << c.gib;
      EXPECT_EQ(MemoriaEmGiB(bytes), std::strtod(c.gib, nullptr)) << c.gib;
    } catch (const EUso& e) {
      EXPECT_FALSE(c.aceita) << c.gib;
      EXPECT_EQ(e.what(), "--memoria espera um numero de GiB de 0.001 a 1000000, nao '" +
                              std::string(c.gib) + "'")
          << c.gib;
    }
  }
  EXPECT_EQ(LerMemoria("--memoria", "1.5"), int64_t{3} << 29);
}

}  // namespace
}  // namespace vorel
