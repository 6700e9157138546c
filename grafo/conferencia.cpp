#include "grafo/conferencia.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "columns/regras.h"
#include "common/erro.h"

namespace vorel {
namespace {

// Digits are taken from the low end and reversed. The remainder of a negative number is negative
// or zero in C++, so each digit is negated rather than n, whose lowest value has no positive
// counterpart. The do loop runs once for 0 and gives "0".
std::string Decimal(TInteiroLargo n) {
  const bool negativo = n < 0;
  std::string texto;
  do {
    const auto digito = static_cast<int>(n % 10);
    texto.push_back(static_cast<char>('0' + (negativo ? -digito : digito)));
    n /= 10;
  } while (n != 0);
  if (negativo) texto.push_back('-');
  std::reverse(texto.begin(), texto.end());
  return texto;
}

// The idle charge counts whole hundreds of minutes, so a prefix is known by its idle minutes
// modulo the hundred once the hundreds are charged.
constexpr size_t Restos = MinutosPorEncargo;

// What a leaf's follow-on pairs allow, and their weights.
struct TRegras {
  std::set<std::pair<int32_t, int32_t>> Proibidas;
  std::map<std::pair<int32_t, int32_t>, TInteiroLargo> Pesos;
  std::vector<int32_t> Depois, Antes;  // the forced partner, or -1; m when two are forced

  // A forced pair binds both ends: its first task may go only to its partner, and the second may
  // be reached only from its own. The value m equals no task index, so a task forced towards two
  // partners matches none. Permite covers arcs only; the passes check separately that a chain does
  // not start or end on a task that still needs its partner.
  bool Permite(int32_t v, int32_t w) const {
    if (Proibidas.count({v, w}) != 0) return false;
    if (Depois[static_cast<size_t>(v)] >= 0 && Depois[static_cast<size_t>(v)] != w) return false;
    return Antes[static_cast<size_t>(w)] < 0 || Antes[static_cast<size_t>(w)] == v;
  }
  // A pair without an entry weighs 0.
  TInteiroLargo Peso(int32_t v, int32_t w) const {
    const auto par = Pesos.find({v, w});
    return par == Pesos.end() ? 0 : par->second;
  }
};

TRegras Regras(const TPesosExatos& pesos, size_t m) {
  TRegras regras;
  regras.Depois.assign(m, -1);
  regras.Antes.assign(m, -1);
  const auto nenhuma = static_cast<int32_t>(m);
  for (const TSeguidaExata& s : pesos.Seguidas) {
    // Both indices are checked before they index the arrays below; the message counts tasks from
    // 1.
    if (s.A < 0 || static_cast<size_t>(s.A) >= m || s.B < 0 || static_cast<size_t>(s.B) >= m)
      throw EVorel(Formatar("seguida %d %d: as tarefas vao de 1 a %zu", s.A + 1, s.B + 1, m));
    // The weight of a forbidden pair is dropped, since no allowed chain can collect it.
    if (s.Regra == TSeguidaExata::TRegra::Proibida) {
      regras.Proibidas.insert({s.A, s.B});
      continue;
    }
    // Entries that repeat a pair add up, and forced and free pairs count alike.
    regras.Pesos[{s.A, s.B}] += s.Peso;
    if (s.Regra == TSeguidaExata::TRegra::Livre) continue;
    int32_t& d = regras.Depois[static_cast<size_t>(s.A)];
    // Repeating the same forced pair changes nothing, while a second partner sets m for good. With
    // m = 10, forcing 3 to 5 and then 3 to 7 takes Depois[3] from -1 to 5 to 10, after which task
    // 3 can neither continue nor end a chain.
    d = d < 0 || d == s.B ? s.B : nenhuma;
    int32_t& a = regras.Antes[static_cast<size_t>(s.B)];
    a = a < 0 || a == s.A ? s.A : nenhuma;
  }
  return regras;
}

// The column of `tarefas`, its excess summed once more straight from its tasks and the
// generator's cost; throws when it is not `esperado`.
TQuebra Quebra(const TGrafo& grafo, const TPesosExatos& pesos, const TRegras& regras,
               std::vector<int32_t> tarefas, TInteiroLargo esperado) {
  TQuebra q;
  q.Tarefas = std::move(tarefas);
  q.Numero = grafo.Numero(q.Tarefas);
  q.Custo = grafo.Custo(q.Tarefas);
  TInteiroLargo soma = 0;
  for (size_t k = 0; k < q.Tarefas.size(); ++k) {
    soma += pesos.Pesos[static_cast<size_t>(q.Tarefas[k])];
    if (k > 0) soma += regras.Peso(q.Tarefas[k - 1], q.Tarefas[k]);
  }
  // For Inviavel the weights are compared with 0, so the cost is left out.
  q.Excesso = soma - (pesos.Inviavel ? 0 : TInteiroLargo{q.Custo} * pesos.Denominador);
  if (q.Excesso != esperado)
    throw std::logic_error(Formatar("a coluna %lld excede os pesos em %s, nao em %s",
                                    static_cast<long long>(q.Numero), Decimal(q.Excesso).c_str(),
                                    Decimal(esperado).c_str()));
  return q;
}

// The slack of `q` under the root's weights: its cost times their denominator, less them.
TInteiroLargo FolgaNaRaiz(const TQuebra& q, const TCorteExato& corte) {
  TInteiroLargo folga = TInteiroLargo{q.Custo} * corte.Denominador;
  for (const int32_t t : q.Tarefas) folga -= corte.Pesos[static_cast<size_t>(t)];
  return folga;
}

// Under a cut a column is judged by two sums, its slack under the root and its excess over
// the leaf, so a state keeps every prefix that no other beats on both: less slack and more
// excess. Bounds on what the rest of a chain can add drop the prefixes that can no longer end
// within the cut, or above the greatest excess found.
class TAbaixoDoCorte {
 public:
  TAbaixoDoCorte(const TGrafo& grafo, const TPesosExatos& pesos, const TRegras& regras,
                 const TCorteExato& corte)
      : grafo_(grafo),
        pesos_(pesos),
        regras_(regras),
        corte_(corte),
        m_(static_cast<size_t>(grafo.NumTarefas())),
        menor_(grafo.MenorCadeia()),
        maior_(grafo.MaiorCadeia()),
        por_custo_(pesos.Inviavel ? 0 : pesos.Denominador),
        por_custo_raiz_(corte.Denominador) {}

  std::optional<TQuebra> Procurar() {
    Arcos();
    Limitar();
    const size_t estados = (static_cast<size_t>(maior_) + 2) * m_ * Restos;
    frentes_.assign(estados, {});
    for (size_t v = 0; v < m_; ++v)
      if (grafo_.BuscaDe(static_cast<int32_t>(v)) >= 0 && regras_.Antes[v] < 0)
        Juntar(TLugares{m_}(1, v, 0),
               {por_custo_raiz_ * Custo(v) - corte_.Pesos[v],
                pesos_.Pesos[v] - por_custo_ * Custo(v), static_cast<int32_t>(v), -1},
               pior_);
    for (size_t v = 0; v < m_; ++v)
      for (uint32_t l = 1; l <= maior_; ++l)
        for (size_t r = 0; r < Restos; ++r) Estender(v, l, r);
    if (onde_ < 0) return std::nullopt;

    std::vector<int32_t> tarefas;
    for (int64_t i = onde_; i >= 0; i = rotulos_[static_cast<size_t>(i)].Pai)
      tarefas.push_back(rotulos_[static_cast<size_t>(i)].Tarefa);
    std::reverse(tarefas.begin(), tarefas.end());
    TQuebra q = Quebra(grafo_, pesos_, regras_, tarefas, pior_);
    if (FolgaNaRaiz(q, corte_) > corte_.Folga)
      throw std::logic_error(
          Formatar("a coluna %lld passa do corte da raiz", static_cast<long long>(q.Numero)));
    return q;
  }

 private:
  struct TArco {
    int32_t Destino;
    int64_t Folga;
    TInteiroLargo Peso;
  };
  struct TRotulo {
    TInteiroLargo Folga, Excesso;
    int32_t Tarefa;
    int64_t Pai;
  };

  // States by length, task and idle remainder, one after another.
  struct TLugares {
    size_t M;
    size_t operator()(uint32_t l, size_t v, size_t r) const {
      return (static_cast<size_t>(l) * M + v) * Restos + r;
    }
  };
  TInteiroLargo Custo(size_t t) const {
    return TInteiroLargo{grafo_.CustoDaTarefa(static_cast<int32_t>(t))};
  }

  // The arcs the pairs allow, with their gaps and weights, worked out once.
  void Arcos() {
    arcos_.assign(m_, {});
    for (size_t v = 0; v < m_; ++v)
      for (const int32_t w : grafo_.Sucessores()[v]) {
        const auto vi = static_cast<int32_t>(v);
        if (regras_.Permite(vi, w))
          arcos_[v].push_back(
              {w, grafo_.MinutoDoInicio(w) - grafo_.MinutoDoFim(vi), regras_.Peso(vi, w)});
      }
  }

  // From the last length back: the least slack and the most excess the rest of a chain can
  // add, ending included; none (flagged) when the state cannot end at all.
  void Limitar() {
    const uint32_t menor = menor_, maior = maior_;
    const TLugares lugar{m_};
    const TInteiroLargo por_custo = por_custo_, por_custo_raiz = por_custo_raiz_;
    const size_t estados = (static_cast<size_t>(maior) + 2) * m_ * Restos;
    menor_folga_.assign(estados, 0);
    maior_excesso_.assign(estados, 0);
    termina_.assign(estados, 0);
    // Through local pointers: a byte stored may alias anything, members included.
    TInteiroLargo* const menor_folga = menor_folga_.data();
    TInteiroLargo* const maior_excesso = maior_excesso_.data();
    uint8_t* const termina = termina_.data();
    const int64_t* const pesos = pesos_.Pesos.data();
    const int64_t* const pesos_raiz = corte_.Pesos.data();
    for (uint32_t l = maior; l >= 1; --l)
      for (size_t v = m_; v-- > 0;) {
        if (l >= menor && regras_.Depois[v] < 0)
          for (size_t r = 0; r < Restos; ++r) {
            menor_folga[lugar(l, v, r)] = por_custo_raiz * CustoFixoDaColuna;
            maior_excesso[lugar(l, v, r)] = -por_custo * CustoFixoDaColuna;
            termina[lugar(l, v, r)] = 1;
          }
        if (l == maior) continue;
        for (const TArco& a : arcos_[v]) {
          const auto wi = static_cast<size_t>(a.Destino);
          const TInteiroLargo ganho = TInteiroLargo{pesos[wi]} + a.Peso;
          const TInteiroLargo custo = Custo(wi);
          for (size_t r = 0; r < Restos; ++r) {
            const int64_t ociosos = static_cast<int64_t>(r) + a.Folga;
            const size_t ali = lugar(l + 1, wi, static_cast<size_t>(ociosos % MinutosPorEncargo));
            if (termina[ali] == 0) continue;
            const size_t aqui = lugar(l, v, r);
            const TInteiroLargo encargo = custo + EncargoOciosoInteiro(ociosos);
            const TInteiroLargo folga =
                por_custo_raiz * encargo - pesos_raiz[wi] + menor_folga[ali];
            const TInteiroLargo excesso = ganho - por_custo * encargo + maior_excesso[ali];
            if (termina[aqui] == 0 || folga < menor_folga[aqui]) menor_folga[aqui] = folga;
            if (termina[aqui] == 0 || excesso > maior_excesso[aqui]) maior_excesso[aqui] = excesso;
            termina[aqui] = 1;
          }
        }
      }
  }

  // Keeps `novo` at `estado` unless it cannot end within the cut, cannot pass `pior`, the
  // greatest excess found, or another prefix there beats it on both sums; drops those it beats.
  void Juntar(size_t estado, const TRotulo& novo, TInteiroLargo pior) {
    if (termina_[estado] == 0 || novo.Folga + menor_folga_[estado] > corte_.Folga ||
        novo.Excesso + maior_excesso_[estado] <= pior)
      return;
    std::vector<int64_t>& frente = frentes_[estado];
    for (const int64_t i : frente) {
      const TRotulo& r = rotulos_[static_cast<size_t>(i)];
      if (r.Folga <= novo.Folga && r.Excesso >= novo.Excesso) return;
    }
    std::erase_if(frente, [&](int64_t i) {
      const TRotulo& r = rotulos_[static_cast<size_t>(i)];
      return novo.Folga <= r.Folga && novo.Excesso >= r.Excesso;
    });
    frente.push_back(static_cast<int64_t>(rotulos_.size()));
    rotulos_.push_back(novo);
  }

  // Each prefix of the state (task v, length l, idle remainder r): ended there as a column,
  // and taken on along every arc out of v; then the state's front is let go.
  void Estender(size_t v, uint32_t l, size_t r) {
    // Locals, as in Limitar; the greatest excess is stored back once.
    const TLugares lugar{m_};
    const TInteiroLargo por_custo = por_custo_, por_custo_raiz = por_custo_raiz_;
    TInteiroLargo pior = pior_;
    const size_t aqui = lugar(l, v, r);
    for (const int64_t i : frentes_[aqui]) {
      const TRotulo rotulo = rotulos_[static_cast<size_t>(i)];
      if (l >= menor_ && regras_.Depois[v] < 0 &&
          rotulo.Folga + por_custo_raiz * CustoFixoDaColuna <= corte_.Folga &&
          rotulo.Excesso - por_custo * CustoFixoDaColuna > pior) {
        pior = rotulo.Excesso - por_custo * CustoFixoDaColuna;
        onde_ = i;
      }
      if (l == maior_) continue;
      for (const TArco& a : arcos_[v]) {
        const auto wi = static_cast<size_t>(a.Destino);
        const int64_t ociosos = static_cast<int64_t>(r) + a.Folga;
        const TInteiroLargo encargo = Custo(wi) + EncargoOciosoInteiro(ociosos);
        Juntar(lugar(l + 1, wi, static_cast<size_t>(ociosos % MinutosPorEncargo)),
               {rotulo.Folga + por_custo_raiz * encargo - corte_.Pesos[wi],
                rotulo.Excesso + pesos_.Pesos[wi] + a.Peso - por_custo * encargo, a.Destino, i},
               pior);
      }
    }
    pior_ = pior;
    frentes_[aqui] = {};
  }

  const TGrafo& grafo_;
  const TPesosExatos& pesos_;
  const TRegras& regras_;
  const TCorteExato& corte_;
  const size_t m_;
  const uint32_t menor_, maior_;
  const TInteiroLargo por_custo_, por_custo_raiz_;
  std::vector<std::vector<TArco>> arcos_;
  std::vector<TInteiroLargo> menor_folga_, maior_excesso_;  // by state, from Limitar
  std::vector<uint8_t> termina_;
  std::vector<TRotulo> rotulos_;
  std::vector<std::vector<int64_t>> frentes_;  // by state: the prefixes kept there
  TInteiroLargo pior_ = 0;                     // only an excess above 0 breaks
  int64_t onde_ = -1;
};

// Over every column the pairs allow: one state per length, task and idle remainder.
std::optional<TQuebra> SemCorte(const TGrafo& grafo, const TPesosExatos& pesos,
                                const TRegras& regras) {
  const auto m = static_cast<size_t>(grafo.NumTarefas());
  const uint32_t menor = grafo.MenorCadeia(), maior = grafo.MaiorCadeia();
  // By length, task and idle remainder: the most that a chain's numerators exceed its cost
  // so far times the denominator, and where it came from.
  const TInteiroLargo por_custo = pesos.Inviavel ? 0 : pesos.Denominador;
  const auto lugar = [m](uint32_t l, size_t v, size_t r) {
    return (static_cast<size_t>(l) * m + v) * Restos + r;
  };
  const size_t estados = (static_cast<size_t>(maior) + 1) * m * Restos;
  std::vector<TInteiroLargo> valor(estados, 0);
  std::vector<uint8_t> visto(estados, 0);
  std::vector<int64_t> veio(estados, -1);
  const auto peso = [&](size_t t) { return TInteiroLargo{pesos.Pesos[t]}; };
  const auto custo = [&](size_t t) {
    return TInteiroLargo{grafo.CustoDaTarefa(static_cast<int32_t>(t))};
  };

  for (size_t v = 0; v < m; ++v)
    if (grafo.BuscaDe(static_cast<int32_t>(v)) >= 0 && regras.Antes[v] < 0) {
      valor[lugar(1, v, 0)] = peso(v) - por_custo * custo(v);
      visto[lugar(1, v, 0)] = 1;
    }

  bool quebrou = false;
  TInteiroLargo pior = 0;
  size_t onde = 0;
  for (size_t v = 0; v < m; ++v) {
    for (uint32_t l = 1; l <= maior; ++l)
      for (size_t r = 0; r < Restos; ++r) {
        const size_t aqui = lugar(l, v, r);
        if (visto[aqui] == 0 || l < menor || regras.Depois[v] >= 0) continue;
        const TInteiroLargo excesso = valor[aqui] - por_custo * CustoFixoDaColuna;
        if (excesso > 0 && (!quebrou || excesso > pior)) {
          quebrou = true;
          pior = excesso;
          onde = aqui;
        }
      }
    for (const int32_t w : grafo.Sucessores()[v]) {
      const auto vi = static_cast<int32_t>(v);
      const auto wi = static_cast<size_t>(w);
      if (!regras.Permite(vi, w)) continue;
      const TInteiroLargo ganho = peso(wi) - por_custo * custo(wi) + regras.Peso(vi, w);
      const int64_t folga = grafo.MinutoDoInicio(w) - grafo.MinutoDoFim(vi);
      for (uint32_t l = 1; l < maior; ++l)
        for (size_t r = 0; r < Restos; ++r) {
          const size_t aqui = lugar(l, v, r);
          if (visto[aqui] == 0) continue;
          const auto ociosos = static_cast<int64_t>(r) + folga;
          const size_t ali = lugar(l + 1, wi, static_cast<size_t>(ociosos % MinutosPorEncargo));
          const TInteiroLargo novo =
              valor[aqui] + ganho - por_custo * EncargoOciosoInteiro(ociosos);
          if (visto[ali] == 0 || novo > valor[ali]) {
            valor[ali] = novo;
            visto[ali] = 1;
            veio[ali] = static_cast<int64_t>(aqui);
          }
        }
    }
  }
  if (!quebrou) return std::nullopt;

  std::vector<int32_t> tarefas;
  for (auto i = static_cast<int64_t>(onde); i >= 0; i = veio[static_cast<size_t>(i)])
    tarefas.push_back(static_cast<int32_t>(static_cast<size_t>(i) / Restos % m));
  std::reverse(tarefas.begin(), tarefas.end());
  return Quebra(grafo, pesos, regras, std::move(tarefas), pior);
}

}  // namespace

std::optional<TQuebra> ColunaQueQuebra(const TGrafo& grafo, const TPesosExatos& pesos,
                                       const TCorteExato* corte) {
  const auto m = static_cast<size_t>(grafo.NumTarefas());
  if (pesos.Pesos.size() != m)
    throw EVorel(Formatar("ha %zu pesos para %zu tarefas", pesos.Pesos.size(), m));
  if (pesos.Denominador < 1) throw EVorel("o denominador dos pesos deve ser ao menos 1");
  if (corte != nullptr && corte->Pesos.size() != m)
    throw EVorel(Formatar("ha %zu pesos na raiz para %zu tarefas", corte->Pesos.size(), m));
  if (corte != nullptr && corte->Denominador < 1)
    throw EVorel("o denominador dos pesos da raiz deve ser ao menos 1");
  const TRegras regras = Regras(pesos, m);
  if (grafo.MenorCadeia() > grafo.MaiorCadeia() || m == 0) return std::nullopt;
  // Weights that no column breaks hold within any cut, and the column breaking them the most,
  // when within the cut, is also the most among those within it: the pass with two sums runs
  // only when neither settles it.
  std::optional<TQuebra> q = SemCorte(grafo, pesos, regras);
  if (!q || corte == nullptr) return q;
  if (FolgaNaRaiz(*q, *corte) <= corte->Folga) return q;
  return TAbaixoDoCorte(grafo, pesos, regras, *corte).Procurar();
}

std::string TextoDaQuebra(const TQuebra& q, const TPesosExatos& pesos) {
  std::string tarefas;
  for (const int32_t t : q.Tarefas) tarefas += Formatar("%s%d", tarefas.empty() ? "" : " ", t + 1);
  // Recovers the sum of the weights from the excess. An excess of 30 with cost 900 and denominator
  // 10 prints as 9030/10, above the cost 900.
  const TInteiroLargo soma =
      q.Excesso + (pesos.Inviavel ? 0 : TInteiroLargo{q.Custo} * pesos.Denominador);
  return Formatar("a coluna %lld (tarefas %s) quebra os pesos: eles somam %s/%lld, acima %s",
                  static_cast<long long>(q.Numero), tarefas.c_str(), Decimal(soma).c_str(),
                  static_cast<long long>(pesos.Denominador),
                  pesos.Inviavel ? "de 0" : Formatar("do custo %d", q.Custo).c_str());
}

}  // namespace vorel
