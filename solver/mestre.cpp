/*
 * Keeps one CLP model in step with the columns held, the node's rules and the current phase, and
 * reads values and duals back from it. A column has two positions that drift apart: its place in
 * colunas_ and its LP column, which shares the numbering with the artificials; lp_col_ and
 * posicao_ tie them together and must change whenever either does. A node sets its rules with
 * Aplicar, then alternates Resolver, Duais and Acrescentar until no column is worth adding.
 * Values, duals and reduced costs belong to the last solve, so they are read before the LP is
 * changed.
 */
#include "solver/mestre.h"

#include <algorithm>
#include <coin/ClpSimplex.hpp>
#include <functional>

#include "common/erro.h"
#include "solver/simplex.h"

namespace vorel {

// Starts with the artificials alone, one for each row, so the first solve is feasible before a
// single column is priced in. They take LP columns 0 to m_ - 1 and therefore never move when Podar
// deletes later ones.
TMestre::TMestre(int32_t linhas, TModelo modelo, double penalidade)
    : lp_(new ClpSimplex), m_(linhas), modelo_(modelo), penal_(penalidade) {
  lp_->setLogLevel(0);
  lp_->resize(m_, 0);
  const bool cobertura = modelo == TModelo::Cobertura;
  for (int i = 0; i < m_; ++i) {
    lp_->setRowLower(i, 1.0);
    lp_->setRowUpper(i, cobertura ? COIN_DBL_MAX : 1.0);
  }
  for (int i = 0; i < m_; ++i) {
    const CoinBigIndex inicio[2] = {0, 1};
    const double um = 1.0, baixo = 0.0, alto = COIN_DBL_MAX;
    artificial_.push_back(lp_->numberColumns());
    lp_->addColumns(1, &baixo, &alto, &penal_, inicio, &i, &um);
  }
  // Rules without decisions, so that Acrescentar can consult them before the first Aplicar.
  regras_ = TRegrasDoNo(m_, modelo_, {});
}

// Defined here because the header only declares ClpSimplex, and delete needs the complete type.
TMestre::~TMestre() { delete lp_; }

void TMestre::Acrescentar(std::span<const TColunaAchada> novas) {
  std::vector<double> baixo, alto, custo, valores;
  std::vector<CoinBigIndex> inicio{0};
  std::vector<int> linhas;
  const auto& extras = regras_.Extras();
  for (const TColunaAchada& c : novas) {
    // Skips a number already held, and also one repeated within `novas`, since the first
    // occurrence has just been entered.
    if (!posicao_.emplace(c.J, colunas_.size()).second) continue;
    colunas_.push_back({c.J, c.Custo, c.Linhas});
    // The LP grows only at the end, so the columns gathered so far count too: with 200 in the LP,
    // the third new one will be 202.
    lp_col_.push_back(lp_->numberColumns() + static_cast<int>(baixo.size()));
    const bool fixa = std::binary_search(regras_.Fixadas().begin(), regras_.Fixadas().end(), c.J);
    baixo.push_back(fixa ? 1.0 : 0.0);
    alto.push_back(fixa || regras_.Permite(c.J, c.Linhas) ? COIN_DBL_MAX : 0.0);
    custo.push_back(fase1_ ? 0.0 : c.Custo);
    for (const uint16_t l : c.Linhas) {
      linhas.push_back(l);
      valores.push_back(1.0);
    }
    for (size_t k = 0; k < extras.size(); ++k)
      if (TRegrasDoNo::Nomeia(extras[k], c.J, c.Linhas)) {
        // Extra row k sits at m_ + k, the order in which LinhasExtras adds them and Duais returns
        // them.
        linhas.push_back(m_ + static_cast<int>(k));
        valores.push_back(1.0);
      }
    inicio.push_back(static_cast<CoinBigIndex>(linhas.size()));
  }
  if (baixo.empty()) return;
  lp_->addColumns(static_cast<int>(baixo.size()), baixo.data(), alto.data(), custo.data(),
                  inicio.data(), linhas.data(), valores.data());
}

// The rules are stored first because LinhasExtras and Limites read them. In the partition a taken
// row stays at exactly 1: the fixed column fills it and leaves 0 for the others.
void TMestre::Aplicar(const TRegrasDoNo& regras, bool dual) {
  regras_ = regras;
  novas_regras_ = true;
  dual_ = dual;
  // In the covering a dive's taken rows are freed: what is left may overlap them at no charge.
  const bool cobertura = modelo_ == TModelo::Cobertura;
  for (int i = 0; i < m_; ++i) {
    const bool livre = cobertura && regras_.Tomada(static_cast<uint16_t>(i));
    lp_->setRowLower(i, livre ? -COIN_DBL_MAX : 1.0);
    lp_->setRowUpper(i, livre || cobertura ? COIN_DBL_MAX : 1.0);
  }
  LinhasExtras();
  for (size_t i = 0; i < colunas_.size(); ++i) Limites(i);
}

// Fixed is tested apart from Permite because a dive lists the fixed column's own rows as taken,
// which must not close the column itself.
void TMestre::Limites(size_t i) {
  const TColunaDoMestre& c = colunas_[i];
  const auto& fixadas = regras_.Fixadas();
  const bool fixa = std::binary_search(fixadas.begin(), fixadas.end(), c.Numero);
  lp_->setColumnLower(lp_col_[i], fixa ? 1.0 : 0.0);
  lp_->setColumnUpper(lp_col_[i],
                      fixa || regras_.Permite(c.Numero, c.Linhas) ? COIN_DBL_MAX : 0.0);
}

// The extra rows of the rules now in force, each with its artificial; the rows of the rules
// before go, their artificials stay at 0 for the next node to take.
void TMestre::LinhasExtras() {
  if (lp_->numberRows() > m_) {
    std::vector<int> quais;
    for (int i = m_; i < lp_->numberRows(); ++i) quais.push_back(i);
    lp_->deleteRows(static_cast<int>(quais.size()), quais.data());
  }
  const auto& extras = regras_.Extras();
  // New artificials enter empty and closed; addRow below gives each its coefficient and the last
  // loop opens those in use. After a node with three extra rows, a node with one opens the first
  // and closes the other two.
  while (artificiais_extras_.size() < extras.size()) {
    const CoinBigIndex inicio[1] = {0};
    const double baixo = 0.0, alto = 0.0;
    artificiais_extras_.push_back(lp_->numberColumns());
    lp_->addColumns(1, &baixo, &alto, &penal_, inicio, nullptr, nullptr);
  }
  for (size_t k = 0; k < extras.size(); ++k) {
    std::vector<int> colunas;
    for (size_t i = 0; i < colunas_.size(); ++i)
      if (TRegrasDoNo::Nomeia(extras[k], colunas_[i].Numero, colunas_[i].Linhas))
        colunas.push_back(lp_col_[i]);
    colunas.push_back(artificiais_extras_[k]);
    const std::vector<double> uns(colunas.size(), 1.0);
    lp_->addRow(static_cast<int>(colunas.size()), colunas.data(), uns.data(), 1.0, COIN_DBL_MAX);
  }
  for (size_t k = 0; k < artificiais_extras_.size(); ++k) {
    lp_->setColumnUpper(artificiais_extras_[k], k < extras.size() ? COIN_DBL_MAX : 0.0);
    lp_->setObjectiveCoefficient(artificiais_extras_[k], fase1_ ? 1.0 : penal_);
  }
}

void TMestre::Custo(size_t i) {
  lp_->setObjectiveCoefficient(lp_col_[i], fase1_ ? 0.0 : colunas_[i].Custo);
}

// The phase is switched before the costs are rewritten, as Custo and Penalizar both read it.
void TMestre::FaseUm(bool fase1) {
  if (fase1 == fase1_) return;
  fase1_ = fase1;
  for (size_t i = 0; i < colunas_.size(); ++i) Custo(i);
  Penalizar(penal_);
}

// In phase one the new penalty is only stored; the artificials stay at 1 until FaseUm(false)
// applies it.
void TMestre::Penalizar(double penalidade) {
  penal_ = penalidade;
  const double a = fase1_ ? 1.0 : penal_;
  for (const int c : artificial_) lp_->setObjectiveCoefficient(c, a);
  for (const int c : artificiais_extras_) lp_->setObjectiveCoefficient(c, a);
}

bool TMestre::Resolver(const TControle& controle) {
  // Only the first solve after new rules may use the dual: columns added afterwards can break dual
  // feasibility but enter at 0, leaving the basis primal feasible. If the dual ends short of
  // optimal without a stop, the primal goes on from there.
  if (dual_ && novas_regras_) {
    ResolverNoTempo(*lp_, controle, [&] { lp_->dual(); });
    if (lp_->status() != 0 && !controle.Parar())
      ResolverNoTempo(*lp_, controle, [&] { lp_->primal(); });
  } else {
    ResolverNoTempo(*lp_, controle, [&] { lp_->primal(); });
  }
  novas_regras_ = false;
  // Tested before the status, since a solve cut short may end in another state and must not throw.
  if (controle.Parar()) return false;
  if (lp_->status() != 0)
    throw EVorel(Formatar("o simplex do mestre terminou com a situacao %d", lp_->status()));
  return true;
}

double TMestre::Valor() const { return lp_->objectiveValue(); }

double TMestre::Artificial() const {
  const double* x = lp_->getColSolution();
  double soma = 0;
  for (const int c : artificial_) soma += x[c];
  // Artificials beyond the current extra rows are closed at 0 and need no adding.
  for (size_t k = 0; k < regras_.Extras().size(); ++k) soma += x[artificiais_extras_[k]];
  return soma;
}

std::vector<double> TMestre::Duais() const {
  const double* y = lp_->getRowPrice();
  return {y, y + lp_->numberRows()};
}

std::vector<std::pair<size_t, double>> TMestre::Positivas(double acima) const {
  const double* x = lp_->getColSolution();
  std::vector<std::pair<size_t, double>> p;
  for (size_t i = 0; i < colunas_.size(); ++i)
    if (x[lp_col_[i]] > acima) p.emplace_back(i, x[lp_col_[i]]);
  return p;
}

double TMestre::CustoReduzido(size_t i) const { return lp_->getReducedCost()[lp_col_[i]]; }

// Needs the reduced costs of the last solve, so call it before adding columns. The number dropped
// is half of all columns held, or every candidate if there are fewer: of 1000 columns with 300
// candidates, 300 go, and the rest may still exceed `teto`.
void TMestre::Podar(size_t teto) {
  if (colunas_.size() <= teto) return;
  const double* d = lp_->getReducedCost();
  const auto& fixadas = regras_.Fixadas();
  std::vector<std::pair<double, size_t>> candidatas;
  for (size_t i = 0; i < colunas_.size(); ++i) {
    const int c = lp_col_[i];
    // A nonbasic column at positive reduced cost rests at its lower bound, 0 unless fixed, so
    // dropping it changes neither the solution nor the basis.
    if (lp_->getColumnStatus(c) == ClpSimplex::basic || d[c] <= 0) continue;
    const TColunaDoMestre& col = colunas_[i];
    if (std::binary_search(fixadas.begin(), fixadas.end(), col.Numero)) continue;
    bool nomeada = false;
    for (const TDecisao& e : regras_.Extras()) nomeada |= TRegrasDoNo::Nomeia(e, col.Numero, col.Linhas);
    if (!nomeada) candidatas.emplace_back(d[c], i);
  }
  const size_t quantas = std::min(candidatas.size(), colunas_.size() / 2);
  if (quantas == 0) return;
  std::nth_element(candidatas.begin(), candidatas.begin() + static_cast<std::ptrdiff_t>(quantas),
                   candidatas.end(), std::greater<>());
  std::vector<uint8_t> sai(colunas_.size(), 0);
  std::vector<int> apagar;
  for (size_t k = 0; k < quantas; ++k) {
    sai[candidatas[k].second] = 1;
    apagar.push_back(lp_col_[candidatas[k].second]);
  }
  // Both deleteColumns' renumbering and the binary search in `nova` rest on this order. With 10
  // and 14 deleted, column 12 becomes 11 and column 20 becomes 18.
  std::sort(apagar.begin(), apagar.end());
  lp_->deleteColumns(static_cast<int>(apagar.size()), apagar.data());
  // Every LP column after a deleted one moves down by the deleted ones before it.
  const auto nova = [&](int c) {
    return c - static_cast<int>(std::lower_bound(apagar.begin(), apagar.end(), c) - apagar.begin());
  };
  for (int& c : artificial_) c = nova(c);
  for (int& c : artificiais_extras_) c = nova(c);
  std::vector<TColunaDoMestre> ficam;
  std::vector<int> lp_col;
  posicao_.clear();
  for (size_t i = 0; i < colunas_.size(); ++i) {
    if (sai[i]) {
      // Once the history is full, further dropped columns are forgotten; with the default limit of
      // 0 none is kept.
      if (historico_.size() < teto_do_historico_) historico_.push_back(std::move(colunas_[i]));
      continue;
    }
    posicao_.emplace(colunas_[i].Numero, ficam.size());
    lp_col.push_back(nova(lp_col_[i]));
    ficam.push_back(std::move(colunas_[i]));
  }
  colunas_ = std::move(ficam);
  lp_col_ = std::move(lp_col);
}

}  // namespace vorel

namespace vorel {

std::vector<TColunaAchada> TMestre::Historico() const {
  std::vector<TColunaAchada> todas;
  todas.reserve(colunas_.size() + historico_.size());
  for (const auto* lista : {&colunas_, &historico_})
    for (const TColunaDoMestre& c : *lista) todas.push_back({0, c.Numero, c.Custo, c.Linhas});
  // A column dropped and later priced in again stands in both lists, so the joined list can repeat
  // a number up to here.
  UmaVezCada(todas);
  return todas;
}

}  // namespace vorel
