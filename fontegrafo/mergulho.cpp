/*
 * Runs one column-generation master in CLP in two ways: solved once as a root relaxation, or
 * driven step by step to a whole solution. Both paths go through Relaxar, which turns row duals
 * into task weights, asks the pricer for chains below the limit, adds them and solves again. The
 * dive then alternates Fixar and Relaxar, compares the rounded bound before and after, and either
 * keeps the fix or calls Desfazer and forbids its first chain. Chains are known by their index in
 * cadeias_, which never changes, while their CLP columns move whenever Podar deletes some.
 */
#include "fontegrafo/mergulho.h"

#include <algorithm>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <limits>
#include <unordered_set>

#include "solver/simplex.h"

namespace vorel {
namespace {

// An artificial column per row keeps every residual relaxation feasible: one that still needs
// it after pricing has no covering left by the chains the dive allows, and its bound shows it.
constexpr double CustoArtificial = 1e6;
// A taken task's weight: every chain through it prices far above any limit.
constexpr double PesoDeTomada = -1e9;

// Holds references to the pricer, graph, request and control, so all four must outlive it. One
// object serves one call: Raiz moves cadeias_ out, and the state is not reset.
class TMergulhoNoGrafo {
 public:
  TMergulhoNoGrafo(TPrecificadorGrafo& precos, const TGrafo& grafo, const TPedidoDoMergulho& p,
                   const TControle& controle)
      : precos_(precos), grafo_(grafo), p_(p), controle_(controle) {
    m_ = static_cast<int>(p.TarefaDaLinha.size());
    lp_.setLogLevel(0);
    lp_.resize(m_, 0);
    // The artificials must go in first: column i is row i's artificial and a chain at position c
    // is column m_ + c, which X, Remover and Podar all rely on.
    for (int i = 0; i < m_; ++i) {
      const CoinBigIndex inicio[2] = {0, 1};
      const double um = 1.0, baixo = 0.0, alto = COIN_DBL_MAX;
      lp_.addColumns(1, &baixo, &alto, &CustoArtificial, inicio, &i, &um);
    }
    // Needs the artificials in place, since Linha also sets the bound of column i.
    for (int i = 0; i < m_; ++i) Linha(i, false);
    linha_.assign(static_cast<size_t>(grafo.NumTarefas()), -1);
    for (int i = 0; i < m_; ++i)
      linha_[static_cast<size_t>(p.TarefaDaLinha[static_cast<size_t>(i)] - 1)] = i;
    // Both row tables are sized before Acrescentar, which indexes them for each row of each
    // starting chain.
    tomada_.assign(static_cast<size_t>(m_), 0);
    por_linha_.resize(static_cast<size_t>(m_));
    Acrescentar(p.Iniciais);
  }

  TRaizNoGrafo Raiz() {
    TRaizNoGrafo r;
    r.Completa = Relaxar() && !controle_.Parar();
    r.Valor = lp_.objectiveValue();
    const double* y = lp_.getRowPrice();
    r.Duais.assign(y, y + m_);
    const double* x = lp_.getColSolution();
    for (size_t j = 0; j < cadeias_.size(); ++j)
      if (X(x, j) > 1e-9) r.Usadas.push_back(cadeias_[j].Numero);
    // An artificial still above the tolerance means some row is not fully covered by chains, so
    // the value is no true bound and the root is not complete.
    for (int i = 0; i < m_; ++i) r.Completa &= x[i] <= p_.Inteiro;
    r.Rodadas = r_.Rodadas;
    r.Cadeias = std::move(cadeias_);
    return r;
  }

  // Each turn either keeps a fix, forbids a chain or returns. A stop or a dead end returns the
  // counts with Achou still false.
  TResultadoDoMergulho Executar() {
    Relaxar();
    int64_t sem_cobertura = 0;
    for (;;) {
      if (controle_.Parar()) return r_;
      const int64_t limite = Limite();
      const double* x = lp_.getColSolution();
      bool artificial = false;
      for (int i = 0; i < m_; ++i)
        artificial |= !tomada_[static_cast<size_t>(i)] && x[i] > p_.Inteiro;
      std::vector<int32_t> lote;
      int32_t maior = -1;
      bool inteira = true;
      for (size_t j = 0; j < cadeias_.size(); ++j) {
        if (fora_[j] || posicao_[j] < 0) continue;
        const double v = X(x, j);
        if (v <= p_.Inteiro) continue;
        if (v < 1 - p_.Inteiro) inteira = false;
        // With Fixar at 0.9, chains at 0.95 and 0.92 are fixed together in one step. If none
        // reaches it, the single best chain by Antes is fixed instead.
        if (v >= p_.Fixar) lote.push_back(static_cast<int32_t>(j));
        if (maior < 0 || Antes(j, static_cast<size_t>(maior), x)) maior = static_cast<int32_t>(j);
      }
      if (inteira && !artificial) return Solucao(x);
      if (maior < 0) return r_;  // only the artificials: nothing covers what is left
      if (lote.empty()) lote.push_back(maior);
      // Order matters when each row must be covered exactly once: Fixar skips a chain that shares
      // a task with one before it, so the preferred chain has to come first.
      std::sort(lote.begin(), lote.end(), [&](int32_t a, int32_t b) {
        return Antes(static_cast<size_t>(a), static_cast<size_t>(b), x);
      });
      // Read before Fixar and Relaxar because x points into CLP's own arrays, which the next solve
      // overwrites. Only the first chain is tested, so a batch led by a whole chain is never taken
      // back.
      const bool fracionario = X(x, static_cast<size_t>(lote.front())) < 1 - p_.Inteiro;
      TDesfazer d = Fixar(lote);
      ++r_.Passos;
      Relaxar();
      const int64_t depois = Limite();
      bool voltar = false;
      // For example, with Alvo 1000 and a bound going from 1000 to 1003, the fix is taken back
      // while Voltas lasts. A rise that stays at or below Alvo costs nothing and is kept.
      if (fracionario && depois > limite && depois > p_.Alvo && r_.Voltas < p_.Voltas) {
        voltar = true;
        ++r_.Voltas;
      } else if (fracionario && depois >= static_cast<int64_t>(CustoArtificial) &&
                 sem_cobertura < 10 * p_.Voltas) {
        voltar = true;  // what is left has no covering by the chains the dive allows
        ++sem_cobertura;
      }
      if (!voltar) {
        r_.Fixadas += static_cast<int64_t>(lote.size());
        continue;
      }
      Desfazer(d);
      // Forbidden after the undo, so no TDesfazer records it and it stays out for the rest of the
      // dive. The other chains of the batch are free to be fixed again.
      Remover(static_cast<size_t>(lote.front()));
      Relaxar();
    }
  }

 private:
  // What one Fixar changed, and no more. Chains are kept by index, not by column, because Podar
  // may renumber columns before the undo.
  struct TDesfazer {
    std::vector<int32_t> Linhas, Removidas;
    int64_t Fixo = 0;
    size_t Fixadas = 0;
  };

  // Whether chain a goes before chain b: more of it in the relaxation, then less root reduced
  // cost, then the lower number.
  bool Antes(size_t a, size_t b, const double* x) const {
    const double va = X(x, a), vb = X(x, b);
    if (std::abs(va - vb) > p_.Inteiro) return va > vb;
    if (rc_raiz_[a] != rc_raiz_[b]) return rc_raiz_[a] < rc_raiz_[b];
    return cadeias_[a].Numero < cadeias_[b].Numero;
  }

  // A taken row is freed and its artificial closed, so it asks nothing more of the relaxation. An
  // open row needs at least 1 when covering, exactly 1 otherwise.
  void Linha(int i, bool tomada) {
    if (tomada) {
      lp_.setRowLower(i, -COIN_DBL_MAX);
      lp_.setRowUpper(i, COIN_DBL_MAX);
      lp_.setColumnUpper(i, 0.0);
    } else {
      lp_.setRowLower(i, 1.0);
      lp_.setRowUpper(i, p_.Cobertura ? COIN_DBL_MAX : 1.0);
      lp_.setColumnUpper(i, COIN_DBL_MAX);
    }
  }

  double X(const double* x, size_t j) const { return posicao_[j] < 0 ? 0.0 : x[m_ + posicao_[j]]; }

  // A master past its cap drops half its chains out of the basis, those of highest reduced
  // cost, and they may be priced again: CLP's every pass is over every column it holds.
  void Podar() {
    // With 300 rows the cap is 10,000 chains; with 600 it is 15,000.
    const size_t teto = std::max<size_t>(10'000, 25 * static_cast<size_t>(m_));
    if (coluna_.size() <= teto) return;
    const double* d = lp_.getReducedCost();
    std::vector<std::pair<double, int32_t>> candidatas;
    for (size_t c = 0; c < coluna_.size(); ++c) {
      const int col = m_ + static_cast<int>(c);
      const size_t j = static_cast<size_t>(coluna_[c]);
      // Chains that are out are never dropped: dropping one would erase its number from
      // no_mestre_, and pricing could bring a forbidden chain back as a free one. Basic columns
      // stay so that the basis remains usable.
      if (fora_[j] || lp_.getColumnStatus(col) == ClpSimplex::basic || d[col] <= 0) continue;
      candidatas.emplace_back(d[col], static_cast<int32_t>(c));
    }
    const size_t quantas = std::min(candidatas.size(), coluna_.size() / 2);
    if (quantas == 0) return;
    std::nth_element(candidatas.begin(), candidatas.begin() + static_cast<std::ptrdiff_t>(quantas),
                     candidatas.end(), std::greater<>());
    std::vector<int> apagar;
    for (size_t i = 0; i < quantas; ++i) {
      const int32_t c = candidatas[i].second;
      apagar.push_back(m_ + c);
      const size_t j = static_cast<size_t>(coluna_[static_cast<size_t>(c)]);
      posicao_[j] = -1;
      coluna_[static_cast<size_t>(c)] = -1;
      // Lets pricing offer the chain again. It would then get a new index, and the old entry stays
      // in cadeias_ with position -1.
      no_mestre_.erase(cadeias_[j].Numero);
    }
    std::sort(apagar.begin(), apagar.end());
    lp_.deleteColumns(static_cast<int>(apagar.size()), apagar.data());
    std::vector<int32_t> restantes;
    // Closes the gaps as CLP does, keeping the order: chains 4, -1, 9 become 4, 9, and chain 9
    // moves from position 2 to 1.
    for (const int32_t j : coluna_)
      if (j >= 0) {
        posicao_[static_cast<size_t>(j)] = static_cast<int32_t>(restantes.size());
        restantes.push_back(j);
      }
    coluna_ = std::move(restantes);
    ++r_.Podas;
  }

  // The subtraction keeps solver noise from adding a unit: 1200 fixed plus 345.0000004 gives 1545,
  // while 1200 plus 345.2 gives 1546.
  int64_t Limite() const {
    return static_cast<int64_t>(
        std::ceil(static_cast<double>(fixo_) + lp_.objectiveValue() - p_.Arredondamento));
  }

  void Acrescentar(const std::vector<TCadeiaDoMergulho>& novas) {
    std::vector<double> baixo, alto, custo, valores;
    std::vector<CoinBigIndex> inicio{0};
    std::vector<int> linhas;
    for (const TCadeiaDoMergulho& c : novas) {
      // A number already in the master is skipped, so repeats within one batch or among the
      // starting chains add no second column.
      if (!no_mestre_.insert(c.Numero).second) continue;
      const size_t j = cadeias_.size();
      bool livre = true;
      double rc = c.Custo;
      for (const uint16_t l : c.Linhas) {
        livre &= p_.Cobertura || !tomada_[l];
        por_linha_[l].push_back(static_cast<int32_t>(j));
        linhas.push_back(l);
        valores.push_back(1.0);
        // Cost less the root weights of its tasks: a cost of 50 with weights 20 and 25 leaves 5.
        // PesosDaRaiz must therefore reach the task of every row used, in Raiz too.
        rc -= p_.PesosDaRaiz[static_cast<size_t>(p_.TarefaDaLinha[l] - 1)];
      }
      cadeias_.push_back(c);
      posicao_.push_back(static_cast<int32_t>(coluna_.size()));
      coluna_.push_back(static_cast<int32_t>(j));
      rc_raiz_.push_back(rc);
      fora_.push_back(livre ? 0 : 1);
      baixo.push_back(0);
      alto.push_back(livre ? COIN_DBL_MAX : 0.0);
      custo.push_back(c.Custo);
      // Each entry is the end of one column and the start of the next, so inicio has one more
      // element than there are new columns.
      inicio.push_back(static_cast<CoinBigIndex>(linhas.size()));
    }
    r_.Cadeias = static_cast<int64_t>(cadeias_.size());
    if (baixo.empty()) return;
    lp_.addColumns(static_cast<int>(baixo.size()), baixo.data(), alto.data(), custo.data(),
                   inicio.data(), linhas.data(), valores.data());
  }

  // The column is closed at zero rather than deleted, so Desfazer can reopen it and the numbering
  // holds.
  void Remover(size_t j) {
    fora_[j] = 1;
    if (posicao_[j] >= 0) lp_.setColumnUpper(m_ + posicao_[j], 0.0);
  }

  TDesfazer Fixar(const std::vector<int32_t>& lote) {
    TDesfazer d;
    d.Fixo = fixo_;
    d.Fixadas = fixadas_.size();
    for (const int32_t j : lote) {
      if (fora_[static_cast<size_t>(j)]) continue;  // shares a task with one fixed before it
      const TCadeiaDoMergulho& c = cadeias_[static_cast<size_t>(j)];
      fixadas_.push_back(j);
      fixo_ += c.Custo;
      Remover(static_cast<size_t>(j));
      d.Removidas.push_back(j);
      for (const uint16_t l : c.Linhas) {
        if (tomada_[l]) continue;
        tomada_[l] = 1;
        d.Linhas.push_back(l);
        Linha(l, true);
        // When covering, other chains may still pass through a taken task, so they stay in the
        // dive.
        if (p_.Cobertura) continue;
        for (const int32_t k : por_linha_[l]) {
          // Skipping chains already out keeps them off the undo list; otherwise Desfazer would
          // revive one forbidden or fixed earlier.
          if (fora_[static_cast<size_t>(k)] || posicao_[static_cast<size_t>(k)] < 0) continue;
          Remover(static_cast<size_t>(k));
          d.Removidas.push_back(k);
        }
      }
    }
    return d;
  }

  void Desfazer(const TDesfazer& d) {
    fixo_ = d.Fixo;
    // Chains are fixed at the end of the list, so cutting it to its former length drops just this
    // step's.
    fixadas_.resize(d.Fixadas);
    for (const int32_t l : d.Linhas) {
      tomada_[static_cast<size_t>(l)] = 0;
      Linha(l, false);
    }
    for (const int32_t k : d.Removidas) {
      fora_[static_cast<size_t>(k)] = 0;
      if (posicao_[static_cast<size_t>(k)] >= 0)
        lp_.setColumnUpper(m_ + posicao_[static_cast<size_t>(k)], COIN_DBL_MAX);
    }
  }

  // The residual relaxation solved again and priced by labelling until
  // no chain the dive allows prices out, or the step's rounds run out.
  bool Relaxar() {
    // Primal from the last basis even when a fix leaves it infeasible: over these degenerate
    // masters the dual simplex took several times as long.
    ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
    std::vector<double> pesos(static_cast<size_t>(grafo_.NumTarefas()), 0.0);
    for (int rodada = 0; rodada < p_.RodadasPorPasso && !controle_.Parar(); ++rodada) {
      const double* y = lp_.getRowPrice();
      // A taken task earns nothing when covering. When each row is covered exactly once, its
      // weight adds 1e9 to the reduced cost of any chain through it, which keeps such chains from
      // being priced in.
      for (int i = 0; i < m_; ++i)
        pesos[static_cast<size_t>(p_.TarefaDaLinha[static_cast<size_t>(i)] - 1)] =
            !tomada_[static_cast<size_t>(i)] ? y[i]
            : p_.Cobertura                   ? 0.0
                                             : PesoDeTomada;
      TPedidoPrecos pedido;
      pedido.Pesos = pesos;
      pedido.Quantas = p_.NovasPorRodada;
      pedido.Limite = -10 * p_.Tolerancia;
      pedido.Desempatar = false;
      pedido.Fios = 1;
      // Includes chains closed at zero: their reduced cost can stay negative, and without this
      // they would be found again every round.
      pedido.Excluir = [this](int64_t n) { return no_mestre_.count(n) != 0; };
      const TRespostaPrecos achadas = precos_.Precificar(pedido);
      ++r_.Rodadas;
      if (achadas.Cadeias.empty()) return true;
      std::vector<TCadeiaDoMergulho> novas;
      for (const TCadeiaPrecificada& c : achadas.Cadeias) {
        TCadeiaDoMergulho n{c.Numero, c.Custo, {}};
        for (const int32_t t : c.Tarefas)
          n.Linhas.push_back(static_cast<uint16_t>(linha_[static_cast<size_t>(t)]));
        std::sort(n.Linhas.begin(), n.Linhas.end());
        novas.push_back(std::move(n));
      }
      Acrescentar(novas);
      ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
      // Comes after the solve because it reads the fresh reduced costs and basis.
      Podar();
    }
    return false;
  }

  // The fixed chains and the relaxation's whole ones, when they cover every row as the model
  // asks.
  TResultadoDoMergulho Solucao(const double* x) {
    std::vector<int32_t> escolhidas = fixadas_;
    for (size_t j = 0; j < cadeias_.size(); ++j)
      if (!fora_[j] && X(x, j) > 0.5) escolhidas.push_back(static_cast<int32_t>(j));
    std::vector<int> vezes(static_cast<size_t>(m_), 0);
    int64_t custo = 0;
    for (const int32_t j : escolhidas) {
      const TCadeiaDoMergulho& c = cadeias_[static_cast<size_t>(j)];
      custo += c.Custo;
      for (const uint16_t l : c.Linhas) ++vezes[l];
      r_.Numeros.push_back(c.Numero);
    }
    // Checked on the chains themselves, not on the relaxation's values. A row left uncovered, or
    // covered twice when that is not allowed, gives up the result with no numbers.
    for (const int v : vezes)
      if (v == 0 || (!p_.Cobertura && v > 1)) {
        r_.Numeros.clear();
        return r_;
      }
    std::sort(r_.Numeros.begin(), r_.Numeros.end());
    r_.Achou = true;
    r_.Custo = custo;
    return r_;
  }

  TPrecificadorGrafo& precos_;
  const TGrafo& grafo_;
  const TPedidoDoMergulho& p_;
  const TControle& controle_;
  int m_ = 0;
  ClpSimplex lp_;
  std::vector<TCadeiaDoMergulho> cadeias_;  // every chain the master took
  // The master's column of each chain after the m artificials (-1: dropped), and back.
  std::vector<int32_t> posicao_, coluna_;
  // Computed once when the chain enters, from the root's weights and not the current duals, so
  // ties are broken alike throughout the dive.
  std::vector<double> rc_raiz_;
  std::vector<uint8_t> fora_;  // out of the dive: fixed, through a taken task, or forbidden
  std::unordered_set<int64_t> no_mestre_;
  // Chain indices by row, dropped ones included, which is why Fixar checks posicao_ as it walks
  // them.
  std::vector<std::vector<int32_t>> por_linha_;
  std::vector<uint8_t> tomada_;
  std::vector<int32_t> fixadas_;
  std::vector<int32_t> linha_;  // each task's row, -1 outside the model
  // Cost of the chains in fixadas_, which the master's objective no longer holds since their
  // columns are closed.
  int64_t fixo_ = 0;
  TResultadoDoMergulho r_;
};

}  // namespace

TRaizNoGrafo RelaxarNoGrafo(const TGrafo& grafo, TPrecificadorGrafo& precos,
                            const TPedidoDoMergulho& pedido, const TControle& controle) {
  // With no rows there is nothing to solve, and the default result comes back with Completa false.
  if (pedido.TarefaDaLinha.empty()) return {};
  return TMergulhoNoGrafo(precos, grafo, pedido, controle).Raiz();
}

TResultadoDoMergulho MergulharNoGrafo(const TGrafo& grafo, TPrecificadorGrafo& precos,
                                      const TPedidoDoMergulho& pedido, const TControle& controle) {
  // Likewise returns Achou false and no numbers, so a caller cannot read an empty request as
  // solved at cost 0.
  if (pedido.TarefaDaLinha.empty()) return {};
  return TMergulhoNoGrafo(precos, grafo, pedido, controle).Executar();
}

}  // namespace vorel
