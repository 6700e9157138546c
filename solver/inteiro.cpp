#include "solver/inteiro.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcSolver.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/erro.h"

namespace vorel {
namespace {

// Stops the search at its next event once the run must end, or once a solution reaches the
// bound already proven: nothing in the set can be cheaper.
class TParadaCbc : public CbcEventHandler {
 public:
  TParadaCbc(const TControle& controle, int64_t alvo) : controle_(controle), alvo_(alvo) {}
  CbcAction event(CbcEvent) override {
    if (controle_.Parar()) return stop;
    // A model solved before any branching reports no solution count: the solution itself
    // says whether there is one.
    if (model_ != nullptr && model_->bestSolution() != nullptr &&
        model_->getObjValue() <= static_cast<double>(alvo_) + 1e-6) {
      return stop;
    }
    return noAction;
  }
  CbcEventHandler* clone() const override { return new TParadaCbc(*this); }

 private:
  const TControle& controle_;
  int64_t alvo_;
};

// The branch and cut writes its banner and notes on standard output, which holds only the
// answer here: they are dropped while the search runs (the log is ours).
class TSaidaDesviada {
 public:
  TSaidaDesviada() {
    std::fflush(stdout);
    salvo_ = dup(1);
    const int nulo = open("/dev/null", O_WRONLY);
    if (salvo_ >= 0 && nulo >= 0) dup2(nulo, 1);
    if (nulo >= 0) close(nulo);
  }
  ~TSaidaDesviada() {
    std::fflush(stdout);
    if (salvo_ >= 0) {
      dup2(salvo_, 1);
      close(salvo_);
    }
  }
  TSaidaDesviada(const TSaidaDesviada&) = delete;
  TSaidaDesviada& operator=(const TSaidaDesviada&) = delete;

 private:
  int salvo_ = -1;
};

}  // namespace

TInteiro ResolverInteiro(std::span<const TColunaAchada> conjunto, int32_t linhas, bool cobertura,
                         std::optional<int64_t> ate, int64_t alvo, int64_t nos,
                         const TControle& controle) {
  TInteiro r;
  const int m = linhas;
  const int n = static_cast<int>(conjunto.size());
  std::vector<CoinBigIndex> inicio{0};
  std::vector<int> indices;
  std::vector<double> valores, custo(static_cast<size_t>(n)), baixo(static_cast<size_t>(n), 0.0),
      alto(static_cast<size_t>(n), 1.0);
  for (int i = 0; i < n; ++i) {
    const TColunaAchada& c = conjunto[static_cast<size_t>(i)];
    custo[static_cast<size_t>(i)] = c.Custo;
    for (const uint16_t l : c.Linhas) {
      indices.push_back(l);
      valores.push_back(1.0);
    }
    inicio.push_back(static_cast<CoinBigIndex>(indices.size()));
  }
  std::vector<double> linha_baixo(static_cast<size_t>(m), 1.0),
      linha_alto(static_cast<size_t>(m), cobertura ? COIN_DBL_MAX : 1.0);
  std::vector<int> tamanhos(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    tamanhos[static_cast<size_t>(i)] =
        static_cast<int>(inicio[static_cast<size_t>(i) + 1] - inicio[static_cast<size_t>(i)]);
  const CoinPackedMatrix matriz(true, m, n, static_cast<CoinBigIndex>(indices.size()),
                                valores.data(), indices.data(), inicio.data(), tamanhos.data());
  OsiClpSolverInterface solver;
  solver.messageHandler()->setLogLevel(0);
  solver.loadProblem(matriz, baixo.data(), alto.data(), custo.data(), linha_baixo.data(),
                     linha_alto.data());
  for (int i = 0; i < n; ++i) solver.setInteger(i);

  CbcModel modelo(solver);
  TParadaCbc parada(controle, alvo);
  modelo.passInEventHandler(&parada);
  CbcMain0(modelo);
  // The node count bounds the work; the clock only the run's own limit.
  std::vector<std::string> args = {"vorel-resolve", "-log", "0", "-timeMode", "elapsed"};
  if (controle.Restante() < 1e8) {
    args.push_back("-sec");
    args.push_back(Formatar("%.3f", std::max(0.01, controle.Restante())));
  }
  if (nos > 0) {
    args.push_back("-maxNodes");
    args.push_back(Formatar("%lld", static_cast<long long>(nos)));
  }
  if (ate) {
    args.push_back("-cutoff");
    args.push_back(Formatar("%.1f", static_cast<double>(*ate) + 0.5));
    // Under a cap that leaves almost nothing, the primal heuristics and strong branching
    // cost more than they find: measured, they double or triple the time to the solution.
    for (const char* a : {"-heuristicsOnOff", "off", "-strongBranching", "0"}) args.push_back(a);
  }
  args.push_back("-solve");
  args.push_back("-quit");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  {
    const TSaidaDesviada desvio;
    CbcMain1(static_cast<int>(argv.size()), argv.data(), modelo);
  }
  const bool parou = modelo.isSecondsLimitReached() || modelo.isNodeLimitReached() ||
                     controle.Parar() || modelo.status() == 1;
  r.Provado = !parou && (modelo.isProvenOptimal() || modelo.isProvenInfeasible());
  const double* x = modelo.bestSolution();
  if (x != nullptr) {
    std::vector<int> vezes(static_cast<size_t>(m), 0);
    std::vector<std::pair<int64_t, int32_t>> escolhidas;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      if (x[i] <= 0.5) continue;
      const TColunaAchada& c = conjunto[static_cast<size_t>(i)];
      escolhidas.emplace_back(c.J, c.Custo);
      total += c.Custo;
      for (const uint16_t l : c.Linhas) ++vezes[l];
    }
    const bool cobre = std::all_of(vezes.begin(), vezes.end(),
                                   [&](int v) { return v > 0 && (cobertura || v == 1); });
    if (cobre && (!ate || total <= *ate)) {
      std::sort(escolhidas.begin(), escolhidas.end());
      for (const auto& [j, c] : escolhidas) {
        r.Colunas.push_back(j);
        r.Custos.push_back(c);
      }
      r.Encontrada = true;
      r.Custo = total;
    }
  }
  return r;
}

}  // namespace vorel
