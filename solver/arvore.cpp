/*
 * Searches a branch-and-price tree for the cheapest choice of columns and, once the whole tree is
 * closed, gathers its leaves into a certificate. Executar loops: Proximo picks a node, Processar
 * prices it and either closes it with an exact leaf or passes the choice of Escolher to Ramificar,
 * and now and then Mergulho dives from a node just branched. Nodes live in nos_ and name each
 * other by index. The best solution in r_ decides which nodes close and what Corte cuts. One
 * master serves all nodes, so a branching must be chosen before the next generation or dive
 * changes it.
 */
#include "solver/arvore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <utility>

#include "common/erro.h"
#include "solver/certificado.h"
#include "solver/geracao.h"
#include "solver/mergulho.h"

namespace vorel {
namespace {

int64_t Arredondar(double v, double folga) { return static_cast<int64_t>(std::ceil(v - folga)); }

// A node stays in nos_ for the whole search, because paths, inherited weights and the final walk
// still need it after it is closed. Only the root has Pai at -1, and its Decisao means nothing.
struct TNo {
  int64_t Pai = -1;
  int64_t Filhos[2] = {-1, -1};  // side 1, side 0
  TDecisao Decisao;               // the one that made it
  int32_t Profundidade = 0;
  double Estimativa = 0;  // the parent's bound until solved, then its own
  enum class TEstado { Aberto, Ramificado, Fechado, SemPesos } Estado = TEstado::Aberto;
  std::optional<TFolha> Folha;  // closed: its leaf
  // Branched: weights (rows, then extra rows) proving its bound, which hold for its children
  // too (each allows fewer columns, or adds a row), for a child closed without being solved.
  std::vector<double> Pesos;
};

class TArvore {
 public:
  TArvore(TMestre& mestre, TFonteDeColunas& fonte, const TPedidoDaArvore& p, const TAjustes& a,
          const TControle& controle)
      : mestre_(mestre), fonte_(fonte), p_(p), a_(a), controle_(controle), nos_(1) {
    // Starting from the caller's solution lets its cost close nodes from the outset; Guardar then
    // replaces it only with a cheaper one.
    r_.Solucao = p.Solucao;
    nos_[0].Estimativa = static_cast<double>(p.Alvo);
  }

  TResultadoDaArvore Executar();

 private:
  std::optional<int64_t> Teto() const {
    return r_.Solucao ? std::optional<int64_t>(r_.Solucao->Custo) : std::nullopt;
  }
  // Costs are whole, so a bound that rounds up to the best cost leaves no room for anything
  // cheaper. With a best of 100, an estimate of 99.2 closes the node and 98.7 does not. Without a
  // solution no node closes this way.
  bool Fechado(double estimativa) const {
    return r_.Solucao && Arredondar(estimativa, a_.Arredondamento) >= r_.Solucao->Custo;
  }
  // Climbs from k to the root, then reverses, so the decisions come root first. The root itself
  // gives an empty path.
  std::vector<TDecisao> Caminho(int64_t k) const {
    std::vector<TDecisao> d;
    for (; nos_[static_cast<size_t>(k)].Pai >= 0; k = nos_[static_cast<size_t>(k)].Pai)
      d.push_back(nos_[static_cast<size_t>(k)].Decisao);
    std::reverse(d.begin(), d.end());
    return d;
  }
  TRegrasDoNo Regras(int64_t k) const {
    const std::vector<TDecisao> d = Caminho(k);
    return TRegrasDoNo(mestre_.NumLinhas(), mestre_.Modelo(), d);
  }
  // The root's cut under the best known solution, for pricing and for the leaves.
  const TCorteDaRaiz* Corte() {
    if (!r_.Solucao || p_.Raiz == nullptr) return nullptr;
    // Rebuilt only when the best cost has changed. The pointer returned is to corte_ itself, so a
    // rebuild also changes what a pointer handed out earlier sees.
    if (!corte_ || corte_->Custo != r_.Solucao->Custo) {
      // The caller's certificate is const, so a copy carries the new cut to FolgaDoCorte.
      TCertificado k = *p_.Raiz;
      k.Corte = r_.Solucao->Custo;
      corte_ = TCorteDaRaiz{p_.Raiz, r_.Solucao->Custo, FolgaDoCorte(k)};
    }
    return &*corte_;
  }

  int64_t Proximo();
  bool Processar(int64_t k);
  // Closes node k with the weights `pesos` proving its bound; false when they give no leaf
  // that proves enough.
  bool FecharPorLimite(int64_t k, const std::vector<double>& pesos, double menor);
  void Ramificar(int64_t k, const TDecisao& escolha, double fluxo, std::vector<double> pesos);
  std::optional<std::pair<TDecisao, double>> Escolher() const;
  void Aceitar(const std::vector<std::pair<size_t, double>>& positivas);
  void Guardar(TSolucaoConhecida s);
  void Mergulho(int64_t k);
  void Certificar();
  void Registrar(int64_t k) const;

  TMestre& mestre_;
  TFonteDeColunas& fonte_;
  const TPedidoDaArvore& p_;
  const TAjustes& a_;
  const TControle& controle_;
  std::vector<TNo> nos_;
  // Least estimate on top, thanks to std::greater; on equal estimates the lower index, which is
  // the older node, comes first. A waiting node's estimate does not change, so its key never goes
  // stale.
  std::priority_queue<std::pair<double, int64_t>, std::vector<std::pair<double, int64_t>>,
                      std::greater<>>
      abertos_;
  std::optional<TCorteDaRaiz> corte_;
  int64_t proximo_ = -1;  // the child to plunge into next
  // Nodes given up without an exact leaf. A single one keeps the tree from counting as complete.
  int64_t sem_pesos_ = 0;
  TResultadoDaArvore r_;
};

void TArvore::Guardar(TSolucaoConhecida s) {
  if (r_.Solucao && s.Custo >= r_.Solucao->Custo) return;
  if (r_.PrimeiraSolucao < 0) r_.PrimeiraSolucao = controle_.Decorrido();
  controle_.Registrar("arvore: solucao de custo %lld", static_cast<long long>(s.Custo));
  r_.Solucao = std::move(s);
}

// Turns a relaxation that is whole within tolerance into a solution. Cost and cover are recounted
// in integers from the columns taken, so nothing rests on the rounded values.
void TArvore::Aceitar(const std::vector<std::pair<size_t, double>>& positivas) {
  TSolucaoConhecida s;
  std::vector<int> vezes(static_cast<size_t>(mestre_.NumLinhas()), 0);
  std::vector<std::pair<int64_t, int32_t>> escolhidas;
  for (const auto& [i, x] : positivas) {
    if (x < 0.5) continue;
    const TColunaDoMestre& c = mestre_.Coluna(i);
    escolhidas.emplace_back(c.Numero, c.Custo);
    s.Custo += c.Custo;
    for (const uint16_t l : c.Linhas) ++vezes[l];
  }
  // A row left uncovered rejects the set, and so does a row covered twice when the model is a
  // partition; in other models repeated cover is allowed.
  for (const int v : vezes)
    if (v == 0 || (mestre_.Modelo() == TModelo::Particao && v > 1)) return;
  // Sorting the pairs puts the numbers in ascending order, as TSolucaoConhecida requires, while
  // each cost stays with its number.
  std::sort(escolhidas.begin(), escolhidas.end());
  for (const auto& [n, custo] : escolhidas) {
    s.Numeros.push_back(n);
    s.Custos.push_back(custo);
  }
  Guardar(std::move(s));
}

// The follow-on flow to branch on: with no solution known the one nearest 1, followed first (a
// dive of the tree's own); with one, the one nearest 1/2, where both sides move the bound.
// Only a flow strictly between 0 and 1 is cut by both sides. When every flow is whole, the
// column nearest 1/2.
std::optional<std::pair<TDecisao, double>> TArvore::Escolher() const {
  const auto positivas = mestre_.Positivas(a_.Inteiro);
  std::map<std::pair<int32_t, int32_t>, double> fluxos;
  for (const auto& [i, x] : positivas) {
    const auto& ls = mestre_.Coluna(i).Linhas;
    // A column with rows 3, 7, 9 at x = 0.5 adds 0.5 to the flows (3, 7) and (7, 9). A column of
    // one row adds nothing.
    for (size_t k = 0; k + 1 < ls.size(); ++k) fluxos[{ls[k], ls[k + 1]}] += x;
  }
  const bool prova = r_.Solucao.has_value();
  // With flows 0.9 and 0.6, the first is chosen while no solution is known (0.1 against 0.4), the
  // second once there is one (0.4 against 0.1).
  const auto distancia = [&](double f) { return prova ? std::abs(f - 0.5) : 1 - f; };
  std::optional<std::pair<TDecisao, double>> escolha;
  // Above the distance of any fractional flow, so the first candidate is always taken. The strict
  // comparison then keeps the earliest pair of the ordered map on ties, which makes the choice
  // repeatable.
  double melhor = 1;
  for (const auto& [par, f] : fluxos)
    if (f > a_.Inteiro && f < 1 - a_.Inteiro && distancia(f) < melhor) {
      melhor = distancia(f);
      TDecisao d;
      d.A = par.first;
      d.B = par.second;
      escolha.emplace(d, f);
    }
  if (escolha) return escolha;
  // Reached only when no flow is fractional. The distance is the same as for flows, so while no
  // solution is known the column nearest 1 is taken.
  for (const auto& [i, x] : positivas)
    if (x < 1 - a_.Inteiro && distancia(x) < melhor) {
      melhor = distancia(x);
      TDecisao d;
      d.Tipo = TDecisao::TTipo::Coluna;
      d.Numero = mestre_.Coluna(i).Numero;
      escolha.emplace(d, x);
    }
  return escolha;
}

bool TArvore::FecharPorLimite(int64_t k, const std::vector<double>& pesos, double menor) {
  const TRegrasDoNo regras = Regras(k);
  const std::vector<double> provam =
      PesosDoLimite(pesos, menor, mestre_.Modelo(), mestre_.NumLinhas(), fonte_.Figuras());
  std::optional<TFolha> folha =
      FolhaExata(fonte_, provam, regras, TProva::Limite, Corte(), controle_);
  // The decision to close came from a floating-point estimate; here the leaf's exact bound must
  // itself reach the best cost. On failure the node is left untouched, so the caller can still
  // solve or branch it.
  if (!folha || (r_.Solucao && LimiteDaFolha(*folha) < r_.Solucao->Custo)) return false;
  TNo& no = nos_[static_cast<size_t>(k)];
  no.Estado = TNo::TEstado::Fechado;
  no.Folha = std::move(folha);
  return true;
}

void TArvore::Ramificar(int64_t k, const TDecisao& escolha, double fluxo,
                        std::vector<double> pesos) {
  for (int lado = 0; lado < 2; ++lado) {
    TNo filho;
    filho.Pai = k;
    filho.Decisao = escolha;
    filho.Decisao.Lado = lado == 0;
    filho.Profundidade = nos_[static_cast<size_t>(k)].Profundidade + 1;
    filho.Estimativa = nos_[static_cast<size_t>(k)].Estimativa;
    // Indexed afresh on each use, because push_back may move the nodes and leave a reference
    // dangling; the reference below is taken only after both children are in.
    nos_[static_cast<size_t>(k)].Filhos[lado] = static_cast<int64_t>(nos_.size());
    nos_.push_back(std::move(filho));
  }
  TNo& no = nos_[static_cast<size_t>(k)];
  no.Estado = TNo::TEstado::Ramificado;
  no.Pesos = std::move(pesos);
  // The side the relaxation leans to is taken next, the other waits.
  const int perto = fluxo >= 0.5 ? 0 : 1;
  // A flow of 0.7 makes perto 0, so the child on side 1 is plunged into and the one on side 0
  // waits in the heap under its parent's estimate.
  proximo_ = no.Filhos[perto];
  abertos_.emplace(no.Estimativa, no.Filhos[1 - perto]);
}

// Returns false only when the generation was stopped, which ends the search; a node given up for
// lack of exact weights returns true and the search goes on.
bool TArvore::Processar(int64_t k) {
  const TRegrasDoNo regras = Regras(k);
  TPedidoDaGeracao g;
  g.Regras = &regras;
  g.Corte = Corte();
  g.Teto = Teto();
  g.MaxRodadas = a_.RodadasPorNo;
  g.Dual = true;
  TNoResolvido r = Gerar(mestre_, fonte_, g, a_, controle_);
  if (r.Estado == TNoResolvido::TEstado::Parado) return false;
  ++r_.Nos;
  TNo& no = nos_[static_cast<size_t>(k)];
  // An infeasible node also needs an exact proof. Without one it is only counted in sem_pesos_,
  // since its infeasibility rests on floating-point weights.
  if (r.Estado == TNoResolvido::TEstado::Inviavel) {
    std::optional<TFolha> folha =
        FolhaExata(fonte_, r.Pesos, regras, TProva::Inviavel, Corte(), controle_);
    TNo& mesmo = nos_[static_cast<size_t>(k)];
    mesmo.Estado = folha ? TNo::TEstado::Fechado : TNo::TEstado::SemPesos;
    sem_pesos_ += folha ? 0 : 1;
    mesmo.Folha = std::move(folha);
    return true;
  }
  // A child allows no solution its parent lacks, so the parent's bound still holds when this
  // node's own rounds proved less.
  no.Estimativa = std::max(no.Estimativa, r.Limite);
  Registrar(k);
  if (r.Estado == TNoResolvido::TEstado::Resolvido &&
      !Fechado(nos_[static_cast<size_t>(k)].Estimativa)) {
    // A whole relaxation is a solution, and closes its node by its own value.
    const auto positivas = mestre_.Positivas(a_.Inteiro);
    const bool inteira = std::all_of(positivas.begin(), positivas.end(),
                                     [&](const auto& p) { return p.second >= 1 - a_.Inteiro; });
    if (inteira) Aceitar(positivas);
  }
  // Asked again because Aceitar may just have lowered the best cost: a whole relaxation worth 57
  // sets the best to 57, and an estimate of 57 now closes the node.
  if (Fechado(nos_[static_cast<size_t>(k)].Estimativa)) {
    if (FecharPorLimite(k, r.Pesos, r.Menor)) return true;
    // The weights lost too much to rounding: the node's own optimum, and once more.
    g.ParaNoArredondado = false;
    g.Teto.reset();
    g.MaxRodadas = 0;
    r = Gerar(mestre_, fonte_, g, a_, controle_);
    if (r.Estado == TNoResolvido::TEstado::Parado) return false;
    // If this fails too, the node is branched like an open one, from the master and weights of
    // this second generation.
    if (r.Estado == TNoResolvido::TEstado::Resolvido && FecharPorLimite(k, r.Pesos, r.Menor))
      return true;
  }
  const auto escolha = Escolher();
  // Nothing fractional is left to branch on and the node was not closed, so it is given up and the
  // tree cannot be complete.
  if (!escolha) {
    nos_[static_cast<size_t>(k)].Estado = TNo::TEstado::SemPesos;
    ++sem_pesos_;
    return true;
  }
  Ramificar(k, escolha->first, escolha->second,
            PesosDoLimite(r.Pesos, r.Menor, mestre_.Modelo(), mestre_.NumLinhas(),
                          fonte_.Figuras()));
  return true;
}

// The next node to solve: the plunge's child, else the open one of least bound; a node the
// best solution closes on its parent's bound gets its parent's weights as its leaf.
int64_t TArvore::Proximo() {
  if (proximo_ >= 0) {
    const int64_t k = proximo_;
    proximo_ = -1;
    // A better solution, from a dive for instance, may have closed the child since it was chosen.
    // It then goes through the heap, where the loop below gives it a leaf.
    if (!Fechado(nos_[static_cast<size_t>(k)].Estimativa)) return k;
    abertos_.emplace(nos_[static_cast<size_t>(k)].Estimativa, k);
  }
  while (!abertos_.empty()) {
    const int64_t k = abertos_.top().second;
    abertos_.pop();
    TNo& no = nos_[static_cast<size_t>(k)];
    if (!Fechado(no.Estimativa)) return k;
    const TNo& pai = nos_[static_cast<size_t>(no.Pai)];
    // The weights were already adjusted by PesosDoLimite when Ramificar stored them, hence 0 in
    // place of a least reduced cost. When they prove too little under the child's rules, the child
    // is solved in its own right.
    if (!FecharPorLimite(k, pai.Pesos, 0)) return k;  // solved after all
  }
  return -1;
}

// Looks for a better solution below node k, under the decisions on its path. It uses the shared
// master, so it runs only after the node has been branched.
void TArvore::Mergulho(int64_t k) {
  TPedidoDoMergulho m;
  m.Decisoes = Caminho(k);
  m.Alvo = Arredondar(nos_[static_cast<size_t>(k)].Estimativa, a_.Arredondamento);
  m.Teto = Teto();
  m.Corte = Corte();
  m.Voltas = a_.VoltasDoMergulhoRapido;
  m.Discrepancias = a_.DiscrepanciasNaArvore;
  m.PesosDaRaiz = p_.PesosDaRaiz;
  m.Rotulo = "arvore: mergulho";
  TResultadoDoMergulho d = Mergulhar(mestre_, fonte_, m, a_, controle_);
  if (d.Achou) Guardar({d.Custo, std::move(d.Numeros), std::move(d.Custos)});
}

void TArvore::Registrar(int64_t k) const {
  // Logs the 1st, 11th, 21st node and so on; infeasible nodes return before reaching this call.
  if (r_.Nos % 10 != 1) return;
  // Node k is out of the heap while it is being processed, so its own estimate is compared with
  // the least one waiting.
  const double menor = abertos_.empty() ? nos_[static_cast<size_t>(k)].Estimativa
                                        : std::min(abertos_.top().first,
                                                   nos_[static_cast<size_t>(k)].Estimativa);
  controle_.Registrar(
      "arvore: no %lld, profundidade %d, limite %.4f, %zu abertos (desde %.4f), melhor %s",
      static_cast<long long>(r_.Nos), nos_[static_cast<size_t>(k)].Profundidade,
      nos_[static_cast<size_t>(k)].Estimativa, abertos_.size(), menor,
      r_.Solucao ? Formatar("%lld", static_cast<long long>(r_.Solucao->Custo)).c_str() : "nenhum");
}

TResultadoDaArvore TArvore::Executar() {
  // The root enters as if it were a plunge, since only Ramificar and Proximo fill the heap.
  proximo_ = 0;
  for (;;) {
    const int64_t k = Proximo();
    if (k < 0) {
      // An empty heap is not enough: each node must have been branched or closed with an exact
      // leaf.
      r_.Completa = sem_pesos_ == 0;
      if (!r_.Completa) r_.Motivo = "um no da arvore nao deu pesos exatos";
      break;
    }
    // Nos counts nodes solved by Processar, so those that Proximo closes on their parent's weights
    // do not use up MaxNos.
    if (controle_.Parar() || (a_.MaxNos > 0 && r_.Nos >= a_.MaxNos)) {
      r_.Motivo = controle_.Parar() ? (controle_.Interrompido() ? "interrompido" : "tempo esgotado")
                                    : "a arvore atingiu o limite de nos";
      break;
    }
    if (!Processar(k)) {
      r_.Motivo = controle_.Interrompido() ? "interrompido" : "tempo esgotado";
      break;
    }
    const bool mergulhar = a_.MergulhoACadaNos > 0 && r_.Nos % a_.MergulhoACadaNos == 0 &&
                           nos_[static_cast<size_t>(k)].Estado == TNo::TEstado::Ramificado;
    if (mergulhar) Mergulho(k);
  }
  controle_.Registrar("arvore: %lld nos, melhor %s%s", static_cast<long long>(r_.Nos),
                      r_.Solucao ? Formatar("%lld", static_cast<long long>(r_.Solucao->Custo)).c_str()
                                 : "nenhum",
                      r_.Completa ? "" : " (parada)");
  if (r_.Completa) Certificar();
  return r_;
}

// The leaves in the order a walk from the root meets them, side 1 first.
void TArvore::Certificar() {
  TCertificado k;
  k.Modelo = mestre_.Modelo();
  k.Prova = TProva::Arvore;
  k.Tarefas = fonte_.NumTarefas();
  // The same condition under which Corte gives the leaves a cut, so the certificate carries the
  // root's weights whenever a leaf may depend on them.
  if (r_.Solucao && p_.Raiz != nullptr) {
    k.Denominador = p_.Raiz->Denominador;
    k.Pesos = p_.Raiz->Pesos;
    k.Corte = r_.Solucao->Custo;
  }
  std::vector<int64_t> pilha{0};
  while (!pilha.empty()) {
    const TNo& no = nos_[static_cast<size_t>(pilha.back())];
    pilha.pop_back();
    if (no.Estado == TNo::TEstado::Ramificado) {
      // Side 0 is pushed first so that side 1 is popped first, and its whole subtree is walked
      // before side 0 begins.
      pilha.push_back(no.Filhos[1]);
      pilha.push_back(no.Filhos[0]);
      continue;
    }
    if (!no.Folha) return;
    k.Folhas.push_back(*no.Folha);
  }
  r_.Folhas = static_cast<int64_t>(k.Folhas.size());
  const std::optional<int64_t> limite = LimiteDaArvore(k);
  // With a solution, the leaves must prove at least its cost; without one, they must yield no
  // bound at all, meaning that no solution exists. Otherwise the certificate is dropped, though
  // the search result stands.
  if (r_.Solucao ? (!limite || *limite < r_.Solucao->Custo) : limite.has_value()) return;
  r_.Limite = limite.value_or(0);
  r_.Certificado = std::move(k);
}

}  // namespace

// The search object keeps references to these arguments, so it lives only for this call; the
// result is returned by value.
TResultadoDaArvore BuscarComArvore(TMestre& mestre, TFonteDeColunas& fonte,
                                   const TPedidoDaArvore& pedido, const TAjustes& a,
                                   const TControle& controle) {
  return TArvore(mestre, fonte, pedido, a, controle).Executar();
}

}  // namespace vorel
