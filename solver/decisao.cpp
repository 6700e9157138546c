/*
 * Turns the decisions on the path to a node into tables once, in the constructor, so that Permite
 * can judge a column with a few lookups instead of walking the path. Ramos writes the same
 * decisions for a certificate and DecisoesDosRamos reads them back as rows. The order in which the
 * constructor fills the extra rows is a contract: Ramos hands out weights by counting through the
 * path in that same order.
 */
#include "solver/decisao.h"

#include <algorithm>

namespace vorel {

TRegrasDoNo::TRegrasDoNo(int32_t linhas, TModelo modelo, std::span<const TDecisao> decisoes,
                         std::span<const int64_t> fixadas, std::span<const uint16_t> tomadas)
    : modelo_(modelo),
      decisoes_(decisoes.begin(), decisoes.end()),
      depois_(static_cast<size_t>(linhas), -1),
      antes_(static_cast<size_t>(linhas), -1),
      fixadas_(fixadas.begin(), fixadas.end()) {
  const auto dentro = [linhas](int32_t l) { return l >= 0 && l < linhas; };
  for (const TDecisao& d : decisoes_) {
    if (d.Tipo == TDecisao::TTipo::Coluna) {
      if (d.Lado)
        extras_.push_back(d);
      else
        fora_.push_back(d.Numero);
      continue;
    }
    if (!dentro(d.A) || !dentro(d.B)) continue;
    if (!d.Lado) {
      proibidas_.emplace_back(d.A, d.B);
    } else if (Cobertura()) {
      // Taken before the push, so the index points at this very decision in extras_.
      com_peso_.push_back(extras_.size());
      extras_.push_back(d);
    } else {
      // Two partners forced on one row leave it none.
      int32_t& depois = depois_[static_cast<size_t>(d.A)];
      // The same pair twice keeps its partner. With 10 rows, pairs (3,5) and then (3,7) set
      // depois_[3] to 10, which is no row, and no later pair can undo it.
      depois = depois < 0 || depois == d.B ? d.B : linhas;
      int32_t& antes = antes_[static_cast<size_t>(d.B)];
      antes = antes < 0 || antes == d.A ? d.A : linhas;
      forcadas_.emplace_back(d.A, d.B);
    }
  }
  std::sort(proibidas_.begin(), proibidas_.end());
  std::sort(fora_.begin(), fora_.end());
  std::sort(fixadas_.begin(), fixadas_.end());
  if (!tomadas.empty()) {
    tomada_.assign(static_cast<size_t>(linhas), 0);
    for (const uint16_t l : tomadas) tomada_[l] = 1;
  }
}

bool TRegrasDoNo::Permite(int64_t numero, std::span<const uint16_t> linhas) const {
  if (!fora_.empty() && std::binary_search(fora_.begin(), fora_.end(), numero)) return false;
  const bool fixada =
      !fixadas_.empty() && std::binary_search(fixadas_.begin(), fixadas_.end(), numero);
  // A fixed column must pass before the taken-row test, which would refuse it for the rows it
  // takes itself; an exclusion by number still wins over it.
  if (fixada) return true;
  if (proibidas_.empty() && forcadas_.empty() && tomada_.empty()) return true;
  const size_t n = linhas.size();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t r = linhas[i];
    if (!Cobertura() && Tomada(r)) return false;
    if (i + 1 < n && !proibidas_.empty() &&
        std::binary_search(proibidas_.begin(), proibidas_.end(),
                           std::pair<int32_t, int32_t>(r, linhas[i + 1])))
      return false;
    if (forcadas_.empty()) continue;
    // Ascending rows make "right after" mean the next element. With depois_[3] = 5, {3,5,8}
    // passes, while {3,4,5} and {3} do not.
    if (depois_[r] >= 0 && (i + 1 >= n || linhas[i + 1] != depois_[r])) return false;
    if (antes_[r] >= 0 && (i == 0 || linhas[i - 1] != antes_[r])) return false;
  }
  return true;
}

bool TRegrasDoNo::Nomeia(const TDecisao& d, int64_t numero, std::span<const uint16_t> linhas) {
  if (d.Tipo == TDecisao::TTipo::Coluna) return numero == d.Numero;
  for (size_t i = 0; i + 1 < linhas.size(); ++i)
    if (linhas[i] == d.A && linhas[i + 1] == d.B) return true;
  return false;
}

std::vector<TRamo> TRegrasDoNo::Ramos(const std::vector<int32_t>& tarefa_da_linha,
                                      std::span<const int64_t> pesos_extras) const {
  std::vector<TRamo> ramos;
  size_t extra = 0;
  for (const TDecisao& d : decisoes_) {
    TRamo r;
    r.Lado = d.Lado;
    if (d.Tipo == TDecisao::TTipo::Coluna) {
      r.Tipo = TRamo::TTipo::Coluna;
      r.A = d.Numero;
    } else {
      r.Tipo = TRamo::TTipo::Seguida;
      r.A = tarefa_da_linha[static_cast<size_t>(d.A)];
      r.B = tarefa_da_linha[static_cast<size_t>(d.B)];
    }
    // Must match the constructor's test for extras_, or weights shift to the wrong decision. In
    // the partition, a side-1 pair followed by a side-1 column with weights {4} gives 0 to the
    // pair and 4 to the column.
    const bool linha = d.Lado && (d.Tipo == TDecisao::TTipo::Coluna || Cobertura());
    if (linha) {
      r.Peso = extra < pesos_extras.size() ? pesos_extras[extra] : 0;
      ++extra;
    }
    ramos.push_back(r);
  }
  return ramos;
}

std::vector<TDecisao> DecisoesDosRamos(std::span<const TRamo> ramos,
                                       const std::vector<int32_t>& linha_da_tarefa) {
  std::vector<TDecisao> d;
  const auto linha = [&](int64_t t) {
    return t >= 1 && static_cast<size_t>(t) <= linha_da_tarefa.size()
               ? linha_da_tarefa[static_cast<size_t>(t - 1)]
               : -1;
  };
  for (const TRamo& r : ramos) {
    TDecisao e;
    e.Lado = r.Lado;
    if (r.Tipo == TRamo::TTipo::Coluna) {
      e.Tipo = TDecisao::TTipo::Coluna;
      e.Numero = r.A;
    } else {
      e.A = linha(r.A);
      e.B = linha(r.B);
      if (e.A < 0 || e.B < 0) continue;
    }
    d.push_back(e);
  }
  return d;
}

}  // namespace vorel
