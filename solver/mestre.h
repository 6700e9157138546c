// The restricted master of the column generation: one LP on CLP, kept from round to round and
// from node to node, that the root, every dive step and every tree node solve. This is the one
// place that runs CLP's simplex (the integer step, solver/inteiro.h, runs its own branch and
// cut).
//
// Rows: one per model row (at least 1, exactly 1 in the partition), then one per extra row of
// the node's rules (at least 1, TRegrasDoNo::Extras). Each row has an artificial column of its
// own, at a penalty in phase two and at 1 in phase one, so that every master is feasible: a
// master that needs an artificial at its optimum is infeasible, or the penalty too low, and
// phase one tells which. Columns are known by their number; the node's rules hold at 0 the
// columns they forbid, and at 1 a dive's fixed ones.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proof/provas.h"
#include "solver/controle.h"
#include "solver/decisao.h"
#include "solver/precos.h"

class ClpSimplex;

namespace vorel {

struct TColunaDoMestre {
  int64_t Numero = 0;
  int32_t Custo = 0;
  std::vector<uint16_t> Linhas;  // ascending
};

class TMestre {
 public:
  // `penalidade`: the artificials' cost in phase two, raised by the loop when phase one finds
  // a master feasible after all.
  TMestre(int32_t linhas, TModelo modelo, double penalidade);
  ~TMestre();
  TMestre(const TMestre&) = delete;
  TMestre& operator=(const TMestre&) = delete;

  int32_t NumLinhas() const { return m_; }
  TModelo Modelo() const { return modelo_; }
  const TRegrasDoNo& Regras() const { return regras_; }
  size_t NumColunas() const { return colunas_.size(); }
  bool Tem(int64_t numero) const { return posicao_.count(numero) != 0; }
  const TColunaDoMestre& Coluna(size_t i) const { return colunas_[i]; }
  // The column of `numero`, or null when the master does not hold it.
  const TColunaDoMestre* Procurar(int64_t numero) const {
    const auto i = posicao_.find(numero);
    return i == posicao_.end() ? nullptr : &colunas_[i->second];
  }

  // Adds the columns not held yet; one the node's rules forbid enters held at 0.
  void Acrescentar(std::span<const TColunaAchada> novas);
  // The node's rules from now on: the bounds of every column, the extra rows. With `dual`, the
  // next solve starts with the dual simplex: a tree node's new bounds leave the last basis dual
  // feasible, and there it is the quicker; a dive's fixes do better with the primal.
  void Aplicar(const TRegrasDoNo& regras, bool dual = false);

  // Phase one: every column costs 0 and every artificial 1; off, the columns their costs and
  // the artificials the penalty.
  void FaseUm(bool fase1);
  bool EmFaseUm() const { return fase1_; }
  double Penalidade() const { return penal_; }
  void Penalizar(double penalidade);

  // Solves from the current basis, with the primal simplex but for the first solve after
  // Aplicar(regras, true). False when the control stopped it. Throws EVorel when CLP ends in any
  // other state than optimal.
  bool Resolver(const TControle& controle);

  double Valor() const;
  // The value the artificials take together.
  double Artificial() const;
  // The duals by row: the model's rows, then the extra rows.
  std::vector<double> Duais() const;
  // The columns at a positive value, by position in Coluna(), with their values.
  std::vector<std::pair<size_t, double>> Positivas(double acima = 1e-9) const;
  // The reduced cost of the column at `i` under the last solve.
  double CustoReduzido(size_t i) const;

  // Over `teto` columns, drops half of those out of the basis, the highest reduced cost first,
  // keeping those the rules fix or name; they may be priced again.
  void Podar(size_t teto);

  // Every column the master has held, those dropped included, up to `teto` of the dropped:
  // the columns the generation found worth taking, for an integer step over them.
  void GuardarHistorico(size_t teto) { teto_do_historico_ = teto; }
  std::vector<TColunaAchada> Historico() const;

 private:
  int LinhaDaColuna(size_t i) const { return lp_col_[i]; }
  void Limites(size_t i);
  void Custo(size_t i);
  void LinhasExtras();

  ClpSimplex* lp_;
  int32_t m_;
  TModelo modelo_;
  double penal_;
  bool fase1_ = false;
  bool novas_regras_ = false, dual_ = false;
  TRegrasDoNo regras_;
  std::vector<TColunaDoMestre> colunas_;
  std::vector<int> lp_col_;                      // each column's LP column
  std::unordered_map<int64_t, size_t> posicao_;  // number -> place in colunas_
  std::vector<int> artificial_;                  // each row's artificial LP column
  std::vector<int> artificiais_extras_;          // kept from node to node, reused
  std::vector<TColunaDoMestre> historico_;       // the dropped, up to teto_do_historico_
  size_t teto_do_historico_ = 0;
};

}  // namespace vorel
