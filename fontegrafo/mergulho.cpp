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

class TMergulhoNoGrafo {
 public:
  TMergulhoNoGrafo(TPrecificadorGrafo& precos, const TGrafo& grafo, const TPedidoDoMergulho& p,
                   const TControle& controle)
      : precos_(precos), grafo_(grafo), p_(p), controle_(controle) {
    m_ = static_cast<int>(p.TarefaDaLinha.size());
    lp_.setLogLevel(0);
    lp_.resize(m_, 0);
    for (int i = 0; i < m_; ++i) {
      const CoinBigIndex inicio[2] = {0, 1};
      const double um = 1.0, baixo = 0.0, alto = COIN_DBL_MAX;
      lp_.addColumns(1, &baixo, &alto, &CustoArtificial, inicio, &i, &um);
    }
    for (int i = 0; i < m_; ++i) Linha(i, false);
    tomada_.assign(static_cast<size_t>(m_), 0);
    por_linha_.resize(static_cast<size_t>(m_));
    Acrescentar(p.Iniciais);
  }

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
        if (fora_[j]) continue;
        const double v = x[m_ + static_cast<int>(j)];
        if (v <= p_.Inteiro) continue;
        if (v < 1 - p_.Inteiro) inteira = false;
        if (v >= p_.Fixar) lote.push_back(static_cast<int32_t>(j));
        if (maior < 0 || Antes(j, static_cast<size_t>(maior), x)) maior = static_cast<int32_t>(j);
      }
      if (inteira && !artificial) return Solucao(x);
      if (maior < 0) return r_;  // only the artificials: nothing covers what is left
      if (lote.empty()) lote.push_back(maior);
      std::sort(lote.begin(), lote.end(), [&](int32_t a, int32_t b) {
        return Antes(static_cast<size_t>(a), static_cast<size_t>(b), x);
      });
      const bool fracionario = x[m_ + lote.front()] < 1 - p_.Inteiro;
      TDesfazer d = Fixar(lote);
      ++r_.Passos;
      Relaxar();
      const int64_t depois = Limite();
      bool voltar = false;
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
      Remover(static_cast<size_t>(lote.front()));
      Relaxar();
    }
  }

 private:
  struct TDesfazer {
    std::vector<int32_t> Linhas, Removidas;
    int64_t Fixo = 0;
    size_t Fixadas = 0;
  };

  // Whether chain a goes before chain b: more of it in the relaxation, then less root reduced
  // cost, then the lower number.
  bool Antes(size_t a, size_t b, const double* x) const {
    const double va = x[m_ + static_cast<int>(a)], vb = x[m_ + static_cast<int>(b)];
    if (std::abs(va - vb) > p_.Inteiro) return va > vb;
    if (rc_raiz_[a] != rc_raiz_[b]) return rc_raiz_[a] < rc_raiz_[b];
    return cadeias_[a].Numero < cadeias_[b].Numero;
  }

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

  int64_t Limite() const {
    return static_cast<int64_t>(
        std::ceil(static_cast<double>(fixo_) + lp_.objectiveValue() - p_.Arredondamento));
  }

  void Acrescentar(const std::vector<TCadeiaDoMergulho>& novas) {
    std::vector<double> baixo, alto, custo, valores;
    std::vector<CoinBigIndex> inicio{0};
    std::vector<int> linhas;
    for (const TCadeiaDoMergulho& c : novas) {
      if (!no_mestre_.insert(c.Numero).second) continue;
      const size_t j = cadeias_.size();
      bool livre = true;
      double rc = c.Custo;
      for (const uint16_t l : c.Linhas) {
        livre &= p_.Cobertura || !tomada_[l];
        por_linha_[l].push_back(static_cast<int32_t>(j));
        linhas.push_back(l);
        valores.push_back(1.0);
        rc -= p_.PesosDaRaiz[static_cast<size_t>(p_.TarefaDaLinha[l] - 1)];
      }
      cadeias_.push_back(c);
      rc_raiz_.push_back(rc);
      fora_.push_back(livre ? 0 : 1);
      baixo.push_back(0);
      alto.push_back(livre ? COIN_DBL_MAX : 0.0);
      custo.push_back(c.Custo);
      inicio.push_back(static_cast<CoinBigIndex>(linhas.size()));
    }
    r_.Cadeias = static_cast<int64_t>(cadeias_.size());
    if (baixo.empty()) return;
    lp_.addColumns(static_cast<int>(baixo.size()), baixo.data(), alto.data(), custo.data(),
                   inicio.data(), linhas.data(), valores.data());
  }

  void Remover(size_t j) {
    fora_[j] = 1;
    lp_.setColumnUpper(m_ + static_cast<int>(j), 0.0);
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
        if (p_.Cobertura) continue;
        for (const int32_t k : por_linha_[l]) {
          if (fora_[static_cast<size_t>(k)]) continue;
          Remover(static_cast<size_t>(k));
          d.Removidas.push_back(k);
        }
      }
    }
    return d;
  }

  void Desfazer(const TDesfazer& d) {
    fixo_ = d.Fixo;
    fixadas_.resize(d.Fixadas);
    for (const int32_t l : d.Linhas) {
      tomada_[static_cast<size_t>(l)] = 0;
      Linha(l, false);
    }
    for (const int32_t k : d.Removidas) {
      fora_[static_cast<size_t>(k)] = 0;
      lp_.setColumnUpper(m_ + k, COIN_DBL_MAX);
    }
  }

  // The residual relaxation solved again and priced by labelling until
  // no chain the dive allows prices out, or the step's rounds run out.
  void Relaxar() {
    // Primal from the last basis even when a fix leaves it infeasible: over these degenerate
    // masters the dual simplex took several times as long.
    ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
    std::vector<double> pesos(static_cast<size_t>(grafo_.NumTarefas()), 0.0);
    for (int rodada = 0; rodada < p_.RodadasPorPasso && !controle_.Parar(); ++rodada) {
      const double* y = lp_.getRowPrice();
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
      pedido.Excluir = [this](int64_t n) { return no_mestre_.count(n) != 0; };
      const TRespostaPrecos achadas = precos_.Precificar(pedido);
      ++r_.Rodadas;
      if (achadas.Cadeias.empty()) return;
      std::vector<TCadeiaDoMergulho> novas;
      for (const TCadeiaPrecificada& c : achadas.Cadeias) {
        TCadeiaDoMergulho n{c.Numero, c.Custo, {}};
        for (const int32_t t : c.Tarefas)
          n.Linhas.push_back(static_cast<uint16_t>(linha_da_tarefa_(t)));
        std::sort(n.Linhas.begin(), n.Linhas.end());
        novas.push_back(std::move(n));
      }
      Acrescentar(novas);
      ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
    }
  }

  int32_t linha_da_tarefa_(int32_t t) {
    if (linha_.empty()) {
      linha_.assign(static_cast<size_t>(grafo_.NumTarefas()), -1);
      for (int i = 0; i < m_; ++i)
        linha_[static_cast<size_t>(p_.TarefaDaLinha[static_cast<size_t>(i)] - 1)] = i;
    }
    return linha_[static_cast<size_t>(t)];
  }

  // The fixed chains and the relaxation's whole ones, when they cover every row as the model
  // asks.
  TResultadoDoMergulho Solucao(const double* x) {
    std::vector<int32_t> escolhidas = fixadas_;
    for (size_t j = 0; j < cadeias_.size(); ++j)
      if (!fora_[j] && x[m_ + static_cast<int>(j)] > 0.5)
        escolhidas.push_back(static_cast<int32_t>(j));
    std::vector<int> vezes(static_cast<size_t>(m_), 0);
    int64_t custo = 0;
    for (const int32_t j : escolhidas) {
      const TCadeiaDoMergulho& c = cadeias_[static_cast<size_t>(j)];
      custo += c.Custo;
      for (const uint16_t l : c.Linhas) ++vezes[l];
      r_.Numeros.push_back(c.Numero);
    }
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
  std::vector<TCadeiaDoMergulho> cadeias_;  // the master's chains, after the m artificials
  std::vector<double> rc_raiz_;
  std::vector<uint8_t> fora_;  // out of the dive: fixed, through a taken task, or forbidden
  std::unordered_set<int64_t> no_mestre_;
  std::vector<std::vector<int32_t>> por_linha_;
  std::vector<uint8_t> tomada_;
  std::vector<int32_t> fixadas_, linha_;
  int64_t fixo_ = 0;
  TResultadoDoMergulho r_;
};

}  // namespace

TResultadoDoMergulho MergulharNoGrafo(const TGrafo& grafo, TPrecificadorGrafo& precos,
                                      const TPedidoDoMergulho& pedido, const TControle& controle) {
  if (pedido.TarefaDaLinha.empty()) return {};
  return TMergulhoNoGrafo(precos, grafo, pedido, controle).Executar();
}

}  // namespace vorel
