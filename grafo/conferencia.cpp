#include "grafo/conferencia.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "common/erro.h"

namespace vorel {
namespace {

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
// modulo 100 once the hundreds are charged.
constexpr size_t Restos = 100;

}  // namespace

std::optional<TQuebra> ColunaQueQuebra(const TGrafo& grafo, const TPesosExatos& pesos) {
  const auto m = static_cast<size_t>(grafo.NumTarefas());
  if (pesos.Pesos.size() != m)
    throw EVorel(Formatar("ha %zu pesos para %zu tarefas", pesos.Pesos.size(), m));
  if (pesos.Denominador < 1) throw EVorel("o denominador dos pesos deve ser ao menos 1");
  const uint32_t menor = grafo.MenorCadeia(), maior = grafo.MaiorCadeia();

  std::set<std::pair<int32_t, int32_t>> proibidas;
  std::map<std::pair<int32_t, int32_t>, TInteiroLargo> peso_do_par;
  const auto nenhuma = static_cast<int32_t>(m);  // two forced partners: none fits
  std::vector<int32_t> depois(m, -1), antes(m, -1);
  for (const TSeguidaExata& s : pesos.Seguidas) {
    if (s.A < 0 || static_cast<size_t>(s.A) >= m || s.B < 0 || static_cast<size_t>(s.B) >= m)
      throw EVorel(Formatar("seguida %d %d: as tarefas vao de 1 a %zu", s.A + 1, s.B + 1, m));
    if (s.Regra == TSeguidaExata::TRegra::Proibida) {
      proibidas.insert({s.A, s.B});
      continue;
    }
    peso_do_par[{s.A, s.B}] += s.Peso;
    if (s.Regra == TSeguidaExata::TRegra::Livre) continue;
    int32_t& d = depois[static_cast<size_t>(s.A)];
    d = d < 0 || d == s.B ? s.B : nenhuma;
    int32_t& a = antes[static_cast<size_t>(s.B)];
    a = a < 0 || a == s.A ? s.A : nenhuma;
  }
  if (menor > maior || m == 0) return std::nullopt;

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
    if (grafo.BuscaDe(static_cast<int32_t>(v)) >= 0 && antes[v] < 0) {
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
        if (visto[aqui] == 0 || l < menor || depois[v] >= 0) continue;
        const TInteiroLargo excesso = valor[aqui] - por_custo * 800;
        if (excesso > 0 && (!quebrou || excesso > pior)) {
          quebrou = true;
          pior = excesso;
          onde = aqui;
        }
      }
    for (const int32_t w : grafo.Sucessores()[v]) {
      const auto vi = static_cast<int32_t>(v);
      const auto wi = static_cast<size_t>(w);
      if (proibidas.count({vi, w}) != 0) continue;
      if (depois[v] >= 0 && depois[v] != w) continue;
      if (antes[wi] >= 0 && antes[wi] != vi) continue;
      const auto par = peso_do_par.find({vi, w});
      const TInteiroLargo ganho =
          peso(wi) - por_custo * custo(wi) + (par == peso_do_par.end() ? 0 : par->second);
      const int64_t folga = grafo.MinutoDoInicio(w) - grafo.MinutoDoFim(vi);
      for (uint32_t l = 1; l < maior; ++l)
        for (size_t r = 0; r < Restos; ++r) {
          const size_t aqui = lugar(l, v, r);
          if (visto[aqui] == 0) continue;
          const auto ociosos = static_cast<int64_t>(r) + folga;
          const size_t ali = lugar(l + 1, wi, static_cast<size_t>(ociosos % 100));
          const TInteiroLargo novo = valor[aqui] + ganho - por_custo * (ociosos / 100);
          if (visto[ali] == 0 || novo > valor[ali]) {
            valor[ali] = novo;
            visto[ali] = 1;
            veio[ali] = static_cast<int64_t>(aqui);
          }
        }
    }
  }
  if (!quebrou) return std::nullopt;

  TQuebra q;
  for (auto i = static_cast<int64_t>(onde); i >= 0; i = veio[static_cast<size_t>(i)])
    q.Tarefas.push_back(static_cast<int32_t>(static_cast<size_t>(i) / Restos % m));
  std::reverse(q.Tarefas.begin(), q.Tarefas.end());
  q.Numero = grafo.Numero(q.Tarefas);
  q.Custo = grafo.Custo(q.Tarefas);
  // The column's excess once more, straight from its tasks and the generator's cost.
  TInteiroLargo soma = 0;
  for (size_t k = 0; k < q.Tarefas.size(); ++k) {
    soma += peso(static_cast<size_t>(q.Tarefas[k]));
    if (k == 0) continue;
    const auto par = peso_do_par.find({q.Tarefas[k - 1], q.Tarefas[k]});
    if (par != peso_do_par.end()) soma += par->second;
  }
  q.Excesso = soma - por_custo * q.Custo;
  if (q.Excesso != pior)
    throw std::logic_error(Formatar("a coluna %lld excede os pesos em %s, nao em %s",
                                    static_cast<long long>(q.Numero), Decimal(q.Excesso).c_str(),
                                    Decimal(pior).c_str()));
  return q;
}

std::string TextoDaQuebra(const TQuebra& q, const TPesosExatos& pesos) {
  std::string tarefas;
  for (const int32_t t : q.Tarefas) tarefas += Formatar("%s%d", tarefas.empty() ? "" : " ", t + 1);
  const TInteiroLargo soma =
      q.Excesso + (pesos.Inviavel ? 0 : TInteiroLargo{q.Custo} * pesos.Denominador);
  return Formatar("a coluna %lld (tarefas %s) quebra os pesos: eles somam %s/%lld, acima %s",
                  static_cast<long long>(q.Numero), tarefas.c_str(), Decimal(soma).c_str(),
                  static_cast<long long>(pesos.Denominador),
                  pesos.Inviavel ? "de 0" : Formatar("do custo %d", q.Custo).c_str());
}

}  // namespace vorel
