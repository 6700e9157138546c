#include "solver/resolucao.h"

#include <algorithm>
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
#include "common/temporario.h"
#include "proof/provas.h"
#include "solver/arvore.h"
#include "solver/carga.h"
#include "solver/certificado.h"
#include "solver/controle.h"
#include "solver/curta.h"
#include "solver/fonte.h"
#include "solver/inteiro.h"
#include "solver/memoria.h"
#include "solver/mestre.h"
#include "solver/paralelo.h"
#include "solver/precos.h"

namespace vorel {
namespace {

int64_t Contar(const std::vector<double>& rc, double limiar, int fios) {
  std::vector<int64_t> n(static_cast<size_t>(fios), 0);
  ParaCadaFaixa(fios, static_cast<int64_t>(rc.size()), [&](int f, int64_t de, int64_t ate) {
    int64_t k = 0;
    for (int64_t j = de; j < ate; ++j) k += rc[static_cast<size_t>(j)] <= limiar;
    n[static_cast<size_t>(f)] += k;
  });
  int64_t total = 0;
  for (const int64_t k : n) total += k;
  return total;
}

// The reduced cost under which about `quantas` columns lie.
double Limiar(const std::vector<double>& rc, int64_t quantas, int fios) {
  if (static_cast<int64_t>(rc.size()) <= quantas) return std::numeric_limits<double>::infinity();
  double baixo = 0, alto = 1;
  while (Contar(rc, alto, fios) < quantas) alto *= 2;
  for (int passo = 0; passo < 60 && alto - baixo > 1e-9; ++passo) {
    const double meio = (baixo + alto) / 2;
    const int64_t k = Contar(rc, meio, fios);
    if (k >= quantas && k <= quantas + quantas / 8) return meio;
    (k < quantas ? baixo : alto) = meio;
  }
  return alto;
}

// `tambem` joined to `s`, ascending and without repeats.
void Juntar(std::vector<int64_t>& s, const std::vector<int64_t>& tambem) {
  s.insert(s.end(), tambem.begin(), tambem.end());
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
}

std::vector<int64_t> Abaixo(const std::vector<double>& rc, double limiar,
                            const std::vector<int64_t>& tambem) {
  std::vector<int64_t> s;
  for (size_t j = 0; j < rc.size(); ++j)
    if (rc[j] <= limiar) s.push_back(static_cast<int64_t>(j));
  Juntar(s, tambem);
  return s;
}

// Keeps the `quantas` columns of `s` of least reduced cost (ties: the lower number), ascending.
void Menores(std::vector<int64_t>& s, const std::vector<double>& rc, int64_t quantas) {
  if (static_cast<int64_t>(s.size()) <= quantas) return;
  const auto menor = [&](int64_t x, int64_t y) {
    const double a = rc[static_cast<size_t>(x)], b = rc[static_cast<size_t>(y)];
    return a < b || (a == b && x < y);
  };
  std::nth_element(s.begin(), s.begin() + quantas, s.end(), menor);
  s.resize(static_cast<size_t>(quantas));
  std::sort(s.begin(), s.end());
}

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

// A solve in its phases, in order: each phase either answers (and the rest is skipped) or
// leaves what it found for the next.
class TResolucao {
 public:
  explicit TResolucao(const TOpcoesResolucao& o)
      : opcoes_(o),
        ajustes_(o.Ajustes),
        controle_(o.Tempo.value_or(0), o.Interromper, o.Silencioso,
                  o.Fios > 0
                      ? o.Fios
                      : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {}

  TResolucao(const TResolucao&) = delete;
  TResolucao& operator=(const TResolucao&) = delete;

  TResposta Executar() {
    if (Carregar() || SemLinhas() || ProvaCurta() || Limitar()) return Escrever();
    FaseDeBusca();
    return Escrever();
  }

 private:
  // Each returns true when the answer is settled.
  bool Carregar() {
    Entrar(&resposta_.Tempos.Carga);
    TPlanoDeMemoria plano;
    if (opcoes_.Fonte) {
      fonte_ = opcoes_.Fonte(ajustes_);
      plano = fonte_->Planejar(opcoes_.Memoria > 0 ? opcoes_.Memoria : OrcamentoPadrao(), ajustes_);
    } else {
      plano = PlanejarFonte(opcoes_.Colunas, controle_.Fios(), opcoes_.Memoria, opcoes_.Fluxo,
                            opcoes_.ColunasDoFluxo, ajustes_);
      fonte_ = AbrirFonte(opcoes_.Colunas, plano, ajustes_);
    }
    colunas_do_inteiro_ = plano.ColunasDoInteiro;
    if (colunas_do_inteiro_ < ajustes_.MaxColunasInteiro)
      controle_.Registrar(
          "plano de memoria: o passo inteiro toma ate %lld colunas (o maximo e %lld)",
          static_cast<long long>(colunas_do_inteiro_),
          static_cast<long long>(ajustes_.MaxColunasInteiro));
    if (fonte_->Ler(controle_)) {
      resposta_.NumColunas = fonte_->NumColunas();
      resposta_.NumLinhas = fonte_->NumLinhas();
    }
    return ParouComMotivo();
  }

  // The columns the search works on, as the source gathered them.
  const TColunasCompactas& Busca() const { return fonte_->Busca(); }

  // A file whose columns hold no task (none at all, when no chain could be drawn) has a model
  // without rows: choosing no column covers everything, and all-zero weights prove it when no
  // column costs less than 0. The linear step cannot take a model without rows.
  bool SemLinhas() {
    if (fonte_->NumLinhas() > 0) return false;
    if (fonte_->MenorCusto() < 0) {
      resposta_.Motivo = "o modelo nao tem linhas e ha colunas de custo abaixo de 0";
      return true;
    }
    TCertificado k;
    k.Modelo = opcoes_.Cobertura ? TModelo::Cobertura : TModelo::Particao;
    k.Prova = TProva::Limite;
    k.Pesos.assign(static_cast<size_t>(fonte_->NumTarefas()), 0);
    certificado_ = k;
    resposta_.TemLimite = resposta_.TemSolucao = true;
    resposta_.Custo = resposta_.LimiteProvado = resposta_.LimiteCertificado = 0;
    resposta_.Situacao = TSituacao::Otimo;
    controle_.Registrar("modelo sem linhas: nenhuma coluna, custo 0");
    return true;
  }

  bool ProvaCurta() {
    if (opcoes_.Cobertura) return false;
    Entrar(&resposta_.Tempos.Curta);
    // Over a pool, three tasks are only a candidate, which the pass over the file settles.
    const auto t = ProcurarTrinca(fonte_->Raiz(), controle_.Fios());
    if (!t) return false;
    TCertificado k = CertificadoDaTrinca(fonte_->Raiz(), *t);
    const TConferencia v = fonte_->Conferir(k, controle_);
    if (v == TConferencia::Parado) return ParouComMotivo();
    if (v != TConferencia::Valido) return false;
    controle_.Registrar("inviavel pelas tarefas %d, %d e %d", t->A, t->B, t->C);
    resposta_.Prova = DescreverTrinca(*t);
    resposta_.Situacao = TSituacao::Inviavel;
    certificado_ = std::move(k);
    return true;
  }

  bool Limitar() {
    Entrar(&resposta_.Tempos.Limite);
    relaxacao_ = fonte_->Relaxar(opcoes_.Cobertura, ajustes_, controle_);
    if (!relaxacao_.Viavel) {
      // A pool without a solution says nothing of the file until a pass has priced phase
      // one's weights over every column.
      if (!relaxacao_.Completa) {
        resposta_.Motivo = MotivoDeParada();
        return true;
      }
      auto k = fonte_->Certificar(relaxacao_.Duais, TProva::Inviavel, false, controle_);
      if (k) {
        int64_t nao_nulos = 0;
        for (const int64_t p : k->Pesos) nao_nulos += p != 0;
        resposta_.Prova = Formatar(
            "pesos em %lld tarefas, com soma %.6g > 0, e nenhuma coluna com soma acima de 0 "
            "(o certificado)",
            static_cast<long long>(nao_nulos), Dividir(Total(*k), k->Denominador));
        resposta_.Situacao = TSituacao::Inviavel;
        certificado_ = std::move(k);
      } else {
        if (!ParouComMotivo())
          resposta_.Motivo =
              "a fase 1 ficou acima de 0, mas seus pesos nao deram um certificado exato";
      }
      return true;
    }
    // Any weights lowered until every column respects them prove a bound, complete or not.
    raiz_ = fonte_->Certificar(relaxacao_.Duais, TProva::Limite, opcoes_.Cobertura, controle_);
    if (!raiz_) {
      if (ParouComMotivo()) return true;
      resposta_.Motivo = "os duais nao deram um certificado exato";
      return true;
    }
    certificado_ = raiz_;
    resposta_.TemLimite = true;
    limite_linear_ = Dividir(Total(*raiz_), raiz_->Denominador);
    resposta_.LimiteRelaxacao = limite_linear_;
    resposta_.LimiteProvado = LimiteProvado(*raiz_);
    resposta_.LimiteCertificado = resposta_.LimiteProvado;
    controle_.Registrar("limite %.6f (relaxacao %.6f), arredondado %lld", limite_linear_,
                        relaxacao_.Valor, static_cast<long long>(resposta_.LimiteProvado));
    if (!relaxacao_.Completa) {
      resposta_.RelaxacaoIncompleta = true;
      resposta_.Motivo = MotivoDeParada();
      return true;
    }
    return false;
  }

  void FaseDeBusca() {
    Entrar(&resposta_.Tempos.Busca);
    if (auto s = fonte_->Mergulhar(*raiz_, resposta_.LimiteProvado, controle_)) {
      GuardarPorNumeros(s->first, std::move(s->second));
      if (resposta_.Custo <= resposta_.LimiteProvado) {
        resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
        return;
      }
    }
    if (ParouComMotivo() || !ReunirBusca(true)) return;
    MergulhosLimitadaEArvore();
    if (rapido_ && resposta_.Situacao == TSituacao::Incompleto &&
        GuardarPorNumeros(rapido_->Custo, std::move(rapido_->Numeros), std::move(rapido_->Custos)))
      controle_.Registrar("mergulho rapido: a melhor solucao, de custo %lld",
                          static_cast<long long>(resposta_.Custo));
  }

  void MergulhosLimitadaEArvore() {
    MergulhoRapido();
    if (resposta_.Situacao == TSituacao::Otimo) return;
    Mergulho();
    if (resposta_.TemSolucao && resposta_.Custo <= resposta_.LimiteProvado) {
      resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
      return;
    }
    if (ParouComMotivo() || !ReunirBusca(false) || PassosLimitados() || ParouComMotivo()) return;
    if (!resposta_.TemSolucao && ajustes_.NosHeuristica > 0) Heuristica();
    if (ParouComMotivo()) return;
    Arvore();
  }

  // The search's columns from the source: all of them, or a pool of those of least root
  // reduced cost (for the dives, a few a row). False when stopped.
  bool ReunirBusca(bool mergulho) {
    TPedidoDaBusca pedido;
    pedido.Raiz = &*raiz_;
    pedido.Limite = limite_linear_;
    pedido.ParaOMergulho = mergulho;
    if (resposta_.TemSolucao) pedido.Custo = resposta_.Custo;
    pedido.AntesDeMudar = [this] {
      custos_da_raiz_.clear();
      custos_da_raiz_.shrink_to_fit();
    };
    bool mudou = false;
    if (!fonte_->ReunirBusca(pedido, controle_, relaxacao_.Usadas, mudou)) {
      custos_da_raiz_.clear();
      ParouComMotivo();
      return false;
    }
    if (mudou)
      custos_da_raiz_ = CustosReduzidos(Busca(), PesosPorLinha(Busca(), *raiz_), controle_.Fios());
    return !ParouComMotivo();
  }
  // A column of the search as the file numbers it (from 1), and back.
  int64_t NumeroNoArquivo(int64_t j) const { return fonte_->NumeroNoArquivo(j); }
  int64_t IndiceNaBusca(int64_t numero) const { return fonte_->IndiceNaBusca(numero); }

  // The master of the root and its cheapest columns, for the dive and the tree.
  std::vector<int64_t> Mestre() const {
    const int64_t quantas = ajustes_.ColunasDoMestrePorLinha * Busca().NumLinhas();
    return Abaixo(custos_da_raiz_, Limiar(custos_da_raiz_, quantas, controle_.Fios()),
                  relaxacao_.Usadas);
  }

  // Quick dives over the columns of least root reduced cost alone
  // (TAjustes::FolgasDoMergulhoRapido), each while none has reached the rounded bound. Their
  // best solution, in file numbers (a file read in passes changes its pool after them), is
  // kept apart: the search's own dives must not see it.
  void MergulhoRapido() {
    if (ajustes_.FolgasDoMergulhoRapido.empty()) return;
    // The master holds the cheapest columns and no more: a degenerate file ties tens of
    // thousands at exactly 0, and CLP's dual simplex over them is most of every relaxation.
    const int64_t quantas = ajustes_.ColunasDoMestrePorLinha * Busca().NumLinhas();
    std::vector<int64_t> mestre =
        Abaixo(custos_da_raiz_, Limiar(custos_da_raiz_, quantas, controle_.Fios()), {});
    Menores(mestre, custos_da_raiz_, quantas);
    Juntar(mestre, relaxacao_.Usadas);
    for (const double folga : ajustes_.FolgasDoMergulhoRapido) {
      if (ParouComMotivo()) return;
      TMergulho m;
      m.Folga = static_cast<double>(resposta_.LimiteProvado) - limite_linear_ +
                ajustes_.Arredondamento + std::max(1.0, folga * std::abs(limite_linear_));
      m.Voltas = ajustes_.VoltasDoMergulhoRapido;
      const TBuscaArvore b = vorel::Mergulhar(Busca(), opcoes_.Cobertura, ajustes_, controle_,
                                              mestre, custos_da_raiz_, limite_linear_, {}, m);
      if (!b.TemSolucao || (rapido_ && b.Custo >= rapido_->Custo)) continue;
      if (b.Custo <= resposta_.LimiteProvado) {
        GuardarDaBusca(b.Custo, b.Colunas, b.PrimeiraSolucao);
        resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
        rapido_.reset();
        return;
      }
      Achada(b.PrimeiraSolucao);
      rapido_ = DaBusca(b.Custo, b.Colunas);
    }
  }

  // A dive by column generation, fixing the columns the relaxation takes: a good solution
  // early, often at the rounded bound itself.
  // When it stops above the bound, a second one fixes a single column at a time over the
  // columns that leave room below that solution (few, and quick), and a third over every
  // column: slower, and closer to the relaxation.
  void Mergulho() {
    const std::vector<int64_t> mestre = Mestre();
    // (fixing threshold, over the columns below the best solution only)
    const std::pair<double, bool> mergulhos[] = {
        {ajustes_.FixarNoMergulho, false}, {1.0, true}, {1.0, false}};
    for (const auto& [fixar, no_corte] : mergulhos) {
      if ((resposta_.TemSolucao && resposta_.Custo <= resposta_.LimiteProvado) || ParouComMotivo())
        return;
      if (no_corte && !resposta_.TemSolucao) continue;
      TAjustes a = ajustes_;
      a.FixarNoMergulho = fixar;
      std::optional<std::vector<int64_t>> solucao;
      if (resposta_.TemSolucao) {
        solucao.emplace();
        for (const int64_t j : resposta_.Colunas) solucao->push_back(IndiceNaBusca(j));
      }
      TMergulho m;
      m.NoCorte = no_corte;
      const TBuscaArvore b = vorel::Mergulhar(Busca(), opcoes_.Cobertura, a, controle_, mestre,
                                              custos_da_raiz_, limite_linear_, solucao, m);
      if (b.TemSolucao) GuardarDaBusca(b.Custo, b.Colunas, b.PrimeiraSolucao);
    }
  }

  // The cheapest cost the bound allows first: a branch and cut capped at it prunes almost
  // everything, and a solution found there is optimal at once, by the root's weights alone.
  // The set starts with the columns of least reduced cost and grows while nothing turns up.
  bool PassosLimitados() {
    const int64_t alvo = resposta_.LimiteProvado;
    const double exato = static_cast<double>(alvo) - limite_linear_ + ajustes_.Arredondamento;
    int64_t quantas =
        std::max(ajustes_.ColunasIniciais, ajustes_.ColunasPorLinha * Busca().NumLinhas());
    int64_t nos = ajustes_.NosIniciais, anterior = 0;
    for (;;) {
      double limiar = std::min(Limiar(custos_da_raiz_, quantas, controle_.Fios()), exato);
      if (Contar(custos_da_raiz_, limiar, controle_.Fios()) > colunas_do_inteiro_)
        limiar = Limiar(custos_da_raiz_, colunas_do_inteiro_, controle_.Fios());
      // A threshold below the exact one may still take every column under it.
      const bool completo =
          limiar >= exato || Contar(custos_da_raiz_, exato, controle_.Fios()) <=
                                 Contar(custos_da_raiz_, limiar, controle_.Fios());
      std::vector<int64_t> conjunto = Abaixo(custos_da_raiz_, limiar, relaxacao_.Usadas);
      // The threshold overshoots a little: the largest set the step takes, and no more.
      Menores(conjunto, custos_da_raiz_, colunas_do_inteiro_);
      const int64_t tamanho = static_cast<int64_t>(conjunto.size());
      if (tamanho <= anterior) return false;  // no larger set
      anterior = tamanho;
      for (;;) {
        const TInteiro s = Inteiro(conjunto, alvo, nos, completo);
        if (resposta_.TemSolucao && resposta_.Custo <= alvo) {
          resposta_.Situacao = TSituacao::Otimo;
          return true;
        }
        // An exact set searched to the end says that nothing costs `alvo`, but only the
        // branch and cut says so: the tree must show it. One not searched to the end gets
        // more nodes while its work stays within bounds.
        if (ParouComMotivo() || !completo || s.Provado) break;
        nos *= ajustes_.CrescimentoDosNos;
        if (static_cast<double>(nos) * static_cast<double>(tamanho) >
            ajustes_.TrabalhoNoConjuntoExato)
          break;
      }
      if (ParouComMotivo() || completo || tamanho >= colunas_do_inteiro_) return false;
      quantas *= ajustes_.Crescimento;
      nos *= ajustes_.CrescimentoDosNos;
    }
  }

  // A first good solution, with no cap, from the columns of least reduced cost.
  void Heuristica() {
    const int64_t quantas =
        std::max(ajustes_.ColunasIniciais, ajustes_.ColunasPorLinha * Busca().NumLinhas());
    std::vector<int64_t> conjunto = Abaixo(
        custos_da_raiz_, Limiar(custos_da_raiz_, quantas, controle_.Fios()), relaxacao_.Usadas);
    Menores(conjunto, custos_da_raiz_, colunas_do_inteiro_);
    Inteiro(conjunto, std::nullopt, ajustes_.NosHeuristica, false);
  }

  void Arvore() {
    // The root's master: the columns of the last relaxation, the best solution's and the
    // cheapest in reduced cost.
    const std::vector<int64_t> mestre = Mestre();
    std::optional<std::vector<int64_t>> solucao;
    if (resposta_.TemSolucao) {
      solucao.emplace();
      for (const int64_t j : resposta_.Colunas) solucao->push_back(IndiceNaBusca(j));
    }
    const TBuscaArvore b = BuscarComArvore(Busca(), opcoes_.Cobertura, ajustes_, controle_, mestre,
                                           custos_da_raiz_, limite_linear_, &*raiz_, solucao);
    resposta_.Nos += b.Nos;
    if (b.TemSolucao) GuardarDaBusca(b.Custo, b.Colunas, b.PrimeiraSolucao);
    if (!b.Completa) {
      resposta_.Motivo = b.Motivo.empty() ? MotivoDeParada() : b.Motivo;
      return;
    }
    if (b.TemSolucao && resposta_.Custo <= resposta_.LimiteProvado) {
      resposta_.Situacao = TSituacao::Otimo;  // the root's weights prove it
      return;
    }
    if (!b.Certificado) {
      resposta_.Motivo = b.Motivo;
      return;
    }
    TCertificado k = *b.Certificado;
    if (const auto falha = ConferirArvore(k)) {
      resposta_.Motivo = "a arvore de busca nao passou na conferencia: " + *falha;
      controle_.Registrar("%s", resposta_.Motivo.c_str());
      return;
    }
    certificado_ = k;
    resposta_.Folhas = b.Folhas;
    if (b.TemSolucao) {
      resposta_.Situacao = TSituacao::Otimo;
      resposta_.LimiteBusca = resposta_.Custo;
      resposta_.LimiteCertificado = resposta_.Custo;
    } else {
      resposta_.Situacao = TSituacao::Inviavel;
      resposta_.Prova =
          Formatar("a arvore de busca (o certificado) tem %lld folhas, nenhuma com solucao",
                   static_cast<long long>(b.Folhas));
    }
  }

  // The tree checked before anyone reads it: its shape, every leaf against every column, and
  // what it proves; when small enough, by the verifier's own pass over the file.
  // A search over some of the columns only: always by that pass, once the decisions name file
  // columns.
  std::optional<std::string> ConferirArvore(TCertificado& k) {
    if (auto falha = ConferirFormaDaArvore(k)) return falha;
    if (!ArvoreValida(Busca(), k, controle_.Fios())) return "uma folha nao vale para alguma coluna";
    for (TFolha& f : k.Folhas)
      for (TRamo& d : f.Ramos)
        if (d.Tipo == TRamo::TTipo::Coluna) d.A = NumeroNoArquivo(d.A - 1);
    const std::optional<int64_t> limite = LimiteDaArvore(k);
    if (resposta_.TemSolucao ? (!limite || *limite < resposta_.Custo) : limite.has_value())
      return std::string("a arvore prova menos do que se afirma");
    const double trabalho =
        static_cast<double>(k.Folhas.size()) * static_cast<double>(Busca().NumColunas());
    if (fonte_->BuscaParcial() || trabalho <= static_cast<double>(ajustes_.ConferirNoArquivoAte)) {
      TSolucao s;
      s.Modelo = k.Modelo;
      s.Custo = resposta_.Custo;
      s.Colunas = resposta_.Colunas;
      const TSolucao* const provada = resposta_.TemSolucao ? &s : nullptr;
      const std::optional<TVeredito> propria =
          fonte_->VerificarArvore(k, opcoes_.Cobertura, provada);
      const TVeredito v =
          propria ? *propria : VerificarCertificado(opcoes_.Colunas, k, opcoes_.Cobertura, provada);
      if (!v.Valido) return v.Mensagem;
    }
    return std::nullopt;
  }

  TInteiro Inteiro(const std::vector<int64_t>& conjunto, std::optional<int64_t> teto, int64_t nos,
                   bool completo) {
    resposta_.ColunasInteiro = static_cast<int64_t>(conjunto.size());
    controle_.Registrar("passo inteiro: %zu colunas%s, custo ate %s, ate %lld nos", conjunto.size(),
                        completo ? " (conjunto exato)" : "",
                        teto ? Formatar("%lld", static_cast<long long>(*teto)).c_str() : "qualquer",
                        static_cast<long long>(nos));
    const TInteiro s = ResolverInteiro(Busca(), conjunto, opcoes_.Cobertura, teto,
                                       resposta_.LimiteProvado, nos, controle_);
    if (s.Encontrada) GuardarDaBusca(s.Custo, s.Colunas);
    controle_.Registrar("passo inteiro: %s, melhor %s", s.Provado ? "completo" : "parado",
                        resposta_.TemSolucao
                            ? Formatar("%lld", static_cast<long long>(resposta_.Custo)).c_str()
                            : "nenhum");
    return s;
  }

  // A phase found a solution at `quando` seconds (a search hands its solutions over only when it
  // ends, so it keeps the time itself): the answer's first solution is the earliest.
  void Achada(double quando) {
    if (quando >= 0 && (resposta_.PrimeiraSolucao < 0 || quando < resposta_.PrimeiraSolucao))
      resposta_.PrimeiraSolucao = quando;
  }
  // `quando`: seconds into the run at which the search found its first solution, if known.
  void GuardarDaBusca(int64_t custo, const std::vector<int64_t>& colunas, double quando = -1) {
    Achada(quando);
    if (resposta_.TemSolucao && custo >= resposta_.Custo) return;
    TSolucaoGuardada s = DaBusca(custo, colunas);
    GuardarPorNumeros(s.Custo, std::move(s.Numeros), std::move(s.Custos));
  }
  // Columns of Busca() by file number, with their costs, while Busca() still holds them.
  struct TSolucaoGuardada {
    int64_t Custo = 0;
    std::vector<int64_t> Numeros;
    std::vector<int32_t> Custos;
  };
  TSolucaoGuardada DaBusca(int64_t custo, const std::vector<int64_t>& colunas) const {
    TSolucaoGuardada s{custo, {}, {}};
    for (const int64_t j : colunas) {
      s.Numeros.push_back(NumeroNoArquivo(j));
      s.Custos.push_back(Busca().CustoDa(j));
    }
    return s;
  }
  // A solution by file numbers, with its columns' costs when known (so that no summary has to
  // read the file again for them); false when it is no better than the best.
  bool GuardarPorNumeros(int64_t custo, std::vector<int64_t> numeros,
                         std::vector<int32_t> custos = {}) {
    if (resposta_.TemSolucao && custo >= resposta_.Custo) return false;
    Achada(controle_.Decorrido());
    resposta_.TemSolucao = true;
    resposta_.Custo = custo;
    resposta_.Colunas = std::move(numeros);
    resposta_.CustosDasColunas = std::move(custos);
    return true;
  }

  TResposta Escrever() {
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
    if (fonte_) resposta_.Passagens = fonte_->Passagens();
    Entrar(nullptr);
    resposta_.Segundos = controle_.Decorrido();
    return resposta_;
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
  const TControle controle_;
  TResposta resposta_;
  std::unique_ptr<TFonteDeColunas> fonte_;
  TRelaxacao relaxacao_;
  std::optional<TCertificado> raiz_, certificado_;
  // The quick dive's solution when above the rounded bound, by file numbers: kept apart while
  // the pool it came from may change.
  std::optional<TSolucaoGuardada> rapido_;
  std::vector<double> custos_da_raiz_;
  // The integer step's largest set, as the memory plan (the file's or the source's own) sizes it.
  int64_t colunas_do_inteiro_ = ajustes_.MaxColunasInteiro;
  double limite_linear_ = 0;
  double marco_ = 0;
  double* fase_ = nullptr;
};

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
