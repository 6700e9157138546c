/*
 * Turns floating-point duals into integer weights over one denominator and checks them against the
 * columns with exact sums. CertificadoExato and FolhaExata work alike: round the duals, scan the
 * columns on several threads for those whose weights sum above their bound, lower weights on the
 * calling thread, and scan again, up to 50 times. Weights change only between scans, and a result
 * is returned only after a scan that found nothing over. CertificadoValido and ArvoreValida check
 * finished weights afresh by task number, their threads sharing one atomic flag that ends the work
 * at the first failure.
 */
#include "solver/certificado.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "solver/paralelo.h"

namespace vorel {
namespace {

// The sign is in p; q is at least 1.
struct TFracao {
  int64_t p = 0, q = 1;
};

// The closest fraction to x with a denominator up to `maior`, by continued fractions.
TFracao Racional(double x, int64_t maior) {
  const double sinal = x < 0 ? -1.0 : 1.0;
  double resto = std::fabs(x);
  // The last two convergents, started at 0/1 and 1/0 so that the first step gives floor(x)/1. For
  // 0.75 the steps give 0/1, 1/1 and 3/4.
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  for (int passo = 0; passo < 40; ++passo) {
    const double a = std::floor(resto);
    if (a > 1e12) break;
    const int64_t ai = static_cast<int64_t>(a);
    const int64_t p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > maior) break;
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    const double frac = resto - a;
    // Past this point the remainder is mostly rounding error, and its inverse would add
    // meaningless terms.
    if (frac < 1e-12 ||
        std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - std::fabs(x)) < 1e-11)
      break;
    resto = 1.0 / frac;
  }
  // No convergent was taken, because the whole part is already above 1e12.
  if (q1 == 0) return {0, 1};
  return {static_cast<int64_t>(sinal) * p1, q1};
}

// Values as fractions over one common denominator (into `d`). Duals of these models are
// fractions with small denominators; when their common one grows too large a fixed one,
// rounding every value down.
std::vector<int64_t> Racionalizar(const std::vector<double>& v, bool nao_negativos, int64_t& d) {
  std::vector<TFracao> f(v.size());
  d = 1;
  for (size_t i = 0; i < v.size(); ++i) {
    f[i] = Racional(nao_negativos && v[i] < 0 ? 0.0 : v[i], 1000);
    const int64_t q = f[i].q;
    if (d > 0) {
      const int64_t g = std::gcd(d, q);
      // The least common multiple so far: 4 and then 6 give 4 / 2 * 6 = 12. Dividing first avoids
      // overflow. Once it would pass 2^30, d becomes 0 and stays so for the rest of the loop.
      d = d / g > (int64_t{1} << 30) / q ? 0 : d / g * q;
    }
  }
  const bool fixo = d == 0;
  if (fixo) d = int64_t{1} << 24;
  std::vector<int64_t> p(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // d is a multiple of every q here, so the division is exact: 5/6 over 12 is 5 * 2 = 10.
    p[i] = fixo ? static_cast<int64_t>(std::floor(v[i] * static_cast<double>(d)))
                : f[i].p * (d / f[i].q);
    // The fixed denominator floors v itself, not the fraction clipped above, so negatives are
    // clipped again.
    if (nao_negativos && p[i] < 0) p[i] = 0;
  }
  return p;
}

// The scratch belongs to the thread and outlives the call, so a scan in order continues from the
// columns decoded last.
TSomaExata Soma(const TCertificado& k, const TColunasCompactas& c, int64_t j) {
  thread_local std::vector<uint16_t> espaco;
  TSomaExata s = 0;
  for (const uint16_t l : c.LinhasDa(j, espaco))
    s += k.Pesos[static_cast<size_t>(c.TarefaDaLinha[l] - 1)];
  return s;
}

// The bound is multiplied by the denominator to compare integers: cost 7 over 12 allows a sum of
// 84.
TSomaExata Teto(const TCertificado& k, const TColunasCompactas& c, int64_t j) {
  return k.Prova == TProva::Inviavel ? TSomaExata{0} : TSomaExata{c.CustoDa(j)} * k.Denominador;
}

}  // namespace

TSomaExata Total(const TCertificado& certificado) {
  TSomaExata t = 0;
  for (const int64_t p : certificado.Pesos) t += p;
  return t;
}

std::optional<TCertificado> CertificadoExato(const TColunasCompactas& c, std::span<const double> y,
                                             TProva prova, bool cobertura, int fios) {
  TCertificado k;
  k.Modelo = cobertura ? TModelo::Cobertura : TModelo::Particao;
  k.Prova = prova;
  // Weights go by task, not by row: a task without a row keeps 0.
  k.Pesos.assign(static_cast<size_t>(c.NumTarefas), 0);
  const int32_t m = c.NumLinhas();
  // y must hold at least one value per row.
  std::vector<double> v(y.begin(), y.begin() + m);
  const std::vector<int64_t> p = Racionalizar(v, cobertura, k.Denominador);
  for (int32_t i = 0; i < m; ++i)
    k.Pesos[static_cast<size_t>(c.TarefaDaLinha[static_cast<size_t>(i)] - 1)] =
        p[static_cast<size_t>(i)];
  // Lowering a weight never breaks a column that was within its bound, so the columns found
  // over it are mended one after the other and the scan repeated until none is over.
  for (int passada = 0; passada < 50; ++passada) {
    std::vector<std::vector<int64_t>> acima(static_cast<size_t>(fios));
    ParaCadaFaixa(fios, c.NumColunas(), [&](int fio, int64_t de, int64_t ate) {
      for (int64_t j = de; j < ate; ++j)
        if (Soma(k, c, j) > Teto(k, c, j)) acima[static_cast<size_t>(fio)].push_back(j);
    });
    size_t total = 0;
    for (const auto& a : acima) total += a.size();
    // The only way out with a result: this scan saw every column at the present weights.
    if (total == 0) return k;
    for (const auto& a : acima)
      for (const int64_t j : a) {
        // Summed again, since mending an earlier column of the lists may have lowered this one
        // too.
        TSomaExata excesso = Soma(k, c, j) - Teto(k, c, j);
        while (excesso > 0) {
          // The heaviest weight of the column gives way first.
          size_t maior = SIZE_MAX;
          std::vector<uint16_t> espaco;
          for (const uint16_t l : c.LinhasDa(j, espaco)) {
            const size_t t = static_cast<size_t>(c.TarefaDaLinha[l] - 1);
            if (maior == SIZE_MAX || k.Pesos[t] > k.Pesos[maior]) maior = t;
          }
          if (maior == SIZE_MAX) return std::nullopt;  // an empty column below its bound
          TSomaExata corte = excesso;
          // A covering weight stops at 0 and the next heaviest gives the rest: an excess of 5 on
          // weights 4 and 3 leaves 0 and 2. In a partition one weight takes the whole cut and may
          // go negative.
          if (cobertura) corte = std::min<TSomaExata>(corte, k.Pesos[maior]);
          // Reached only in covering, when the column's weights are all 0 and its bound is
          // negative.
          if (corte <= 0) return std::nullopt;
          k.Pesos[maior] -= static_cast<int64_t>(corte);
          excesso -= corte;
        }
      }
  }
  return std::nullopt;
}

bool CertificadoValido(const TColunasCompactas& c, const TCertificado& certificado, int fios) {
  std::atomic<bool> valido{true};
  ParaCadaFaixa(fios, c.NumColunas(), [&](int, int64_t de, int64_t ate) {
    std::vector<int32_t> tarefas;
    // Relaxed order is enough: the flag only cuts the work short, and the verdict is read once the
    // scan is over.
    for (int64_t j = de; j < ate && valido.load(std::memory_order_relaxed); ++j) {
      c.TarefasDa(j, tarefas);
      if (!ColunaRespeita(certificado, tarefas, c.CustoDa(j))) valido = false;
    }
  });
  if (!valido) return false;
  if (certificado.Modelo == TModelo::Cobertura)
    for (const int64_t p : certificado.Pesos)
      if (p < 0) return false;
  // With every column at 0 or less, a total above 0 is what no choice of columns can reach.
  return certificado.Prova != TProva::Inviavel || Total(certificado) > 0;
}

// Goes back from tasks to rows; the division rounds, so these values are no longer exact.
std::vector<double> PesosPorLinha(const TColunasCompactas& c, const TCertificado& certificado) {
  std::vector<double> y(static_cast<size_t>(c.NumLinhas()));
  for (int32_t i = 0; i < c.NumLinhas(); ++i)
    y[static_cast<size_t>(i)] =
        static_cast<double>(
            certificado.Pesos[static_cast<size_t>(c.TarefaDaLinha[static_cast<size_t>(i)] - 1)]) /
        static_cast<double>(certificado.Denominador);
  return y;
}

std::optional<TFolha> FolhaExata(
    const TColunasCompactas& c, std::span<const double> y, std::span<const double> w,
    const std::vector<TRamoExato>& ramos, TProva prova, bool cobertura,
    const std::function<bool(int64_t, std::span<const uint16_t>)>& permite, int fios,
    const TConjuntoDeColunas* colunas) {
  const int32_t m = c.NumLinhas();
  // Rows first, then one value per decision (0 on side 0): one denominator for all.
  std::vector<double> v(y.begin(), y.begin() + m);
  // A side-0 decision keeps its place with 0, so that peso_ramo lines up with ramos.
  for (size_t e = 0; e < ramos.size(); ++e) v.push_back(ramos[e].Lado ? w[e] : 0.0);
  int64_t d = 1;
  std::vector<int64_t> p = Racionalizar(v, cobertura, d);
  std::vector<int64_t> peso_linha(p.begin(), p.begin() + m);
  std::vector<int64_t> peso_ramo(p.begin() + m, p.end());
  // The side-1 decisions that name a column, with their weights.
  const auto nomeia = [&](size_t e, int64_t j, std::span<const uint16_t> ls) {
    const TRamoExato& r = ramos[e];
    if (!r.Lado) return false;
    if (r.Coluna) return j == r.J;
    // B must come right after A: rows 2, 5, 9 hold the pairs (2, 5) and (5, 9) but not (2, 9).
    for (size_t i = 0; i + 1 < ls.size(); ++i)
      if (ls[i] == r.A && ls[i + 1] == r.B) return true;
    return false;
  };
  const auto soma = [&](int64_t j, std::span<const uint16_t> ls) {
    TSomaExata s = 0;
    for (const uint16_t l : ls) s += peso_linha[l];
    for (size_t e = 0; e < ramos.size(); ++e)
      if (nomeia(e, j, ls)) s += peso_ramo[e];
    return s;
  };
  const auto teto = [&](int64_t j) {
    return prova == TProva::Inviavel ? TSomaExata{0} : TSomaExata{c.CustoDa(j)} * d;
  };
  bool certo = false;
  for (int passada = 0; passada < 50 && !certo; ++passada) {
    std::vector<std::vector<int64_t>> acima(static_cast<size_t>(fios));
    const int64_t n =
        colunas != nullptr ? static_cast<int64_t>(colunas->Tamanho()) : c.NumColunas();
    ParaCadaFaixa(fios, n, [&](int fio, int64_t de, int64_t ate) {
      std::vector<uint16_t> espaco;
      for (int64_t i = de; i < ate; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int64_t j = colunas != nullptr ? colunas->Coluna(k) : i;
        const auto ls = colunas != nullptr ? colunas->Linhas(k) : c.LinhasDa(j, espaco);
        // `permite` is asked only about columns over their bound, and from several threads at
        // once, so it must bear concurrent calls.
        if (soma(j, ls) > teto(j) && permite(j, ls)) acima[static_cast<size_t>(fio)].push_back(j);
      }
    });
    // Stays true only if the lists are empty; any mending calls for another scan.
    certo = true;
    std::vector<uint16_t> espaco;
    for (const auto& lista : acima)
      for (const int64_t j : lista) {
        certo = false;
        const auto ls = c.LinhasDa(j, espaco);
        TSomaExata excesso = soma(j, ls) - teto(j);
        // The heaviest row of the column gives way first, then the side-1 weights.
        while (excesso > 0) {
          int32_t maior = -1;
          for (const uint16_t l : ls)
            if (maior < 0 || peso_linha[l] > peso_linha[static_cast<size_t>(maior)]) maior = l;
          int64_t* alvo = maior >= 0 ? &peso_linha[static_cast<size_t>(maior)] : nullptr;
          // Once the heaviest row is at 0, covering can only lower the side-1 decisions that name
          // this column. A partition never needs them, as its heaviest row may go below 0.
          if (cobertura && (alvo == nullptr || *alvo <= 0)) {
            alvo = nullptr;
            for (size_t e = 0; e < ramos.size() && alvo == nullptr; ++e)
              if (nomeia(e, j, ls) && peso_ramo[e] > 0) alvo = &peso_ramo[e];
          }
          if (alvo == nullptr) return std::nullopt;
          TSomaExata corte = excesso;
          if (cobertura) corte = std::min<TSomaExata>(corte, *alvo);
          if (corte <= 0) return std::nullopt;
          *alvo -= static_cast<int64_t>(corte);
          excesso -= corte;
        }
      }
  }
  if (!certo) return std::nullopt;
  TFolha f;
  f.Prova = prova;
  f.Denominador = d;
  f.Pesos.assign(static_cast<size_t>(c.NumTarefas), 0);
  for (int32_t i = 0; i < m; ++i)
    f.Pesos[static_cast<size_t>(c.TarefaDaLinha[static_cast<size_t>(i)] - 1)] =
        peso_linha[static_cast<size_t>(i)];
  for (size_t e = 0; e < ramos.size(); ++e) {
    TRamo r;
    r.Tipo = ramos[e].Coluna ? TRamo::TTipo::Coluna : TRamo::TTipo::Seguida;
    if (ramos[e].Coluna) {
      // The leaf numbers columns from 1, the search from 0.
      r.A = ramos[e].J + 1;
    } else {
      r.A = c.TarefaDaLinha[static_cast<size_t>(ramos[e].A)];
      r.B = c.TarefaDaLinha[static_cast<size_t>(ramos[e].B)];
    }
    r.Lado = ramos[e].Lado;
    r.Peso = r.Lado ? peso_ramo[e] : 0;
    f.Ramos.push_back(r);
  }
  // Mending lowers weights, so the total may have dropped to 0 or less, which proves nothing.
  if (prova == TProva::Inviavel && TotalDaFolha(f) <= 0) return std::nullopt;
  return f;
}

bool ArvoreValida(const TColunasCompactas& c, const TCertificado& arvore, int fios) {
  if (arvore.Tarefas != c.NumTarefas) return false;
  for (const TFolha& f : arvore.Folhas)
    if (f.Prova == TProva::Inviavel && TotalDaFolha(f) <= 0) return false;
  if (!arvore.Pesos.empty() && arvore.Pesos.size() != static_cast<size_t>(c.NumTarefas))
    return false;
  const TSomaExata folga = arvore.Pesos.empty() ? 0 : FolgaDoCorte(arvore);
  std::atomic<bool> valido{true};
  ParaCadaFaixa(fios, c.NumColunas(), [&](int, int64_t de, int64_t ate) {
    std::vector<int32_t> tarefas;
    for (int64_t j = de; j < ate && valido.load(std::memory_order_relaxed); ++j) {
      c.TarefasDa(j, tarefas);
      if (!arvore.Pesos.empty()) {
        // The root's weights bind every column, including those the cut then spares from the
        // leaves.
        if (!ColunaRespeita(arvore, tarefas, c.CustoDa(j))) {
          valido = false;
          break;
        }
        // Without root weights there is no cut, and every column is held against every leaf.
        if (!ColunaAbaixoDoCorte(arvore, folga, tarefas, c.CustoDa(j))) continue;
      }
      for (const TFolha& f : arvore.Folhas)
        if (!ColunaRespeitaFolha(f, arvore.Modelo, j + 1, tarefas, c.CustoDa(j))) {
          valido = false;
          break;
        }
    }
  });
  return valido;
}

}  // namespace vorel
