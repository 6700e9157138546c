// The master of the branch and price (solver/arvore.h): one LP kept from node to node, the
// rules a node's decisions set on the columns, and the pricing over the columns a node allows.
// Only arvore.cpp includes it.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "common/erro.h"
#include "solver/ajustes.h"
#include "solver/carga.h"
#include "solver/certificado.h"
#include "solver/controle.h"
#include "solver/inteiro.h"
#include "solver/paralelo.h"
#include "solver/precos.h"
#include "solver/simplex.h"

namespace vorel::arvore {

// One branching decision, the certificate's exact type (TRamoExato): rows A and B of a
// follow-on pair (not task numbers), or a column J.
using TDecisao = TRamoExato;

// What a node allows, from the decisions on its path. A follow-on pair is two rows next to
// each other in a column's ascending rows, as the certificates read it.
class TRegras {
 public:
  explicit TRegras(int32_t m)
      : m_(m),
        proibida_(static_cast<size_t>(m) * m, 0),
        suc_(static_cast<size_t>(m), -1),
        pred_(static_cast<size_t>(m), -1),
        tomada_(static_cast<size_t>(m), -1) {}

  // In the tree (`arvore`) "coluna J" on side 1 is a row of its own (x_J at least 1) that
  // forbids nothing, and so is "seguida" in the covering (`linhas`); in the partition's
  // "seguida", and in every dive, side 1 forbids the columns that break it.
  void Montar(const std::vector<TDecisao>& caminho, bool linhas, bool arvore) {
    for (const size_t k : marcadas_) proibida_[k] = 0;
    marcadas_.clear();
    std::fill(suc_.begin(), suc_.end(), -1);
    std::fill(pred_.begin(), pred_.end(), -1);
    std::fill(tomada_.begin(), tomada_.end(), -1);
    fora_.clear();
    extras_.clear();
    restritas_ = false;
    for (const TDecisao& d : caminho) {
      if (!d.Coluna && !d.Lado) {
        const size_t k =
            static_cast<size_t>(d.A) * static_cast<size_t>(m_) + static_cast<size_t>(d.B);
        proibida_[k] = 1;
        marcadas_.push_back(k);
      } else if (!!d.Coluna && !d.Lado) {
        fora_.push_back(d.J);
      } else if (!d.Coluna ? linhas : arvore) {
        extras_.push_back(d);
      } else if (!d.Coluna) {
        suc_[static_cast<size_t>(d.A)] = d.B;
        pred_[static_cast<size_t>(d.B)] = d.A;
        restritas_ = true;
      } else {
        tomada_linhas_.push_back(d.J);
        restritas_ = true;
      }
    }
    std::sort(fora_.begin(), fora_.end());
  }
  // Called after Montar with the rows of each column fixed by "coluna J 1" in the partition.
  void Tomar(int64_t j, std::span<const uint16_t> linhas) {
    for (const uint16_t l : linhas) tomada_[l] = j;
  }
  std::vector<int64_t> ColunasTomadas() {
    std::vector<int64_t> r;
    r.swap(tomada_linhas_);
    return r;
  }

  bool Permite(int64_t j, std::span<const uint16_t> linhas) const {
    if (!marcadas_.empty() || restritas_) {
      const size_t n = linhas.size();
      for (size_t i = 0; i < n; ++i) {
        const uint16_t r = linhas[i];
        if (tomada_[r] >= 0 && tomada_[r] != j) return false;
        if (i + 1 < n &&
            proibida_[static_cast<size_t>(r) * static_cast<size_t>(m_) + linhas[i + 1]])
          return false;
        if (suc_[r] >= 0 && (i + 1 >= n || linhas[i + 1] != suc_[r])) return false;
        if (pred_[r] >= 0 && (i == 0 || linhas[i - 1] != pred_[r])) return false;
      }
    }
    return fora_.empty() || !std::binary_search(fora_.begin(), fora_.end(), j);
  }

  // The covering's side-1 constraints, rows of their own in the master.
  const std::vector<TDecisao>& Extras() const { return extras_; }
  static bool Nomeia(const TDecisao& e, int64_t j, std::span<const uint16_t> linhas) {
    if (e.Coluna) return j == e.J;
    for (size_t i = 0; i + 1 < linhas.size(); ++i)
      if (linhas[i] == e.A && linhas[i + 1] == e.B) return true;
    return false;
  }

 private:
  int32_t m_;
  std::vector<uint8_t> proibida_;
  std::vector<size_t> marcadas_;
  std::vector<int32_t> suc_, pred_;
  std::vector<int64_t> tomada_;
  std::vector<int64_t> tomada_linhas_;
  std::vector<int64_t> fora_;
  std::vector<TDecisao> extras_;
  bool restritas_ = false;
};

struct TSolucaoNo {
  enum class TEstado { Resolvido, Inviavel, Parado } Estado = TEstado::Parado;
  double Valor = 0;
  std::vector<double> Y, W;                   // duals: rows, then the extra rows
  std::vector<std::pair<int64_t, double>> X;  // file columns at a positive value
};

// The master of every node: one LP kept from node to node (warm-started), its columns every
// column ever priced in, those a node forbids held at 0.
class TMestreArvore {
 public:
  TMestreArvore(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                const TControle& controle, const std::vector<double>& rc_raiz)
      : c_(c),
        a_(a),
        controle_(controle),
        rc_raiz_(rc_raiz),
        cobertura_(cobertura),
        no_mestre_(static_cast<size_t>(c.NumColunas()), 0),
        regras_(c.NumLinhas()) {
    lp_.setLogLevel(0);
    const int m = c.NumLinhas();
    int32_t maior = 1;
    for (int64_t j = 0; j < c.NumColunas(); ++j) maior = std::max(maior, std::abs(c.CustoDa(j)));
    penal_ = 100.0 * maior + 1;
    lp_.resize(m, 0);
    for (int i = 0; i < m; ++i) {
      lp_.setRowLower(i, 1.0);
      lp_.setRowUpper(i, cobertura ? COIN_DBL_MAX : 1.0);
    }
    // Artificials make every node's master feasible; a node that needs them at its optimum
    // goes through phase one, which tells an infeasible node from too low a penalty.
    for (int i = 0; i < m; ++i)
      for (int s = 0; s < (cobertura ? 1 : 2); ++s) {
        const double valor = s == 0 ? 1.0 : -1.0;
        const CoinBigIndex inicio[2] = {0, 1};
        const double baixo = 0.0, alto = COIN_DBL_MAX;
        lp_.addColumns(1, &baixo, &alto, &penal_, inicio, &i, &valor);
        Guardar(-1, {});
      }
    const size_t por = static_cast<size_t>(a.NovasPorLinha) * static_cast<size_t>(m);
    por_rodada_ =
        std::clamp(por, static_cast<size_t>(a.NovasMinimo), static_cast<size_t>(a.NovasMaximo));
    Filtrar(std::numeric_limits<double>::infinity());
  }

  // Only columns whose root reduced cost is within `folga` can be in a solution cheaper than
  // the best known (the root's weights show it, and the certificate says so with its cut):
  // from then on every node looks at those alone. Held with their rows (`guardar`) when few,
  // so that pricing reads no more; otherwise picked out of every scan.
  void Filtrar(double folga, bool guardar = true) {
    candidatas_ = TConjuntoDeColunas();
    filtro_ = std::isfinite(folga);
    folga_ = folga;
    guardadas_ = filtro_ && guardar;
    if (!guardadas_) return;
    std::vector<uint16_t> espaco;
    for (int64_t j = 0; j < c_.NumColunas(); ++j)
      if (rc_raiz_[static_cast<size_t>(j)] <= folga)
        candidatas_.Acrescentar(j, c_.CustoDa(j), c_.LinhasDa(j, espaco));
  }
  bool Filtrado() const { return filtro_; }
  const TConjuntoDeColunas& Candidatas() const { return candidatas_; }
  bool Dentro(int64_t j) const { return !filtro_ || rc_raiz_[static_cast<size_t>(j)] <= folga_; }

  void Acrescentar(const std::vector<int64_t>& colunas) {
    std::vector<double> baixo, alto, custo, valores;
    std::vector<CoinBigIndex> inicio{0};
    std::vector<int> linhas;
    std::vector<uint16_t> espaco;
    const int m = c_.NumLinhas();
    const auto& extras = regras_.Extras();
    for (const int64_t j : colunas) {
      if (no_mestre_[static_cast<size_t>(j)]) continue;
      no_mestre_[static_cast<size_t>(j)] = 1;
      const auto ls = c_.LinhasDa(j, espaco);
      Guardar(j, ls);
      baixo.push_back(0);
      alto.push_back(Dentro(j) && regras_.Permite(j, ls) ? COIN_DBL_MAX : 0.0);
      custo.push_back(fase1_ ? 0.0 : c_.CustoDa(j));
      for (const uint16_t l : ls) {
        linhas.push_back(l);
        valores.push_back(1.0);
      }
      for (size_t k = 0; k < extras.size(); ++k)
        if (TRegras::Nomeia(extras[k], j, ls)) {
          linhas.push_back(m + static_cast<int>(k));
          valores.push_back(1.0);
        }
      inicio.push_back(static_cast<CoinBigIndex>(linhas.size()));
    }
    if (baixo.empty()) return;
    lp_.addColumns(static_cast<int>(baixo.size()), baixo.data(), alto.data(), custo.data(),
                   inicio.data(), linhas.data(), valores.data());
  }

  // The node's relaxation over every column its decisions allow.
  // In a dive every decision forbids (see TRegras::Montar): a heuristic, no proof.
  TSolucaoNo Resolver(const std::vector<TDecisao>& caminho, int64_t& varreduras,
                      bool mergulho = false) {
    // A dive's fixed columns are held at 1 by their bounds; in the covering they forbid
    // nothing.
    fixadas_.clear();
    std::vector<TDecisao> regras;
    for (const TDecisao& d : caminho) {
      if (mergulho && d.Coluna && d.Lado) {
        fixadas_.push_back(d.J);
        if (cobertura_) continue;
      }
      regras.push_back(d);
    }
    std::sort(fixadas_.begin(), fixadas_.end());
    Preparar(mergulho ? regras : caminho, mergulho);
    TSolucaoNo s;
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
      if (!Gerar(false, varreduras)) return s;
      if (Artificial() <= 1e-7) {
        s.Estado = TSolucaoNo::TEstado::Resolvido;
        s.Valor = lp_.objectiveValue();
        Duais(s);
        const double* x = lp_.getColSolution();
        for (size_t i = 0; i < arquivo_.size(); ++i)
          if (arquivo_[i] >= 0 && x[i] > 1e-9) s.X.emplace_back(arquivo_[i], x[i]);
        return s;
      }
      // Phase one: the columns cost nothing, the artificials one each.
      Custos(true);
      const bool ok = Gerar(true, varreduras);
      const double resto = lp_.objectiveValue();
      if (ok && resto > 1e-6) {
        s.Estado = TSolucaoNo::TEstado::Inviavel;
        s.Valor = resto;
        Duais(s);
      }
      Custos(false);
      if (!ok || resto > 1e-6) return s;
      penal_ *= 1000;  // feasible after all: the penalty was too low
      Custos(false);
    }
    throw EVorel("o mestre de um no nao se estabilizou");
  }

  const std::vector<TDecisao>& Extras() const { return regras_.Extras(); }
  TRegras& Regras() { return regras_; }
  void MontarRegras(const std::vector<TDecisao>& caminho, bool mergulho = false) {
    regras_.Montar(caminho, cobertura_ && !mergulho, !mergulho);
    std::vector<uint16_t> espaco;
    for (const int64_t j : regras_.ColunasTomadas()) regras_.Tomar(j, c_.LinhasDa(j, espaco));
  }

 private:
  void Guardar(int64_t j, std::span<const uint16_t> ls) {
    arquivo_.push_back(j);
    linhas_mestre_.insert(linhas_mestre_.end(), ls.begin(), ls.end());
    inicio_mestre_.push_back(linhas_mestre_.size());
  }
  std::span<const uint16_t> LinhasDoMestre(size_t i) const {
    return {linhas_mestre_.data() + inicio_mestre_[i],
            linhas_mestre_.data() + inicio_mestre_[i + 1]};
  }

  void Preparar(const std::vector<TDecisao>& caminho, bool mergulho) {
    const int m = c_.NumLinhas();
    if (lp_.numberRows() > m) {
      std::vector<int> quais;
      for (int i = m; i < lp_.numberRows(); ++i) quais.push_back(i);
      lp_.deleteRows(static_cast<int>(quais.size()), quais.data());
    }
    MontarRegras(caminho, mergulho);
    const auto& extras = regras_.Extras();
    std::vector<uint16_t> espaco;
    // An artificial per extra row, kept from node to node and reused.
    while (artificiais_extras_.size() < extras.size()) {
      const CoinBigIndex inicio[1] = {0};
      const double baixo = 0.0, alto = 0.0;
      lp_.addColumns(1, &baixo, &alto, &penal_, inicio, nullptr, nullptr);
      artificiais_extras_.push_back(static_cast<int>(arquivo_.size()));
      Guardar(-2, {});
    }
    for (size_t k = 0; k < extras.size(); ++k) {
      std::vector<int> colunas;
      for (size_t i = 0; i < arquivo_.size(); ++i)
        if (arquivo_[i] >= 0 && TRegras::Nomeia(extras[k], arquivo_[i], LinhasDoMestre(i)))
          colunas.push_back(static_cast<int>(i));
      colunas.push_back(artificiais_extras_[k]);
      const std::vector<double> uns(colunas.size(), 1.0);
      lp_.addRow(static_cast<int>(colunas.size()), colunas.data(), uns.data(), 1.0, COIN_DBL_MAX);
    }
    for (size_t i = 0; i < arquivo_.size(); ++i) {
      if (arquivo_[i] < 0) continue;
      const bool fixa = std::binary_search(fixadas_.begin(), fixadas_.end(), arquivo_[i]);
      lp_.setColumnLower(static_cast<int>(i), fixa ? 1.0 : 0.0);
      lp_.setColumnUpper(
          static_cast<int>(i),
          fixa || (Dentro(arquivo_[i]) && regras_.Permite(arquivo_[i], LinhasDoMestre(i)))
              ? COIN_DBL_MAX
              : 0.0);
    }
    for (size_t k = 0; k < artificiais_extras_.size(); ++k)
      lp_.setColumnUpper(artificiais_extras_[k], k < extras.size() ? COIN_DBL_MAX : 0.0);
  }

  void Custos(bool fase1) {
    fase1_ = fase1;
    for (size_t i = 0; i < arquivo_.size(); ++i)
      lp_.setObjectiveCoefficient(static_cast<int>(i), arquivo_[i] >= 0
                                                           ? (fase1 ? 0.0 : c_.CustoDa(arquivo_[i]))
                                                           : (fase1 ? 1.0 : penal_));
  }

  double Artificial() const {
    const double* x = lp_.getColSolution();
    double soma = 0;
    for (size_t i = 0; i < arquivo_.size(); ++i)
      if (arquivo_[i] < 0) soma += x[i];
    return soma;
  }

  void Duais(TSolucaoNo& s) const {
    const double* y = lp_.getRowPrice();
    const int m = c_.NumLinhas();
    s.Y.assign(y, y + m);
    s.W.assign(y + m, y + lp_.numberRows());
  }

  // Column generation to the end; false when the run must stop.
  bool Gerar(bool fase1, int64_t& varreduras) {
    bool primeira = true;
    const bool tudo = !guardadas_;
    for (;;) {
      if (primeira) {
        ResolverNoTempo(lp_, controle_, [&] { lp_.dual(); });
        if (lp_.status() != 0) ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
      } else {
        ResolverNoTempo(lp_, controle_, [&] { lp_.primal(); });
      }
      primeira = false;
      if (lp_.status() != 0 && lp_.status() != 3)
        throw EVorel(Formatar("o simplex de um no terminou com a situacao %d", lp_.status()));
      if (controle_.Parar()) return false;
      ++varreduras;
      const std::vector<int64_t> novas = Precificar(fase1, tudo);
      if (novas.empty()) return true;
      Acrescentar(novas);
    }
  }

  std::vector<int64_t> Precificar(bool fase1, bool tudo) {
    const double* y = lp_.getRowPrice();
    const int m = c_.NumLinhas();
    const auto& extras = regras_.Extras();
    const int fios = controle_.Fios();
    TMelhores<> melhores(fios, por_rodada_);
    const int64_t n = tudo ? c_.NumColunas() : static_cast<int64_t>(candidatas_.Tamanho());
    ParaCadaFaixa(fios, n, [&](int f, int64_t de, int64_t ate) {
      const auto avaliar = [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        if (no_mestre_[static_cast<size_t>(j)] || !Dentro(j)) return;
        double rc = fase1 ? 0.0 : custo;
        for (const uint16_t l : ls) rc -= y[l];
        for (size_t k = 0; k < extras.size(); ++k)
          if (TRegras::Nomeia(extras[k], j, ls)) rc -= y[m + static_cast<int>(k)];
        if (rc < -a_.Tolerancia && regras_.Permite(j, ls)) melhores.Achar(f, rc, j);
      };
      // Every column: the store's own scan, which decodes as it goes.
      if (tudo) return c_.ParaCadaColuna(de, ate, avaliar);
      for (int64_t i = de; i < ate; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int64_t j = candidatas_.Coluna(k);
        if (!no_mestre_[static_cast<size_t>(j)])
          avaliar(j, candidatas_.Custo(k), candidatas_.Linhas(k));
      }
    });
    return melhores.Colunas();
  }

  const TColunasCompactas& c_;
  const TAjustes& a_;
  const TControle& controle_;
  const std::vector<double>& rc_raiz_;
  bool cobertura_;
  ClpSimplex lp_;
  std::vector<uint8_t> no_mestre_;
  std::vector<int64_t> arquivo_;  // file column of each LP column; -1, -2 artificials
  std::vector<int> artificiais_extras_;
  TConjuntoDeColunas candidatas_;
  // The rows of every column of the LP, by LP column (none for the artificials).
  std::vector<size_t> inicio_mestre_{0};
  std::vector<uint16_t> linhas_mestre_;
  std::vector<int64_t> fixadas_;
  bool filtro_ = false, guardadas_ = false;
  double folga_ = 0;
  bool fase1_ = false;
  double penal_ = 1;
  size_t por_rodada_ = 300;
  TRegras regras_;
};

}  // namespace vorel::arvore
