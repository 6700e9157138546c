/*
 * Computes the linear relaxation of a covering or a partition by column generation.
 * ResolverRelaxacao fills a small Clp master with seed columns and the caller's, then repeats:
 * solve, take the row duals, let MelhoresColunas pick columns by them, add those. The partition
 * first minimises artificial columns, and moves to real costs once nothing prices out and their
 * total is near zero. Artificials must go in before the first file column, because TMestre finds
 * file columns by their offset after them.
 */
#include "solver/mestre.h"

#include <algorithm>
#include <cfloat>
#include <coin/ClpSimplex.hpp>

#include "common/erro.h"
#include "solver/precos.h"
#include "solver/simplex.h"

namespace vorel {
namespace {

constexpr double Tolerancia = 1e-7;

// A few cheap columns for every row, by cost per task: a covering to start from.
std::vector<int64_t> Sementes(const TColunasCompactas& c, int por_linha) {
  const size_t m = static_cast<size_t>(c.NumLinhas());
  const size_t k = static_cast<size_t>(por_linha);
  std::vector<std::pair<double, int64_t>> melhores(m * k, {DBL_MAX, -1});
  std::vector<uint16_t> espaco;
  for (int64_t j = 0; j < c.NumColunas(); ++j) {
    const auto linhas = c.LinhasDa(j, espaco);
    if (linhas.empty()) continue;
    const double razao = c.CustoDa(j) / static_cast<double>(linhas.size());
    for (const uint16_t l : linhas) {
      auto* lista = &melhores[l * k];
      // Each row keeps its `por_linha` lowest ratios in ascending order, and on a tie the earlier
      // column stays. With 2, 4 and 5 held, a ratio of 3 pushes out the 5 and leaves 2, 3, 4.
      if (razao >= lista[k - 1].first) continue;
      size_t i = k - 1;
      while (i > 0 && lista[i - 1].first > razao) {
        lista[i] = lista[i - 1];
        --i;
      }
      lista[i] = {razao, j};
    }
  }
  std::vector<int64_t> sementes;
  for (const auto& p : melhores)
    if (p.second >= 0) sementes.push_back(p.second);
  std::sort(sementes.begin(), sementes.end());
  // One column can be among the best of several rows, so repeats are dropped.
  sementes.erase(std::unique(sementes.begin(), sementes.end()), sementes.end());
  return sementes;
}

class TMestre {
 public:
  TMestre(const TColunasCompactas& c, bool cobertura) : c_(c), no_mestre_(static_cast<size_t>(c.NumColunas()), 0) {
    lp_.setLogLevel(0);
    const int m = c.NumLinhas();
    std::vector<double> baixo(static_cast<size_t>(m), 1.0),
        alto(static_cast<size_t>(m), cobertura ? COIN_DBL_MAX : 1.0);
    lp_.resize(m, 0);
    for (int i = 0; i < m; ++i) {
      lp_.setRowLower(i, baixo[static_cast<size_t>(i)]);
      lp_.setRowUpper(i, alto[static_cast<size_t>(i)]);
    }
  }

  // Artificial columns for phase one: one short and (in the partition) one excess per row.
  void Artificiais(bool excesso) {
    const int m = c_.NumLinhas();
    for (int i = 0; i < m; ++i)
      for (int s = 0; s < (excesso ? 2 : 1); ++s) {
        const int linha = i;
        // The +1 column fills a row covered too little and the -1 column absorbs excess: coverage
        // of 0.6 costs 0.4, and 1.3 costs 0.3. At unit cost the phase one value is the total
        // violation.
        const double valor = s == 0 ? 1.0 : -1.0;
        const CoinBigIndex inicio[2] = {0, 1};
        const double custo = 1.0, baixo = 0.0, alto = COIN_DBL_MAX;
        lp_.addColumns(1, &baixo, &alto, &custo, inicio, &linha, &valor);
        ++artificiais_;
      }
  }

  void Acrescentar(const std::vector<int64_t>& colunas, bool fase1) {
    std::vector<double> baixo, alto, custo, valores;
    std::vector<CoinBigIndex> inicio{0};
    std::vector<int> linhas;
    std::vector<uint16_t> espaco;
    for (const int64_t j : colunas) {
      // Seeds and warm-start columns may overlap; the flag keeps a column from entering the LP
      // twice.
      if (no_mestre_[static_cast<size_t>(j)]) continue;
      no_mestre_[static_cast<size_t>(j)] = 1;
      indice_.push_back(j);
      baixo.push_back(0);
      alto.push_back(COIN_DBL_MAX);
      custo.push_back(fase1 ? 0.0 : c_.CustoDa(j));
      for (const uint16_t l : c_.LinhasDa(j, espaco)) {
        linhas.push_back(l);
        valores.push_back(1.0);
      }
      inicio.push_back(static_cast<CoinBigIndex>(linhas.size()));
    }
    if (baixo.empty()) return;
    lp_.addColumns(static_cast<int>(baixo.size()), baixo.data(), alto.data(), custo.data(),
                   inicio.data(), linhas.data(), valores.data());
  }

  // Phase two: the artificials leave, the columns get their costs.
  void FaseDois() {
    // A zero upper bound retires the artificials without deleting them, so the offset
    // `artificiais_` still leads to the right file columns.
    for (int k = 0; k < artificiais_; ++k) lp_.setColumnUpper(k, 0.0);
    for (size_t i = 0; i < indice_.size(); ++i)
      lp_.setObjectiveCoefficient(artificiais_ + static_cast<int>(i),
                                  c_.CustoDa(indice_[i]));
  }

  void Resolver(const TControle& controle) {
    // New columns enter at zero and leave the previous solution primal feasible, so the primal
    // simplex can continue from it.
    ResolverNoTempo(lp_, controle, [&] { lp_.primal(); });
  }
  double Valor() const { return lp_.objectiveValue(); }
  std::vector<double> Duais() const {
    const double* y = lp_.getRowPrice();
    return {y, y + c_.NumLinhas()};
  }
  std::vector<int64_t> Usadas() const {
    std::vector<int64_t> usadas;
    const double* x = lp_.getColSolution();
    for (size_t i = 0; i < indice_.size(); ++i)
      if (x[artificiais_ + static_cast<int>(i)] > 1e-9) usadas.push_back(indice_[i]);
    return usadas;
  }
  const std::vector<uint8_t>& NoMestre() const { return no_mestre_; }
  int64_t Tamanho() const { return static_cast<int64_t>(indice_.size()); }
  int Status() const { return lp_.status(); }

 private:
  const TColunasCompactas& c_;
  ClpSimplex lp_;
  std::vector<uint8_t> no_mestre_;
  std::vector<int64_t> indice_;  // file column of each master column after the artificials
  int artificiais_ = 0;
};

}  // namespace

TRelaxacao ResolverRelaxacao(const TColunasCompactas& c, bool cobertura, const TControle& controle,
                             const std::vector<int64_t>& iniciais) {
  TRelaxacao r;
  TMestre mestre(c, cobertura);
  // Five columns per row, held between 300 and 2000: 40 rows give 300, 200 rows give 1000.
  const size_t por_rodada = std::clamp<size_t>(5 * static_cast<size_t>(c.NumLinhas()), 300, 2000);
  bool fase1 = !cobertura;
  if (fase1) mestre.Artificiais(true);
  mestre.Acrescentar(Sementes(c, 3), fase1);
  mestre.Acrescentar(iniciais, fase1);
  for (;;) {
    mestre.Resolver(controle);
    ++r.Iteracoes;
    // Clp reports 0 for optimal and 3 for a stop at an iteration or time limit; other outcomes, an
    // infeasible master included, end in EVorel.
    if (mestre.Status() != 0 && mestre.Status() != 3)
      throw EVorel(Formatar("o simplex terminou com a situacao %d", mestre.Status()));
    r.Valor = mestre.Valor();
    r.Duais = mestre.Duais();
    // Stopping here leaves Completa false: Valor and Duais describe the last master, with no proof
    // for the whole file.
    if (controle.Parar()) break;
    double menor = 0;
    const std::vector<int64_t> novas = MelhoresColunas(
        c, r.Duais, fase1, mestre.NoMestre(), Tolerancia * 10, por_rodada, controle.Fios(), menor);
    controle.Registrar(
        "%s iteracao %d: valor %.6f, %zu colunas novas (custo reduzido %.4f), %lld no mestre",
        fase1 ? "fase 1" : "relaxacao", r.Iteracoes, r.Valor, novas.size(), menor,
        static_cast<long long>(mestre.Tamanho()));
    if (novas.empty()) {
      if (fase1) {
        // No column can reduce the violation further, so a total above this rounding allowance
        // means that no fractional partition exists.
        if (r.Valor > 1e-6) {
          r.Viavel = false;
          r.Completa = true;
          break;
        }
        fase1 = false;
        mestre.FaseDois();
        // The phase one duals belong to another objective, so the master is solved again before
        // pricing at real costs.
        continue;
      }
      r.Completa = true;
      break;
    }
    mestre.Acrescentar(novas, fase1);
  }
  r.Usadas = mestre.Usadas();
  return r;
}

}  // namespace vorel
