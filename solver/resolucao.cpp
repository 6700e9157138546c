#include "resolucao.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "arquivo.h"
#include "carga.h"
#include "certificado.h"
#include "controle.h"
#include "curta.h"
#include "erro.h"
#include "inteiro.h"
#include "mestre.h"
#include "paralelo.h"
#include "precos.h"
#include "provas.h"
#include "temporario.h"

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

std::vector<int64_t> Abaixo(const std::vector<double>& rc, double limiar,
                            const std::vector<int64_t>& tambem) {
  std::vector<int64_t> s;
  for (size_t j = 0; j < rc.size(); ++j)
    if (rc[j] <= limiar) s.push_back(static_cast<int64_t>(j));
  s.insert(s.end(), tambem.begin(), tambem.end());
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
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
  std::vector<std::unique_ptr<TSaidaTemporaria>> destinos;
  for (const auto& [nome, texto] : saidas) {
    destinos.push_back(std::make_unique<TSaidaTemporaria>(nome));
    TArquivo arquivo;
    arquivo.Abrir(*destinos.back());
    arquivo.EscreverBloco(texto);
    arquivo.Fechar();
  }
  for (const auto& d : destinos) d->Concluir();
  r.SolucaoEscrita = !o.Solucao.empty() && r.TemSolucao;
  r.CertificadoEscrito = !o.Certificado.empty() && k.has_value();
}

}  // namespace

TResposta Resolver(const TOpcoesResolucao& o) {
  const int fios =
      o.Fios > 0 ? o.Fios : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  const TControle controle(o.Tempo, o.Interromper, o.Silencioso, fios);
  TResposta r;
  const auto motivo_de_parada = [&] {
    return std::string(controle.Interrompido() ? "interrompido" : "tempo esgotado");
  };
  double marco = 0;  // when the current phase began
  double* fase = &r.Tempos.Carga;
  const auto passar = [&](double* proxima) {
    const double agora = controle.Decorrido();
    *fase += agora - marco;
    marco = agora;
    fase = proxima;
  };
  const auto fim = [&](TSituacao s, const std::optional<TCertificado>& k) {
    passar(&r.Tempos.Escrita);
    r.Situacao = s;
    Gravar(o, r, k);
    passar(&r.Tempos.Escrita);
    r.Segundos = controle.Decorrido();
    return r;
  };

  const TColunasCompactas c =
      CarregarColunas(o.Colunas, fios, TFormaColunas::Compacta, o.Memoria);
  passar(&r.Tempos.Limite);
  r.NumColunas = c.NumColunas();
  r.NumLinhas = c.NumLinhas();
  controle.Registrar("%lld colunas, %d tarefas no modelo (%d no arquivo)",
                     static_cast<long long>(c.NumColunas()), c.NumLinhas(), c.NumTarefas);
  if (controle.Parar()) {
    r.Motivo = motivo_de_parada();
    return fim(TSituacao::Incompleto, std::nullopt);
  }

  if (!o.Cobertura) {
    if (const auto t = ProcurarTrinca(c, fios)) {
      const TCertificado k = CertificadoDaTrinca(c, *t);
      if (CertificadoValido(c, k, fios)) {
        controle.Registrar("inviavel pelas tarefas %d, %d e %d", t->A, t->B, t->C);
        r.Prova = DescreverTrinca(*t);
        return fim(TSituacao::Inviavel, k);
      }
    }
  }

  const TRelaxacao rel = ResolverRelaxacao(c, o.Cobertura, controle);
  if (!rel.Viavel) {
    auto k = CertificadoExato(c, rel.Duais, TProva::Inviavel, false, fios);
    if (k && CertificadoValido(c, *k, fios)) {
      int64_t nao_nulos = 0;
      for (const int64_t p : k->Pesos) nao_nulos += p != 0;
      r.Prova = Formatar(
          "pesos em %lld tarefas, com soma %.6g > 0, e nenhuma coluna com soma acima de 0 "
          "(o certificado)",
          static_cast<long long>(nao_nulos), Dividir(Total(*k), k->Denominador));
      return fim(TSituacao::Inviavel, k);
    }
    r.Motivo = "a fase 1 ficou acima de 0, mas seus pesos nao deram um certificado exato";
    return fim(TSituacao::Incompleto, std::nullopt);
  }

  // Any weights lowered until every column respects them prove a bound, complete or not.
  const std::optional<TCertificado> k =
      CertificadoExato(c, rel.Duais, TProva::Limite, o.Cobertura, fios);
  if (!k || !CertificadoValido(c, *k, fios)) {
    r.Motivo = "os duais nao deram um certificado exato";
    return fim(TSituacao::Incompleto, std::nullopt);
  }
  r.TemLimite = true;
  const double limite = Dividir(Total(*k), k->Denominador);
  r.LimiteRelaxacao = limite;
  r.LimiteProvado = LimiteProvado(*k);
  controle.Registrar("limite %.6f (relaxacao %.6f), arredondado %lld", limite, rel.Valor,
                     static_cast<long long>(r.LimiteProvado));
  if (!rel.Completa) {
    r.Motivo = motivo_de_parada();
    return fim(TSituacao::Incompleto, k);
  }

  passar(&r.Tempos.Busca);
  const std::vector<double> rc = CustosReduzidos(c, PesosPorLinha(c, *k), fios);
  // Every column of a solution costing at most `teto` has a reduced cost of at most
  // teto - limite: the columns under that form the exact set for `teto`.
  int64_t alvo = r.LimiteProvado;  // no solution costs less: proven so far
  const auto exato_para = [&](int64_t teto) { return static_cast<double>(teto) - limite + 1e-6; };
  // One search over the columns under `limiar` (capped at the largest set the step takes)
  // for a solution costing at most `teto`, when given.
  const auto buscar = [&](double limiar, std::optional<int64_t> teto, double segundos,
                          double segundos_exato, bool& completo) {
    const double exato = teto ? exato_para(*teto) : std::numeric_limits<double>::infinity();
    limiar = std::min(limiar, exato);
    if (Contar(rc, limiar, fios) > o.MaxColunasInteiro)
      limiar = Limiar(rc, o.MaxColunasInteiro, fios);
    completo = limiar >= exato;
    const std::vector<int64_t> conjunto = Abaixo(rc, limiar, rel.Usadas);
    r.ColunasInteiro = static_cast<int64_t>(conjunto.size());
    controle.Registrar("passo inteiro: %zu colunas, custo reduzido ate %.6f%s, custo ate %s",
                       conjunto.size(), std::min(limiar, exato),
                       completo ? " (conjunto exato)" : "",
                       teto ? Formatar("%lld", static_cast<long long>(*teto)).c_str() : "qualquer");
    const TInteiro s = ResolverInteiro(c, conjunto, o.Cobertura, teto, alvo,
                                       completo ? segundos_exato : segundos, controle);
    if (s.Encontrada && (!r.TemSolucao || s.Custo < r.Custo)) {
      r.TemSolucao = true;
      r.Custo = s.Custo;
      r.Colunas.clear();
      for (const int64_t j : s.Colunas) r.Colunas.push_back(j + 1);
    }
    controle.Registrar(
        "passo inteiro: %s, melhor %s", s.Provado ? "completo" : "parado",
        r.TemSolucao ? Formatar("%lld", static_cast<long long>(r.Custo)).c_str() : "nenhum");
    return s;
  };

  // First the cheapest cost the bound allows: a search capped at it prunes almost everything,
  // and a solution found there is optimal at once. It starts on the columns of least reduced
  // cost and grows the set while nothing turns up; an exact set searched to the end without a
  // solution raises the proven bound by one.
  const int64_t inicial = std::max<int64_t>(40'000, 250 * static_cast<int64_t>(c.NumLinhas()));
  int64_t quantas = inicial;
  constexpr double Paciencia = 240;  // seconds this phase may take in all
  double segundos = 15;
  const double comeco = controle.Decorrido();
  for (;;) {
    const double resta = std::min(controle.Restante(), Paciencia - (controle.Decorrido() - comeco));
    if (resta <= 0) break;
    bool completo = false;
    const TInteiro s =
        buscar(Limiar(rc, quantas, fios), alvo, std::min(segundos, resta), resta, completo);
    if (r.TemSolucao) {
      r.LimiteBusca = r.Custo;
      return fim(TSituacao::Otimo, k);
    }
    if (controle.Parar()) {
      r.Motivo = motivo_de_parada();
      return fim(TSituacao::Incompleto, k);
    }
    if (s.Provado && completo && r.ColunasInteiro == c.NumColunas()) {
      r.Prova = "a busca inteira sobre todas as colunas nao achou solucao";
      return fim(TSituacao::Inviavel, std::nullopt);
    }
    if (s.Provado && completo) {
      ++alvo;
      r.LimiteBusca = alvo;
      controle.Registrar("nenhuma solucao custa menos que %lld", static_cast<long long>(alvo));
      continue;
    }
    if (r.ColunasInteiro >= o.MaxColunasInteiro) break;
    quantas *= 4;
    segundos *= 2;
  }

  // The bound is not reached soon: a good solution from a search with no cap, then the exact
  // set under it searched to the end when it is small enough; otherwise what is known.
  {
    bool completo = false;
    const double t = std::min(60.0, controle.Restante());
    buscar(Limiar(rc, inicial, fios), std::nullopt, t, t, completo);
  }
  while (r.TemSolucao && !controle.Parar()) {
    bool completo = false;
    const int64_t custo = r.Custo;
    const double t = std::min(240.0, controle.Restante());
    const TInteiro s = buscar(std::numeric_limits<double>::infinity(), custo - 1, t, t, completo);
    if (r.Custo < custo) continue;
    if (s.Provado && completo) {
      r.LimiteBusca = r.Custo;
      return fim(TSituacao::Otimo, k);
    }
    break;
  }
  if (controle.Parar())
    r.Motivo = motivo_de_parada();
  else if (!r.TemSolucao)
    r.Motivo = "a busca inteira nao achou solucao no tempo que se deu";
  else if (const int64_t exato = Contar(rc, exato_para(r.Custo - 1), fios);
           exato > o.MaxColunasInteiro)
    r.Motivo =
        Formatar("o conjunto exato tem %lld colunas, acima das %lld que o passo inteiro aceita",
                 static_cast<long long>(exato), static_cast<long long>(o.MaxColunasInteiro));
  else
    r.Motivo = "a busca sobre o conjunto exato nao terminou no tempo que se deu";
  return fim(TSituacao::Incompleto, k);
}

}  // namespace vorel
