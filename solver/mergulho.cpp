#include "solver/mergulho.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "solver/geracao.h"

namespace vorel {
namespace {

constexpr int64_t SemLimite = std::numeric_limits<int64_t>::max();

class TMergulho {
 public:
  TMergulho(TMestre& mestre, TFonteDeColunas& fonte, const TPedidoDoMergulho& p,
            const TAjustes& a, const TControle& controle)
      : mestre_(mestre), fonte_(fonte), p_(p), a_(a), controle_(controle) {}

  TResultadoDoMergulho Executar() {
    int64_t limite = 0;
    if (!Relaxar(limite)) return r_;
    for (;;) {
      const bool achou = Descer(limite);
      if (controle_.Parar() || (achou && r_.Custo <= p_.Alvo)) break;
      if (r_.Discrepancias >= p_.Discrepancias || !Voltar(limite)) break;
    }
    return r_;
  }

 private:
  struct TPasso {
    std::vector<int64_t> Lote;
    int64_t Antes = 0;
    int64_t Salto = 0;  // how far the bound rose past this fix, by it or by the next take-back
  };

  TRegrasDoNo Regras() const {
    std::vector<TDecisao> d = p_.Decisoes;
    for (const int64_t n : proibidas_) {
      TDecisao e;
      e.Tipo = TDecisao::TTipo::Coluna;
      e.Numero = n;
      d.push_back(e);
    }
    std::vector<int64_t> fixadas;
    std::vector<uint16_t> tomadas;
    for (const TPasso& passo : passos_)
      for (const int64_t n : passo.Lote) {
        fixadas.push_back(n);
        const TColunaDoMestre* c = mestre_.Procurar(n);
        tomadas.insert(tomadas.end(), c->Linhas.begin(), c->Linhas.end());
      }
    return TRegrasDoNo(mestre_.NumLinhas(), mestre_.Modelo(), d, fixadas, tomadas);
  }

  // The master under the fixes in force, solved again; `limite` its rounded value (SemLimite
  // when nothing covers what is left). False when the control stopped it.
  bool Relaxar(int64_t& limite) {
    const TRegrasDoNo regras = Regras();
    TPedidoDaGeracao g;
    g.Regras = &regras;
    g.Corte = p_.Corte;
    for (const int64_t n : fixadas_) g.Fixo += mestre_.Procurar(n)->Custo;
    g.Suavizar = false;
    g.Novas = static_cast<size_t>(a_.NovasNoMergulho);
    g.MaxRodadas = a_.RodadasPorPasso;
    const TNoResolvido r = Gerar(mestre_, fonte_, g, a_, controle_);
    r_.Rodadas += r.Rodadas;
    if (r.Estado == TNoResolvido::TEstado::Parado) return false;
    limite = r.Estado == TNoResolvido::TEstado::Inviavel
                 ? SemLimite
                 : static_cast<int64_t>(std::ceil(mestre_.Valor() - a_.Arredondamento));
    return true;
  }

  double RaizDe(const TColunaDoMestre& c) const {
    double rc = c.Custo;
    for (const uint16_t l : c.Linhas) rc -= p_.PesosDaRaiz.empty() ? 0.0 : p_.PesosDaRaiz[l];
    return rc;
  }

  // One dive from the fixes in force to a whole solution or a dead end; true when it found a
  // solution (kept when the best).
  bool Descer(int64_t& limite) {
    int64_t sem_cobertura = 0;
    for (;;) {
      // A dive again from an earlier fix stops once it cannot beat what the dive found before.
      const int64_t teto = std::min(p_.Teto.value_or(SemLimite), r_.Achou ? r_.Custo : SemLimite);
      if (controle_.Parar() || limite == SemLimite || limite >= teto) return false;
      std::vector<std::pair<size_t, double>> livres;
      bool inteira = true;
      for (const auto& [i, x] : mestre_.Positivas(a_.Inteiro)) {
        if (std::binary_search(fixadas_.begin(), fixadas_.end(), mestre_.Coluna(i).Numero)) continue;
        if (x < 1 - a_.Inteiro) inteira = false;
        livres.emplace_back(i, x);
      }
      if (inteira) return Guardar();
      std::sort(livres.begin(), livres.end(), [&](const auto& a, const auto& b) {
        if (std::abs(a.second - b.second) > a_.Inteiro) return a.second > b.second;
        const TColunaDoMestre &ca = mestre_.Coluna(a.first), &cb = mestre_.Coluna(b.first);
        const double ra = RaizDe(ca), rb = RaizDe(cb);
        return ra != rb ? ra < rb : ca.Numero < cb.Numero;
      });
      TPasso passo;
      passo.Antes = limite;
      std::vector<uint8_t> tomada(static_cast<size_t>(mestre_.NumLinhas()), 0);
      for (size_t k = 0; k < livres.size() && (k == 0 || livres[k].second >= a_.FixarNoMergulho); ++k) {
        const TColunaDoMestre& c = mestre_.Coluna(livres[k].first);
        bool cruza = false;
        for (const uint16_t l : c.Linhas) cruza |= tomada[l] != 0;
        if (cruza && mestre_.Modelo() == TModelo::Particao) continue;
        for (const uint16_t l : c.Linhas) tomada[l] = 1;
        passo.Lote.push_back(c.Numero);
      }
      const bool fracionaria = livres.front().second < 1 - a_.Inteiro;
      passos_.push_back(passo);
      Fixadas();
      ++r_.Passos;
      int64_t depois = 0;
      if (!Relaxar(depois)) return false;
      const bool sobe = depois > passo.Antes && depois > p_.Alvo && subidas_ < p_.Voltas;
      const bool descobre = depois == SemLimite && sem_cobertura < 10 * p_.Voltas;
      if (fracionaria && (sobe || descobre)) {
        // Taken back: its first column forbidden instead, the rest left free.
        (sobe ? subidas_ : sem_cobertura) += 1;
        ++r_.Voltas;
        passos_.pop_back();
        Fixadas();
        proibidas_.push_back(passo.Lote.front());
        if (!Relaxar(limite)) return false;
        // Both ways raised it: the way round lies before this point, at the last fix kept.
        if (limite > passo.Antes && !passos_.empty()) passos_.back().Salto += limite - passo.Antes;
        continue;
      }
      r_.Fixadas += static_cast<int64_t>(passo.Lote.size());
      passos_.back().Salto = depois - passo.Antes;
      limite = depois;
    }
  }

  // Back to the fix that raised the bound the most, that column forbidden instead.
  bool Voltar(int64_t& limite) {
    size_t pior = passos_.size();
    int64_t salto = 0;
    for (size_t i = 0; i < passos_.size(); ++i) {
      const int64_t s = passos_[i].Salto;
      if (s > salto) {
        salto = s;
        pior = i;
      }
    }
    if (pior == passos_.size()) return false;
    ++r_.Discrepancias;
    proibidas_.push_back(passos_[pior].Lote.front());
    passos_.resize(pior);
    Fixadas();
    return Relaxar(limite);
  }

  void Fixadas() {
    fixadas_.clear();
    for (const TPasso& passo : passos_) fixadas_.insert(fixadas_.end(), passo.Lote.begin(), passo.Lote.end());
    std::sort(fixadas_.begin(), fixadas_.end());
  }

  // The fixed columns and the relaxation's whole ones, when they cover every row as the model
  // asks: kept when better than the best.
  bool Guardar() {
    std::vector<int64_t> escolhidas = fixadas_;
    for (const auto& [i, x] : mestre_.Positivas(0.5))
      escolhidas.push_back(mestre_.Coluna(i).Numero);
    std::sort(escolhidas.begin(), escolhidas.end());
    escolhidas.erase(std::unique(escolhidas.begin(), escolhidas.end()), escolhidas.end());
    std::vector<int> vezes(static_cast<size_t>(mestre_.NumLinhas()), 0);
    int64_t custo = 0;
    std::vector<int32_t> custos;
    for (const int64_t n : escolhidas) {
      const TColunaDoMestre* c = mestre_.Procurar(n);
      custo += c->Custo;
      custos.push_back(c->Custo);
      for (const uint16_t l : c->Linhas) ++vezes[l];
    }
    for (const int v : vezes)
      if (v == 0 || (mestre_.Modelo() == TModelo::Particao && v > 1)) return false;
    if (r_.Achou && custo >= r_.Custo) return true;
    r_.Achou = true;
    r_.Custo = custo;
    r_.Numeros = std::move(escolhidas);
    r_.Custos = std::move(custos);
    controle_.Registrar("%s: solucao de custo %lld (%lld passos, %lld voltas, %lld discrepancias)",
                        p_.Rotulo, static_cast<long long>(custo), static_cast<long long>(r_.Passos),
                        static_cast<long long>(r_.Voltas), static_cast<long long>(r_.Discrepancias));
    return true;
  }

  TMestre& mestre_;
  TFonteDeColunas& fonte_;
  const TPedidoDoMergulho& p_;
  const TAjustes& a_;
  const TControle& controle_;
  std::vector<TPasso> passos_;
  std::vector<int64_t> fixadas_, proibidas_;
  int64_t subidas_ = 0;  // take-backs of fixes that raised the bound
  TResultadoDoMergulho r_;
};

}  // namespace

TResultadoDoMergulho Mergulhar(TMestre& mestre, TFonteDeColunas& fonte,
                               const TPedidoDoMergulho& pedido, const TAjustes& a,
                               const TControle& controle) {
  return TMergulho(mestre, fonte, pedido, a, controle).Executar();
}

}  // namespace vorel
