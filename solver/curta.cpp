/*
 * Looks for three tasks that alone rule out a partition: one scan of the columns fills two bit
 * matrices over the rows, then pairs of rows are tested against them. Each thread fills matrices
 * of its own, merged before the search, so the scan takes no locks. A triple found can be turned
 * into a certificate of three weights and into a sentence.
 */
#include "solver/curta.h"

#include <bit>

#include "common/erro.h"
#include "solver/paralelo.h"

namespace vorel {

std::optional<TTrinca> ProcurarTrinca(const TColunasCompactas& c, int fios) {
  const size_t m = static_cast<size_t>(c.NumLinhas());
  // At 4096 rows one matrix takes 4096 * 64 words, 2 MB, and each thread holds two.
  if (m == 0 || m > 4096) return std::nullopt;
  const size_t w = (m + 63) / 64;
  // For every row b: the rows that every column with b holds, and the rows some column with
  // b holds.
  struct TParte {
    std::vector<uint64_t> sempre, alguma;
  };
  std::vector<TParte> partes(static_cast<size_t>(fios));
  for (TParte& p : partes) {
    // All ones is neutral for the ANDs and zero for the ORs, so a thread that got no columns
    // changes nothing in the merge.
    p.sempre.assign(m * w, ~uint64_t{0});
    p.alguma.assign(m * w, 0);
  }
  ParaCadaFaixa(fios, c.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    TParte& p = partes[static_cast<size_t>(f)];
    std::vector<uint64_t> bits(w);
    std::vector<uint16_t> espaco;
    for (int64_t j = de; j < ate; ++j) {
      std::fill(bits.begin(), bits.end(), 0);
      const auto linhas = c.LinhasDa(j, espaco);
      for (const uint16_t l : linhas) bits[l / 64] |= uint64_t{1} << (l % 64);
      for (const uint16_t l : linhas) {
        uint64_t* s = &p.sempre[l * w];
        uint64_t* a = &p.alguma[l * w];
        for (size_t k = 0; k < w; ++k) {
          s[k] &= bits[k];
          a[k] |= bits[k];
        }
      }
    }
  });
  for (size_t f = 1; f < partes.size(); ++f)
    for (size_t k = 0; k < m * w; ++k) {
      partes[0].sempre[k] &= partes[f].sempre[k];
      partes[0].alguma[k] |= partes[f].alguma[k];
    }
  const auto& sempre = partes[0].sempre;
  const auto& alguma = partes[0].alguma;
  for (size_t b = 0; b < m; ++b)
    for (size_t cc = b + 1; cc < m; ++cc) {
      if (alguma[b * w + cc / 64] >> (cc % 64) & 1) continue;
      for (size_t k = 0; k < w; ++k) {
        // With columns {0,1} and {0,2}, rows 1 and 2 never meet and their masks share row 0, which
        // becomes a. A row is in its own mask, so b and cc are cleared first.
        uint64_t comum = sempre[b * w + k] & sempre[cc * w + k];
        if (k == b / 64) comum &= ~(uint64_t{1} << (b % 64));
        if (k == cc / 64) comum &= ~(uint64_t{1} << (cc % 64));
        if (comum != 0) {
          const size_t a = k * 64 + static_cast<size_t>(std::countr_zero(comum));
          return TTrinca{c.TarefaDaLinha[a], c.TarefaDaLinha[b], c.TarefaDaLinha[cc]};
        }
      }
    }
  return std::nullopt;
}

TCertificado CertificadoDaTrinca(const TColunasCompactas& c, const TTrinca& t) {
  TCertificado k;
  k.Modelo = TModelo::Particao;
  k.Prova = TProva::Inviavel;
  k.Denominador = 1;
  // A column with b or c also holds a, so its weights sum to at most 0, yet all weights together
  // give -1 + 1 + 1 = 1.
  k.Pesos.assign(static_cast<size_t>(c.NumTarefas), 0);
  k.Pesos[static_cast<size_t>(t.A - 1)] = -1;
  k.Pesos[static_cast<size_t>(t.B - 1)] = 1;
  k.Pesos[static_cast<size_t>(t.C - 1)] = 1;
  return k;
}

std::string DescreverTrinca(const TTrinca& t) {
  return Formatar(
      "toda coluna com a tarefa %d tem tambem a tarefa %d, toda coluna com a tarefa %d tem "
      "tambem a tarefa %d, e nenhuma coluna tem as tarefas %d e %d juntas: cobrir %d e %d "
      "exige duas colunas com a tarefa %d, que so pode ser coberta uma vez",
      t.B, t.A, t.C, t.A, t.B, t.C, t.B, t.C, t.A);
}

}  // namespace vorel
