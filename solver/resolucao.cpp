#include "solver/resolucao.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <coin/CoinError.hpp>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "common/arquivo.h"
#include "common/erro.h"
#include "proof/provas.h"
#include "solver/arvore.h"
#include "solver/carga.h"
#include "solver/certificado.h"
#include "solver/controle.h"
#include "solver/curta.h"
#include "solver/fonte.h"
#include "solver/geracao.h"
#include "solver/inteiro.h"
#include "solver/memoria.h"
#include "solver/mergulho.h"
#include "solver/mestre.h"

namespace vorel {
namespace {

constexpr int64_t MiB = int64_t{1} << 20;

double Dividir(TSomaExata numerador, int64_t denominador) {
  return static_cast<double>(numerador) / static_cast<double>(denominador);
}

// Both files or neither: a failure on the second must not leave the first behind.
void Gravar(const TOpcoesResolucao& o, TResposta& r, const std::optional<TCertificado>& k) {
  std::vector<std::pair<std::string, std::string>> saidas;
  if (!o.Solucao.empty() && r.TemSolucao) {
    TSolucao s;
    s.Modelo = o.Cobertura ? TModelo::Cobertura : TModelo::Particao;
    s.Custo = r.Custo;
    s.Colunas = r.Colunas;
    s.Instancia = o.Instancia;
    saidas.emplace_back(o.Solucao, TextoDaSolucao(s));
  }
  if (!o.Certificado.empty() && k) saidas.emplace_back(o.Certificado, TextoDoCertificado(*k));
  GravarProvas(saidas);
  r.SolucaoEscrita = !o.Solucao.empty() && r.TemSolucao;
  r.CertificadoEscrito = !o.Certificado.empty() && k.has_value();
}

// A few cheap columns for every row of `c`, by cost per task: the first master's columns.
std::vector<int64_t> Sementes(const TColunasCompactas& c, size_t por_linha) {
  const size_t m = static_cast<size_t>(c.NumLinhas());
  const size_t k = por_linha;
  std::vector<std::pair<double, int64_t>> melhores(m * k, {DBL_MAX, -1});
  std::vector<uint16_t> espaco;
  c.ParaCadaColuna(0, c.NumColunas(), [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
    if (ls.empty()) return;
    const double razao = custo / static_cast<double>(ls.size());
    for (const uint16_t l : ls) {
      auto* lista = &melhores[l * k];
      if (razao >= lista[k - 1].first) continue;
      size_t i = k - 1;
      while (i > 0 && lista[i - 1].first > razao) {
        lista[i] = lista[i - 1];
        --i;
      }
      lista[i] = {razao, j};
    }
  });
  std::vector<int64_t> sementes;
  for (const auto& p : melhores)
    if (p.second >= 0) sementes.push_back(p.second);
  std::sort(sementes.begin(), sementes.end());
  sementes.erase(std::unique(sementes.begin(), sementes.end()), sementes.end());
  return sementes;
}

// A solve in its phases, in order: each phase either answers (and the rest is skipped) or
// leaves what it found for the next.
class TResolucao {
 public:
  explicit TResolucao(const TOpcoesResolucao& o)
      : opcoes_(o),
        ajustes_(o.Ajustes),
        modelo_(o.Cobertura ? TModelo::Cobertura : TModelo::Particao),
        controle_(o.Tempo.value_or(0), o.Interromper, o.Silencioso,
                  o.Fios > 0
                      ? o.Fios
                      : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {}

  TResolucao(const TResolucao&) = delete;
  TResolucao& operator=(const TResolucao&) = delete;

  TResposta Executar() {
    if (Carregar() || SemLinhas() || ProvaCurta() || Raiz()) return Escrever();
    Busca();
    return Escrever();
  }

 private:
  // Each returns true when the answer is settled.
  bool Carregar();
  bool SemLinhas();
  bool ProvaCurta();
  bool Raiz();
  bool CertificarRaiz(const TNoResolvido& r);
  void Busca();
  bool MergulhosDaRaiz();
  bool PassosLimitados();
  void Melhorar();
  void Arvore();
  std::optional<std::string> ConferirArvore(const TCertificado& k) const;
  TInteiro Inteiro(const std::vector<TColunaAchada>& conjunto, std::optional<int64_t> teto,
                   int64_t nos, bool completo);
  // Past `cabem` columns, the set (by number, each once) keeps those of least root reduced cost,
  // ties to the lower number, still by number.
  void MenoresNaRaiz(std::vector<TColunaAchada>& conjunto, int64_t cabem) const;
  TResposta Escrever();

  // The memory plan of a source the caller opened (a file's sources are planned before they
  // are opened): its own bytes and the reserves first, then of what is left a third to the
  // integer step's set and a third to one pricing answer. Throws EMemoria with the figures.
  void Planejar() {
    const int64_t orcamento = opcoes_.Memoria > 0 ? opcoes_.Memoria : OrcamentoPadrao();
    const TFigurasDaFonte f = fonte_->Figuras();
    const int64_t piso = f.Bytes + ajustes_.ReservaEmMemoria + ajustes_.ReservaDoMestre +
                         ajustes_.MinColunasInteiro * ajustes_.BytesPorColunaDoInteiro / 4;
    if (piso > orcamento)
      throw EMemoria(Formatar("%s: memoria insuficiente: pede ao menos %s, e o limite e %s",
                              f.Nome.c_str(), EmMiB(piso, true).c_str(),
                              EmMiB(std::max<int64_t>(orcamento, 0), false).c_str()),
                     fonte_->NumColunas(), 0, orcamento);
    const int64_t terco = (orcamento - piso) / 3;
    colunas_do_inteiro_ = ColunasDoInteiro(terco, ajustes_);
    bytes_por_resposta_ = static_cast<size_t>(std::max<int64_t>(terco, 16 * MiB));
  }

  // A solution by column numbers with their costs; false when no better than the best.
  bool Guardar(int64_t custo, std::vector<int64_t> numeros, std::vector<int32_t> custos) {
    if (resposta_.TemSolucao && custo >= resposta_.Custo) return false;
    if (resposta_.PrimeiraSolucao < 0) resposta_.PrimeiraSolucao = controle_.Decorrido();
    resposta_.TemSolucao = true;
    resposta_.Custo = custo;
    resposta_.Colunas = std::move(numeros);
    resposta_.CustosDasColunas = std::move(custos);
    return true;
  }
  std::optional<TSolucaoConhecida> Conhecida() const {
    if (!resposta_.TemSolucao) return std::nullopt;
    return TSolucaoConhecida{resposta_.Custo, resposta_.Colunas, resposta_.CustosDasColunas};
  }
  bool NoLimite() const {
    return resposta_.TemSolucao && resposta_.Custo <= resposta_.LimiteProvado;
  }

  // Whether the clock or an interruption ends the solve; the first time it does, its reason
  // goes into the answer.
  bool ParouComMotivo() {
    if (!controle_.Parar()) return false;
    if (resposta_.Motivo.empty()) resposta_.Motivo = MotivoDeParada();
    return true;
  }
  std::string MotivoDeParada() const {
    return controle_.Interrompido() ? "interrompido" : "tempo esgotado";
  }
  // Time goes to the phase now entered.
  void Entrar(double* fase) {
    const double agora = controle_.Decorrido();
    if (fase_ != nullptr) *fase_ += agora - marco_;
    marco_ = agora;
    fase_ = fase;
  }

  const TOpcoesResolucao& opcoes_;
  const TAjustes& ajustes_;
  const TModelo modelo_;
  const TControle controle_;
  TResposta resposta_;
  std::unique_ptr<TFonteDeColunas> fonte_;
  std::unique_ptr<TMestre> mestre_;
  std::optional<TCertificado> raiz_, certificado_;
  std::vector<double> pesos_da_raiz_;  // the root's exact weights by row, as doubles
  // The integer step's largest set, as the memory plan (the file's or the engine's) sizes it.
  int64_t colunas_do_inteiro_ = ajustes_.MaxColunasInteiro;
  size_t bytes_por_resposta_ = 0;  // one pricing answer's memory, 0 for no cap
  double limite_linear_ = 0;
  double marco_ = 0;
  double* fase_ = nullptr;
};

bool TResolucao::Carregar() {
  Entrar(&resposta_.Tempos.Carga);
  if (opcoes_.Fonte) {
    fonte_ = opcoes_.Fonte(ajustes_);
    Planejar();
  } else {
    const TPlanoDeMemoria plano =
        PlanejarFonte(opcoes_.Colunas, controle_.Fios(), opcoes_.Memoria, opcoes_.Fluxo,
                      opcoes_.ColunasDoFluxo, ajustes_);
    fonte_ = AbrirFonte(opcoes_.Colunas, plano, ajustes_);
    colunas_do_inteiro_ = plano.ColunasDoInteiro;
  }
  if (colunas_do_inteiro_ < ajustes_.MaxColunasInteiro)
    controle_.Registrar("plano de memoria: o passo inteiro toma ate %lld colunas (o maximo e %lld)",
                        static_cast<long long>(colunas_do_inteiro_),
                        static_cast<long long>(ajustes_.MaxColunasInteiro));
  if (fonte_->Ler(modelo_, controle_)) {
    resposta_.NumColunas = fonte_->NumColunas();
    resposta_.NumLinhas = fonte_->NumLinhas();
  }
  return ParouComMotivo();
}

// A model whose columns hold no task (none at all, when no chain could be drawn) has no rows:
// choosing no column covers everything, and all-zero weights prove it when no column costs
// less than 0. The linear step cannot take a model without rows.
bool TResolucao::SemLinhas() {
  if (fonte_->NumLinhas() > 0) return false;
  if (fonte_->Figuras().MenorCusto < 0) {
    resposta_.Motivo = "o modelo nao tem linhas e ha colunas de custo abaixo de 0";
    return true;
  }
  TCertificado k;
  k.Modelo = modelo_;
  k.Prova = TProva::Limite;
  k.Pesos.assign(static_cast<size_t>(fonte_->NumTarefas()), 0);
  certificado_ = k;
  resposta_.TemLimite = resposta_.TemSolucao = true;
  resposta_.Custo = resposta_.LimiteProvado = resposta_.LimiteCertificado = 0;
  resposta_.Situacao = TSituacao::Otimo;
  controle_.Registrar("modelo sem linhas: nenhuma coluna, custo 0");
  return true;
}

// Three tasks found over the columns at hand are only a candidate, which the source's check
// over every column settles.
bool TResolucao::ProvaCurta() {
  if (modelo_ == TModelo::Cobertura) return false;
  Entrar(&resposta_.Tempos.Curta);
  const auto t = ProcurarTrinca(fonte_->Guardadas(), controle_.Fios());
  if (!t) return false;
  const TCertificado k = CertificadoDaTrinca(fonte_->Guardadas(), *t);
  TFolha folha;
  folha.Prova = TProva::Inviavel;
  folha.Denominador = k.Denominador;
  folha.Pesos = k.Pesos;
  std::vector<TColunaAchada> acima;
  const TConferencia v = fonte_->Conferir(folha, TRegrasDoNo(fonte_->NumLinhas(), modelo_, {}),
                                          nullptr, acima, controle_);
  if (v == TConferencia::Parado) return ParouComMotivo();
  if (v != TConferencia::Valido) return false;
  controle_.Registrar("inviavel pelas tarefas %d, %d e %d", t->A, t->B, t->C);
  resposta_.Prova = DescreverTrinca(*t);
  resposta_.Situacao = TSituacao::Inviavel;
  certificado_ = k;
  return true;
}

// The root's column generation from a few cheap columns a row, on the master every later
// phase keeps working on.
bool TResolucao::Raiz() {
  Entrar(&resposta_.Tempos.Limite);
  const TColunasCompactas& guardadas = fonte_->Guardadas();
  int32_t maior = 1;
  std::vector<TColunaAchada> sementes;
  std::vector<uint16_t> espaco;
  for (const int64_t j : Sementes(guardadas, 3)) {
    const auto ls = guardadas.LinhasDa(j, espaco);
    sementes.push_back({0, fonte_->NumeroDaGuardada(j), guardadas.CustoDa(j), {ls.begin(), ls.end()}});
    maior = std::max(maior, std::abs(guardadas.CustoDa(j)));
  }
  mestre_ = std::make_unique<TMestre>(fonte_->NumLinhas(), modelo_, 100.0 * maior + 1);
  mestre_->GuardarHistorico(static_cast<size_t>(colunas_do_inteiro_));
  mestre_->Acrescentar(sementes);
  const TRegrasDoNo nenhuma(fonte_->NumLinhas(), modelo_, {});
  TPedidoDaGeracao g;
  g.Regras = &nenhuma;
  g.Rotulo = "raiz";
  const double inicio = controle_.Decorrido();
  const TNoResolvido r = Gerar(*mestre_, *fonte_, g, ajustes_, controle_);
  if (r.Estado == TNoResolvido::TEstado::Inviavel)
    controle_.Registrar("raiz em %.2f s: %lld rodadas, a fase 1 fica em %.6f: nenhuma particao",
                        controle_.Decorrido() - inicio, static_cast<long long>(r.Rodadas), r.Valor);
  else
    controle_.Registrar("raiz em %.2f s: %lld rodadas, valor %.6f, limite %.6f, %zu colunas no mestre",
                        controle_.Decorrido() - inicio, static_cast<long long>(r.Rodadas), r.Valor,
                        r.Limite, mestre_->NumColunas());
  if (r.Estado == TNoResolvido::TEstado::Inviavel) {
    auto k = CertificadoExato(*fonte_, r.Pesos, modelo_, TProva::Inviavel, controle_);
    if (!k) {
      if (!ParouComMotivo())
        resposta_.Motivo = "a fase 1 ficou acima de 0, mas seus pesos nao deram um certificado exato";
      return true;
    }
    int64_t nao_nulos = 0;
    for (const int64_t p : k->Pesos) nao_nulos += p != 0;
    resposta_.Prova = Formatar(
        "pesos em %lld tarefas, com soma %.6g > 0, e nenhuma coluna com soma acima de 0 (o "
        "certificado)",
        static_cast<long long>(nao_nulos), Dividir(Total(*k), k->Denominador));
    resposta_.Situacao = TSituacao::Inviavel;
    certificado_ = std::move(k);
    return true;
  }
  return CertificarRaiz(r);
}

// Any weights whose Lagrangian bound holds prove a bound, the root settled or not.
bool TResolucao::CertificarRaiz(const TNoResolvido& r) {
  if (r.Pesos.empty() || !std::isfinite(r.Limite)) {
    if (!ParouComMotivo()) resposta_.Motivo = "a raiz nao deu limite";
    return true;
  }
  const std::vector<double> pesos =
      PesosDoLimite(r.Pesos, r.Menor, modelo_, fonte_->NumLinhas(), fonte_->Figuras());
  TControle sem_relogio(0, opcoes_.Interromper, opcoes_.Silencioso, controle_.Fios());
  // A bound found before the clock ran out is still made exact: the check is quick.
  raiz_ = CertificadoExato(*fonte_, pesos, modelo_, TProva::Limite,
                           r.Estado == TNoResolvido::TEstado::Parado ? sem_relogio : controle_);
  if (!raiz_) {
    if (!ParouComMotivo()) resposta_.Motivo = "os duais nao deram um certificado exato";
    return true;
  }
  certificado_ = raiz_;
  resposta_.TemLimite = true;
  limite_linear_ = Dividir(Total(*raiz_), raiz_->Denominador);
  resposta_.LimiteRelaxacao = limite_linear_;
  resposta_.LimiteProvado = LimiteProvado(*raiz_);
  resposta_.LimiteCertificado = resposta_.LimiteProvado;
  pesos_da_raiz_ = PesosPorLinha(fonte_->TarefaDaLinha(), *raiz_);
  controle_.Registrar("limite %.6f (relaxacao %.6f), arredondado %lld", limite_linear_, r.Valor,
                      static_cast<long long>(resposta_.LimiteProvado));
  if (r.Estado == TNoResolvido::TEstado::Parado) {
    resposta_.RelaxacaoIncompleta = true;
    resposta_.Motivo = MotivoDeParada();
    return true;
  }
  return false;
}

void TResolucao::Busca() {
  Entrar(&resposta_.Tempos.Busca);
  if ((ajustes_.MergulharNaRaiz && MergulhosDaRaiz()) || ParouComMotivo()) return;
  if (PassosLimitados() || ParouComMotivo()) return;
  Melhorar();
  if (ParouComMotivo()) return;
  Arvore();
}

// Dives from the root's master: over a source that keeps to a cut, first over the columns
// whose root reduced cost leaves room for a solution a little above the bound (few, and
// quick), then over every column. A solution at the rounded bound is optimal by the root's
// weights.
bool TResolucao::MergulhosDaRaiz() {
  std::vector<std::optional<double>> folgas;
  if (fonte_->Figuras().Corta)
    for (const double f : ajustes_.FolgasDoMergulhoRapido) folgas.emplace_back(f);
  folgas.emplace_back();
  for (const std::optional<double>& folga : folgas) {
    if (ParouComMotivo()) return false;
    std::optional<TCorteDaRaiz> corte;
    if (folga) {
      TCertificado k = *raiz_;
      k.Corte = resposta_.LimiteProvado + 1 +
                static_cast<int64_t>(std::floor(*folga * std::abs(limite_linear_)));
      corte = TCorteDaRaiz{&*raiz_, k.Corte, FolgaDoCorte(k)};
    }
    TPedidoDoMergulho m;
    m.Alvo = resposta_.LimiteProvado;
    if (resposta_.TemSolucao) m.Teto = resposta_.Custo;
    m.Corte = corte ? &*corte : nullptr;
    m.Voltas = ajustes_.VoltasDoMergulhoRapido;
    m.Discrepancias = folga ? 0 : ajustes_.DiscrepanciasNaRaiz;
    m.PesosDaRaiz = pesos_da_raiz_;
    m.Rotulo = folga ? "mergulho rapido" : "mergulho";
    const double inicio = controle_.Decorrido();
    TResultadoDoMergulho d = Mergulhar(*mestre_, *fonte_, m, ajustes_, controle_);
    controle_.Registrar(
        "%s em %.2f s: %lld passos, %lld fixadas, %lld voltas, %lld discrepancias, %lld rodadas; %s",
        m.Rotulo, controle_.Decorrido() - inicio, static_cast<long long>(d.Passos),
        static_cast<long long>(d.Fixadas), static_cast<long long>(d.Voltas),
        static_cast<long long>(d.Discrepancias), static_cast<long long>(d.Rodadas),
        d.Achou ? Formatar("custo %lld", static_cast<long long>(d.Custo)).c_str() : "sem solucao");
    if (d.Achou) Guardar(d.Custo, std::move(d.Numeros), std::move(d.Custos));
    if (NoLimite()) {
      resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
      return true;
    }
  }
  return false;
}

void TResolucao::MenoresNaRaiz(std::vector<TColunaAchada>& conjunto, int64_t cabem) const {
  if (static_cast<int64_t>(conjunto.size()) <= cabem) return;
  for (TColunaAchada& c : conjunto) {
    c.Rc = c.Custo;
    for (const uint16_t l : c.Linhas) c.Rc -= pesos_da_raiz_[l];
  }
  std::nth_element(conjunto.begin(), conjunto.begin() + cabem, conjunto.end(),
                   [](const TColunaAchada& a, const TColunaAchada& b) {
                     return a.Rc != b.Rc ? a.Rc < b.Rc : a.J < b.J;
                   });
  conjunto.resize(static_cast<size_t>(cabem));
  UmaVezCada(conjunto);
}

// The cheapest cost the bound allows first: a branch and cut capped at it prunes almost
// everything, and a solution found there is optimal at once, by the root's weights alone. The
// set, the columns of least reduced cost under the root's weights, grows while nothing turns up.
bool TResolucao::PassosLimitados() {
  const int64_t alvo = resposta_.LimiteProvado;
  // No column of root reduced cost above this is in a solution costing the bound.
  const double exato = static_cast<double>(alvo) - limite_linear_ + ajustes_.Arredondamento;
  int64_t quantas = std::max(ajustes_.ColunasIniciais,
                             ajustes_.ColunasPorLinha * static_cast<int64_t>(fonte_->NumLinhas()));
  int64_t nos = ajustes_.NosIniciais, anterior = 0;
  const TRegrasDoNo nenhuma(fonte_->NumLinhas(), modelo_, {});
  const auto positivas = mestre_->Positivas();
  const int64_t cabem = colunas_do_inteiro_;
  for (;;) {
    quantas = std::min(quantas, cabem);
    TPedidoDeColunas p;
    p.Pesos = pesos_da_raiz_;
    p.Regras = &nenhuma;
    p.Limite = exato + 1e-9;
    p.Quantas = static_cast<size_t>(quantas);
    p.MaxBytes = bytes_por_resposta_;
    TColunasAchadas achadas = fonte_->Precificar(p, controle_);
    if (ParouComMotivo()) return false;
    // Every column that a solution at the bound may hold, when the set took them all.
    const bool completo = achadas.Exata && !achadas.Cortada && achadas.Colunas.size() < p.Quantas;
    std::vector<TColunaAchada> conjunto = std::move(achadas.Colunas);
    for (const auto& [i, x] : positivas) {
      const TColunaDoMestre& c = mestre_->Coluna(i);
      conjunto.push_back({0, c.Numero, c.Custo, c.Linhas});
    }
    UmaVezCada(conjunto);
    MenoresNaRaiz(conjunto, cabem);  // the largest set the plan takes
    const int64_t tamanho = static_cast<int64_t>(conjunto.size());
    if (tamanho <= anterior) return false;  // no larger set
    anterior = tamanho;
    for (;;) {
      const TInteiro s = Inteiro(conjunto, alvo, nos, completo);
      if (NoLimite()) {
        resposta_.Situacao = TSituacao::Otimo;
        return true;
      }
      // An exact set searched to the end says that nothing costs `alvo`, but only the branch
      // and cut says so: the tree must show it. One not searched to the end gets more nodes
      // while its work stays within bounds.
      if (ParouComMotivo() || !completo || s.Provado) break;
      nos *= ajustes_.CrescimentoDosNos;
      if (static_cast<double>(nos) * static_cast<double>(tamanho) > ajustes_.TrabalhoNoConjuntoExato)
        break;
    }
    if (ParouComMotivo() || completo || quantas >= cabem) return false;
    quantas *= ajustes_.Crescimento;
    nos *= ajustes_.CrescimentoDosNos;
  }
}

// The columns of least root reduced cost that a solution cheaper than the best known may hold,
// as many as the plan's integer step takes, searched for one within a budget of nodes: the
// tree prunes by the best known, and a few units off it are worth many nodes.
void TResolucao::Melhorar() {
  if (!resposta_.TemSolucao || ajustes_.NosHeuristica <= 0 || NoLimite()) return;
  // Every column the generation took so far (the root's, the dives'), and as many again of least
  // root reduced cost that a solution cheaper than the best known may hold; of them a set a
  // branch and cut searches in seconds, the least root reduced cost first.
  const int64_t cabem =
      std::min(colunas_do_inteiro_, 2 * ajustes_.ColunasDoMestrePorLinha * fonte_->NumLinhas());
  std::vector<TColunaAchada> conjunto = mestre_->Historico();
  const TRegrasDoNo nenhuma(fonte_->NumLinhas(), modelo_, {});
  TPedidoDeColunas p;
  p.Pesos = pesos_da_raiz_;
  p.Regras = &nenhuma;
  p.Limite = static_cast<double>(resposta_.Custo - 1) - limite_linear_ + ajustes_.Arredondamento;
  p.Quantas = static_cast<size_t>(cabem);
  p.MaxBytes = bytes_por_resposta_;
  p.Excluir = [this](int64_t n) { return mestre_->Tem(n); };
  for (TColunaAchada& c : fonte_->Precificar(p, controle_).Colunas) conjunto.push_back(std::move(c));
  if (ParouComMotivo()) return;
  UmaVezCada(conjunto);
  MenoresNaRaiz(conjunto, cabem);
  // The best known solution's columns go in whatever their reduced cost: the step starts from it.
  for (const int64_t n : resposta_.Colunas) {
    const TColunaDoMestre* c = mestre_->Procurar(n);
    conjunto.push_back(c != nullptr ? TColunaAchada{0, n, c->Custo, c->Linhas} : fonte_->Coluna(n));
  }
  UmaVezCada(conjunto);
  Inteiro(conjunto, resposta_.Custo - 1, ajustes_.NosHeuristica, false);
  if (NoLimite()) resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
}

TInteiro TResolucao::Inteiro(const std::vector<TColunaAchada>& conjunto,
                             std::optional<int64_t> teto, int64_t nos, bool completo) {
  resposta_.ColunasInteiro = static_cast<int64_t>(conjunto.size());
  controle_.Registrar("passo inteiro: %zu colunas%s, custo ate %s, ate %lld nos", conjunto.size(),
                      completo ? " (conjunto exato)" : "",
                      teto ? Formatar("%lld", static_cast<long long>(*teto)).c_str() : "qualquer",
                      static_cast<long long>(nos));
  TInteiro s = ResolverInteiro(conjunto, fonte_->NumLinhas(), modelo_ == TModelo::Cobertura, teto,
                               resposta_.LimiteProvado, nos, controle_);
  if (s.Encontrada) Guardar(s.Custo, s.Colunas, s.Custos);
  controle_.Registrar("passo inteiro: %s, melhor %s", s.Provado ? "completo" : "parado",
                      resposta_.TemSolucao
                          ? Formatar("%lld", static_cast<long long>(resposta_.Custo)).c_str()
                          : "nenhum");
  return s;
}

void TResolucao::Arvore() {
  TPedidoDaArvore p;
  p.Raiz = &*raiz_;
  p.Alvo = resposta_.LimiteProvado;
  p.PesosDaRaiz = pesos_da_raiz_;
  p.Solucao = Conhecida();
  TResultadoDaArvore b = BuscarComArvore(*mestre_, *fonte_, p, ajustes_, controle_);
  resposta_.Nos += b.Nos;
  if (b.Solucao) {
    const double antes = resposta_.PrimeiraSolucao;
    if (Guardar(b.Solucao->Custo, b.Solucao->Numeros, b.Solucao->Custos) && antes < 0)
      resposta_.PrimeiraSolucao = b.PrimeiraSolucao;
  }
  if (NoLimite()) {
    resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
    return;
  }
  if (!b.Completa || !b.Certificado) {
    resposta_.Motivo = b.Motivo.empty() ? MotivoDeParada() : b.Motivo;
    return;
  }
  if (const auto falha = ConferirArvore(*b.Certificado)) {
    resposta_.Motivo = "a arvore de busca nao passou na conferencia: " + *falha;
    controle_.Registrar("%s", resposta_.Motivo.c_str());
    return;
  }
  certificado_ = std::move(b.Certificado);
  resposta_.Folhas = b.Folhas;
  if (resposta_.TemSolucao) {
    resposta_.Situacao = TSituacao::Otimo;
    resposta_.LimiteBusca = resposta_.Custo;
    resposta_.LimiteCertificado = resposta_.Custo;
  } else {
    resposta_.Situacao = TSituacao::Inviavel;
    resposta_.Prova = Formatar("a arvore de busca (o certificado) tem %lld folhas, nenhuma com solucao",
                               static_cast<long long>(b.Folhas));
  }
}

// The tree checked before anyone reads it: its shape and what it proves; a columns file's tree
// also by the verifier's own pass over the file, when small enough. (Every leaf was checked by
// the source against every column it allows; from the parameters, that check is the verifier's.)
std::optional<std::string> TResolucao::ConferirArvore(const TCertificado& k) const {
  if (auto falha = ConferirFormaDaArvore(k)) return falha;
  const std::optional<int64_t> limite = LimiteDaArvore(k);
  if (resposta_.TemSolucao ? (!limite || *limite < resposta_.Custo) : limite.has_value())
    return std::string("a arvore prova menos do que se afirma");
  if (opcoes_.Colunas.empty()) return std::nullopt;
  const double trabalho =
      static_cast<double>(k.Folhas.size()) * static_cast<double>(fonte_->NumColunas());
  if (trabalho > static_cast<double>(ajustes_.ConferirNoArquivoAte)) return std::nullopt;
  TSolucao s;
  s.Modelo = k.Modelo;
  s.Custo = resposta_.Custo;
  s.Colunas = resposta_.Colunas;
  const TVeredito v = VerificarCertificado(opcoes_.Colunas, k, opcoes_.Cobertura,
                                           resposta_.TemSolucao ? &s : nullptr);
  if (!v.Valido) return v.Mensagem;
  return std::nullopt;
}

TResposta TResolucao::Escrever() {
  Entrar(&resposta_.Tempos.Escrita);
  if (resposta_.Situacao == TSituacao::Incompleto && resposta_.Motivo.empty()) {
    if (ParouComMotivo())
      resposta_.Motivo = MotivoDeParada();
    else
      resposta_.Motivo =
          resposta_.TemSolucao ? "a busca nao provou a solucao" : "a busca nao achou solucao";
  }
  if (certificado_) certificado_->Instancia = opcoes_.Instancia;
  Gravar(opcoes_, resposta_, certificado_);
  if (fonte_) resposta_.Passagens = fonte_->Figuras().Passagens;
  Entrar(nullptr);
  resposta_.Segundos = controle_.Decorrido();
  return resposta_;
}

}  // namespace

TResposta Resolver(const TOpcoesResolucao& opcoes) {
  if (const std::string falha = ConferirOpcoes(opcoes); !falha.empty()) throw EVorel(falha);
  try {
    return TResolucao(opcoes).Executar();
  } catch (const CoinError& e) {
    // Not a std::exception: it would end the program without a word.
    throw EVorel(Formatar("erro na biblioteca COIN-OR (%s, %s): %s", e.className().c_str(),
                          e.methodName().c_str(), e.message().c_str()));
  }
}

const char* PalavraDaResposta(const TResposta& r) {
  switch (r.Situacao) {
    case TSituacao::Otimo:
      return "otimo";
    case TSituacao::Inviavel:
      return "inviavel";
    case TSituacao::Incompleto:
      break;
  }
  if (r.TemSolucao && r.TemLimite) return "sem_prova";
  if (r.TemLimite) return "sem_solucao";
  return "sem_resposta";
}

}  // namespace vorel
