#include "solver/certificado.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace vorel {
namespace {

// Passes of the source's check that a leaf may take to be mended: a file's check hands back
// every column above its bound at once, the graph's a few each time.
constexpr int Voltas = 200;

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

// Lowers the weights of `f` until `c` keeps within its bound: the heaviest row of the column
// gives way first, then (in the covering, where no weight goes below 0) the side-1 weights that
// name it. False when that cannot be done.
bool Mendar(TFolha& f, const TRegrasDoNo& regras, const std::vector<int32_t>& tarefa_da_linha,
            const TColunaAchada& c, bool cobertura) {
  const bool inviavel = f.Prova == TProva::Inviavel;
  TSomaExata excesso = SomaNaFolha(f, regras, tarefa_da_linha, c.J, c.Linhas) -
                       (inviavel ? TSomaExata{0} : TSomaExata{c.Custo} * f.Denominador);
  const auto& decisoes = regras.Decisoes();
  while (excesso > 0) {
    int64_t* alvo = nullptr;
    for (const uint16_t l : c.Linhas) {
      int64_t& p = f.Pesos[static_cast<size_t>(tarefa_da_linha[l] - 1)];
      if (alvo == nullptr || p > *alvo) alvo = &p;
    }
    if (cobertura && (alvo == nullptr || *alvo <= 0)) {
      alvo = nullptr;
      for (size_t k = 0; k < decisoes.size() && k < f.Ramos.size() && alvo == nullptr; ++k)
        if (decisoes[k].Lado && f.Ramos[k].Peso > 0 &&
            TRegrasDoNo::Nomeia(decisoes[k], c.J, c.Linhas))
          alvo = &f.Ramos[k].Peso;
    }
    if (alvo == nullptr) return false;
    TSomaExata corte = excesso;
    if (cobertura) corte = std::min<TSomaExata>(corte, *alvo);
    if (corte <= 0) return false;
    *alvo -= static_cast<int64_t>(corte);
    excesso -= corte;
  }
  return true;
}

}  // namespace

TSomaExata Total(const TCertificado& certificado) {
  TSomaExata t = 0;
  for (const int64_t p : certificado.Pesos) t += p;
  return t;
}

std::vector<double> PesosPorLinha(const std::vector<int32_t>& tarefa_da_linha,
                                  const TCertificado& certificado) {
  std::vector<double> y(tarefa_da_linha.size());
  for (size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<double>(certificado.Pesos[static_cast<size_t>(tarefa_da_linha[i] - 1)]) /
           static_cast<double>(certificado.Denominador);
  return y;
}

std::optional<TFolha> FolhaExata(TFonteDeColunas& fonte, std::span<const double> pesos,
                                 const TRegrasDoNo& regras, TProva prova,
                                 const TCorteDaRaiz* corte, const TControle& controle) {
  const bool cobertura = regras.Cobertura();
  const std::vector<int32_t>& tarefa_da_linha = fonte.TarefaDaLinha();
  const size_t m = tarefa_da_linha.size(), extras = regras.Extras().size();
  std::vector<double> v(pesos.begin(), pesos.begin() + static_cast<std::ptrdiff_t>(m));
  for (size_t k = 0; k < extras; ++k) v.push_back(m + k < pesos.size() ? pesos[m + k] : 0.0);
  TFolha f;
  f.Prova = prova;
  const std::vector<int64_t> p = Racionalizar(v, cobertura, f.Denominador);
  f.Pesos.assign(static_cast<size_t>(fonte.NumTarefas()), 0);
  for (size_t i = 0; i < m; ++i) f.Pesos[static_cast<size_t>(tarefa_da_linha[i] - 1)] = p[i];
  f.Ramos = regras.Ramos(tarefa_da_linha, std::span<const int64_t>(p).subspan(m));
  std::vector<TColunaAchada> acima;
  for (int volta = 0; volta < Voltas; ++volta) {
    acima.clear();
    switch (fonte.Conferir(f, regras, corte, acima, controle)) {
      case TConferencia::Parado:
        return std::nullopt;
      case TConferencia::Valido:
        if (prova == TProva::Inviavel && TotalDaFolha(f) <= 0) return std::nullopt;
        return f;
      case TConferencia::Invalido:
        break;
    }
    if (acima.empty()) return std::nullopt;
    for (const TColunaAchada& c : acima)
      if (!Mendar(f, regras, tarefa_da_linha, c, cobertura)) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<TCertificado> CertificadoExato(TFonteDeColunas& fonte, std::span<const double> pesos,
                                             TModelo modelo, TProva prova,
                                             const TControle& controle) {
  const TRegrasDoNo nenhuma(fonte.NumLinhas(), modelo, {});
  const std::optional<TFolha> f = FolhaExata(fonte, pesos, nenhuma, prova, nullptr, controle);
  if (!f) return std::nullopt;
  TCertificado k;
  k.Modelo = modelo;
  k.Prova = prova;
  k.Denominador = f->Denominador;
  k.Pesos = f->Pesos;
  return k;
}

}  // namespace vorel
