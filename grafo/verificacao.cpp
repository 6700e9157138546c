/*
 * Checks a certificate and a solution against the graph, with columns rebuilt from their numbers
 * when needed rather than read from a list. The route class answers one question for the shared
 * check: which columns and tasks exist, what the chosen columns hold, and which column, if one is
 * found, breaks the certificate. A tree proof is tried at its root weights first and then leaf by
 * leaf; other proofs take a single search under their weights. The graph counts tasks from 0,
 * while the certificate's pairs and the results handed back count from 1, so conversions happen at
 * this border.
 */
#include "grafo/verificacao.h"

#include <algorithm>

#include "common/erro.h"
#include "generate/opcoes.h"
#include "grafo/conferencia.h"

namespace vorel {
namespace {

// A column ColunaQueQuebra names, as the check words it.
TQuebraDosPesos DaQuebra(const TQuebra& q, const TPesosExatos& p, TQuebraDosPesos::TOnde onde) {
  TQuebraDosPesos r;
  r.Onde = onde;
  r.Numero = q.Numero;
  for (const int32_t t : q.Tarefas) r.Tarefas.push_back(t + 1);
  r.Custo = q.Custo;
  // The excess is measured over the scaled cost, so adding that back gives the column's whole sum:
  // cost 150, denominator 4 and excess 3 make 603. An infeasibility proof counts costs as 0,
  // leaving the excess alone. The cost is widened before the multiplication.
  r.Soma = q.Excesso + (p.Inviavel ? 0 : TInteiroLargo{q.Custo} * p.Denominador);
  return r;
}

class TRotaDoGrafo : public TRotaDaConferencia {
 public:
  explicit TRotaDoGrafo(const TGrafo& g) : g_(g) {}

  int32_t Tarefas() override { return g_.NumTarefas(); }

  TColunasVistas Ver(const TCertificado* k, const TSolucao* s) override {
    TColunasVistas v;
    v.Colunas = g_.NumColunas();
    // One slot more than the tasks, since they are marked from 1; slot 0 stays 0.
    v.Contidas.assign(static_cast<size_t>(g_.NumTarefas()) + 1, 0);
    for (const int32_t t : g_.TarefasNasColunas()) v.Contidas[static_cast<size_t>(t) + 1] = 1;
    if (s != nullptr)
      for (const int64_t n : s->Colunas) {
        // Leaves at the first number past the last column, which relies on the numbers coming in
        // ascending order.
        if (n > g_.NumColunas()) break;
        TColunaEscolhida c{n, g_.Cadeia(n), 0};
        // The cost must be taken before the loop below shifts the tasks to count from 1.
        c.Custo = g_.Custo(c.Tarefas);
        for (int32_t& t : c.Tarefas) ++t;
        v.Escolhidas.push_back(std::move(c));
      }
    if (k != nullptr) v.Quebra = k->Prova == TProva::Arvore ? NaArvore(*k) : NosPesos(*k);
    return v;
  }

 private:
  std::optional<TQuebraDosPesos> NosPesos(const TCertificado& k) const {
    TPesosExatos p;
    p.Denominador = k.Denominador;
    p.Pesos = k.Pesos;
    p.Inviavel = k.Prova == TProva::Inviavel;
    const std::optional<TQuebra> q = ColunaQueQuebra(g_, p);
    if (!q) return std::nullopt;
    return DaQuebra(*q, p, TQuebraDosPesos::TOnde::Pesos);
  }

  std::optional<TQuebraDosPesos> NaArvore(const TCertificado& k) const {
    std::optional<TCorteExato> corte;
    if (!k.Pesos.empty()) {
      TPesosExatos p;
      p.Denominador = k.Denominador;
      p.Pesos = k.Pesos;
      if (const auto q = ColunaQueQuebra(g_, p))
        return DaQuebra(*q, p, TQuebraDosPesos::TOnde::Raiz);
      // Reached only when no column breaks the root weights; the leaves then use these as a cut on
      // the columns they must answer for.
      corte = TCorteExato{k.Denominador, k.Pesos, FolgaDoCorte(k)};
    }
    for (size_t i = 0; i < k.Folhas.size(); ++i)
      if (auto q = NaFolha(k, i, corte ? &*corte : nullptr)) {
        q->Onde = TQuebraDosPesos::TOnde::Folha;
        q->Folha = i;
        return q;
      }
    return std::nullopt;
  }

  // The leaf's follow-on pairs become the pass's forbidden, forced or free pairs; the columns
  // its decisions name are weighed one by one, with the leaf's own rule.
  std::optional<TQuebraDosPesos> NaFolha(const TCertificado& k, size_t i,
                                         const TCorteExato* corte) const {
    const TFolha& f = k.Folhas[i];
    TPesosExatos p;
    p.Denominador = f.Denominador;
    p.Pesos = f.Pesos;
    p.Inviavel = f.Prova == TProva::Inviavel;
    std::vector<int64_t> nomeadas;
    for (const TRamo& r : f.Ramos) {
      if (r.Tipo == TRamo::TTipo::Coluna) {
        nomeadas.push_back(r.A);
        continue;
      }
      TSeguidaExata s;
      s.A = static_cast<int32_t>(r.A - 1);
      s.B = static_cast<int32_t>(r.B - 1);
      // Side 0 forbids the pair in either model. Side 1 forces it in a partition but only adds its
      // weight in a covering.
      s.Regra = !r.Lado                          ? TSeguidaExata::TRegra::Proibida
                : k.Modelo == TModelo::Cobertura ? TSeguidaExata::TRegra::Livre
                                                 : TSeguidaExata::TRegra::Forcada;
      s.Peso = r.Lado ? r.Peso : 0;
      p.Seguidas.push_back(s);
    }
    const TSomaExata folga = k.Pesos.empty() ? 0 : FolgaDoCorte(k);
    for (const int64_t n : nomeadas) {
      // Skips rather than stops, because the named columns follow the leaf's decisions, not number
      // order.
      if (n > g_.NumColunas()) continue;  // no such column: nothing to weigh
      std::vector<int32_t> tarefas = g_.Cadeia(n);
      const int32_t custo = g_.Custo(tarefas);
      for (int32_t& t : tarefas) ++t;
      TSomaExata soma = 0;
      if (ColunaAbaixoDoCorte(k, folga, tarefas, custo) &&
          !ColunaRespeitaFolha(f, k.Modelo, n, tarefas, custo)) {
        // Called for the sum it leaves in `soma`; the result is not needed here.
        FolhaPermite(f, k.Modelo, n, tarefas, soma);
        return TQuebraDosPesos{.Numero = n, .Tarefas = tarefas, .Custo = custo, .Soma = soma};
      }
    }
    const std::optional<TQuebra> q = ColunaQueQuebra(g_, p, corte);
    if (!q) return std::nullopt;
    TQuebraDosPesos r = DaQuebra(*q, p, TQuebraDosPesos::TOnde::Folha);
    // The pass weighs a named column without its decision: already weighed above, it may hide
    // another that breaks the leaf.
    r.Nomeada = std::find(nomeadas.begin(), nomeadas.end(), q->Numero) != nomeadas.end();
    return r;
  }

  const TGrafo& g_;
};

}  // namespace

std::unique_ptr<TRotaDaConferencia> RotaDoGrafo(const TGrafo& grafo) {
  return std::make_unique<TRotaDoGrafo>(grafo);
}

TVeredito VerificarPeloGrafo(const TGrafo& g, const TCertificado* k, const TSolucao* s,
                             bool cobertura) {
  TRotaDoGrafo rota(g);
  return ConferirResposta(rota, {s, k, cobertura ? TModelo::Cobertura : TModelo::Particao});
}

std::optional<TInstanciaDaProva> InstanciaDaProva(const TParametrosInstancia& p) {
  // vorel-gera takes the integers only: the texts must be its own.
  const TParametrosInstancia padrao;
  TInstanciaDaProva i;
  i.Nome = NomePadrao(p);
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    // A null integer member marks a text option, which cannot be passed on: one that differs from
    // its default leaves the instance without a description.
    if (e.Inteiro != nullptr)
      i.Opcoes.emplace_back(e.Opcao, p.*e.Inteiro);
    else if (p.*e.Texto != padrao.*e.Texto)
      return std::nullopt;
  }
  return i;
}

}  // namespace vorel
