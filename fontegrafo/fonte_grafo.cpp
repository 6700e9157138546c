/*
 * Prices, stores and checks a solve's columns straight from the connection graph, where a column
 * is a chain of tasks known by its number. The solver speaks in rows and the graph in tasks
 * counted from 0, so requests are translated by NoGrafo and answers by Achadas, through two index
 * tables the constructor fills. Ler must run before the stored pool is read, as it builds raiz_
 * and numeros_ together. Precificar answers a node's requests by labelling; Conferir tests a
 * leaf's exact weights in integers and returns to the labelling only to gather more chains to
 * mend.
 */
#include "fontegrafo/fonte_grafo.h"

#include <algorithm>
#include <cmath>

#include "common/erro.h"
#include "grafo/conferencia.h"
#include "grafo/grafo.h"
#include "grafo/precos.h"

namespace vorel {
namespace {

// Columns a leaf's check mends at most per pass, besides the one the integer check finds: the
// chains the labelling finds at or past their bound under the leaf's weights.
constexpr size_t PertoDoLimite = 100'000;

// The pricing request of a node, in the graph's terms: weights by task, pairs by task, the
// columns excluded.
struct TPedidoNoGrafo {
  std::vector<double> Pesos;
  std::vector<TSeguida> Seguidas;
  // Empty when no task is barred, otherwise one flag per task.
  std::vector<uint8_t> Proibidas;
};

class TFonteDoGrafo final : public TFonteDeColunas {
 public:
  // The two tables are inverses, except that tarefa_da_linha_ holds task numbers from 1 and
  // linha_da_tarefa_ is indexed from 0. If columns hold tasks 0, 2 and 3 of four, they become {1,
  // 3, 4} and {0, -1, 1, 2}; -1 marks a task without a row.
  TFonteDoGrafo(const TParametrosInstancia& p) : grafo_(p), precos_(grafo_) {
    linha_da_tarefa_.assign(static_cast<size_t>(grafo_.NumTarefas()), -1);
    for (const int32_t t : grafo_.TarefasNasColunas()) {
      linha_da_tarefa_[static_cast<size_t>(t)] = static_cast<int32_t>(tarefa_da_linha_.size());
      tarefa_da_linha_.push_back(t + 1);
    }
  }

  bool Ler(TModelo, const TControle& controle) override;
  int64_t NumColunas() const override { return grafo_.NumColunas(); }
  int32_t NumTarefas() const override { return grafo_.NumTarefas(); }
  const std::vector<int32_t>& TarefaDaLinha() const override { return tarefa_da_linha_; }
  TFigurasDaFonte Figuras() const override {
    TFigurasDaFonte f;
    int64_t arcos = 0;
    for (const auto& s : grafo_.Sucessores()) arcos += static_cast<int64_t>(s.size());
    f.Bytes = static_cast<int64_t>(precos_.Bytes()) + static_cast<int64_t>(sizeof(int32_t)) * arcos +
              int64_t{256} * NumTarefas() + raiz_.Bytes() +
              static_cast<int64_t>(sizeof(int64_t) * numeros_.size());
    f.MenorColuna = static_cast<int32_t>(std::max<uint32_t>(grafo_.MenorCadeia(), 1));
    // Stays 0 until Ler has priced under zero weights, and also when that pass finds no chain.
    f.MenorCusto = menor_custo_;
    f.Nome = Formatar("o grafo de %d tarefas", NumTarefas());
    return f;
  }
  const TColunasCompactas& Guardadas() const override { return raiz_; }
  int64_t NumeroDaGuardada(int64_t j) const override { return numeros_[static_cast<size_t>(j)]; }

  TColunasAchadas Precificar(const TPedidoDeColunas& pedido, const TControle& controle) override;
  // The reduced cost is given as 0 because no weights are at hand here.
  TColunaAchada Coluna(int64_t numero) const override {
    const std::vector<int32_t> cadeia = grafo_.Cadeia(numero);
    return {0, numero, grafo_.Custo(cadeia), Linhas(cadeia)};
  }
  TConferencia Conferir(const TFolha& folha, const TRegrasDoNo& regras, const TCorteDaRaiz* corte,
                        std::vector<TColunaAchada>& acima, const TControle& controle) override;

 private:
  // Rows come out in the chain's order, not sorted. Each task must have a row: the -1 of a task
  // without one would not survive the cast to uint16_t.
  std::vector<uint16_t> Linhas(const std::vector<int32_t>& tarefas) const {
    std::vector<uint16_t> ls;
    for (const int32_t t : tarefas)
      ls.push_back(static_cast<uint16_t>(linha_da_tarefa_[static_cast<size_t>(t)]));
    return ls;
  }
  int32_t Tarefa(int32_t linha) const { return tarefa_da_linha_[static_cast<size_t>(linha)] - 1; }
  // The node's rules as the labelling takes them, the weights `por_linha` (rows, then the
  // rules' extra rows) spread onto tasks; the tasks no column holds weigh 0.
  TPedidoNoGrafo NoGrafo(std::span<const double> por_linha, const TRegrasDoNo& regras) const;
  std::vector<TColunaAchada> Achadas(const TRespostaPrecos& r) const {
    std::vector<TColunaAchada> a;
    a.reserve(r.Cadeias.size());
    for (const TCadeiaPrecificada& c : r.Cadeias)
      a.push_back({c.CustoReduzido, c.Numero, grafo_.Custo(c.Tarefas), Linhas(c.Tarefas)});
    return a;
  }
  // A pass with no node rules and no exclusions, for Ler alone. It hands over no stop function, so
  // Ler looks at the control between passes.
  TRespostaPrecos Pedir(std::span<const double> pesos_por_tarefa, size_t quantas) {
    TPedidoPrecos p;
    p.Pesos = pesos_por_tarefa;
    p.Quantas = quantas;
    p.Desempatar = false;
    p.Fios = 1;
    return precos_.Precificar(p);
  }

  // Declared before precos_, which is constructed from it: members are initialised in this order.
  TGrafo grafo_;
  TPrecificadorGrafo precos_;
  std::vector<int32_t> tarefa_da_linha_, linha_da_tarefa_;
  TColunasCompactas raiz_;       // the first pool
  std::vector<int64_t> numeros_;  // its columns' numbers, ascending
  int32_t menor_custo_ = 0;
};

// The cheapest chains under weights that favour long ones, then the cheapest through each task
// no such chain holds: a pool that covers every row.
bool TFonteDoGrafo::Ler(TModelo, const TControle& controle) {
  controle.Registrar("%lld colunas, %d tarefas no modelo (%d na instancia), do grafo",
                     static_cast<long long>(NumColunas()), NumLinhas(), NumTarefas());
  if (NumLinhas() == 0) return true;
  const std::vector<double> zero(static_cast<size_t>(NumTarefas()), 0.0);
  // With zero weights a chain's reduced cost is its plain cost, so the single chain asked for is
  // the cheapest.
  const TRespostaPrecos barata = Pedir(zero, 1);
  menor_custo_ = barata.Cadeias.empty() ? 0 : barata.Cadeias.front().Custo;
  std::vector<double> pesos(static_cast<size_t>(NumTarefas()));
  // Each task pays back its own cost and 400 more, so a chain of three gains 1200 against whatever
  // else its column costs.
  for (int32_t t = 0; t < NumTarefas(); ++t)
    pesos[static_cast<size_t>(t)] = grafo_.CustoDaTarefa(t) + 400.0;
  std::vector<TColunaAchada> pool = Achadas(Pedir(pesos, 20 * static_cast<size_t>(NumLinhas())));
  std::vector<uint8_t> coberta(tarefa_da_linha_.size(), 0);
  for (const TColunaAchada& c : pool)
    for (const uint16_t l : c.Linhas) coberta[l] = 1;
  for (size_t l = 0; l < coberta.size(); ++l) {
    // A stop skips the remaining rows but not the assembly below; the pool may then leave rows
    // uncovered, and the final return reports false.
    if (coberta[l] || controle.Parar()) continue;
    std::vector<double> so(pesos.size(), 0.0);
    // One task outweighs ordinary costs by far, so the best chain is the cheapest of those through
    // it. Its other rows are marked too, which saves them a pass of their own.
    so[static_cast<size_t>(tarefa_da_linha_[l] - 1)] = 1e7;
    for (TColunaAchada& c : Achadas(Pedir(so, 1))) {
      for (const uint16_t r : c.Linhas) coberta[r] = 1;
      pool.push_back(std::move(c));
    }
  }
  // numeros_ is filled in the order this call leaves, and has to be ascending.
  UmaVezCada(pool);
  std::vector<TPedacoDeColunas> pedacos(1);
  // One loop feeds both, so that position j in raiz_ and in numeros_ means the same chain, as
  // NumeroDaGuardada expects.
  for (const TColunaAchada& c : pool) {
    pedacos[0].Acrescentar(c.Custo, c.Linhas);
    numeros_.push_back(c.J);
  }
  raiz_ = MontarColunas(NumTarefas(), tarefa_da_linha_, pedacos, controle.Fios());
  controle.Registrar("grafo: piscina inicial de %lld colunas",
                     static_cast<long long>(raiz_.NumColunas()));
  return !controle.Parar();
}

TPedidoNoGrafo TFonteDoGrafo::NoGrafo(std::span<const double> por_linha,
                                      const TRegrasDoNo& regras) const {
  TPedidoNoGrafo p;
  const int32_t m = NumLinhas();
  p.Pesos.assign(static_cast<size_t>(NumTarefas()), 0.0);
  // A weight list shorter than the rows is accepted: the rows it does not reach weigh 0.
  for (int32_t l = 0; l < m && static_cast<size_t>(l) < por_linha.size(); ++l)
    p.Pesos[static_cast<size_t>(Tarefa(l))] = por_linha[static_cast<size_t>(l)];
  for (const auto& [a, b] : regras.Proibidas())
    p.Seguidas.push_back({Tarefa(a), Tarefa(b), TSeguida::TRegra::Proibida, 0});
  for (const auto& [a, b] : regras.Forcadas())
    p.Seguidas.push_back({Tarefa(a), Tarefa(b), TSeguida::TRegra::Forcada, 0});
  for (const size_t k : regras.SeguidasComPeso()) {
    const TDecisao& d = regras.Extras()[k];
    // Extra rows follow the m task rows: with m = 300, extra 2 has its weight at position 302.
    const size_t i = static_cast<size_t>(m) + k;
    p.Seguidas.push_back({Tarefa(d.A), Tarefa(d.B), TSeguida::TRegra::Livre,
                          i < por_linha.size() ? por_linha[i] : 0.0});
  }
  // In the covering form a task already taken may be covered again, so nothing is barred.
  if (!regras.Cobertura()) {
    for (int32_t l = 0; l < m; ++l) {
      if (!regras.Tomada(static_cast<uint16_t>(l))) continue;
      if (p.Proibidas.empty()) p.Proibidas.assign(static_cast<size_t>(NumTarefas()), 0);
      p.Proibidas[static_cast<size_t>(Tarefa(l))] = 1;
    }
  }
  return p;
}

TColunasAchadas TFonteDoGrafo::Precificar(const TPedidoDeColunas& pedido, const TControle& controle) {
  TColunasAchadas r;
  if (NumLinhas() == 0) return r;
  // Stands in for a request without rules; static, so the reference outlives the branch that picks
  // it.
  static const TRegrasDoNo nenhuma;
  const TRegrasDoNo& regras = pedido.Regras != nullptr ? *pedido.Regras : nenhuma;
  const TPedidoNoGrafo no = NoGrafo(pedido.Pesos, regras);
  TPedidoPrecos p;
  p.Pesos = no.Pesos;
  p.SemCusto = pedido.Farkas;
  p.Quantas = pedido.Quantas;
  p.Limite = pedido.Limite;
  p.Seguidas = no.Seguidas;
  p.Proibidas = no.Proibidas;
  p.Desempatar = false;
  p.Fios = 1;
  p.MaxBytes = pedido.MaxBytes;
  // The binary search needs this list in ascending order.
  const auto& fora = regras.Excluidas();
  p.Excluir = [&](int64_t n) {
    return (pedido.Excluir && pedido.Excluir(n)) ||
           (!fora.empty() && std::binary_search(fora.begin(), fora.end(), n));
  };
  p.Parar = [&controle] { return controle.Parar(); };
  const TRespostaPrecos resposta = precos_.Precificar(p);
  r.Colunas = Achadas(resposta);
  r.Menor = resposta.Menor;
  r.Cortada = resposta.Cortada;
  // A column a side-1 decision names is no cheaper in the walk, which knows no weight for it:
  // it is in the master, where its extra row counts.
  return r;
}

// The leaf's weights checked by the verifier's integer pass over every chain; while a chain
// breaks them, it and every chain the labelling finds at or past its bound under them are
// handed back to be mended.
TConferencia TFonteDoGrafo::Conferir(const TFolha& folha, const TRegrasDoNo& regras,
                                     const TCorteDaRaiz* corte, std::vector<TColunaAchada>& acima,
                                     const TControle& controle) {
  // The control is read here and then only by the labelling below; the integer pass does not
  // receive it. Once a breaking chain is found, a stop can shorten the list but the answer remains
  // Invalido.
  if (controle.Parar()) return TConferencia::Parado;
  const bool inviavel = folha.Prova == TProva::Inviavel;
  TPesosExatos p;
  p.Denominador = folha.Denominador;
  // These weights go by task already, unlike those of a pricing request, which go by row and need
  // NoGrafo.
  p.Pesos = folha.Pesos;
  p.Inviavel = inviavel;
  for (const auto& [a, b] : regras.Proibidas())
    p.Seguidas.push_back({Tarefa(a), Tarefa(b), TSeguidaExata::TRegra::Proibida, 0});
  for (const auto& [a, b] : regras.Forcadas())
    p.Seguidas.push_back({Tarefa(a), Tarefa(b), TSeguidaExata::TRegra::Forcada, 0});
  // Lines the branch weights up with Extras(), whose k-th entry belongs to the k-th decision that
  // has an extra row: side 1, and either of type Coluna or in the covering form. Take a side-1
  // pair, a side-0 column and a side-1 column: partitioning gives slot 0 to the third; covering
  // gives slot 0 to the first and slot 1 to the third.
  std::vector<int64_t> pesos_extras(regras.Extras().size(), 0);
  size_t extra = 0;
  for (size_t k = 0; k < folha.Ramos.size() && k < regras.Decisoes().size(); ++k) {
    const TDecisao& d = regras.Decisoes()[k];
    if (!d.Lado || (d.Tipo != TDecisao::TTipo::Coluna && !regras.Cobertura())) continue;
    if (extra < pesos_extras.size()) pesos_extras[extra++] = folha.Ramos[k].Peso;
  }
  for (const size_t k : regras.SeguidasComPeso()) {
    const TDecisao& d = regras.Extras()[k];
    p.Seguidas.push_back({Tarefa(d.A), Tarefa(d.B), TSeguidaExata::TRegra::Livre, pesos_extras[k]});
  }
  std::optional<TCorteExato> corte_exato;
  if (corte != nullptr)
    corte_exato = TCorteExato{corte->Raiz->Denominador, corte->Raiz->Pesos, corte->Folga};
  const std::optional<TQuebra> q = ColunaQueQuebra(grafo_, p, corte_exato ? &*corte_exato : nullptr);
  if (!q) return TConferencia::Valido;
  const auto& fora = regras.Excluidas();
  // The integer pass knows no column by number: one a decision names cannot be told apart.
  if (std::binary_search(fora.begin(), fora.end(), q->Numero)) return TConferencia::Invalido;
  acima.push_back({0, q->Numero, q->Custo, Linhas(q->Tarefas)});
  std::vector<double> y(static_cast<size_t>(NumTarefas()));
  // The labelling works in doubles, so the exact fractions are divided out: 750 over a denominator
  // of 1000 becomes 0.75. The verdict is already settled in integers, and rounding affects only
  // which further chains are gathered.
  for (size_t t = 0; t < y.size(); ++t)
    y[t] = static_cast<double>(folha.Pesos[t]) / static_cast<double>(folha.Denominador);
  std::vector<TSeguida> seguidas;
  for (const TSeguidaExata& s : p.Seguidas)
    seguidas.push_back({s.A, s.B, static_cast<TSeguida::TRegra>(s.Regra),
                        static_cast<double>(s.Peso) / static_cast<double>(folha.Denominador)});
  TPedidoPrecos perto;
  perto.Pesos = y;
  perto.SemCusto = inviavel;
  perto.Quantas = PertoDoLimite;
  // Slightly above zero, to take in chains that sit at their bound but come out a little off it in
  // doubles.
  perto.Limite = 1e-6;
  perto.Seguidas = seguidas;
  perto.Desempatar = false;
  perto.Fios = 1;
  perto.Excluir = [&](int64_t n) {
    // The chain found by the integer pass is already in `acima` and would otherwise be handed back
    // twice.
    return n == q->Numero || (!fora.empty() && std::binary_search(fora.begin(), fora.end(), n));
  };
  perto.Parar = [&controle] { return controle.Parar(); };
  for (TColunaAchada& c : Achadas(precos_.Precificar(perto))) acima.push_back(std::move(c));
  return TConferencia::Invalido;
}

}  // namespace

// The constructor builds the graph and the row tables; the pool stays empty until Ler is called.
std::unique_ptr<TFonteDeColunas> AbrirFonteDoGrafo(const TParametrosInstancia& parametros) {
  return std::make_unique<TFonteDoGrafo>(parametros);
}

}  // namespace vorel
