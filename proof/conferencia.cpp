// The one check of an answer: what a solution and a certificate must satisfy, whichever route
// gives the columns, and every verdict in words. The answer is checked on its own first (the
// model, the instance, the order, the weights' shape), then against what the route saw.
#include "proof/conferencia.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <utility>

#include "common/erro.h"

namespace vorel {
namespace {

// Judges a solution, a certificate or both, and turns the outcome into a verdict whose message
// says what failed or what is proved. ConferirResposta drives it: checks that need no columns run
// first, then the route is asked for its task count and for one look at the columns, and what it
// saw is compared with the answer. A check returns an empty optional when it passes and the
// message of its fault otherwise. The functions after it hold the exact arithmetic for one column
// or one bound, which a route applies as it meets columns; most of them rely on shape and
// denominators checked beforehand.
__extension__ typedef unsigned __int128 TSemSinal;

// Digits come out lowest first and the sign last, so the text is reversed at the end: -12 builds
// "21-" and returns "-12". Zero needs its own return, since the loop would leave it empty.
std::string Texto(TSomaExata v) {
  if (v == 0) return "0";
  const bool negativo = v < 0;
  // The negation is done unsigned because the lowest signed value has no positive counterpart.
  TSemSinal u = negativo ? -static_cast<TSemSinal>(v) : v;
  std::string t;
  for (; u != 0; u /= 10) t.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
  if (negativo) t.push_back('-');
  std::reverse(t.begin(), t.end());
  return t;
}

// numerador / denominador in lowest terms, "7/2" or "-3".
std::string Fracao(TSomaExata numerador, int64_t denominador) {
  // Euclid's algorithm on the magnitudes: -6 over 4 goes (6, 4), (4, 2), (2, 0), so both are
  // divided by 2 and the text is "-3/2". The sign stays with the numerator, which needs a
  // denominator of 1 or more; callers check that first.
  TSemSinal a = numerador < 0 ? -static_cast<TSemSinal>(numerador) : numerador;
  TSemSinal b = static_cast<TSemSinal>(denominador);
  while (b != 0) a = std::exchange(b, a % b);
  // A zero numerator leaves the denominator itself as divisor, so 0 over 5 prints "0". The
  // fallback to 1 avoids a division by zero when both are 0.
  const TSomaExata d = a == 0 ? 1 : static_cast<TSomaExata>(a);
  const std::string n = Texto(numerador / d);
  return denominador / d == 1 ? n : n + "/" + Texto(denominador / d);
}

std::string TextoDaDecisao(const TRamo& r) {
  return r.Tipo == TRamo::TTipo::Seguida
             ? Formatar("seguida %lld %lld", static_cast<long long>(r.A),
                        static_cast<long long>(r.B))
             : Formatar("coluna %lld", static_cast<long long>(r.A));
}

// Lado and Peso are left out of the comparison: leaves on opposite sides of a node share its
// decision, and each leaf carries its own weight for it.
bool MesmaDecisao(const TRamo& a, const TRamo& b) {
  return a.Tipo == b.Tipo && a.A == b.A && a.B == b.B;
}

// The leaves in `folhas` share the path down to depth `d`: they are one leaf ending there, or
// all go on with one decision whose both sides are present.
std::optional<std::string> ConferirNo(const TCertificado& c, std::vector<size_t>& folhas,
                                      size_t d) {
  // A leaf may end here only when it is alone at the node. Past this line, a leaf of length `d`
  // shares its node with another one, so two leaves with the same path are refused as well.
  if (folhas.size() == 1 && c.Folhas[folhas[0]].Ramos.size() == d) return std::nullopt;
  for (const size_t k : folhas)
    if (c.Folhas[k].Ramos.size() == d)
      return Formatar("a folha %zu termina num no de onde saem outras folhas", k + 1);
  // Reading Ramos[d] is valid because the loop above refused every leaf that ends here. `folhas`
  // is not empty: the first call passes all leaves of a non-empty tree, and an empty side is
  // refused before the recursion.
  const TRamo& decisao = c.Folhas[folhas[0]].Ramos[d];
  std::vector<size_t> lados[2];
  for (const size_t k : folhas) {
    const TRamo& r = c.Folhas[k].Ramos[d];
    if (!MesmaDecisao(r, decisao))
      return Formatar("as folhas %zu e %zu decidem coisas diferentes no mesmo no (%s, %s)",
                      folhas[0] + 1, k + 1, TextoDaDecisao(decisao).c_str(),
                      TextoDaDecisao(r).c_str());
    lados[r.Lado ? 1 : 0].push_back(k);
  }
  // Solutions on a side without leaves would have no proof. A tree of one leaf whose path is
  // 'coluna 5' on side 1 fails here, because nothing speaks for the solutions without column 5.
  for (int lado = 0; lado < 2; ++lado)
    if (lados[lado].empty())
      return Formatar(
          "falta o lado %d de '%s' no ramo %zu das folhas desde a %zu: as folhas "
          "nao cobrem toda solucao",
          lado, TextoDaDecisao(decisao).c_str(), d + 1, folhas[0] + 1);
  // Both sides hold at least one leaf, so each gets fewer leaves than this node had and the
  // recursion ends.
  for (auto& lado : lados)
    if (auto falha = ConferirNo(c, lado, d + 1)) return falha;
  return std::nullopt;
}

// The tree's least bound over its limite leaves and its cut.
std::optional<TSomaExata> LimiteExatoDaArvore(const TCertificado& arvore) {
  // With root weights, the leaves are checked only against columns that fit in a solution below
  // Corte, so the tree says nothing of dearer solutions and its bound cannot exceed the cut. With
  // a cut of 100, leaves at 97 and 103 give 97, while leaves at 103 and 105 give 100. Without root
  // weights and with infeasible leaves only, the result is empty: no solution exists.
  std::optional<TSomaExata> menor;
  if (!arvore.Pesos.empty()) menor = arvore.Corte;
  for (const TFolha& f : arvore.Folhas)
    if (f.Prova == TProva::Limite) {
      const TSomaExata b = LimiteDaFolha(f);
      if (!menor || b < *menor) menor = b;
    }
  return menor;
}

// Summed in the wide type, since 64-bit weights can add up past 64 bits.
TSomaExata Total(const std::vector<int64_t>& pesos) {
  TSomaExata total = 0;
  for (const int64_t p : pesos) total += p;
  return total;
}

// An instance as a message names it: by its name, or by its whole line when the other one has
// the same name.
std::string Instancia(const TInstanciaDaProva& i, const TInstanciaDaProva& outra) {
  return i.Nome != outra.Nome ? i.Nome : Formatar("'%s'", TextoDaInstancia(i).c_str());
}

// The files' models and instances against each other and against the check's.
std::optional<std::string> ConferirOrigem(const TPedidoDeConferencia& p) {
  const TSolucao* s = p.Solucao;
  const TCertificado* k = p.Certificado;
  if (s != nullptr && k != nullptr && s->Modelo != k->Modelo)
    return Formatar("a solucao e do modelo %s e o certificado do modelo %s",
                    NomeDoModelo(s->Modelo), NomeDoModelo(k->Modelo));
  if (s != nullptr && s->Modelo != p.Modelo)
    return Formatar("a solucao e do modelo %s, a verificacao pedida e do modelo %s",
                    NomeDoModelo(s->Modelo), NomeDoModelo(p.Modelo));
  if (k != nullptr && k->Modelo != p.Modelo)
    return Formatar("o certificado e do modelo %s, a verificacao pedida e do modelo %s",
                    NomeDoModelo(k->Modelo), NomeDoModelo(p.Modelo));
  // A null pointer stands for a missing file or one that names no instance; either way the
  // comparisons below pass over it.
  const auto* a = s != nullptr && s->Instancia ? &*s->Instancia : nullptr;
  const auto* b = k != nullptr && k->Instancia ? &*k->Instancia : nullptr;
  if (a != nullptr && b != nullptr && *a != *b)
    return "a solucao e da instancia " + Instancia(*a, *b) + " e o certificado da instancia " +
           Instancia(*b, *a);
  const TInstanciaDaProva* e = p.Instancia;
  const std::pair<const char*, const TInstanciaDaProva*> arquivos[] = {{"a solucao", a},
                                                                        {"o certificado", b}};
  for (const auto& [arquivo, i] : arquivos)
    if (e != nullptr && i != nullptr && *i != *e)
      return std::string(arquivo) + " e da instancia " + Instancia(*i, *e) +
             ", a verificacao e da instancia " + Instancia(*e, *i);
  return std::nullopt;
}

// Starting from 0 and asking for a strict increase refuses column numbers below 1 and duplicates
// in one test. A route can then meet the chosen columns in a single ascending pass, and no cost is
// counted twice.
std::optional<std::string> ConferirOrdem(const TSolucao& s) {
  int64_t anterior = 0;
  for (const int64_t j : s.Colunas) {
    if (j <= anterior)
      return Formatar(
          "a solucao lista a coluna %lld depois da %lld; as colunas vao em ordem "
          "crescente, a partir de 1",
          static_cast<long long>(j), static_cast<long long>(anterior));
    anterior = j;
  }
  return std::nullopt;
}

// In the covering no weight is below 0; `onde` places the weights (" na raiz").
std::optional<std::string> ConferirSinais(const std::vector<int64_t>& pesos, int64_t denominador,
                                          TModelo modelo, const std::string& onde) {
  // A covering may hold a task twice. A weight of -3 would then count -6 in the columns' sums but
  // -3 in the total, and the total would no longer be a lower bound. In the partition each task
  // counts exactly once, so either sign is sound.
  if (modelo != TModelo::Cobertura) return std::nullopt;
  for (size_t t = 0; t < pesos.size(); ++t)
    if (pesos[t] < 0)
      return Formatar("a tarefa %zu pesa %s%s: no modelo de cobertura nenhum peso fica abaixo de 0",
                      t + 1, Fracao(pesos[t], denominador).c_str(), onde.c_str());
  return std::nullopt;
}

// What a certificate must be before any column is looked at.
std::optional<std::string> ConferirPesos(const TCertificado& c) {
  if (c.Prova == TProva::Arvore) {
    // The shape comes first because the totals and fractions below need denominators of 1 or more.
    if (auto falha = ConferirFormaDaArvore(c)) return falha;
    for (size_t k = 0; k < c.Folhas.size(); ++k) {
      const TFolha& f = c.Folhas[k];
      // The allowed columns each weigh at most 0, so a solution would make the total at most 0
      // too; only a total above 0 contradicts that. All-zero weights satisfy every column and
      // prove nothing.
      if (f.Prova == TProva::Inviavel && TotalDaFolha(f) <= 0)
        return Formatar("os pesos da folha %zu somam %s, nao mais que 0: nada esta provado nela",
                        k + 1, Fracao(TotalDaFolha(f), f.Denominador).c_str());
    }
    return std::nullopt;
  }
  if (c.Prova == TProva::Inviavel && c.Modelo == TModelo::Cobertura)
    return std::string(
        "um certificado de inviabilidade nao vale no modelo de cobertura: as colunas de todas "
        "as tarefas contidas em alguma coluna ja formam uma cobertura");
  // Tested before the signs and the total, whose messages divide by it.
  if (c.Denominador < 1)
    return Formatar("denominador %lld: deve ser ao menos 1", static_cast<long long>(c.Denominador));
  if (auto falha = ConferirSinais(c.Pesos, c.Denominador, c.Modelo, "")) return falha;
  if (c.Prova == TProva::Inviavel && Total(c.Pesos) <= 0)
    return Formatar("os pesos somam %s, nao mais que 0: nada esta provado",
                    Fracao(Total(c.Pesos), c.Denominador).c_str());
  return std::nullopt;
}

std::optional<std::string> ConferirTarefas(const TCertificado& c, int32_t tarefas) {
  // A tree states its task count apart because its root weights may be empty;
  // ConferirFormaDaArvore has already matched each leaf's weights to that count. From here on,
  // every task number up to the route's count has a weight.
  if (c.Prova == TProva::Arvore && c.Tarefas != tarefas)
    return Formatar("o certificado pesa %d tarefas, mas a instancia tem %d", c.Tarefas, tarefas);
  if (c.Prova != TProva::Arvore && c.Pesos.size() != static_cast<size_t>(tarefas))
    return Formatar("o certificado tem %zu pesos, mas a instancia tem %d tarefas", c.Pesos.size(),
                    tarefas);
  return std::nullopt;
}

std::string TextoDaQuebraDosPesos(const TCertificado& c, const TQuebraDosPesos& q) {
  int64_t denominador = c.Denominador;
  bool inviavel = c.Prova == TProva::Inviavel;
  std::string onde;
  if (q.Onde == TQuebraDosPesos::TOnde::Raiz) {
    inviavel = false;
    onde = "raiz: ";
  } else if (q.Onde == TQuebraDosPesos::TOnde::Folha) {
    // A leaf has its own denominator and its own kind of proof, so neither may be taken from the
    // certificate. The index counts from 0, the message from 1.
    const TFolha& f = c.Folhas[q.Folha];
    denominador = f.Denominador;
    inviavel = f.Prova == TProva::Inviavel;
    onde = Formatar("folha %zu: ", q.Folha + 1);
  }
  std::string tarefas;
  for (const int32_t t : q.Tarefas) tarefas += Formatar(tarefas.empty() ? "%d" : " %d", t);
  const std::string coluna =
      Formatar("a coluna %lld (tarefas %s)", static_cast<long long>(q.Numero), tarefas.c_str());
  // This fails the certificate without stating a sum, because the route could not establish that
  // the weights are broken.
  if (q.Nomeada)
    return onde + coluna +
           ", nomeada por uma decisao, e a que mais pesa: a conferencia pela instancia nao a "
           "separa das demais";
  // Soma is a numerator, so it is divided before being set beside the cost: 15 with denominator 2
  // reads "15/2", above a cost of 7.
  return onde + coluna + " quebra os pesos: eles somam " + Fracao(q.Soma, denominador) +
         (inviavel ? std::string(", acima de 0")
                   : Formatar(", acima do custo %lld", static_cast<long long>(q.Custo)));
}

// The certificate against what the route saw: no weight on a task no column holds, then no
// column above its weights.
std::optional<std::string> ConferirNasColunas(const TCertificado& c, const TColunasVistas& v) {
  // A weight on a task that no column holds enters the total without entering any column's sum: 10
  // there would raise the bound by 10 numerators with nothing to pay for it. Contidas may be
  // shorter than the weights, since the file route grows it only up to the highest task it meets;
  // a task past its end counts as held by no column.
  const auto zeros = [&v](const std::vector<int64_t>& pesos, int64_t denominador,
                          const std::string& onde) -> std::optional<std::string> {
    for (size_t t = 1; t <= pesos.size(); ++t)
      if (pesos[t - 1] != 0 && (t >= v.Contidas.size() || v.Contidas[t] == 0))
        return Formatar("a tarefa %zu nao esta em coluna alguma e deve pesar 0; pesa %s%s", t,
                        Fracao(pesos[t - 1], denominador).c_str(), onde.c_str());
    return std::nullopt;
  };
  const bool arvore = c.Prova == TProva::Arvore;
  // A tree without root weights passes an empty vector here, and the check has nothing to look at.
  if (auto falha = zeros(c.Pesos, c.Denominador, arvore ? " na raiz" : "")) return falha;
  for (size_t k = 0; k < c.Folhas.size(); ++k)
    if (auto falha =
            zeros(c.Folhas[k].Pesos, c.Folhas[k].Denominador, Formatar(" na folha %zu", k + 1)))
      return falha;
  if (v.Quebra) return TextoDaQuebraDosPesos(c, *v.Quebra);
  return std::nullopt;
}

// The solution against what the route saw: its columns exist, cover every task some column
// holds (once in the partition) and cost what it says.
std::optional<std::string> ConferirEscolhidas(const TSolucao& s, const TColunasVistas& v,
                                              TModelo modelo) {
  std::vector<int64_t> primeira(v.Contidas.size(), 0);  // the first chosen column over a task
  TSomaExata custo = 0;
  for (const TColunaEscolhida& c : v.Escolhidas) {
    custo += c.Custo;
    for (const int32_t t : c.Tarefas) {
      // Contidas may have any size, so the table grows when a chosen column names a higher task;
      // the new entries are 0, meaning not covered yet.
      if (static_cast<size_t>(t) >= primeira.size()) primeira.resize(static_cast<size_t>(t) + 1);
      int64_t& p = primeira[static_cast<size_t>(t)];
      // The first column over a task is kept so that the partition's message can name both. In the
      // covering a second one is simply accepted.
      if (p == 0)
        p = c.Numero;
      else if (modelo == TModelo::Particao)
        return Formatar("a coluna %lld cobre de novo a tarefa %d, ja coberta pela coluna %lld",
                        static_cast<long long>(c.Numero), t, static_cast<long long>(p));
    }
  }
  // The route stops at the first chosen column that does not exist, so the count found is also the
  // index of the missing one. For columns 2, 5 and 9 in an instance of 7, two are found and
  // Colunas[2] gives 9.
  if (v.Escolhidas.size() < s.Colunas.size())
    return Formatar("a coluna %lld da solucao nao existe: a instancia tem %lld colunas",
                    static_cast<long long>(s.Colunas[v.Escolhidas.size()]),
                    static_cast<long long>(v.Colunas));
  // Tasks that no column holds are not demanded. `primeira` started at the size of Contidas and
  // only grows, so the index is in range.
  for (size_t t = 1; t < v.Contidas.size(); ++t)
    if (v.Contidas[t] != 0 && primeira[t] == 0)
      return Formatar("a tarefa %zu nao e coberta por coluna alguma da solucao", t);
  if (custo != s.Custo)
    return Formatar("o custo declarado %lld difere da soma dos custos das colunas escolhidas, %s",
                    static_cast<long long>(s.Custo), Texto(custo).c_str());
  return std::nullopt;
}

TVeredito Falha(std::string mensagem) { return {false, std::move(mensagem), 0}; }

// What a certificate that holds proves, and of the solution with it.
TVeredito OQueProva(const TCertificado& c, const TSolucao* s, TModelo modelo) {
  // The message can speak of a partition outright, because ConferirPesos refuses this proof in the
  // covering.
  if (c.Prova == TProva::Inviavel) return {true, "certificado valido: nao existe particao", 0};
  // Only a tree can come back without a bound; LimiteExato gives a number or throws.
  const std::optional<TSomaExata> limite =
      c.Prova == TProva::Arvore ? LimiteExatoDaArvore(c) : LimiteExato(c);
  if (!limite)
    return {true, Formatar("certificado valido: nao existe %s", NomeDoModelo(modelo)), 0};
  // Any solution costs at least the sum of up to 2^31 costs of 32 bits each: a bound beyond
  // 64 bits, clamped, still bounds every solution.
  const TSomaExata maior = std::numeric_limits<int64_t>::max();
  const TSomaExata menor = std::numeric_limits<int64_t>::min();
  // Only the numeric field is clamped; the messages print the exact bound.
  TVeredito r{true, "", static_cast<int64_t>(std::clamp(*limite, menor, maior))};
  if (s == nullptr)
    r.Mensagem = "certificado valido: nenhuma solucao custa menos que " + Texto(*limite);
  else if (s->Custo == *limite)
    r.Mensagem = Formatar("certificado valido: a solucao de custo %lld e otima",
                          static_cast<long long>(s->Custo));
  else
    r.Mensagem = "certificado valido: nenhuma solucao custa menos que " + Texto(*limite) +
                 Formatar("; a solucao custa %lld (diferenca ", static_cast<long long>(s->Custo)) +
                 Texto(s->Custo - *limite) + ")";
  return r;
}

}  // namespace

TModelo ModeloDaResposta(std::optional<TModelo> pedido, const TSolucao* solucao,
                         const TCertificado* certificado) {
  if (pedido) return *pedido;
  if (solucao != nullptr) return solucao->Modelo;
  if (certificado != nullptr) return certificado->Modelo;
  return TModelo::Cobertura;
}

// The order of the steps matters: the route may assume an answer already sound on its own, and
// later checks index by sizes that earlier ones established. Faults in the answer become verdicts,
// while a request with nothing to check, or an unreadable columns file, throws.
TVeredito ConferirResposta(TRotaDaConferencia& rota, const TPedidoDeConferencia& pedido) {
  const TSolucao* s = pedido.Solucao;
  const TCertificado* k = pedido.Certificado;
  if (s == nullptr && k == nullptr) throw EVorel("nenhuma solucao e nenhum certificado a conferir");
  if (auto falha = ConferirOrigem(pedido)) return Falha(*falha);
  if (s != nullptr)
    if (auto falha = ConferirOrdem(*s)) return Falha(*falha);
  if (k != nullptr)
    if (auto falha = ConferirPesos(*k)) return Falha(*falha);
  // Must come before Ver: the file route opens its reader in this call and Ver reads on from
  // there.
  const int32_t tarefas = rota.Tarefas();
  if (k != nullptr)
    if (auto falha = ConferirTarefas(*k, tarefas)) return Falha(*falha);

  // Solution and certificate go in together, so one pass over the columns serves both; either
  // pointer may be null.
  const TColunasVistas vistas = rota.Ver(k, s);
  const std::optional<std::string> falha_certificado =
      k != nullptr ? ConferirNasColunas(*k, vistas) : std::nullopt;
  const std::optional<std::string> falha_solucao =
      s != nullptr ? ConferirEscolhidas(*s, vistas, pedido.Modelo) : std::nullopt;
  // The certificate's fault is reported first when both fail. The solution's fault then goes
  // unmentioned.
  if (falha_certificado) return Falha(*falha_certificado);
  if (k == nullptr) {
    if (falha_solucao) return Falha(*falha_solucao);
    return {
        true,
        Formatar("solucao valida: %zu colunas, custo %lld, cada tarefa coberta %s",
                 s->Colunas.size(), static_cast<long long>(s->Custo),
                 pedido.Modelo == TModelo::Cobertura ? "ao menos uma vez" : "exatamente uma vez"),
        0};
  }
  // Reached only when the certificate holds, hence the wording; the verdict is still a failure.
  if (falha_solucao) return Falha("o certificado confere, mas a solucao nao: " + *falha_solucao);
  return OQueProva(*k, s, pedido.Modelo);
}

std::optional<std::string> ConferirFormaDaArvore(const TCertificado& c) {
  if (c.Folhas.empty()) return std::string("a arvore nao tem folhas");
  for (size_t k = 0; k < c.Folhas.size(); ++k) {
    const TFolha& f = c.Folhas[k];
    if (f.Denominador < 1)
      return Formatar("folha %zu: denominador %lld; deve ser ao menos 1", k + 1,
                      static_cast<long long>(f.Denominador));
    if (f.Pesos.size() != static_cast<size_t>(c.Tarefas))
      return Formatar("a folha %zu tem %zu pesos, o certificado pesa %d tarefas", k + 1,
                      f.Pesos.size(), c.Tarefas);
    if (f.Prova != TProva::Limite && f.Prova != TProva::Inviavel)
      return Formatar("a folha %zu prova um limite ou a inviabilidade, nada mais", k + 1);
    for (const TRamo& r : f.Ramos) {
      // The bounds keep both numbers within the tasks, and A < B fits the ascending task lists in
      // which FolhaPermite looks for the pair.
      if (r.Tipo == TRamo::TTipo::Seguida && (r.A < 1 || r.A >= r.B || r.B > c.Tarefas))
        return Formatar("folha %zu: '%s' precisa de 1 <= A < B <= %d", k + 1,
                        TextoDaDecisao(r).c_str(), c.Tarefas);
      // B must be 0 because MesmaDecisao compares it: a stray value would make two equal column
      // decisions look different. Whether column A exists is not tested, as the column count is
      // not known here.
      if (r.Tipo == TRamo::TTipo::Coluna && (r.A < 1 || r.B != 0))
        return Formatar("folha %zu: '%s': as colunas contam de 1", k + 1,
                        TextoDaDecisao(r).c_str());
      // Side 0 only forbids columns; TotalDaFolha and FolhaPermite ignore its weight, so a nonzero
      // one would have no effect on the proof.
      if (!r.Lado && r.Peso != 0)
        return Formatar("folha %zu: o lado 0 de '%s' nao tem peso", k + 1,
                        TextoDaDecisao(r).c_str());
      // Several chosen columns of a covering may hold the same pair, so a negative weight would
      // count more often in the columns than in the total. A 'coluna' decision names one column,
      // chosen at most once, so its weight may have either sign.
      if (c.Modelo == TModelo::Cobertura && r.Tipo == TRamo::TTipo::Seguida && r.Peso < 0)
        return Formatar(
            "folha %zu: o peso de '%s' fica abaixo de 0, e no modelo de cobertura "
            "nao pode",
            k + 1, TextoDaDecisao(r).c_str());
    }
    if (auto falha =
            ConferirSinais(f.Pesos, f.Denominador, c.Modelo, Formatar(" na folha %zu", k + 1)))
      return falha;
  }
  // Root weights are optional; without them there is no cut and these fields go unchecked.
  if (!c.Pesos.empty()) {
    if (c.Denominador < 1)
      return Formatar("raiz: denominador %lld; deve ser ao menos 1",
                      static_cast<long long>(c.Denominador));
    if (c.Pesos.size() != static_cast<size_t>(c.Tarefas))
      return Formatar("a raiz tem %zu pesos, o certificado pesa %d tarefas", c.Pesos.size(),
                      c.Tarefas);
    if (auto falha = ConferirSinais(c.Pesos, c.Denominador, c.Modelo, " na raiz")) return falha;
  }
  // The paths are compared last, starting with all leaves together at depth 0.
  std::vector<size_t> todas(c.Folhas.size());
  std::iota(todas.begin(), todas.end(), size_t{0});
  return ConferirNo(c, todas, 0);
}

// Returns false when the leaf's decisions exclude the column, leaving `soma` untouched; otherwise
// adds the numerators that apply to it. `tarefas` must be ascending, as the searches below depend
// on it.
bool FolhaPermite(const TFolha& folha, TModelo modelo, int64_t numero,
                  std::span<const int32_t> tarefas, TSomaExata& soma) {
  TSomaExata extra = 0;
  for (const TRamo& r : folha.Ramos) {
    bool nomeada = false;  // the column is one the decision names
    bool toca = false;     // holds A or B
    if (r.Tipo == TRamo::TTipo::Coluna) {
      nomeada = numero == r.A;
    } else {
      const auto a = std::lower_bound(tarefas.begin(), tarefas.end(), r.A);
      const bool tem_a = a != tarefas.end() && *a == r.A;
      // The decision names a column only when B comes directly after A in it. Column {2, 5, 7} is
      // named by 'seguida 2 5'; 'seguida 2 7' merely touches it, since 5 lies between.
      nomeada = tem_a && a + 1 != tarefas.end() && a[1] == r.B;
      toca = tem_a || std::binary_search(tarefas.begin(), tarefas.end(), r.B);
    }
    if (!r.Lado) {
      // Side 0 forbids the named columns and leaves all others alone.
      if (nomeada) return false;
      continue;
    }
    // On side 1 of a partition, the one column covering A must also be the one covering B,
    // directly after it. A column that holds either task without being named would cover it a
    // second time. In the covering such columns can stand beside a named one, so they stay
    // allowed.
    if (r.Tipo == TRamo::TTipo::Seguida && modelo == TModelo::Particao && toca && !nomeada)
      return false;
    if (nomeada) extra += r.Peso;
  }
  const size_t m = folha.Pesos.size();
  for (const int32_t t : tarefas) {
    // Tested before the weight is read, as the task number is the index.
    if (t < 1 || static_cast<size_t>(t) > m)
      throw EVorel(Formatar("tarefa %d fora de 1 a %zu", t, m));
    extra += folha.Pesos[static_cast<size_t>(t) - 1];
  }
  soma += extra;
  return true;
}

bool ColunaRespeitaFolha(const TFolha& folha, TModelo modelo, int64_t numero,
                         std::span<const int32_t> tarefas, int64_t custo) {
  TSomaExata soma = 0;
  // An excluded column cannot appear in this leaf's solutions, so it has nothing to respect here.
  if (!FolhaPermite(folha, modelo, numero, tarefas, soma)) return true;
  if (folha.Prova == TProva::Inviavel) return soma <= 0;
  // The cost is multiplied instead of the sum divided, which keeps the test exact: a sum of 15
  // with denominator 2 breaks a cost of 7, because 15 > 14.
  return soma <= static_cast<TSomaExata>(custo) * folha.Denominador;
}

// The most a column's cost may exceed its weights, in numerators, in a solution below the cut.
// Costs are whole, so below Corte means at most Corte - 1. With a cut of 100, denominator 2 and
// weights totalling 190, the slack is 99 * 2 - 190 = 8.
TSomaExata FolgaDoCorte(const TCertificado& arvore) {
  TSomaExata total = 0;
  for (const int64_t p : arvore.Pesos) total += p;
  return (TSomaExata{arvore.Corte} - 1) * arvore.Denominador - total;
}

bool ColunaAbaixoDoCorte(const TCertificado& arvore, TSomaExata folga,
                         std::span<const int32_t> tarefas, int64_t custo) {
  if (arvore.Pesos.empty()) return true;
  // With a slack of 8 and denominator 2, a column of cost 10 and weights 13 leaves 7 and is kept;
  // with weights 11 it leaves 9 and can be skipped. This holds only if no column breaks the root
  // weights, which is why the file route reports a broken root ahead of any leaf.
  return TSomaExata{custo} * arvore.Denominador - SomaDosPesos(arvore, tarefas) <= folga;
}

// A side-1 decision counts like one more task to be covered, so its weight joins the total:
// weights 4 and 6 with a side-1 weight of 3 give 13.
TSomaExata TotalDaFolha(const TFolha& folha) {
  TSomaExata total = 0;
  for (const int64_t p : folha.Pesos) total += p;
  for (const TRamo& r : folha.Ramos)
    if (r.Lado) total += r.Peso;
  return total;
}

// Rounds up, which is sound because costs are whole: a total of 7 over 2 gives 4, and -7 over 2
// gives -3. The denominator must already be 1 or more.
TSomaExata LimiteDaFolha(const TFolha& folha) {
  const TSomaExata total = TotalDaFolha(folha);
  // Division truncates towards zero, which rounds a negative quotient up already.
  const TSomaExata q = total / folha.Denominador;
  return total % folha.Denominador > 0 ? q + 1 : q;
}

// Throws when the bound does not fit, where OQueProva clamps it. Empty means that the tree proves
// no solution exists.
std::optional<int64_t> LimiteDaArvore(const TCertificado& arvore) {
  const std::optional<TSomaExata> limite = LimiteExatoDaArvore(arvore);
  if (!limite) return std::nullopt;
  if (*limite > std::numeric_limits<int64_t>::max() ||
      *limite < std::numeric_limits<int64_t>::min())
    throw EVorel("o limite provado pela arvore nao cabe em 64 bits");
  return static_cast<int64_t>(*limite);
}

// The tasks may come in any order, unlike in FolhaPermite. One outside the weights throws instead
// of counting as 0.
TSomaExata SomaDosPesos(const TCertificado& certificado, std::span<const int32_t> tarefas) {
  TSomaExata soma = 0;
  const size_t m = certificado.Pesos.size();
  for (const int32_t t : tarefas) {
    if (t < 1 || static_cast<size_t>(t) > m)
      throw EVorel(Formatar("tarefa %d fora de 1 a %zu", t, m));
    soma += certificado.Pesos[static_cast<size_t>(t) - 1];
  }
  return soma;
}

bool ColunaRespeita(const TCertificado& certificado, std::span<const int32_t> tarefas,
                    int64_t custo) {
  const TSomaExata soma = SomaDosPesos(certificado, tarefas);
  // For a tree this weighs the root, whose proof kind is not Inviavel, so its weights are held
  // against the cost.
  if (certificado.Prova == TProva::Inviavel) return soma <= 0;
  return soma <= static_cast<TSomaExata>(custo) * certificado.Denominador;
}

TSomaExata LimiteExato(const TCertificado& certificado) {
  // Tested here as well, since this can be called without ConferirPesos having run.
  if (certificado.Denominador < 1)
    throw EVorel(Formatar("denominador %lld: deve ser ao menos 1",
                          static_cast<long long>(certificado.Denominador)));
  TSomaExata total = 0;
  for (const int64_t p : certificado.Pesos) total += p;
  // Division truncates towards zero, which rounds a negative quotient up already.
  const TSomaExata q = total / certificado.Denominador;
  return total % certificado.Denominador > 0 ? q + 1 : q;
}

int64_t LimiteProvado(const TCertificado& certificado) {
  const TSomaExata limite = LimiteExato(certificado);
  if (limite > std::numeric_limits<int64_t>::max() || limite < std::numeric_limits<int64_t>::min())
    throw EVorel("o limite provado pelo certificado nao cabe em 64 bits");
  return static_cast<int64_t>(limite);
}

}  // namespace vorel
