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
#include "solver/fluxo.h"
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
        controle_(o.Tempo, o.Interromper, o.Silencioso,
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
    int64_t piso = 0;
    if (!o_.Fluxo) {
      try {
        c_ = CarregarColunas(o_.Colunas, controle_.Fios(), TFormaColunas::Compacta, o_.Memoria);
        r_.NumColunas = c_.NumColunas();
        r_.NumLinhas = c_.NumLinhas();
        controle_.Registrar("%lld colunas, %d tarefas no modelo (%d no arquivo)",
                            static_cast<long long>(c_.NumColunas()), c_.NumLinhas(), c_.NumTarefas);
        return Parado();
      } catch (const EMemoria& e) {
        // Refused before a column was read: the file is read in passes when those fit.
        if (!e.Antes) throw;
        piso = ConferirMemoriaDoFluxo(o_.Colunas, e, controle_.Fios());
        controle_.Registrar("fluxo: %s; as colunas ficam no arquivo, lido em passagens", e.what());
      }
    }
    fluxo_ = std::make_unique<TArquivoEmFluxo>(o_.Colunas, a_.BytesPorFatia);
    if (piso == 0) {
      // Asked for: the floor of the passes must fit all the same.
      piso = MemoriaDoFluxo(fluxo_->Declaradas(), fluxo_->Bytes(), controle_.Fios());
      const int64_t limite = LimiteDeMemoria(fluxo_->Bytes(), o_.Memoria, false);
      if (piso > limite)
        throw EMemoria(
            Formatar("%s: memoria insuficiente: %lld colunas em %lld bytes lidas do "
                     "arquivo em passagens pedem ao menos %lld MiB, e o limite e %lld MiB",
                     o_.Colunas.c_str(), static_cast<long long>(fluxo_->Declaradas()),
                     static_cast<long long>(fluxo_->Bytes()),
                     static_cast<long long>((piso + (1 << 20) - 1) >> 20),
                     static_cast<long long>(std::max<int64_t>(limite, 0) >> 20)),
            fluxo_->Declaradas(), fluxo_->Bytes(), limite, true);
    }
    const double inicio = controle_.Decorrido();
    if (!fluxo_->Levantar(controle_, a_.SementesDoFluxo)) return Parado();
    const double s = std::max(controle_.Decorrido() - inicio, 1e-9);
    r_.NumColunas = fluxo_->NumColunas();
    r_.NumLinhas = fluxo_->NumLinhas();
    controle_.Registrar(
        "%lld colunas, %d tarefas no modelo (%d no arquivo), lidas em passagens: a primeira em "
        "%.2f s (%.1f milhoes de colunas/s, %.2f GB/s); piso do fluxo %lld MiB",
        static_cast<long long>(fluxo_->NumColunas()), fluxo_->NumLinhas(), fluxo_->NumTarefas(), s,
        static_cast<double>(fluxo_->NumColunas()) / s / 1e6,
        static_cast<double>(fluxo_->Bytes()) / s / 1e9,
        static_cast<long long>((piso + (1 << 20) - 1) >> 20));
    if (fluxo_->NumLinhas() == 0) return Parado();
    const std::vector<int64_t>& sementes = fluxo_->Sementes();
    const double antes = controle_.Decorrido();
    bool parado = false;
    piscina_ = ExtrairPiscina(
        *fluxo_, controle_,
        [&](int64_t j, int32_t, std::span<const uint16_t>) {
          return std::binary_search(sementes.begin(), sementes.end(), j);
        },
        parado);
    if (parado) return Parado();
    controle_.Registrar("fluxo: piscina inicial de %lld colunas, passagem em %.2f s",
                        static_cast<long long>(piscina_.Colunas.NumColunas()),
                        controle_.Decorrido() - antes);
    return Parado();
  }

  // The columns the root's phases work on: all of them, or the pool of a file read in passes.
  const TColunasCompactas& Raiz() const { return fluxo_ ? piscina_.Colunas : c_; }
  int32_t Linhas() const { return fluxo_ ? fluxo_->NumLinhas() : c_.NumLinhas(); }
  int32_t Tarefas() const { return fluxo_ ? fluxo_->NumTarefas() : c_.NumTarefas; }

  // Exact weights from `y` over the root's columns, and for a file read in passes checked
  // (and lowered where needed) over every column of the file; `histograma` as in
  // ConferirNoArquivo.
  std::optional<TCertificado> Certificar(std::span<const double> y, TProva prova, bool cobertura,
                                         std::vector<int64_t>* histograma = nullptr) {
    auto k = CertificadoExato(Raiz(), y, prova, cobertura, controle_.Fios());
    if (!k || !CertificadoValido(Raiz(), *k, controle_.Fios())) return std::nullopt;
    if (fluxo_ &&
        ConferirNoArquivo(*fluxo_, *k, true, controle_, histograma) != TConferencia::Valido)
      return std::nullopt;
    return k;
  }

  // A file whose columns hold no task (none at all, when no chain could be drawn) has a model
  // without rows: choosing no column covers everything, and all-zero weights prove it when no
  // column costs less than 0. The linear step cannot take a model without rows.
  bool SemLinhas() {
    if (Linhas() > 0) return false;
    bool negativa = fluxo_ && fluxo_->MenorCusto() < 0;
    c_.ParaCadaColuna(0, c_.NumColunas(), [&](int64_t, int32_t custo, std::span<const uint16_t>) {
      negativa = negativa || custo < 0;
    });
    if (negativa) {
      r_.Motivo = "o modelo nao tem linhas e ha colunas de custo abaixo de 0";
      return true;
    }
    TCertificado k;
    k.Modelo = o_.Cobertura ? TModelo::Cobertura : TModelo::Particao;
    k.Prova = TProva::Limite;
    k.Pesos.assign(static_cast<size_t>(Tarefas()), 0);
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
    const auto t = ProcurarTrinca(Raiz(), controle_.Fios());
    if (!t) return false;
    TCertificado k = CertificadoDaTrinca(Raiz(), *t);
    if (!CertificadoValido(Raiz(), k, controle_.Fios())) return false;
    if (fluxo_) {
      const TConferencia v = ConferirNoArquivo(*fluxo_, k, false, controle_);
      if (v == TConferencia::Parado) return Parado();
      if (v != TConferencia::Valido) return false;
    }
    controle_.Registrar("inviavel pelas tarefas %d, %d e %d", t->A, t->B, t->C);
    r_.Prova = DescreverTrinca(*t);
    r_.Situacao = TSituacao::Inviavel;
    certificado_ = std::move(k);
    return true;
  }

  bool Limitar() {
    Entrar(&r_.Tempos.Limite);
    if (fluxo_) {
      const int64_t por = std::clamp(a_.NovasPorPassagemPorLinha * Linhas(),
                                     a_.NovasPorPassagemMinimo, a_.NovasPorPassagemMaximo);
      rel_ = RelaxacaoPorPassagens(*fluxo_, piscina_, o_.Cobertura, por, a_.Tolerancia * 10,
                                   controle_);
    } else {
      rel_ = ResolverRelaxacao(c_, o_.Cobertura, controle_);
    }
    if (!rel_.Viavel) {
      // A pool without a solution says nothing of the file until a pass has priced phase
      // one's weights over every column.
      if (!rel_.Completa) {
        r_.Motivo = MotivoDeParada();
        return true;
      }
      auto k = Certificar(rel_.Duais, TProva::Inviavel, false);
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
    raiz_ = Certificar(rel_.Duais, TProva::Limite, o_.Cobertura, fluxo_ ? &histograma_ : nullptr);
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
    if (fluxo_) {
      if (!PiscinaDaBusca(true)) return;
    } else {
      rc_ = CustosReduzidos(c_, PesosPorLinha(c_, *raiz_), controle_.Fios());
    }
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
    if (Parado() || (fluxo_ && !PiscinaDaBusca(false)) || Limitada() || Parado()) return;
    if (!r_.TemSolucao && a_.NosHeuristica > 0) Heuristica();
    if (Parado()) return;
    Arvore();
  }

  // A file read in passes: the search runs over the columns of least reduced cost under the
  // root's weights (a threshold from the histogram the root's check counted) and those of the
  // relaxation, held as c_; solutions and decisions map back to file columns. The dive, a
  // heuristic, runs over a few per row; the rest over what the budget holds, but no more than
  // every column that a solution cheaper than the dive's can use (root reduced cost within the
  // gap). False when the pass was stopped.
  bool PiscinaDaBusca(bool mergulho) {
    const int64_t orcamento =
        o_.ColunasDoFluxo > 0
            ? o_.ColunasDoFluxo
            : ColunasDaPiscina(fluxo_->NumColunas(), fluxo_->Bytes(), controle_.Fios(), o_.Memoria);
    const int64_t cabem =
        mergulho ? std::min(orcamento, std::max<int64_t>(a_.ColunasDoMergulhoPorLinha * Linhas(),
                                                         o_.MaxColunasInteiro))
                 : orcamento;
    if (mergulho) {
      usadas_ = rel_.Usadas;
      std::sort(usadas_.begin(), usadas_.end());
    }
    int64_t classe = -1, abaixo = 0;
    for (size_t i = 0; i < histograma_.size(); ++i) {
      if (abaixo + histograma_[i] + static_cast<int64_t>(usadas_.size()) > cabem) break;
      abaixo += histograma_[i];
      classe = static_cast<int64_t>(i);
    }
    if (!mergulho && r_.TemSolucao) {
      const double folga = static_cast<double>(r_.Custo) - limite_ + a_.Arredondamento;
      classe = std::max(classe_, std::min<int64_t>(classe, Classe(folga)));
    }
    if (!mergulho && classe <= classe_) return true;  // the dive's pool holds them all
    classe_ = classe;
    const std::vector<double> y = PesosPorLinha(c_.NumLinhas() > 0 ? c_ : Raiz(), *raiz_);
    piscina_.Colunas = TColunasCompactas();
    c_ = TColunasCompactas();
    rc_.clear();
    rc_.shrink_to_fit();
    const double antes = controle_.Decorrido();
    bool parado = false;
    piscina_ = ExtrairPiscina(
        *fluxo_, controle_,
        [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
          double rc = custo;
          for (const uint16_t l : ls) rc -= y[l];
          return static_cast<int64_t>(Classe(rc)) <= classe ||
                 std::binary_search(usadas_.begin(), usadas_.end(), j);
        },
        parado);
    if (parado) return !Parado();
    c_ = std::move(piscina_.Colunas);
    rel_.Usadas.clear();
    for (const int64_t j : usadas_) rel_.Usadas.push_back(piscina_.Indice(j));
    rc_ = CustosReduzidos(c_, PesosPorLinha(c_, *raiz_), controle_.Fios());
    controle_.Registrar(
        "fluxo: piscina %s de %lld colunas (cabem %lld), passagem em %.2f s: as de custo "
        "reduzido abaixo de %.6g (%lld) e as %zu da relaxacao",
        mergulho ? "do mergulho" : "da busca", static_cast<long long>(c_.NumColunas()),
        static_cast<long long>(cabem), controle_.Decorrido() - antes,
        classe < 0 ? 0.0 : TetoDaClasse(static_cast<uint32_t>(classe)),
        static_cast<long long>(abaixo), usadas_.size());
    return !Parado();
  }
  // A column of the search as the file numbers it (from 1), and back.
  int64_t NumeroNoArquivo(int64_t j) const { return (fluxo_ ? piscina_.DoArquivo(j) : j) + 1; }
  int64_t IndiceNaBusca(int64_t numero) const {
    return fluxo_ ? piscina_.Indice(numero - 1) : numero - 1;
  }

  // The master of the root and its cheapest columns, for the dive and the tree.
  std::vector<int64_t> Mestre() const {
    const int64_t quantas = a_.ColunasDoMestrePorLinha * c_.NumLinhas();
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
    const int64_t quantas = a_.ColunasDoMestrePorLinha * c_.NumLinhas();
    std::vector<int64_t> mestre = Abaixo(rc_, Limiar(rc_, quantas, controle_.Fios()), {});
    Menores(mestre, rc_, quantas);
    Juntar(mestre, rel_.Usadas);
    for (const double folga : a_.FolgasDoMergulhoRapido) {
      if (Parado()) return;
      TSoMergulho m;
      m.Folga = static_cast<double>(r_.LimiteProvado) - limite_ + a_.Arredondamento +
                std::max(1.0, folga * std::abs(limite_));
      m.Voltas = a_.VoltasDoMergulhoRapido;
      const TBuscaArvore b = BuscarComArvore(c_, o_.Cobertura, a_, controle_, mestre, rc_, limite_,
                                             &*raiz_, std::nullopt, m);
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
      TSoMergulho m;
      m.NoCorte = no_corte;
      const TBuscaArvore b = BuscarComArvore(c_, o_.Cobertura, a, controle_, mestre, rc_, limite_,
                                             &*raiz_, solucao, m);
      if (b.TemSolucao) Guardar(b.Custo, b.Colunas);
    }
  }

  // The cheapest cost the bound allows first: a branch and cut capped at it prunes almost
  // everything, and a solution found there is optimal at once, by the root's weights alone.
  // The set starts with the columns of least reduced cost and grows while nothing turns up.
  bool Limitada() {
    const int64_t alvo = r_.LimiteProvado;
    const double exato = static_cast<double>(alvo) - limite_ + a_.Arredondamento;
    int64_t quantas = std::max(a_.ColunasIniciais, a_.ColunasPorLinha * c_.NumLinhas());
    int64_t nos = a_.NosIniciais, anterior = 0;
    for (;;) {
      double limiar = std::min(Limiar(rc_, quantas, controle_.Fios()), exato);
      if (Contar(rc_, limiar, controle_.Fios()) > o_.MaxColunasInteiro)
        limiar = Limiar(rc_, o_.MaxColunasInteiro, controle_.Fios());
      // A threshold below the exact one may still take every column under it.
      const bool completo = limiar >= exato || Contar(rc_, exato, controle_.Fios()) <=
                                                   Contar(rc_, limiar, controle_.Fios());
      std::vector<int64_t> conjunto = Abaixo(rc_, limiar, rel_.Usadas);
      // The threshold overshoots a little: the largest set the step takes, and no more.
      Menores(conjunto, rc_, o_.MaxColunasInteiro);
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
      if (Parado() || completo || tamanho >= o_.MaxColunasInteiro) return false;
      quantas *= a_.Crescimento;
      nos *= a_.CrescimentoDosNos;
    }
  }

  // A first good solution, with no cap, from the columns of least reduced cost.
  void Heuristica() {
    const int64_t quantas = std::max(a_.ColunasIniciais, a_.ColunasPorLinha * c_.NumLinhas());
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
        BuscarComArvore(c_, o_.Cobertura, a_, controle_, mestre, rc_, limite_, &*raiz_, solucao);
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
  // A file read in passes: always by that pass, once the decisions name file columns.
  std::optional<std::string> ConferirArvore(TCertificado& k) {
    if (auto falha = ConferirFormaDaArvore(k)) return falha;
    if (!ArvoreValida(c_, k, controle_.Fios())) return "uma folha nao vale para alguma coluna";
    if (fluxo_)
      for (TFolha& f : k.Folhas)
        for (TRamo& d : f.Ramos)
          if (d.Tipo == TRamo::TTipo::Coluna) d.A = NumeroNoArquivo(d.A - 1);
    const std::optional<int64_t> limite = LimiteDaArvore(k);
    if (r_.TemSolucao ? (!limite || *limite < r_.Custo) : limite.has_value())
      return std::string("a arvore prova menos do que se afirma");
    const double trabalho =
        static_cast<double>(k.Folhas.size()) * static_cast<double>(c_.NumColunas());
    if (fluxo_ || trabalho <= static_cast<double>(a_.ConferirNoArquivoAte)) {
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
        ResolverInteiro(c_, conjunto, o_.Cobertura, teto, r_.LimiteProvado, nos, controle_);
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
    if (fluxo_) r_.Passagens = fluxo_->Passagens();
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
  TColunasCompactas c_;
  std::unique_ptr<TArquivoEmFluxo> fluxo_;
  TPiscina piscina_;
  std::vector<int64_t> histograma_;  // file columns by class of root reduced cost (Classe)
  std::vector<int64_t> usadas_;      // the relaxation's file columns, ascending
  int64_t classe_ = -1;              // the search pool's highest class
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

TResposta Resolver(const TOpcoesResolucao& opcoes) {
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
