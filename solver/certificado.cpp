#include "certificado.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "paralelo.h"

namespace vorel {
namespace {

struct TFracao {
  int64_t p = 0, q = 1;
};

// The closest fraction to x with a denominator up to `maior`, by continued fractions.
TFracao Racional(double x, int64_t maior) {
  const double sinal = x < 0 ? -1.0 : 1.0;
  double resto = std::fabs(x);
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
    if (frac < 1e-12 || std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - std::fabs(x)) < 1e-11)
      break;
    resto = 1.0 / frac;
  }
  if (q1 == 0) return {0, 1};
  return {static_cast<int64_t>(sinal) * p1, q1};
}

TSomaExata Soma(const TCertificado& k, const TColunasCompactas& c, int64_t j) {
  thread_local std::vector<uint16_t> espaco;
  TSomaExata s = 0;
  for (const uint16_t l : c.LinhasDa(j, espaco))
    s += k.Pesos[static_cast<size_t>(c.TarefaDaLinha[l] - 1)];
  return s;
}

TSomaExata Teto(const TCertificado& k, const TColunasCompactas& c, int64_t j) {
  return k.Prova == TProva::Inviavel
             ? TSomaExata{0}
             : TSomaExata{c.CustoDa(j)} * k.Denominador;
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
  k.Pesos.assign(static_cast<size_t>(c.NumTarefas), 0);
  const int32_t m = c.NumLinhas();
  // Duals of these models are fractions with small denominators; one common denominator for
  // all of them, and when that grows too large a fixed one, rounding every weight down.
  std::vector<TFracao> f(static_cast<size_t>(m));
  int64_t d = 1;
  for (int32_t i = 0; i < m; ++i) {
    double v = y[static_cast<size_t>(i)];
    if (cobertura && v < 0) v = 0;
    f[static_cast<size_t>(i)] = Racional(v, 1000);
    const int64_t q = f[static_cast<size_t>(i)].q;
    if (d > 0) {
      const int64_t g = std::gcd(d, q);
      d = d / g > (int64_t{1} << 30) / q ? 0 : d / g * q;
    }
  }
  const bool fixo = d == 0;
  if (fixo) d = int64_t{1} << 24;
  k.Denominador = d;
  for (int32_t i = 0; i < m; ++i) {
    const size_t t = static_cast<size_t>(c.TarefaDaLinha[static_cast<size_t>(i)] - 1);
    const TFracao& r = f[static_cast<size_t>(i)];
    k.Pesos[t] = fixo ? static_cast<int64_t>(std::floor(y[static_cast<size_t>(i)] * static_cast<double>(d)))
                      : r.p * (d / r.q);
    if (cobertura && k.Pesos[t] < 0) k.Pesos[t] = 0;
  }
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
    if (total == 0) return k;
    for (const auto& a : acima)
      for (const int64_t j : a) {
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
          if (cobertura) corte = std::min<TSomaExata>(corte, k.Pesos[maior]);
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
    for (int64_t j = de; j < ate && valido.load(std::memory_order_relaxed); ++j) {
      c.TarefasDa(j, tarefas);
      if (!ColunaRespeita(certificado, tarefas, c.CustoDa(j)))
        valido = false;
    }
  });
  if (!valido) return false;
  if (certificado.Modelo == TModelo::Cobertura)
    for (const int64_t p : certificado.Pesos)
      if (p < 0) return false;
  return certificado.Prova != TProva::Inviavel || Total(certificado) > 0;
}

std::vector<double> PesosPorLinha(const TColunasCompactas& c, const TCertificado& certificado) {
  std::vector<double> y(static_cast<size_t>(c.NumLinhas()));
  for (int32_t i = 0; i < c.NumLinhas(); ++i)
    y[static_cast<size_t>(i)] =
        static_cast<double>(certificado.Pesos[static_cast<size_t>(c.TarefaDaLinha[static_cast<size_t>(i)] - 1)]) /
        static_cast<double>(certificado.Denominador);
  return y;
}

}  // namespace vorel
