#include "fontegrafo/fonte_grafo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/erro.h"
#include "fontegrafo/mergulho.h"
#include "grafo/conferencia.h"
#include "grafo/grafo.h"
#include "grafo/precos.h"
#include "grafo/verificacao.h"
#include "solver/certificado.h"
#include "solver/memoria.h"
#include "solver/precos.h"

namespace vorel {
namespace {

constexpr double Infinito = std::numeric_limits<double>::infinity();
constexpr int64_t MiB = int64_t{1} << 20;

// What a chain of the search's set holds: its place in the store and its number, the solve's
// figures over it (reduced costs, the masters' copies), and while the set is gathered the
// labelling's answer and the entries the store is built from.
constexpr int64_t BytesPorCadeiaDaBusca = 512;
// The search's set at its largest.
constexpr int64_t MaisNaBusca = 2'000'000;
// The root's pool and the small labelling walks of its pricing and of the dives.
constexpr int64_t ReservaDoGrafo = 64 * MiB;

// A certificate's exact weights by task, as doubles: what the labelling prices by.
std::vector<double> PesosPorTarefa(const TCertificado& k) {
  std::vector<double> y(k.Pesos.size());
  for (size_t t = 0; t < y.size(); ++t)
    y[t] = static_cast<double>(k.Pesos[t]) / static_cast<double>(k.Denominador);
  return y;
}

// Some columns of the instance held as a store: in number order, over the instance's rows.
struct TConjunto {
  TColunasCompactas Colunas;
  std::vector<int64_t> Numeros;  // ascending

  int64_t Indice(int64_t numero) const {
    const auto i = std::lower_bound(Numeros.begin(), Numeros.end(), numero);
    return i != Numeros.end() && *i == numero ? i - Numeros.begin() : -1;
  }
};

struct TEntrada {
  int64_t Numero = 0;
  int32_t Custo = 0;
  std::vector<uint16_t> Linhas;
};

class TFonteDoGrafo final : public TFonteDeColunas {
 public:
  TFonteDoGrafo(const TParametrosInstancia& p, const TAjustes& a)
      : a_(a), grafo_(p), precos_(grafo_) {
    linha_da_tarefa_.assign(static_cast<size_t>(grafo_.NumTarefas()), -1);
    for (const int32_t t : grafo_.TarefasNasColunas()) {
      linha_da_tarefa_[static_cast<size_t>(t)] = static_cast<int32_t>(tarefa_da_linha_.size());
      tarefa_da_linha_.push_back(t + 1);
    }
  }

  bool Ler(const TControle& controle) override {
    fios_ = controle.Fios();
    controle.Registrar("%lld colunas, %d tarefas no modelo (%d na instancia), do grafo",
                       static_cast<long long>(NumColunas()), NumLinhas(), NumTarefas());
    if (NumLinhas() == 0) return true;
    // The cheapest chains under weights that favour long ones, then the cheapest through
    // each task no such chain holds: a pool that covers every row.
    std::vector<double> pesos(static_cast<size_t>(NumTarefas()));
    for (int32_t t = 0; t < NumTarefas(); ++t)
      pesos[static_cast<size_t>(t)] = grafo_.CustoDaTarefa(t) + 400.0;
    std::vector<TEntrada> novas =
        Entradas(Pedir(pesos, false, 20 * static_cast<size_t>(NumLinhas()), Infinito));
    std::vector<uint8_t> coberta(tarefa_da_linha_.size(), 0);
    for (const TEntrada& e : novas)
      for (const uint16_t l : e.Linhas) coberta[l] = 1;
    for (size_t l = 0; l < coberta.size(); ++l) {
      if (coberta[l] || controle.Parar()) continue;
      std::vector<double> so(pesos.size(), 0.0);
      so[static_cast<size_t>(tarefa_da_linha_[l] - 1)] = 1e7;
      for (TEntrada& e : Entradas(Pedir(so, false, 1, Infinito))) {
        for (const uint16_t r : e.Linhas) coberta[r] = 1;
        novas.push_back(std::move(e));
      }
    }
    Acrescentar(raiz_, std::move(novas));
    controle.Registrar("grafo: piscina inicial de %lld colunas",
                       static_cast<long long>(raiz_.Colunas.NumColunas()));
    return !controle.Parar();
  }
  int64_t NumColunas() const override { return grafo_.NumColunas(); }
  int32_t NumTarefas() const override { return grafo_.NumTarefas(); }
  const std::vector<int32_t>& TarefaDaLinha() const override { return tarefa_da_linha_; }
  int32_t MenorCusto() const override {
    if (NumColunas() == 0) return 0;
    const std::vector<double> zero(static_cast<size_t>(NumTarefas()), 0.0);
    const TRespostaPrecos r = Pedir(zero, false, 1, Infinito);
    return r.Cadeias.empty() ? 0 : r.Cadeias.front().Custo;
  }
  const TColunasCompactas& Raiz() const override { return raiz_.Colunas; }

  // The graph and its tables, the reserves of the linear and integer steps and of the root,
  // and the least set first; of what is left, a third each to the integer step's set, to the
  // search's chains and to the labelling walk that gathers them (the set held before stays
  // until the new one is built).
  TPlanoDeMemoria Planejar(int64_t orcamento, const TAjustes& a) override {
    TPlanoDeMemoria p;
    p.Orcamento = orcamento;
    const int64_t menor = a.MinColunasInteiro;
    int64_t arcos = 0;
    for (const auto& s : grafo_.Sucessores()) arcos += static_cast<int64_t>(s.size());
    const int64_t grafo = static_cast<int64_t>(precos_.Bytes()) +
                          static_cast<int64_t>(sizeof(int32_t)) * arcos +
                          int64_t{256} * NumTarefas();
    p.Piso = grafo + a.ReservaEmMemoria + ReservaDoGrafo + 3 * menor * BytesPorCadeiaDaBusca;
    if (p.Piso > orcamento)
      throw EMemoria(Formatar("o grafo de %d tarefas: memoria insuficiente: pede ao menos %s, e o "
                              "limite e %s",
                              NumTarefas(), EmMiB(p.Piso, true).c_str(),
                              EmMiB(std::max<int64_t>(orcamento, 0), false).c_str()),
                     NumColunas(), 0, orcamento);
    const int64_t terco = (orcamento - p.Piso) / 3;
    p.ColunasDoInteiro = ColunasDoInteiro(terco, a);
    p.ColunasDaBusca = std::min(MaisNaBusca, menor + terco / BytesPorCadeiaDaBusca);
    mais_na_busca_ = p.ColunasDaBusca;
    bytes_do_passeio_ = static_cast<size_t>(terco + menor * BytesPorCadeiaDaBusca);
    return p;
  }

  TRelaxacao Relaxar(bool cobertura, const TAjustes& a, const TControle& controle) override {
    const size_t por =
        static_cast<size_t>(std::clamp(a.NovasPorPassagemPorLinha * NumLinhas(),
                                       a.NovasPorPassagemMinimo, a.NovasPorPassagemMaximo));
    cobertura_ = cobertura;
    if (cobertura) return RelaxarCobertura(controle);
    TRelaxacao r;
    std::vector<int64_t> iniciais;
    for (int volta = 1;; ++volta) {
      r = ResolverRelaxacao(raiz_.Colunas, cobertura, controle, iniciais);
      for (int64_t& j : r.Usadas) j = raiz_.Numeros[static_cast<size_t>(j)] - 1;
      if (controle.Parar()) {
        r.Completa = false;
        return r;
      }
      const bool fase1 = !r.Viavel;
      const double inicio = controle.Decorrido();
      const TRespostaPrecos achadas =
          Pedir(PorTarefa(r.Duais), fase1, por, -a.Tolerancia * 10, &raiz_);
      controle.Registrar(
          "grafo: precificacao %d (%s) em %.3f s: %zu colunas novas (custo reduzido %.4f), %lld "
          "na piscina",
          volta, fase1 ? "fase 1" : "relaxacao", controle.Decorrido() - inicio,
          achadas.Cadeias.size(),
          achadas.Cadeias.empty() ? 0.0 : achadas.Cadeias.front().CustoReduzido,
          static_cast<long long>(raiz_.Colunas.NumColunas()));
      if (achadas.Cadeias.empty()) {
        relaxadas_.clear();
        for (const int64_t j : r.Usadas) relaxadas_.push_back(j + 1);
        r.Completa = true;
        return r;
      }
      Acrescentar(raiz_, Entradas(achadas));
      iniciais.clear();
      for (const int64_t j : r.Usadas) iniciais.push_back(raiz_.Indice(j + 1));
    }
  }

  std::vector<TColunaAchada> Precificar(std::span<const double> pesos, bool fase1,
                                        std::span<const TRamo> decisoes, double tolerancia,
                                        size_t quantas, const TControle&) const override {
    std::vector<TSeguida> seguidas;
    std::vector<int64_t> fora;
    for (const TRamo& d : decisoes) {
      if (d.Tipo == TRamo::TTipo::Coluna) {
        if (!d.Lado) fora.push_back(d.A);
        continue;
      }
      if (d.A < 1 || d.A > NumTarefas() || d.B < 1 || d.B > NumTarefas()) continue;
      TSeguida s;
      s.A = static_cast<int32_t>(d.A - 1);
      s.B = static_cast<int32_t>(d.B - 1);
      // As the other sources read a decision: side 1 forces the pair in either form.
      s.Regra = d.Lado ? TSeguida::TRegra::Forcada : TSeguida::TRegra::Proibida;
      seguidas.push_back(s);
    }
    std::sort(fora.begin(), fora.end());
    TPedidoPrecos pedido;
    const std::vector<double> por_tarefa = PorTarefa(pesos);
    pedido.Pesos = por_tarefa;
    pedido.SemCusto = fase1;
    pedido.Quantas = quantas;
    pedido.Limite = -tolerancia;
    pedido.Seguidas = seguidas;
    if (!fora.empty())
      pedido.Excluir = [&fora](int64_t n) {
        return std::binary_search(fora.begin(), fora.end(), n);
      };
    pedido.Fios = 1;
    std::vector<TColunaAchada> achadas;
    for (const TCadeiaPrecificada& c : precos_.Precificar(pedido).Cadeias)
      achadas.push_back({c.CustoReduzido, c.Numero, c.Custo, Linhas(c.Tarefas)});
    return achadas;
  }

  std::optional<TCertificado> Certificar(std::span<const double> y, TProva prova, bool cobertura,
                                         const TControle& controle) override {
    auto k = CertificadoExato(raiz_.Colunas, y, prova, cobertura, controle.Fios());
    if (!k || !CertificadoValido(raiz_.Colunas, *k, controle.Fios())) return std::nullopt;
    if (!Corrigir(*k, controle)) return std::nullopt;
    return k;
  }
  TConferencia Conferir(const TCertificado& k, const TControle&) const override {
    return VerificarPeloGrafo(grafo_, &k, nullptr, k.Modelo == TModelo::Cobertura).Valido
               ? TConferencia::Valido
               : TConferencia::Invalido;
  }
  std::optional<TVeredito> VerificarArvore(const TCertificado& k, bool cobertura,
                                           const TSolucao* solucao) const override {
    return VerificarPeloGrafo(grafo_, &k, solucao, cobertura);
  }

  std::optional<std::pair<int64_t, std::vector<int64_t>>> Mergulhar(
      const TCertificado& raiz, int64_t alvo, const TControle& controle) override;
  // The covering form's relaxation on one master kept warm in CLP, priced a few hundred chains
  // a round: re-solving a pool that grows by tens of thousands a pass took minutes at 400 tasks.
  TRelaxacao RelaxarCobertura(const TControle& controle);

  bool ReunirBusca(const TPedidoDaBusca& pedido, const TControle& controle,
                   std::vector<int64_t>& usadas, bool& mudou) override;
  const TColunasCompactas& Busca() const override { return busca_.Colunas; }
  int64_t NumeroNoArquivo(int64_t j) const override {
    return busca_.Numeros[static_cast<size_t>(j)];
  }
  int64_t IndiceNaBusca(int64_t numero) const override { return busca_.Indice(numero); }
  bool BuscaParcial() const override { return true; }

 private:
  // Weights by row spread onto tasks; the tasks no column holds weigh 0.
  std::vector<double> PorTarefa(std::span<const double> por_linha) const {
    std::vector<double> p(static_cast<size_t>(NumTarefas()), 0.0);
    for (size_t l = 0; l < tarefa_da_linha_.size() && l < por_linha.size(); ++l)
      p[static_cast<size_t>(tarefa_da_linha_[l] - 1)] = por_linha[l];
    return p;
  }
  std::vector<uint16_t> Linhas(const std::vector<int32_t>& tarefas) const {
    std::vector<uint16_t> ls;
    for (const int32_t t : tarefas)
      ls.push_back(static_cast<uint16_t>(linha_da_tarefa_[static_cast<size_t>(t)]));
    return ls;
  }
  TRespostaPrecos Pedir(const std::vector<double>& por_tarefa, bool sem_custo, size_t quantas,
                        double limite, const TConjunto* fora = nullptr, bool desempatar = true,
                        size_t max_bytes = 0) const {
    TPedidoPrecos pedido;
    pedido.Desempatar = desempatar;
    pedido.MaxBytes = max_bytes;
    pedido.Pesos = por_tarefa;
    pedido.SemCusto = sem_custo;
    pedido.Quantas = quantas;
    pedido.Limite = limite;
    if (fora != nullptr) pedido.Excluir = [fora](int64_t n) { return fora->Indice(n) >= 0; };
    pedido.Fios = 1;
    return precos_.Precificar(pedido);
  }
  std::vector<TEntrada> Entradas(const TRespostaPrecos& r) const {
    std::vector<TEntrada> es;
    for (const TCadeiaPrecificada& c : r.Cadeias)
      es.push_back({c.Numero, grafo_.Custo(c.Tarefas), Linhas(c.Tarefas)});
    return es;
  }
  // Column `j` of the root's pool as the dive's master takes it.
  TCadeiaDoMergulho DaRaiz(int64_t j) const {
    std::vector<uint16_t> espaco;
    const auto ls = raiz_.Colunas.LinhasDa(j, espaco);
    return {
        raiz_.Numeros[static_cast<size_t>(j)], raiz_.Colunas.CustoDa(j), {ls.begin(), ls.end()}};
  }
  TEntrada Entrada(int64_t numero) const {
    const std::vector<int32_t> cadeia = grafo_.Cadeia(numero);
    return {numero, grafo_.Custo(cadeia), Linhas(cadeia)};
  }
  // `novas` joined to `c`'s columns, the store built again in number order.
  void Acrescentar(TConjunto& c, std::vector<TEntrada> novas) const {
    std::vector<uint16_t> espaco;
    for (size_t i = 0; i < c.Numeros.size(); ++i) {
      const auto ls = c.Colunas.LinhasDa(static_cast<int64_t>(i), espaco);
      novas.push_back(
          {c.Numeros[i], c.Colunas.CustoDa(static_cast<int64_t>(i)), {ls.begin(), ls.end()}});
    }
    std::sort(novas.begin(), novas.end(),
              [](const TEntrada& x, const TEntrada& y) { return x.Numero < y.Numero; });
    novas.erase(
        std::unique(novas.begin(), novas.end(),
                    [](const TEntrada& x, const TEntrada& y) { return x.Numero == y.Numero; }),
        novas.end());
    std::vector<TPedacoDeColunas> pedacos(1);
    c.Numeros.clear();
    for (const TEntrada& e : novas) {
      pedacos[0].Acrescentar(e.Custo, e.Linhas);
      c.Numeros.push_back(e.Numero);
    }
    c.Colunas = TColunasCompactas();
    c.Colunas = MontarColunas(NumTarefas(), tarefa_da_linha_, pedacos, std::max(fios_, 1));
  }

  // Lowers the weights of `k` until no column of the instance breaks them: the columns that
  // the labelling finds near or past their bound are mended first, and the graph's integer
  // check has the last word.
  bool Corrigir(TCertificado& k, const TControle& controle) const;

  const TAjustes a_;  // a copy: the default argument of AbrirFonteDoGrafo is a temporary
  TGrafo grafo_;
  mutable TPrecificadorGrafo precos_;
  std::vector<int32_t> tarefa_da_linha_, linha_da_tarefa_;
  int fios_ = 1;
  TConjunto raiz_, busca_;
  std::vector<int64_t> usadas_;       // the relaxation's columns, numbers ascending
  std::vector<int64_t> relaxadas_;    // the root relaxation's last columns, by number
  std::vector<int64_t> do_mergulho_;  // the own dive's solution, by number
  bool cobertura_ = false;
  // The plan's: the search's set at its largest, and the walk that gathers it (0: no cap).
  int64_t mais_na_busca_ = MaisNaBusca;
  size_t bytes_do_passeio_ = 0;
  double completa_ate_ = -Infinito;  // Busca() holds every chain of root reduced cost below this
};

bool TFonteDoGrafo::Corrigir(TCertificado& k, const TControle& controle) const {
  const bool cobertura = k.Modelo == TModelo::Cobertura;
  const bool inviavel = k.Prova == TProva::Inviavel;
  const auto mendar = [&](const std::vector<int32_t>& tarefas, int32_t custo) {
    std::vector<int32_t> numeros;
    for (const int32_t t : tarefas) numeros.push_back(t + 1);
    TSomaExata excesso =
        SomaDosPesos(k, numeros) - (inviavel ? TSomaExata{0} : TSomaExata{custo} * k.Denominador);
    while (excesso > 0) {
      size_t maior = SIZE_MAX;
      for (const int32_t t : tarefas)
        if (maior == SIZE_MAX || k.Pesos[static_cast<size_t>(t)] > k.Pesos[maior])
          maior = static_cast<size_t>(t);
      TSomaExata corte = excesso;
      if (cobertura) corte = std::min<TSomaExata>(corte, k.Pesos[maior]);
      if (corte <= 0) return false;
      k.Pesos[maior] -= static_cast<int64_t>(corte);
      excesso -= corte;
    }
    return true;
  };
  for (int volta = 0; volta < 200; ++volta) {
    if (controle.Parar()) return false;
    TPesosExatos p;
    p.Denominador = k.Denominador;
    p.Pesos = k.Pesos;
    p.Inviavel = inviavel;
    const std::optional<TQuebra> q = ColunaQueQuebra(grafo_, p);
    if (!q) break;
    // Every chain near its bound under these weights, as the labelling sees them.
    const std::vector<double> y = PesosPorTarefa(k);
    const TRespostaPrecos perto = Pedir(y, inviavel, 100'000, 1e-6, nullptr, false);
    if (!mendar(q->Tarefas, q->Custo)) return false;
    for (const TCadeiaPrecificada& c : perto.Cadeias)
      if (!mendar(c.Tarefas, inviavel ? 0 : c.Custo)) return false;
    if (volta == 199) return false;
  }
  controle.Registrar("grafo: certificado conferido em todas as %lld colunas",
                     static_cast<long long>(NumColunas()));
  return VerificarPeloGrafo(grafo_, &k, nullptr, cobertura).Valido;
}

// The dives work on the chains of least root reduced cost, a few a row; the rest of the search
// on every chain a solution cheaper than the best known can use (root reduced cost within the
// gap), as far as the store allows.
bool TFonteDoGrafo::ReunirBusca(const TPedidoDaBusca& pedido, const TControle& controle,
                                std::vector<int64_t>& usadas, bool& mudou) {
  mudou = false;
  const bool mergulho = pedido.ParaOMergulho;
  size_t quantas = static_cast<size_t>(mais_na_busca_);
  double limite = Infinito;
  if (mergulho) {
    usadas_ = usadas;
    for (int64_t& j : usadas_) ++j;
    std::sort(usadas_.begin(), usadas_.end());
    quantas = static_cast<size_t>(
        std::clamp<int64_t>(a_.ColunasDoMergulhoPorLinha * NumLinhas(),
                            std::min(a_.MaxColunasInteiro, mais_na_busca_), mais_na_busca_));
  } else if (pedido.Custo) {
    limite = static_cast<double>(*pedido.Custo) - pedido.Limite + a_.Arredondamento;
    if (limite <= completa_ate_) return true;  // the dives' set holds them all
  }
  const TCertificado& raiz = *pedido.Raiz;
  const std::vector<double> y = PesosPorTarefa(raiz);
  const double antes = controle.Decorrido();
  // A set of that size, whichever of the tied chains it takes: no tie is worth a file's order.
  const TRespostaPrecos r = Pedir(y, false, quantas, limite, nullptr, false, bytes_do_passeio_);
  // A walk cut short still gives the best chains: the set then holds those below the last.
  const bool todas = r.Cadeias.size() < quantas && !r.Cortada;
  if (controle.Parar()) return false;
  if (pedido.AntesDeMudar) pedido.AntesDeMudar();
  mudou = true;
  busca_ = TConjunto();
  std::vector<TEntrada> novas = Entradas(r);
  for (const int64_t n : usadas_) novas.push_back(Entrada(n));
  for (const int64_t n : do_mergulho_) novas.push_back(Entrada(n));
  Acrescentar(busca_, std::move(novas));
  completa_ate_ = todas ? limite : r.Cadeias.empty() ? -Infinito : r.Cadeias.back().CustoReduzido;
  usadas.clear();
  for (const int64_t n : usadas_) usadas.push_back(busca_.Indice(n));
  controle.Registrar(
      "grafo: busca %s de %lld colunas em %.2f s: as de custo reduzido abaixo de %.6g e as %zu "
      "da relaxacao%s",
      mergulho ? "do mergulho" : "da arvore", static_cast<long long>(busca_.Colunas.NumColunas()),
      controle.Decorrido() - antes, r.Cadeias.empty() ? 0.0 : r.Cadeias.back().CustoReduzido,
      usadas_.size(),
      todas       ? " (todas)"
      : r.Cortada ? " (cortada pela memoria)"
                  : "");
  return true;
}

TRelaxacao TFonteDoGrafo::RelaxarCobertura(const TControle& controle) {
  const double antes = controle.Decorrido();
  const std::vector<double> zero(static_cast<size_t>(NumTarefas()), 0.0);
  TPedidoDoMergulho p;
  p.Cobertura = true;
  p.TarefaDaLinha = tarefa_da_linha_;
  p.PesosDaRaiz = zero;
  p.RodadasPorPasso = std::numeric_limits<int>::max();
  p.NovasPorRodada = std::clamp<size_t>(2 * static_cast<size_t>(NumLinhas()), 300, 2000);
  p.Tolerancia = a_.Tolerancia;
  for (int64_t j = 0; j < raiz_.Colunas.NumColunas(); ++j) p.Iniciais.push_back(DaRaiz(j));
  TRaizNoGrafo rz = RelaxarNoGrafo(grafo_, precos_, p, controle);
  std::vector<TEntrada> novas;
  for (TCadeiaDoMergulho& c : rz.Cadeias) novas.push_back({c.Numero, c.Custo, std::move(c.Linhas)});
  Acrescentar(raiz_, std::move(novas));
  TRelaxacao r;
  r.Viavel = true;
  r.Completa = rz.Completa;
  r.Valor = rz.Valor;
  r.Duais = std::move(rz.Duais);
  r.Iteracoes = static_cast<int>(rz.Rodadas);
  relaxadas_ = rz.Usadas;
  std::sort(relaxadas_.begin(), relaxadas_.end());
  for (const int64_t n : relaxadas_) r.Usadas.push_back(n - 1);
  controle.Registrar(
      "grafo: relaxacao por rotulos em %.2f s: valor %.6f, %lld precificacoes, %lld colunas na "
      "piscina%s",
      controle.Decorrido() - antes, r.Valor, static_cast<long long>(rz.Rodadas),
      static_cast<long long>(raiz_.Colunas.NumColunas()), r.Completa ? "" : " (incompleta)");
  return r;
}

// The dive by labelling, from the root's pool: the relaxation's last chains and the pool's
// chains of least root reduced cost, a few a row.
std::optional<std::pair<int64_t, std::vector<int64_t>>> TFonteDoGrafo::Mergulhar(
    const TCertificado& raiz, int64_t alvo, const TControle& controle) {
  if (NumLinhas() == 0) return std::nullopt;
  const double antes = controle.Decorrido();
  const std::vector<double> y = PesosPorTarefa(raiz);
  TPedidoDoMergulho p;
  p.Cobertura = cobertura_;
  p.TarefaDaLinha = tarefa_da_linha_;
  p.PesosDaRaiz = y;
  p.Alvo = alvo;
  p.Voltas = a_.VoltasDoMergulhoRapido;
  p.Fixar = a_.FixarNoMergulho;
  p.Tolerancia = a_.Tolerancia;
  p.Inteiro = a_.Inteiro;
  p.Arredondamento = a_.Arredondamento;
  const std::vector<double> rcs =
      CustosReduzidos(raiz_.Colunas, PesosPorLinha(raiz_.Colunas, raiz), std::max(fios_, 1));
  std::vector<std::pair<double, int64_t>> ordem;
  for (size_t j = 0; j < rcs.size(); ++j) ordem.emplace_back(rcs[j], static_cast<int64_t>(j));
  const size_t quantas = std::min(ordem.size(), 20 * static_cast<size_t>(NumLinhas()));
  std::partial_sort(ordem.begin(), ordem.begin() + static_cast<std::ptrdiff_t>(quantas),
                    ordem.end());
  ordem.resize(quantas);
  for (const int64_t n : relaxadas_) ordem.emplace_back(0, raiz_.Indice(n));
  for (const auto& [rc, j] : ordem)
    if (j >= 0) p.Iniciais.push_back(DaRaiz(j));
  // A dive that ended above the root's bound dives again, its take-backs aimed halfway
  // between that bound and the best solution so far, twice at most, and only while that
  // target moves: the same target takes the same path.
  std::optional<std::pair<int64_t, std::vector<int64_t>>> melhor;
  for (int vez = 0; vez < 3 && !controle.Parar(); ++vez) {
    const double inicio = controle.Decorrido();
    const TResultadoDoMergulho r = MergulharNoGrafo(grafo_, precos_, p, controle);
    controle.Registrar(
        "grafo: mergulho por rotulos em %.2f s: %lld passos, %lld fixadas, %lld voltas (de %lld), "
        "%lld precificacoes, %lld colunas no mestre (%lld podas); %s (alvo %lld)",
        controle.Decorrido() - inicio, static_cast<long long>(r.Passos),
        static_cast<long long>(r.Fixadas), static_cast<long long>(r.Voltas),
        static_cast<long long>(p.Voltas), static_cast<long long>(r.Rodadas),
        static_cast<long long>(r.Cadeias), static_cast<long long>(r.Podas),
        r.Achou ? Formatar("custo %lld", static_cast<long long>(r.Custo)).c_str() : "sem solucao",
        static_cast<long long>(p.Alvo));
    if (r.Achou && (!melhor || r.Custo < melhor->first)) melhor.emplace(r.Custo, r.Numeros);
    if (melhor && melhor->first <= alvo) break;
    const int64_t proximo = melhor ? alvo + (melhor->first - alvo) / 2 : alvo;
    if (proximo == p.Alvo) break;  // the same dive again, step for step
    p.Alvo = proximo;
  }
  if (!melhor) return std::nullopt;
  controle.Registrar("grafo: mergulhos por rotulos em %.2f s: custo %lld",
                     controle.Decorrido() - antes, static_cast<long long>(melhor->first));
  do_mergulho_ = melhor->second;
  return melhor;
}

}  // namespace

std::unique_ptr<TFonteDeColunas> AbrirFonteDoGrafo(const TParametrosInstancia& parametros,
                                                   const TAjustes& a) {
  return std::make_unique<TFonteDoGrafo>(parametros, a);
}

}  // namespace vorel
