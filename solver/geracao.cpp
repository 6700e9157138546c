/*
 * Finds a lower bound and a master solution for one node by alternating between solving the master
 * and pricing columns. Gerar applies the node's rules once, then makes up to four tries, each with
 * a fresh TRodadas: phase two first, and phase one only if the artificials stay above tolerance.
 * Both phases write to the same TNoResolvido, so the round count adds up over the tries, and the
 * bound, its weights and its least reduced cost have to be replaced together. LimiteLagrangiano
 * turns the weights of an exact pricing into that bound, and PesosDoLimite makes the matching
 * correction to the weights themselves.
 */
#include "solver/geracao.h"

#include <algorithm>
#include <cmath>

#include "common/erro.h"

namespace vorel {
namespace {

constexpr double Infinito = std::numeric_limits<double>::infinity();

// Column costs are integers, so a fractional bound can be rounded up; `folga` keeps rounding noise
// from adding a whole unit. With 0.001, 41.0004 gives 41 and 41.2 gives 42.
int64_t Arredondado(double v, double folga) {
  return static_cast<int64_t>(std::ceil(v - folga));
}

// One node's rounds in one phase, on the master as it stands.
class TRodadas {
 public:
  TRodadas(TMestre& mestre, TFonteDeColunas& fonte, const TPedidoDaGeracao& p, const TAjustes& a,
           const TControle& controle, TNoResolvido& r)
      : mestre_(mestre), fonte_(fonte), p_(p), a_(a), controle_(controle), r_(r),
        figuras_(fonte.Figuras()) {
    const int64_t m = mestre.NumLinhas();
    por_rodada_ = p.Novas > 0 ? p.Novas
                              : static_cast<size_t>(
                                    std::clamp(a.NovasPorLinha * m, a.NovasMinimo, a.NovasMaximo));
    teto_ = static_cast<size_t>(std::max(a.TetoDoMestreMinimo, a.TetoDoMestrePorLinha * m));
  }

  // Until no column prices out, or the bound settles (phase two only). False when stopped.
  bool Rodar(bool fase1);

 private:
  TColunasAchadas Precificar(const std::vector<double>& pesos, bool fase1) {
    TPedidoDeColunas pedido;
    pedido.Pesos = pesos;
    pedido.Regras = p_.Regras;
    pedido.Farkas = fase1;
    pedido.Limite = -a_.Tolerancia * 10;
    pedido.Quantas = por_rodada_;
    // Without this, a column already in the master could come back as new and keep the rounds
    // going with no progress.
    pedido.Excluir = [this](int64_t n) { return mestre_.Tem(n); };
    pedido.Corte = p_.Corte;
    ++r_.Rodadas;
    return fonte_.Precificar(pedido, controle_);
  }
  // Whether some column found prices out under the master's own duals.
  bool Alguma(const TColunasAchadas& achadas, const std::vector<double>& duais, bool fase1) const {
    TPedidoDeColunas pedido;
    pedido.Pesos = duais;
    pedido.Regras = p_.Regras;
    pedido.Farkas = fase1;
    for (const TColunaAchada& c : achadas.Colunas)
      if (CustoReduzido(pedido, mestre_.NumLinhas(), c.J, c.Custo, c.Linhas) < -a_.Tolerancia)
        return true;
    return false;
  }
  bool Acabou(bool fase1) const {
    if (fase1) return false;
    const int64_t limite = Arredondado(r_.Limite, a_.Arredondamento);
    if (p_.Teto && limite >= *p_.Teto) return true;
    // Artificials still in use would make the master's value no real cost to compare with. With
    // value 41.3 and bound 41.05, both round up to 42 and the rounds end.
    return p_.ParaNoArredondado && mestre_.Artificial() <= 1e-7 &&
           limite >= Arredondado(mestre_.Valor(), a_.Arredondamento);
  }
  void Registrar(bool fase1, double menor) const {
    if (*p_.Rotulo == '\0' || r_.Rodadas % a_.RodadasPorRegistro != 0) return;
    controle_.Registrar("%s: rodada %lld%s, valor %.4f, limite %.4f, custo reduzido %.4f, %zu colunas",
                        p_.Rotulo, static_cast<long long>(r_.Rodadas), fase1 ? " (fase 1)" : "",
                        mestre_.Valor(), r_.Limite, menor, mestre_.NumColunas());
  }

  TMestre& mestre_;
  TFonteDeColunas& fonte_;
  const TPedidoDaGeracao& p_;
  const TAjustes& a_;
  const TControle& controle_;
  TNoResolvido& r_;
  const TFigurasDaFonte figuras_;
  size_t por_rodada_ = 300, teto_ = 10'000;
};

bool TRodadas::Rodar(bool fase1) {
  const TModelo modelo = mestre_.Modelo();
  const bool cobertura = modelo == TModelo::Cobertura;
  const int32_t m = mestre_.NumLinhas();
  // Smoothing pays in phase two only: phase one's duals say nothing of the costs.
  const double suave = fase1 || !p_.Suavizar ? 0.0 : a_.Suavizacao;
  std::vector<double> centro;
  // Rounds pile up in r_ over phases and tries, so MaxRodadas is measured from here.
  const int64_t inicio = r_.Rodadas;
  for (;;) {
    if (!mestre_.Resolver(controle_)) return false;
    // Phase one always runs to its end: only its optimum proves a node infeasible.
    if (!fase1 && p_.MaxRodadas > 0 && r_.Rodadas - inicio >= p_.MaxRodadas) return true;
    std::vector<double> duais = mestre_.Duais();
    // Covering rows are at least 1, so their duals cannot be negative; a small negative one from
    // the solver would spoil the bound.
    if (cobertura)
      for (double& y : duais) y = std::max(y, 0.0);
    // The smoothed weights are tried first. If they yield no column that prices out under the
    // master's own duals, a second pricing at alfa 0 uses those duals alone, so smoothing never
    // ends the loop by itself.
    for (double alfa = centro.empty() ? 0.0 : suave;; alfa = 0) {
      std::vector<double> pesos = duais;
      if (alfa > 0)
        for (size_t i = 0; i < pesos.size(); ++i) pesos[i] = alfa * centro[i] + (1 - alfa) * duais[i];
      TColunasAchadas achadas = Precificar(pesos, fase1);
      // Must come before the answer is read: a stopped pass returns no columns, which would look
      // like proof of the optimum.
      if (controle_.Parar()) return false;
      // An inexact answer, such as one from the pool, may miss the least reduced cost, and a bound
      // built on it would prove nothing.
      if (!fase1 && achadas.Exata) {
        const double limite =
            p_.Fixo + LimiteLagrangiano(pesos, achadas.Menor, *p_.Regras, m, figuras_);
        if (limite > r_.Limite) {
          r_.Limite = limite;
          r_.Pesos = pesos;
          r_.Menor = achadas.Menor;
          centro = pesos;
        }
      }
      Registrar(fase1, achadas.Menor);
      const bool novas = alfa == 0 ? !achadas.Colunas.empty() : Alguma(achadas, duais, fase1);
      if (novas) mestre_.Acrescentar(achadas.Colunas);
      if (Acabou(fase1)) return true;
      if (novas) break;
      if (alfa == 0) {
        // Nothing prices out under the master's own duals: its optimum is the node's.
        r_.Otimo = true;
        if (fase1) {
          r_.Pesos = duais;
          r_.Menor = achadas.Menor;
        }
        return true;
      }
    }
    mestre_.Podar(teto_);
  }
}

}  // namespace

double LimiteLagrangiano(std::span<const double> pesos, double menor, const TRegrasDoNo& regras,
                         int32_t linhas, const TFigurasDaFonte& figuras) {
  double total = 0;
  int32_t livres = 0;
  // Taken rows add nothing. Extra rows add their weight but do not count as free rows, which only
  // limit how many columns fit.
  for (size_t i = 0; i < pesos.size(); ++i) {
    const bool tarefa = i < static_cast<size_t>(linhas);
    if (tarefa && regras.Tomada(static_cast<uint16_t>(i))) continue;
    total += pesos[i];
    livres += tarefa ? 1 : 0;
  }
  if (!(menor < 0)) return total;
  if (!std::isfinite(menor)) return -Infinito;
  if (regras.Cobertura()) {
    const double c = figuras.MenorCusto;
    // With total 100, c 4 and menor -1 the bound is 80. A column costing at least c may exceed its
    // cost by 1 at most, and the scaling absorbs that.
    return c > 0 ? total * c / (c - menor) : -Infinito;
  }
  // With 12 free rows and at least 3 rows per column, at most 4 columns fit; a menor of -0.5 then
  // takes 2 off the total.
  const double colunas = static_cast<double>(livres) / std::max(figuras.MenorColuna, 1);
  return total + colunas * menor;
}

std::vector<double> PesosDoLimite(std::span<const double> pesos, double menor, TModelo modelo,
                                  int32_t linhas, const TFigurasDaFonte& figuras) {
  std::vector<double> p(pesos.begin(), pesos.end());
  if (!(menor < 0) || !std::isfinite(menor)) return p;
  if (modelo == TModelo::Cobertura) {
    const double c = figuras.MenorCusto;
    if (c > 0)
      for (double& y : p) y *= c / (c - menor);
    return p;
  }
  // Each column has at least MenorColuna rows, so it loses at least -menor in all: for -0.5 and 3
  // rows, a sixth per row. Extra rows keep their weights.
  const double menos = -menor / std::max(figuras.MenorColuna, 1);
  for (int32_t i = 0; i < linhas && static_cast<size_t>(i) < p.size(); ++i)
    p[static_cast<size_t>(i)] -= menos;
  return p;
}

TNoResolvido Gerar(TMestre& mestre, TFonteDeColunas& fonte, const TPedidoDaGeracao& pedido,
                   const TAjustes& a, const TControle& controle) {
  TNoResolvido r;
  // Regras is null by default and must be set by the caller.
  mestre.Aplicar(*pedido.Regras, pedido.Dual);
  for (int tentativa = 0; tentativa < 4; ++tentativa) {
    TRodadas rodadas(mestre, fonte, pedido, a, controle, r);
    mestre.FaseUm(false);
    r.Otimo = false;
    if (!rodadas.Rodar(false)) return r;
    r.Valor = mestre.Valor();
    const int64_t limite = Arredondado(r.Limite, a.Arredondamento);
    // Tested before the artificials, because the bound holds for the node even while the master
    // still leans on them.
    if (pedido.Teto && limite >= *pedido.Teto) {
      r.Estado = TNoResolvido::TEstado::Cortado;
      return r;
    }
    // Resolvido does not imply Otimo: the rounds may have ended at MaxRodadas or at the rounded
    // bound.
    if (mestre.Artificial() <= 1e-7) {
      r.Estado = TNoResolvido::TEstado::Resolvido;
      return r;
    }
    // The artificials stay: phase one, priced without costs, says whether any column mix can
    // do without them.
    mestre.FaseUm(true);
    r.Otimo = false;
    const bool ok = rodadas.Rodar(true);
    const double resto = mestre.Valor();
    // Costs go back before either return below, so the caller does not get a master left in phase
    // one.
    mestre.FaseUm(false);
    if (!ok) return r;
    if (resto > 1e-6) {
      r.Estado = TNoResolvido::TEstado::Inviavel;
      r.Valor = resto;
      return r;
    }
    mestre.Penalizar(mestre.Penalidade() * 1000);  // feasible after all: the penalty was low
    // Phase one overwrote Pesos and Menor, so the old bound no longer matches them; from here the
    // next exact pricing with a finite bound sets all three again.
    r.Limite = -Infinito;
  }
  throw EVorel("o mestre de um no nao se estabilizou");
}

}  // namespace vorel
