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
      : o_(o),
        a_(o.Ajustes),
        controle_(o.Tempo.value_or(0), o.Interromper, o.Silencioso,
                  o.Fios > 0
                      ? o.Fios
                      : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {}

  TResolucao(const TResolucao&) = delete;
  TResolucao& operator=(const TResolucao&) = delete;

  TResposta Executar() {
    if (Carregar() || SemLinhas() || ProvaCurta() || Limitar()) return Escrever();
    Buscar();
    return Escrever();
  }

 private:
  // Each returns true when the answer is settled.
  bool Carregar() {
    Entrar(&r_.Tempos.Carga);
    const TPlanoDeMemoria plano =
        PlanejarFonte(o_.Colunas, controle_.Fios(), o_.Memoria, o_.Fluxo, o_.ColunasDoFluxo, a_);
    fonte_ = AbrirFonte(o_.Colunas, plano, a_);
    if (fonte_->Ler(controle_)) {
      r_.NumColunas = fonte_->NumColunas();
      r_.NumLinhas = fonte_->NumLinhas();
    }
    return Parado();
  }

  // The columns the search works on, as the source gathered them.
  const TColunasCompactas& Busca() const { return fonte_->Busca(); }

  // A file whose columns hold no task (none at all, when no chain could be drawn) has a model
  // without rows: choosing no column covers everything, and all-zero weights prove it when no
  // column costs less than 0. The linear step cannot take a model without rows.
  bool SemLinhas() {
    if (fonte_->NumLinhas() > 0) return false;
    if (fonte_->MenorCusto() < 0) {
      r_.Motivo = "o modelo nao tem linhas e ha colunas de custo abaixo de 0";
      return true;
    }
    TCertificado k;
    k.Modelo = o_.Cobertura ? TModelo::Cobertura : TModelo::Particao;
    k.Prova = TProva::Limite;
    k.Pesos.assign(static_cast<size_t>(fonte_->NumTarefas()), 0);
    certificado_ = k;
    r_.TemLimite = r_.TemSolucao = true;
    r_.Custo = r_.LimiteProvado = r_.LimiteCertificado = 0;
    r_.Situacao = TSituacao::Otimo;
    controle_.Registrar("modelo sem linhas: nenhuma coluna, custo 0");
    return true;
  }

  bool ProvaCurta() {
    if (o_.Cobertura) return false;
    Entrar(&r_.Tempos.Curta);
    // Over a pool, three tasks are only a candidate, which the pass over the file settles.
    const auto t = ProcurarTrinca(fonte_->Raiz(), controle_.Fios());
    if (!t) return false;
    TCertificado k = CertificadoDaTrinca(fonte_->Raiz(), *t);
    const TConferencia v = fonte_->Conferir(k, controle_);
    if (v == TConferencia::Parado) return Parado();
    if (v != TConferencia::Valido) return false;
    controle_.Registrar("inviavel pelas tarefas %d, %d e %d", t->A, t->B, t->C);
    r_.Prova = DescreverTrinca(*t);
    r_.Situacao = TSituacao::Inviavel;
    certificado_ = std::move(k);
    return true;
  }

  bool Limitar() {
    Entrar(&r_.Tempos.Limite);
    rel_ = fonte_->Relaxar(o_.Cobertura, a_, controle_);
    if (!rel_.Viavel) {
      // A pool without a solution says nothing of the file until a pass has priced phase
      // one's weights over every column.
      if (!rel_.Completa) {
        r_.Motivo = MotivoDeParada();
        return true;
      }
      auto k = fonte_->Certificar(rel_.Duais, TProva::Inviavel, false, controle_);
      if (k) {
        int64_t nao_nulos = 0;
        for (const int64_t p : k->Pesos) nao_nulos += p != 0;
        r_.Prova = Formatar(
            "pesos em %lld tarefas, com soma %.6g > 0, e nenhuma coluna com soma acima de 0 "
            "(o certificado)",
            static_cast<long long>(nao_nulos), Dividir(Total(*k), k->Denominador));
        r_.Situacao = TSituacao::Inviavel;
        certificado_ = std::move(k);
      } else {
        if (!Parado())
          r_.Motivo = "a fase 1 ficou acima de 0, mas seus pesos nao deram um certificado exato";
      }
      return true;
    }
    // Any weights lowered until every column respects them prove a bound, complete or not.
    raiz_ = fonte_->Certificar(rel_.Duais, TProva::Limite, o_.Cobertura, controle_);
    if (!raiz_) {
      if (Parado()) return true;
      r_.Motivo = "os duais nao deram um certificado exato";
      return true;
    }
    certificado_ = raiz_;
    r_.TemLimite = true;
    limite_ = Dividir(Total(*raiz_), raiz_->Denominador);
    r_.LimiteRelaxacao = limite_;
    r_.LimiteProvado = LimiteProvado(*raiz_);
    r_.LimiteCertificado = r_.LimiteProvado;
    controle_.Registrar("limite %.6f (relaxacao %.6f), arredondado %lld", limite_, rel_.Valor,
                        static_cast<long long>(r_.LimiteProvado));
    if (!rel_.Completa) {
      r_.RelaxacaoIncompleta = true;
      r_.Motivo = MotivoDeParada();
      return true;
    }
    return false;
  }

  void Buscar() {
    Entrar(&r_.Tempos.Busca);
    if (!ReunirBusca(true)) return;
    Procurar();
    if (rapido_ && r_.Situacao == TSituacao::Incompleto &&
        GuardarNumeros(rapido_->first, std::move(rapido_->second)))
      controle_.Registrar("mergulho rapido: a melhor solucao, de custo %lld",
                          static_cast<long long>(r_.Custo));
  }

  void Procurar() {
    MergulhoRapido();
    if (r_.Situacao == TSituacao::Otimo) return;
    Mergulho();
    if (r_.TemSolucao && r_.Custo <= r_.LimiteProvado) {
      r_.Situacao = TSituacao::Otimo;  // the root's weights prove it
      return;
    }
    if (Parado() || !ReunirBusca(false) || Limitada() || Parado()) return;
    if (!r_.TemSolucao && a_.NosHeuristica > 0) Heuristica();
    if (Parado()) return;
    Arvore();
  }

  // The search's columns from the source: all of them, or a pool of those of least root
  // reduced cost (for the dives, a few a row). False when stopped.
  bool ReunirBusca(bool mergulho) {
    TPedidoDaBusca pedido;
    pedido.Raiz = &*raiz_;
    pedido.Limite = limite_;
    pedido.ParaOMergulho = mergulho;
    if (r_.TemSolucao) pedido.Custo = r_.Custo;
    pedido.AntesDeMudar = [this] {
      rc_.clear();
      rc_.shrink_to_fit();
    };
    bool mudou = false;
    if (!fonte_->ReunirBusca(pedido, controle_, rel_.Usadas, mudou)) {
      rc_.clear();
      Parado();
      return false;
    }
    if (mudou) rc_ = CustosReduzidos(Busca(), PesosPorLinha(Busca(), *raiz_), controle_.Fios());
    return !Parado();
  }
  // A column of the search as the file numbers it (from 1), and back.
  int64_t NumeroNoArquivo(int64_t j) const { return fonte_->NumeroNoArquivo(j); }
  int64_t IndiceNaBusca(int64_t numero) const { return fonte_->IndiceNaBusca(numero); }

  // The master of the root and its cheapest columns, for the dive and the tree.
  std::vector<int64_t> Mestre() const {
    const int64_t quantas = a_.ColunasDoMestrePorLinha * Busca().NumLinhas();
    return Abaixo(rc_, Limiar(rc_, quantas, controle_.Fios()), rel_.Usadas);
  }

  // Quick dives over the columns of least root reduced cost alone
  // (TAjustes::FolgasDoMergulhoRapido), each while none has reached the rounded bound. Their
  // best solution, in file numbers (a file read in passes changes its pool after them), is
  // kept apart: the search's own dives must not see it.
  void MergulhoRapido() {
    if (a_.FolgasDoMergulhoRapido.empty()) return;
    // The master holds the cheapest columns and no more: a degenerate file ties tens of
    // thousands at exactly 0, and CLP's dual simplex over them is most of every relaxation.
    const int64_t quantas = a_.ColunasDoMestrePorLinha * Busca().NumLinhas();
    std::vector<int64_t> mestre = Abaixo(rc_, Limiar(rc_, quantas, controle_.Fios()), {});
    Menores(mestre, rc_, quantas);
    Juntar(mestre, rel_.Usadas);
    for (const double folga : a_.FolgasDoMergulhoRapido) {
      if (Parado()) return;
      TMergulho m;
      m.Folga = static_cast<double>(r_.LimiteProvado) - limite_ + a_.Arredondamento +
                std::max(1.0, folga * std::abs(limite_));
      m.Voltas = a_.VoltasDoMergulhoRapido;
      const TBuscaArvore b =
          vorel::Mergulhar(Busca(), o_.Cobertura, a_, controle_, mestre, rc_, limite_, {}, m);
      if (!b.TemSolucao || (rapido_ && b.Custo >= rapido_->first)) continue;
      if (b.Custo <= r_.LimiteProvado) {
        Guardar(b.Custo, b.Colunas);
        r_.Situacao = TSituacao::Otimo;  // the root's weights prove it
        rapido_.reset();
        return;
      }
      std::vector<int64_t> numeros;
      for (const int64_t j : b.Colunas) numeros.push_back(NumeroNoArquivo(j));
      rapido_.emplace(b.Custo, std::move(numeros));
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
        {a_.FixarNoMergulho, false}, {1.0, true}, {1.0, false}};
    for (const auto& [fixar, no_corte] : mergulhos) {
      if ((r_.TemSolucao && r_.Custo <= r_.LimiteProvado) || Parado()) return;
      if (no_corte && !r_.TemSolucao) continue;
      TAjustes a = a_;
      a.FixarNoMergulho = fixar;
      std::optional<std::vector<int64_t>> solucao;
      if (r_.TemSolucao) {
        solucao.emplace();
        for (const int64_t j : r_.Colunas) solucao->push_back(IndiceNaBusca(j));
      }
      TMergulho m;
      m.NoCorte = no_corte;
      const TBuscaArvore b =
          vorel::Mergulhar(Busca(), o_.Cobertura, a, controle_, mestre, rc_, limite_, solucao, m);
      if (b.TemSolucao) Guardar(b.Custo, b.Colunas);
    }
  }

  // The cheapest cost the bound allows first: a branch and cut capped at it prunes almost
  // everything, and a solution found there is optimal at once, by the root's weights alone.
  // The set starts with the columns of least reduced cost and grows while nothing turns up.
  bool Limitada() {
    const int64_t alvo = r_.LimiteProvado;
    const double exato = static_cast<double>(alvo) - limite_ + a_.Arredondamento;
    int64_t quantas = std::max(a_.ColunasIniciais, a_.ColunasPorLinha * Busca().NumLinhas());
    int64_t nos = a_.NosIniciais, anterior = 0;
    for (;;) {
      double limiar = std::min(Limiar(rc_, quantas, controle_.Fios()), exato);
      if (Contar(rc_, limiar, controle_.Fios()) > a_.MaxColunasInteiro)
        limiar = Limiar(rc_, a_.MaxColunasInteiro, controle_.Fios());
      // A threshold below the exact one may still take every column under it.
      const bool completo = limiar >= exato || Contar(rc_, exato, controle_.Fios()) <=
                                                   Contar(rc_, limiar, controle_.Fios());
      std::vector<int64_t> conjunto = Abaixo(rc_, limiar, rel_.Usadas);
      // The threshold overshoots a little: the largest set the step takes, and no more.
      Menores(conjunto, rc_, a_.MaxColunasInteiro);
      const int64_t tamanho = static_cast<int64_t>(conjunto.size());
      if (tamanho <= anterior) return false;  // no larger set
      anterior = tamanho;
      for (;;) {
        const TInteiro s = Inteiro(conjunto, alvo, nos, completo);
        if (r_.TemSolucao && r_.Custo <= alvo) {
          r_.Situacao = TSituacao::Otimo;
          return true;
        }
        // An exact set searched to the end says that nothing costs `alvo`, but only the
        // branch and cut says so: the tree must show it. One not searched to the end gets
        // more nodes while its work stays within bounds.
        if (Parado() || !completo || s.Provado) break;
        nos *= a_.CrescimentoDosNos;
        if (static_cast<double>(nos) * static_cast<double>(tamanho) > a_.TrabalhoNoConjuntoExato)
          break;
      }
      if (Parado() || completo || tamanho >= a_.MaxColunasInteiro) return false;
      quantas *= a_.Crescimento;
      nos *= a_.CrescimentoDosNos;
    }
  }

  // A first good solution, with no cap, from the columns of least reduced cost.
  void Heuristica() {
    const int64_t quantas = std::max(a_.ColunasIniciais, a_.ColunasPorLinha * Busca().NumLinhas());
    Inteiro(Abaixo(rc_, Limiar(rc_, quantas, controle_.Fios()), rel_.Usadas), std::nullopt,
            a_.NosHeuristica, false);
  }

  void Arvore() {
    // The root's master: the columns of the last relaxation, the best solution's and the
    // cheapest in reduced cost.
    const std::vector<int64_t> mestre = Mestre();
    std::optional<std::vector<int64_t>> solucao;
    if (r_.TemSolucao) {
      solucao.emplace();
      for (const int64_t j : r_.Colunas) solucao->push_back(IndiceNaBusca(j));
    }
    const TBuscaArvore b =
        BuscarComArvore(Busca(), o_.Cobertura, a_, controle_, mestre, rc_, limite_, &*raiz_, solucao);
    r_.Nos += b.Nos;
    if (b.TemSolucao) Guardar(b.Custo, b.Colunas);
    if (!b.Completa) {
      r_.Motivo = b.Motivo.empty() ? MotivoDeParada() : b.Motivo;
      return;
    }
    if (b.TemSolucao && r_.Custo <= r_.LimiteProvado) {
      r_.Situacao = TSituacao::Otimo;  // the root's weights prove it
      return;
    }
    if (!b.Certificado) {
      r_.Motivo = b.Motivo;
      return;
    }
    TCertificado k = *b.Certificado;
    if (const auto falha = ConferirArvore(k)) {
      r_.Motivo = "a arvore de busca nao passou na conferencia: " + *falha;
      controle_.Registrar("%s", r_.Motivo.c_str());
      return;
    }
    certificado_ = k;
    r_.Folhas = b.Folhas;
    if (b.TemSolucao) {
      r_.Situacao = TSituacao::Otimo;
      r_.LimiteBusca = r_.Custo;
      r_.LimiteCertificado = r_.Custo;
    } else {
      r_.Situacao = TSituacao::Inviavel;
      r_.Prova = Formatar("a arvore de busca (o certificado) tem %lld folhas, nenhuma com solucao",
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
    if (r_.TemSolucao ? (!limite || *limite < r_.Custo) : limite.has_value())
      return std::string("a arvore prova menos do que se afirma");
    const double trabalho =
        static_cast<double>(k.Folhas.size()) * static_cast<double>(Busca().NumColunas());
    if (fonte_->BuscaParcial() || trabalho <= static_cast<double>(a_.ConferirNoArquivoAte)) {
      TSolucao s;
      s.Modelo = k.Modelo;
      s.Custo = r_.Custo;
      s.Colunas = r_.Colunas;
      const TVeredito v =
          VerificarCertificado(o_.Colunas, k, o_.Cobertura, r_.TemSolucao ? &s : nullptr);
      if (!v.Valido) return v.Mensagem;
    }
    return std::nullopt;
  }

  TInteiro Inteiro(const std::vector<int64_t>& conjunto, std::optional<int64_t> teto, int64_t nos,
                   bool completo) {
    r_.ColunasInteiro = static_cast<int64_t>(conjunto.size());
    controle_.Registrar("passo inteiro: %zu colunas%s, custo ate %s, ate %lld nos", conjunto.size(),
                        completo ? " (conjunto exato)" : "",
                        teto ? Formatar("%lld", static_cast<long long>(*teto)).c_str() : "qualquer",
                        static_cast<long long>(nos));
    const TInteiro s =
        ResolverInteiro(Busca(), conjunto, o_.Cobertura, teto, r_.LimiteProvado, nos, controle_);
    if (s.Encontrada) Guardar(s.Custo, s.Colunas);
    controle_.Registrar(
        "passo inteiro: %s, melhor %s", s.Provado ? "completo" : "parado",
        r_.TemSolucao ? Formatar("%lld", static_cast<long long>(r_.Custo)).c_str() : "nenhum");
    return s;
  }

  void Guardar(int64_t custo, const std::vector<int64_t>& colunas) {
    if (r_.TemSolucao && custo >= r_.Custo) return;
    std::vector<int64_t> numeros;
    for (const int64_t j : colunas) numeros.push_back(NumeroNoArquivo(j));
    GuardarNumeros(custo, std::move(numeros));
  }
  // A solution by file numbers; false when it is no better than the best.
  bool GuardarNumeros(int64_t custo, std::vector<int64_t> numeros) {
    if (r_.TemSolucao && custo >= r_.Custo) return false;
    if (!r_.TemSolucao) r_.PrimeiraSolucao = controle_.Decorrido();
    r_.TemSolucao = true;
    r_.Custo = custo;
    r_.Colunas = std::move(numeros);
    return true;
  }

  TResposta Escrever() {
    Entrar(&r_.Tempos.Escrita);
    if (r_.Situacao == TSituacao::Incompleto && r_.Motivo.empty()) {
      if (Parado())
        r_.Motivo = MotivoDeParada();
      else
        r_.Motivo = r_.TemSolucao ? "a busca nao provou a solucao" : "a busca nao achou solucao";
    }
    Gravar(o_, r_, certificado_);
    if (fonte_) r_.Passagens = fonte_->Passagens();
    Entrar(nullptr);
    r_.Segundos = controle_.Decorrido();
    return r_;
  }

  bool Parado() {
    if (!controle_.Parar()) return false;
    if (r_.Motivo.empty()) r_.Motivo = MotivoDeParada();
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

  const TOpcoesResolucao& o_;
  const TAjustes& a_;
  const TControle controle_;
  TResposta r_;
  std::unique_ptr<TFonteDeColunas> fonte_;
  TRelaxacao rel_;
  std::optional<TCertificado> raiz_, certificado_;
  // The quick dive's solution when above the rounded bound: its cost and file columns.
  std::optional<std::pair<int64_t, std::vector<int64_t>>> rapido_;
  std::vector<double> rc_;
  double limite_ = 0;
  double marco_ = 0;
  double* fase_ = nullptr;
};

}  // namespace

namespace {

// Every setting with a range: its name (as the Python module and the JSON spell it), what it
// expects, and whether the value holds.
struct TRegraDeAjuste {
  const char* Nome;
  const char* Espera;
};
constexpr TRegraDeAjuste Regras[] = {
    {"tempo", "um numero de segundos acima de 0"},
    {"fios", "um inteiro de 0 a 256 (0: os processadores da maquina)"},
    {"max_colunas", "um inteiro acima de 0"},
    {"memoria", "um numero de bytes, 0 ou mais (0: o que a maquina permite)"},
    {"colunas_do_fluxo", "um inteiro, 0 ou mais (0: o que o plano de memoria deixa)"},
    {"colunas_iniciais", "um inteiro acima de 0"},
    {"colunas_por_linha", "um inteiro, 0 ou mais"},
    {"crescimento", "um inteiro acima de 1"},
    {"nos_iniciais", "um inteiro acima de 0"},
    {"crescimento_dos_nos", "um inteiro acima de 0"},
    {"tolerancia", "um numero acima de 0 e abaixo de 0.001"},
    {"inteiro", "um numero acima de 0 e abaixo de 0.001"},
    {"arredondamento", "um numero acima de 0 e abaixo de 0.001"},
    {"fixar_no_mergulho", "um numero acima de 0.5 e ate 1"},
    {"folgas_do_mergulho_rapido", "numeros acima de 0"},
    {"colunas_do_mestre_por_linha", "um inteiro acima de 0"},
    {"max_nos", "um inteiro, 0 ou mais (0: sem limite)"},
    {"sementes_do_fluxo", "um inteiro acima de 0"},
    {"bytes_por_fatia", "um inteiro acima de 0"},
};

std::string Numero(double v) { return Formatar("%.15g", v); }
std::string Numero(int64_t v) { return Formatar("%lld", static_cast<long long>(v)); }

}  // namespace

std::string AjusteInvalido(const std::string& nome, const std::string& valor) {
  for (const TRegraDeAjuste& r : Regras)
    if (nome == r.Nome) return Formatar("%s espera %s: '%s'", r.Nome, r.Espera, valor.c_str());
  return Formatar("%s: valor invalido: '%s'", nome.c_str(), valor.c_str());
}

std::string ConferirOpcoes(const TOpcoesResolucao& o) {
  const TAjustes& a = o.Ajustes;
  const auto pequeno = [](double v) { return v > 0 && v < 1e-3; };
  std::optional<double> folga_ruim;
  for (const double f : a.FolgasDoMergulhoRapido)
    if (!(f > 0) && !folga_ruim) folga_ruim = f;
  const std::pair<bool, std::string> casos[] = {
      {!o.Tempo || (*o.Tempo > 0 && *o.Tempo <= 1e9), o.Tempo ? Numero(*o.Tempo) : ""},
      {o.Fios >= 0 && o.Fios <= 256, Numero(int64_t{o.Fios})},
      {a.MaxColunasInteiro >= 1, Numero(a.MaxColunasInteiro)},
      {o.Memoria >= 0, Numero(o.Memoria)},
      {o.ColunasDoFluxo >= 0, Numero(o.ColunasDoFluxo)},
      {a.ColunasIniciais >= 1, Numero(a.ColunasIniciais)},
      {a.ColunasPorLinha >= 0, Numero(a.ColunasPorLinha)},
      {a.Crescimento >= 2, Numero(a.Crescimento)},
      {a.NosIniciais >= 1, Numero(a.NosIniciais)},
      {a.CrescimentoDosNos >= 1, Numero(a.CrescimentoDosNos)},
      {pequeno(a.Tolerancia), Numero(a.Tolerancia)},
      {pequeno(a.Inteiro), Numero(a.Inteiro)},
      {pequeno(a.Arredondamento), Numero(a.Arredondamento)},
      {a.FixarNoMergulho > 0.5 && a.FixarNoMergulho <= 1, Numero(a.FixarNoMergulho)},
      {!folga_ruim, folga_ruim ? Numero(*folga_ruim) : ""},
      {a.ColunasDoMestrePorLinha >= 1, Numero(a.ColunasDoMestrePorLinha)},
      {a.MaxNos >= 0, Numero(a.MaxNos)},
      {a.SementesDoFluxo >= 1, Numero(int64_t{a.SementesDoFluxo})},
      {a.BytesPorFatia >= 1, Numero(a.BytesPorFatia)},
  };
  static_assert(sizeof casos / sizeof casos[0] == std::size(Regras));
  for (size_t i = 0; i < std::size(casos); ++i)
    if (!casos[i].first) return AjusteInvalido(Regras[i].Nome, casos[i].second);
  return {};
}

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
