#include "solver/arvore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <coin/ClpSimplex.hpp>
#include <limits>
#include <queue>
#include <span>
#include <utility>

#include "common/erro.h"
#include "solver/certificado.h"
#include "solver/inteiro.h"
#include "solver/mestre_arvore.h"
#include "solver/paralelo.h"
#include "solver/precos.h"
#include "solver/simplex.h"

namespace vorel {
namespace {

using namespace arvore;

// A node of the search: the decision that made it, and what its relaxation gave.
struct TNo {
  int64_t Pai = -1;
  int64_t Filhos[2] = {-1, -1};  // side 1, side 0
  TDecisao Decisao;
  double Estimativa = 0;  // the parent's value
  enum class TEstado { Aberto, Resolvido, Inviavel } Estado = TEstado::Aberto;
  double Valor = 0;
  bool Inteiro = false;
  std::vector<double> Y, W;
};

int64_t Arredondar(double v, double folga) { return static_cast<int64_t>(std::ceil(v - folga)); }

// The tree's nodes and the queue of open ones, the least estimate first (ties: the older node).
class TFilaDeNos {
 public:
  TFilaDeNos() : nos_(1) {}
  TNo& operator[](int64_t i) { return nos_[static_cast<size_t>(i)]; }
  const TNo& operator[](int64_t i) const { return nos_[static_cast<size_t>(i)]; }
  // The decisions from the root down to node k.
  std::vector<TDecisao> Caminho(int64_t k) const {
    std::vector<TDecisao> d;
    for (; (*this)[k].Pai >= 0; k = (*this)[k].Pai) d.push_back((*this)[k].Decisao);
    std::reverse(d.begin(), d.end());
    return d;
  }
  // Both children of `pai` on `escolha`, estimated at `valor`; side 0 waits in the queue, and
  // side 1 is given back, to be solved next.
  int64_t Ramificar(int64_t pai, const TDecisao& escolha, double valor) {
    for (int lado = 0; lado < 2; ++lado) {
      TNo filho;
      filho.Pai = pai;
      filho.Decisao = escolha;
      filho.Decisao.Lado = lado == 0;
      filho.Estimativa = valor;
      (*this)[pai].Filhos[lado] = static_cast<int64_t>(nos_.size());
      nos_.push_back(std::move(filho));
    }
    abertos_.emplace(valor, (*this)[pai].Filhos[1]);
    return (*this)[pai].Filhos[0];
  }
  // The next open node that `fechado` does not close, or -1.
  template <class F>
  int64_t Proximo(const F& fechado) {
    while (!abertos_.empty() && fechado(abertos_.top().first)) abertos_.pop();
    if (abertos_.empty()) return -1;
    const int64_t i = abertos_.top().second;
    abertos_.pop();
    return i;
  }
  size_t Abertos() const { return abertos_.size(); }
  double MenorEstimativa(double sem) const {
    return abertos_.empty() ? sem : std::min(sem, abertos_.top().first);
  }

 private:
  using TAberto = std::pair<double, int64_t>;
  std::vector<TNo> nos_;
  std::priority_queue<TAberto, std::vector<TAberto>, std::greater<>> abertos_;
};

// One search over a store: the master kept from node to node, the best solution, and the
// counts. A dive (Mergulhar) or the tree (Arvore) runs on it, once.
class TBuscaEmArvore {
 public:
  TBuscaEmArvore(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                 const TControle& controle, const std::vector<double>& rc_raiz, double limite_raiz,
                 const TMergulho* mergulho)
      : colunas_(c),
        cobertura_(cobertura),
        ajustes_(a),
        controle_(controle),
        rc_raiz_(rc_raiz),
        limite_raiz_(limite_raiz),
        mergulho_(mergulho),
        mestre_(c, cobertura, a, controle, rc_raiz) {}

  void Comecar(const std::vector<int64_t>& mestre,
               const std::optional<std::vector<int64_t>>& solucao) {
    if (mergulho_ && std::isfinite(mergulho_->Folga)) {
      mestre_.Filtrar(mergulho_->Folga, false);
      controle_.Registrar("mergulho: %td colunas de custo reduzido ate %.6g",
                          std::count_if(rc_raiz_.begin(), rc_raiz_.end(),
                                        [&](double x) { return x <= mergulho_->Folga; }),
                          mergulho_->Folga);
    }
    mestre_.Acrescentar(mestre);
    if (solucao) {
      mestre_.Acrescentar(*solucao);
      Aceitar(*solucao);
    }
  }

  TBuscaArvore Mergulhar();
  TBuscaArvore Arvore(const TCertificado* raiz);

 private:
  void Aceitar(const std::vector<int64_t>& colunas);
  // The follow-on flows of a node's solution: (a * m + b, flow), one entry per pair.
  std::vector<std::pair<int64_t, double>> Fluxos(const TSolucaoNo& s) const;
  // The decision to branch on, or none when the solution is whole.
  std::optional<TDecisao> Escolher(const TSolucaoNo& s) const;
  bool Fechado(double valor) const {
    return resultado_.TemSolucao && Arredondar(valor, ajustes_.Arredondamento) >= resultado_.Custo;
  }
  // False when the search stopped before every node closed.
  bool Percorrer(TFilaDeNos& nos);
  // The certificate of a closed tree, built in this one place; false when a leaf gave no
  // exact weights.
  bool Certificar(const TFilaDeNos& nos, const TCertificado* raiz);

  const TColunasCompactas& colunas_;
  const bool cobertura_;
  const TAjustes& ajustes_;
  const TControle& controle_;
  const std::vector<double>& rc_raiz_;
  const double limite_raiz_;
  const TMergulho* const mergulho_;
  TMestreArvore mestre_;
  TBuscaArvore resultado_;
  int64_t varreduras_ = 0;
};

void TBuscaEmArvore::Aceitar(const std::vector<int64_t>& colunas) {
  int64_t custo = 0;
  std::vector<int64_t> ordenadas = colunas;
  std::sort(ordenadas.begin(), ordenadas.end());
  if (!Cobre(colunas_, ordenadas, cobertura_, custo)) return;
  if (resultado_.TemSolucao && custo >= resultado_.Custo) return;
  if (!resultado_.TemSolucao) resultado_.PrimeiraSolucao = controle_.Decorrido();
  resultado_.TemSolucao = true;
  resultado_.Custo = custo;
  resultado_.Colunas = ordenadas;
  // A better solution costs at most custo - 1; the margin keeps the set a superset of the
  // exact one under rounding.
  if (!mergulho_ || mergulho_->NoCorte)
    mestre_.Filtrar(static_cast<double>(custo - 1) - limite_raiz_ + 1e-6);
  controle_.Registrar("arvore: solucao de custo %lld", static_cast<long long>(custo));
}

std::vector<std::pair<int64_t, double>> TBuscaEmArvore::Fluxos(const TSolucaoNo& s) const {
  const int32_t m = colunas_.NumLinhas();
  std::vector<std::pair<int64_t, double>> f;
  std::vector<uint16_t> espaco;
  for (const auto& [j, x] : s.X) {
    const auto ls = colunas_.LinhasDa(j, espaco);
    for (size_t i = 0; i + 1 < ls.size(); ++i)
      f.emplace_back(static_cast<int64_t>(ls[i]) * m + ls[i + 1], x);
  }
  std::sort(f.begin(), f.end());
  std::vector<std::pair<int64_t, double>> somados;
  for (const auto& [k, x] : f) {
    if (!somados.empty() && somados.back().first == k)
      somados.back().second += x;
    else
      somados.emplace_back(k, x);
  }
  return somados;
}

// A dive for a good first solution: every column the relaxation takes whole or nearly whole is
// fixed at 1 at once (in the partition, what overlaps it leaves), then solved again by column
// generation, until the solution is whole. A batch that raises the rounded bound may be taken
// back: its first column forbidden instead, the rest left free. A heuristic: its decisions
// prove nothing and stay out of the tree.
TBuscaArvore TBuscaEmArvore::Mergulhar() {
  std::vector<TDecisao> d;
  size_t antes = 0;  // decisions before the last batch
  int64_t voltas = mergulho_->Voltas;
  // The rounded value before the last batch, and whether that batch's first column was
  // forbidden instead of fixed.
  int64_t pai = std::numeric_limits<int64_t>::max();
  bool virada = false;
  while (!controle_.Parar()) {
    const TSolucaoNo s = mestre_.Resolver(d, varreduras_, true);
    ++resultado_.Mergulho;
    if (s.Estado == TSolucaoNo::TEstado::Inviavel && d.size() > antes + 1) {
      d.resize(antes + 1);  // the batch went too far together: only its first column
      continue;
    }
    if (s.Estado == TSolucaoNo::TEstado::Inviavel && virada) {
      d.back().Lado = true;  // nothing without it: fixed after all, and the value with it
      virada = false;
      pai = std::numeric_limits<int64_t>::max();
      continue;
    }
    if (s.Estado != TSolucaoNo::TEstado::Resolvido) break;
    // A relaxation of a large file takes seconds: say how the dive goes.
    const auto proibidas =
        std::count_if(d.begin(), d.end(), [](const TDecisao& e) { return !e.Lado; });
    controle_.Registrar("mergulho: relaxacao %lld, valor %.6f, %zu colunas fixas%s",
                        static_cast<long long>(resultado_.Mergulho), s.Valor,
                        d.size() - static_cast<size_t>(proibidas),
                        proibidas > 0 ? Formatar(", %td proibidas", proibidas).c_str() : "");
    const int64_t valor = Arredondar(s.Valor, ajustes_.Arredondamento);
    if (voltas > 0 && !virada && d.size() > antes && valor > pai) {
      // The batch raised the rounded bound: its first column forbidden instead.
      d.resize(antes + 1);
      d.back().Lado = false;
      virada = true;
      --voltas;
      continue;
    }
    virada = false;
    pai = valor;
    if (resultado_.TemSolucao && valor >= resultado_.Custo) break;
    antes = d.size();
    std::vector<std::pair<double, int64_t>> fracas;  // (-x, column)
    for (const auto& [j, x] : s.X)
      if (x > ajustes_.Inteiro && x < 1 - ajustes_.Inteiro) fracas.emplace_back(-x, j);
    if (fracas.empty()) {
      std::vector<int64_t> colunas;
      for (const auto& [j, x] : s.X)
        if (x > 0.5) colunas.push_back(j);
      Aceitar(colunas);
      break;
    }
    std::sort(fracas.begin(), fracas.end());
    for (size_t i = 0;
         i < fracas.size() && (i == 0 || -fracas[i].first >= ajustes_.FixarNoMergulho); ++i) {
      TDecisao e;
      e.Coluna = true;
      e.J = fracas[i].second;
      e.Lado = true;
      d.push_back(e);
    }
  }
  controle_.Registrar(
      "mergulho: %lld relaxacoes, melhor %s", static_cast<long long>(resultado_.Mergulho),
      resultado_.TemSolucao ? Formatar("%lld", static_cast<long long>(resultado_.Custo)).c_str()
                            : "nenhum");
  return resultado_;
}

// Without a solution the flow nearest 1 is branched on, and side 1 followed: a dive that finds
// one early. With one, what is left is the proof: the flow nearest 1/2, where both sides move
// the bound. Only a flow below 1 is cut by both sides (a covering's may pass 1).
std::optional<TDecisao> TBuscaEmArvore::Escolher(const TSolucaoNo& s) const {
  const int32_t m = colunas_.NumLinhas();
  const bool prova = resultado_.TemSolucao;
  const auto distancia = [&](double f) { return prova ? std::abs(f - 0.5) : 1 - f; };
  TDecisao escolha;
  double melhor = 1;
  for (const auto& [k, f] : Fluxos(s))
    if (f > ajustes_.Inteiro && f < 1 - ajustes_.Inteiro && distancia(f) < melhor) {
      melhor = distancia(f);
      escolha.Coluna = false;
      escolha.A = static_cast<int32_t>(k / m);
      escolha.B = static_cast<int32_t>(k % m);
    }
  if (melhor >= 1) {
    for (const auto& [j, x] : s.X) {
      if (x > ajustes_.Inteiro && x < 1 - ajustes_.Inteiro && distancia(x) < melhor) {
        melhor = distancia(x);
        escolha.Coluna = true;
        escolha.J = j;
      }
    }
  }
  if (melhor >= 1) return std::nullopt;
  return escolha;
}

bool TBuscaEmArvore::Percorrer(TFilaDeNos& nos) {
  int64_t atual = 0;
  for (;;) {
    if (atual < 0) {
      atual = nos.Proximo([&](double v) { return Fechado(v); });
      if (atual < 0) return true;
    }
    if (controle_.Parar() || (ajustes_.MaxNos > 0 && resultado_.Nos >= ajustes_.MaxNos))
      return false;
    const std::vector<TDecisao> d = nos.Caminho(atual);
    TSolucaoNo s = mestre_.Resolver(d, varreduras_);
    if (s.Estado == TSolucaoNo::TEstado::Parado) return false;
    ++resultado_.Nos;
    TNo& no = nos[atual];
    no.Y = std::move(s.Y);
    no.W = std::move(s.W);
    no.Valor = s.Valor;
    if (s.Estado == TSolucaoNo::TEstado::Inviavel) {
      no.Estado = TNo::TEstado::Inviavel;
      atual = -1;
      continue;
    }
    no.Estado = TNo::TEstado::Resolvido;
    if (resultado_.Nos % 10 == 1)
      controle_.Registrar(
          "arvore: no %lld, profundidade %zu, valor %.4f, %zu abertos (desde %.4f), melhor %s",
          static_cast<long long>(resultado_.Nos), d.size(), s.Valor, nos.Abertos(),
          nos.MenorEstimativa(s.Valor),
          resultado_.TemSolucao ? Formatar("%lld", static_cast<long long>(resultado_.Custo)).c_str()
                                : "nenhum");
    if (Fechado(s.Valor)) {
      atual = -1;
      continue;
    }
    const std::optional<TDecisao> escolha = Escolher(s);
    if (!escolha) {
      // Whole: a solution, and the node is closed by its own value.
      no.Inteiro = true;
      std::vector<int64_t> colunas;
      for (const auto& [j, x] : s.X)
        if (x > 0.5) colunas.push_back(j);
      Aceitar(colunas);
      atual = -1;
      continue;
    }
    // Side 1 first: without a solution, a dive that follows the relaxation.
    atual = nos.Ramificar(atual, *escolha, s.Valor);
  }
}

TBuscaArvore TBuscaEmArvore::Arvore(const TCertificado* raiz) {
  TFilaDeNos nos;
  const bool completa = Percorrer(nos);
  controle_.Registrar("arvore: %lld nos, %lld varreduras das colunas, melhor %s%s",
                      static_cast<long long>(resultado_.Nos), static_cast<long long>(varreduras_),
                      resultado_.TemSolucao
                          ? Formatar("%lld", static_cast<long long>(resultado_.Custo)).c_str()
                          : "nenhum",
                      completa ? "" : " (parada)");
  if (!completa) {
    resultado_.Motivo = controle_.Parar()
                            ? (controle_.Interrompido() ? "interrompido" : "tempo esgotado")
                            : "a arvore atingiu o limite de nos";
    return resultado_;
  }
  resultado_.Completa = true;
  if (!Certificar(nos, raiz)) {
    resultado_.Completa = false;
    resultado_.Motivo = "um no da arvore nao deu pesos exatos";
  }
  return resultado_;
}

// From the root down, a node closed by its value (or with no solution) becomes a leaf with its
// weights made exact; any other goes on to both children.
bool TBuscaEmArvore::Certificar(const TFilaDeNos& nos, const TCertificado* raiz) {
  TCertificado k;
  k.Modelo = cobertura_ ? TModelo::Cobertura : TModelo::Particao;
  k.Prova = TProva::Arvore;
  k.Tarefas = colunas_.NumTarefas;
  // Below the best solution's cost only the filtered columns count: the root's weights and
  // that cost go with the tree, so the verifier knows which columns the leaves must hold.
  const bool corte = mestre_.Filtrado() && resultado_.TemSolucao && raiz != nullptr;
  if (corte) {
    k.Denominador = raiz->Denominador;
    k.Pesos = raiz->Pesos;
    k.Corte = resultado_.Custo;
  }
  std::vector<int64_t> pilha{0};
  while (!pilha.empty()) {
    const int64_t i = pilha.back();
    pilha.pop_back();
    const TNo& no = nos[i];
    std::optional<TFolha> folha;
    const bool inviavel = no.Estado == TNo::TEstado::Inviavel;
    if (no.Estado != TNo::TEstado::Aberto && (inviavel || Fechado(no.Valor) || no.Filhos[0] < 0)) {
      const std::vector<TDecisao> d = nos.Caminho(i);
      mestre_.MontarRegras(d);
      const TRegras& regras = mestre_.Regras();
      // The duals of the extra rows belong to their side-1 decisions, in path order.
      std::vector<double> w(d.size(), 0.0);
      size_t extra = 0;
      for (size_t e = 0; e < d.size(); ++e)
        if (d[e].Lado && (cobertura_ || d[e].Coluna))
          w[e] = extra < no.W.size() ? no.W[extra++] : 0.0;
      folha = FolhaExata(
          colunas_, no.Y, w, d, inviavel ? TProva::Inviavel : TProva::Limite, cobertura_,
          [&](int64_t j, std::span<const uint16_t> ls) {
            return mestre_.Dentro(j) && regras.Permite(j, ls);
          },
          controle_.Fios(), corte ? &mestre_.Candidatas() : nullptr);
      if (folha && !inviavel && resultado_.TemSolucao && LimiteDaFolha(*folha) < resultado_.Custo)
        folha.reset();
    }
    if (folha) {
      k.Folhas.push_back(std::move(*folha));
      continue;
    }
    if (no.Filhos[0] < 0) return false;
    pilha.push_back(no.Filhos[1]);
    pilha.push_back(no.Filhos[0]);
  }
  resultado_.Folhas = static_cast<int64_t>(k.Folhas.size());
  resultado_.Certificado = std::move(k);
  return true;
}

}  // namespace

TBuscaArvore Mergulhar(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                       const TControle& controle, const std::vector<int64_t>& mestre,
                       const std::vector<double>& rc_raiz, double limite_raiz,
                       const std::optional<std::vector<int64_t>>& solucao,
                       const TMergulho& mergulho) {
  TBuscaEmArvore busca(c, cobertura, a, controle, rc_raiz, limite_raiz, &mergulho);
  busca.Comecar(mestre, solucao);
  return busca.Mergulhar();
}

TBuscaArvore BuscarComArvore(const TColunasCompactas& c, bool cobertura, const TAjustes& a,
                             const TControle& controle, const std::vector<int64_t>& mestre,
                             const std::vector<double>& rc_raiz, double limite_raiz,
                             const TCertificado* raiz,
                             const std::optional<std::vector<int64_t>>& solucao) {
  TBuscaEmArvore busca(c, cobertura, a, controle, rc_raiz, limite_raiz, nullptr);
  busca.Comecar(mestre, solucao);
  return busca.Arvore(raiz);
}

}  // namespace vorel
