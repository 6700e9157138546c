/*
 * Judges a certificate, a solution or both against the graph and returns a verdict with a message
 * and, where one is proved, a lower bound on the cost. The helpers return the text of the first
 * failure, or nullopt when all holds, so each check may lean on those before it. A certificate is
 * either one weight vector, searched once for a column that breaks it, or a tree, whose root
 * weights, if present, are checked before its leaves use them as a cut. The bound is taken only
 * from a certificate that has passed.
 */
#include "grafo/verificacao.h"

#include <algorithm>

#include "common/erro.h"
#include "grafo/conferencia.h"

namespace vorel {
namespace {

// Digits come out lowest first and are reversed at the end. The remainder of a negative value is
// zero or below, so each digit is negated rather than v, whose least value has no positive
// counterpart: -120 yields 0, 2, 1, then the sign.
std::string Texto(TSomaExata v) {
  if (v == 0) return "0";
  const bool negativo = v < 0;
  std::string s;
  for (; v != 0; v /= 10) s.push_back(static_cast<char>('0' + (negativo ? -(v % 10) : v % 10)));
  if (negativo) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

// The fraction is not reduced: 6 over 4 reads "6/4".
std::string Fracao(TSomaExata n, int64_t d) {
  return d == 1 ? Texto(n) : Texto(n) + "/" + Texto(d);
}

TSomaExata Total(const TCertificado& k) {
  TSomaExata t = 0;
  for (const int64_t p : k.Pesos) t += p;
  return t;
}

// `primeira` keeps, by task, the number of the first column that covers it. 0 can stand for "none
// yet" because column numbers start at 1.
std::optional<std::string> ConferirSolucao(const TGrafo& g, const TSolucao& s, bool cobertura) {
  std::vector<int64_t> primeira(static_cast<size_t>(g.NumTarefas()), 0);
  TSomaExata custo = 0;
  for (size_t i = 0; i < s.Colunas.size(); ++i) {
    const int64_t n = s.Colunas[i];
    // Strict order also rules out a repeated column, which the covering form would otherwise
    // accept: 3, 7, 7 stops at the second 7.
    if (i > 0 && n <= s.Colunas[i - 1])
      return Formatar("a coluna %lld da solucao vem fora de ordem", static_cast<long long>(n));
    if (n < 1 || n > g.NumColunas())
      return Formatar("a coluna %lld da solucao nao existe: a instancia tem %lld colunas",
                      static_cast<long long>(n), static_cast<long long>(g.NumColunas()));
    const std::vector<int32_t> cadeia = g.Cadeia(n);
    custo += g.Custo(cadeia);
    for (const int32_t t : cadeia) {
      int64_t& p = primeira[static_cast<size_t>(t)];
      if (p == 0)
        p = n;
      else if (!cobertura)
        return Formatar("a coluna %lld cobre de novo a tarefa %d, ja coberta pela coluna %lld",
                        static_cast<long long>(n), t + 1, static_cast<long long>(p));
    }
  }
  // Only tasks that some column holds need covering; the others could never be.
  for (const int32_t t : g.TarefasNasColunas())
    if (primeira[static_cast<size_t>(t)] == 0)
      return Formatar("a tarefa %d nao e coberta por coluna alguma da solucao", t + 1);
  // The verdict compares s.Custo with the bound, so it must be the sum recomputed from the chains.
  if (custo != s.Custo)
    return Formatar("o custo declarado %lld difere da soma dos custos das colunas escolhidas, %s",
                    static_cast<long long>(s.Custo), Texto(custo).c_str());
  return std::nullopt;
}

// Weights on the tasks no column holds must be 0, and in the covering form none below 0.
std::optional<std::string> ConferirSinais(const TGrafo& g, const std::vector<int64_t>& pesos,
                                          int64_t d, bool cobertura, const std::string& onde) {
  // Indexed by task: `pesos` must hold one entry for each task of the graph.
  std::vector<uint8_t> contida(pesos.size(), 0);
  for (const int32_t t : g.TarefasNasColunas()) contida[static_cast<size_t>(t)] = 1;
  for (size_t t = 0; t < pesos.size(); ++t) {
    // No column limits such a weight, so a positive one would raise the total for nothing.
    if (pesos[t] != 0 && !contida[t])
      return Formatar("a tarefa %zu nao esta em coluna alguma e deve pesar 0; pesa %s%s", t + 1,
                      Fracao(pesos[t], d).c_str(), onde.c_str());
    // A task covered twice counts its weight twice: at -2 it would bring -4, less than the -2 in
    // the total, and the total would no longer bound the cost.
    if (cobertura && pesos[t] < 0)
      return Formatar("a tarefa %zu pesa %s%s, abaixo de 0 na cobertura", t + 1,
                      Fracao(pesos[t], d).c_str(), onde.c_str());
  }
  return std::nullopt;
}

std::optional<std::string> ConferirFolha(const TGrafo& g, const TCertificado& k, size_t i,
                                         const TCorteExato* corte) {
  const TFolha& f = k.Folhas[i];
  const std::string onde = Formatar(" na folha %zu", i + 1);
  if (auto falha = ConferirSinais(g, f.Pesos, f.Denominador, false, onde)) return falha;
  if (f.Prova == TProva::Inviavel && TotalDaFolha(f) <= 0)
    return Formatar("os pesos da folha %zu somam %s, nao mais que 0: nada esta provado nela", i + 1,
                    Fracao(TotalDaFolha(f), f.Denominador).c_str());
  TPesosExatos p;
  p.Denominador = f.Denominador;
  p.Pesos = f.Pesos;
  p.Inviavel = f.Prova == TProva::Inviavel;
  std::vector<int64_t> nomeadas;  // columns a decision names: checked one by one
  // Pair decisions become rules that the search over the graph can follow; column decisions
  // cannot, and are set aside.
  for (const TRamo& r : f.Ramos) {
    if (r.Tipo == TRamo::TTipo::Coluna) {
      nomeadas.push_back(r.A);
      continue;
    }
    if (r.A < 1 || r.A > g.NumTarefas() || r.B < 1 || r.B > g.NumTarefas()) continue;
    TSeguidaExata s;
    // Decisions number tasks from 1, the graph from 0: the pair 3, 5 becomes 2, 4.
    s.A = static_cast<int32_t>(r.A - 1);
    s.B = static_cast<int32_t>(r.B - 1);
    s.Regra = !r.Lado                          ? TSeguidaExata::TRegra::Proibida
              : k.Modelo == TModelo::Cobertura ? TSeguidaExata::TRegra::Livre
                                               : TSeguidaExata::TRegra::Forcada;
    s.Peso = r.Lado ? r.Peso : 0;
    p.Seguidas.push_back(s);
  }
  const TSomaExata folga = k.Pesos.empty() ? 0 : FolgaDoCorte(k);
  for (const int64_t n : nomeadas) {
    if (n < 1 || n > g.NumColunas()) continue;
    std::vector<int32_t> tarefas = g.Cadeia(n);
    // The cost is taken before the tasks are renumbered from 1 for the certificate's own checks;
    // the graph expects them from 0.
    const int32_t custo = g.Custo(tarefas);
    for (int32_t& t : tarefas) ++t;
    if (ColunaAbaixoDoCorte(k, folga, tarefas, custo) &&
        !ColunaRespeitaFolha(f, k.Modelo, n, tarefas, custo))
      return Formatar("folha %zu: a coluna %lld quebra os pesos", i + 1, static_cast<long long>(n));
  }
  // The search yields a single column and `p` says nothing of column decisions, so it may return a
  // named one that passed above. Another breaking column could then stand behind it, so the leaf
  // is refused.
  const std::optional<TQuebra> q = ColunaQueQuebra(g, p, corte);
  if (!q) return std::nullopt;
  // A column named by a decision is weighed above with the decision's own rule.
  if (std::find(nomeadas.begin(), nomeadas.end(), q->Numero) != nomeadas.end())
    return Formatar(
        "folha %zu: a coluna %lld, nomeada por uma decisao, e a que mais pesa: a conferencia "
        "pela instancia nao a separa das demais",
        i + 1, static_cast<long long>(q->Numero));
  return Formatar("folha %zu: ", i + 1) + TextoDaQuebra(*q, p);
}

std::optional<std::string> ConferirCertificado(const TGrafo& g, const TCertificado& k,
                                               bool cobertura) {
  const size_t m = static_cast<size_t>(g.NumTarefas());
  if ((k.Modelo == TModelo::Cobertura) != cobertura)
    return Formatar("o certificado e do modelo %s", NomeDoModelo(k.Modelo));
  if (k.Prova != TProva::Arvore) {
    if (k.Pesos.size() != m)
      return Formatar("o certificado pesa %zu tarefas; a instancia tem %zu", k.Pesos.size(), m);
    if (auto falha = ConferirSinais(g, k.Pesos, k.Denominador, cobertura, "")) return falha;
    TPesosExatos p;
    p.Denominador = k.Denominador;
    p.Pesos = k.Pesos;
    p.Inviavel = k.Prova == TProva::Inviavel;
    if (const auto q = ColunaQueQuebra(g, p)) return TextoDaQuebra(*q, p);
    // If no column weighs more than 0, columns covering each task exactly once cannot add up to a
    // positive total, so a positive total rules a partition out. A total of 0 contradicts nothing.
    if (p.Inviavel && Total(k) <= 0)
      return Formatar("os pesos somam %s, nao mais que 0: nada esta provado",
                      Fracao(Total(k), k.Denominador).c_str());
    return std::nullopt;
  }
  // The tree's root weights may be empty, so the task count comes from k.Tarefas.
  if (static_cast<size_t>(k.Tarefas) != m)
    return Formatar("o certificado pesa %d tarefas; a instancia tem %zu", k.Tarefas, m);
  if (auto falha = ConferirFormaDaArvore(k)) return falha;
  std::optional<TCorteExato> corte;
  // The root weights must hold over the whole graph, searched without a cut, before the leaves may
  // rely on the cut built from them.
  if (!k.Pesos.empty()) {
    if (auto falha = ConferirSinais(g, k.Pesos, k.Denominador, cobertura, " na raiz")) return falha;
    TPesosExatos p;
    p.Denominador = k.Denominador;
    p.Pesos = k.Pesos;
    if (const auto q = ColunaQueQuebra(g, p)) return "raiz: " + TextoDaQuebra(*q, p);
    corte = TCorteExato{k.Denominador, k.Pesos, FolgaDoCorte(k)};
  }
  // The leaves together make the proof, so one failure rejects the tree.
  for (size_t i = 0; i < k.Folhas.size(); ++i)
    if (auto falha = ConferirFolha(g, k, i, corte ? &*corte : nullptr)) return falha;
  return std::nullopt;
}

}  // namespace

// At least one of `k` and `s` must be given: without a certificate the message reads `s`. The
// bound is 0 wherever none is proved.
TVeredito VerificarPeloGrafo(const TGrafo& g, const TCertificado* k, const TSolucao* s,
                             bool cobertura) {
  std::optional<std::string> falha_solucao;
  // This failure is held back, so that a faulty certificate is reported first.
  if (s != nullptr) falha_solucao = ConferirSolucao(g, *s, cobertura);
  if (k == nullptr) {
    if (falha_solucao) return {false, *falha_solucao, 0};
    return {true,
            Formatar("solucao valida: %zu colunas, custo %lld, cada tarefa coberta %s",
                     s->Colunas.size(), static_cast<long long>(s->Custo),
                     cobertura ? "ao menos uma vez" : "exatamente uma vez"),
            0};
  }
  if (auto falha = ConferirCertificado(g, *k, cobertura)) return {false, *falha, 0};
  if (falha_solucao)
    return {false, "o certificado confere, mas a solucao nao: " + *falha_solucao, 0};
  if (k->Prova == TProva::Inviavel) return {true, "certificado valido: nao existe particao", 0};
  int64_t limite = 0;
  if (k->Prova == TProva::Arvore) {
    // No value here means the tree leaves no solution at all, rather than a bound of 0.
    const std::optional<int64_t> l = LimiteDaArvore(*k);
    if (!l)
      return {true,
              Formatar("certificado valido: nao existe %s", cobertura ? "cobertura" : "particao"),
              0};
    limite = *l;
  } else {
    limite = LimiteProvado(*k);
  }
  // A solution that reaches the bound is optimal; with bound 120 and cost 125, the message gives
  // the difference 5.
  TVeredito r{true, "", limite};
  if (s == nullptr)
    r.Mensagem = Formatar("certificado valido: nenhuma solucao custa menos que %lld",
                          static_cast<long long>(limite));
  else if (s->Custo == limite)
    r.Mensagem = Formatar("certificado valido: a solucao de custo %lld e otima",
                          static_cast<long long>(s->Custo));
  else
    r.Mensagem = Formatar(
        "certificado valido: nenhuma solucao custa menos que %lld; a solucao custa %lld "
        "(diferenca %lld)",
        static_cast<long long>(limite), static_cast<long long>(s->Custo),
        static_cast<long long>(s->Custo - limite));
  return r;
}

}  // namespace vorel
