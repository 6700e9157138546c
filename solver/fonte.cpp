/*
 * Chooses how a solve gets its columns, held in memory or read in passes, and applies branching
 * decisions to single columns. PlanejarFonte makes the plan from the file's header and size, and
 * AbrirFonte follows it. TRegrasDosRamos turns decisions on tasks into tables by row once, so that
 * Permite can judge a column with a few lookups per row.
 */
#include "solver/fonte.h"

#include <sys/stat.h>

#include <algorithm>

namespace vorel {

TPlanoDeMemoria PlanejarFonte(const std::string& nome, int fios, int64_t pedido, bool passagens,
                              int64_t colunas_da_busca, const TAjustes& a) {
  const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(nome);
  struct stat st {};
  // A size that cannot be read counts as 0 bytes in the plan.
  const int64_t bytes = stat(nome.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  return PlanejarMemoria(nome, cabecalho.Colunas, bytes, fios, pedido, passagens, colunas_da_busca,
                         a);
}

std::unique_ptr<TFonteDeColunas> AbrirFonte(const std::string& nome, const TPlanoDeMemoria& plano,
                                            const TAjustes& a) {
  if (plano.EmPassagens) return AbrirFonteEmPassagens(nome, plano, a);
  return AbrirFonteGuardada(nome, plano.Orcamento, a);
}

TRegrasDosRamos::TRegrasDosRamos(const std::vector<int32_t>& tarefa_da_linha, int32_t tarefas,
                                 std::span<const TRamo> decisoes)
    : suc_(tarefa_da_linha.size(), -1), pred_(tarefa_da_linha.size(), -1) {
  std::vector<int32_t> linha(static_cast<size_t>(std::max(tarefas, 0)) + 1, -1);
  for (size_t l = 0; l < tarefa_da_linha.size(); ++l)
    if (const int32_t t = tarefa_da_linha[l]; t >= 1 && t <= tarefas)
      linha[static_cast<size_t>(t)] = static_cast<int32_t>(l);
  // Gives -1 both for a number outside the tasks and for a task without a row.
  const auto da = [&](int64_t t) {
    return t >= 1 && t <= tarefas ? linha[static_cast<size_t>(t)] : -1;
  };
  for (const TRamo& d : decisoes) {
    if (d.Tipo == TRamo::TTipo::Coluna) {
      // Side 1 is a row of its own in the master: it forbids nothing here.
      if (!d.Lado) fora_.push_back(d.A);
      continue;
    }
    const int32_t a = da(d.A), b = da(d.B);
    if (a < 0 || b < 0) continue;  // a pair no column can hold
    if (!d.Lado) {
      proibidas_.emplace_back(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
    } else {
      suc_[static_cast<size_t>(a)] = b;
      pred_[static_cast<size_t>(b)] = a;
    }
    // Only pair decisions clear this, so with column decisions alone Permite never walks the rows.
    nenhuma_ = false;
  }
  std::sort(proibidas_.begin(), proibidas_.end());
  std::sort(fora_.begin(), fora_.end());
}

// Only neighbours in linhas are compared. If rows 2 and 5 are forbidden as a pair, {2,5} is
// refused but {2,3,5} passes; if they are required as one, {2,5} and {3} pass while {2,3,5} and
// {5} are refused.
bool TRegrasDosRamos::Permite(int64_t numero, std::span<const uint16_t> linhas) const {
  // Tested before nenhuma_, which says nothing about excluded columns.
  if (!fora_.empty() && std::binary_search(fora_.begin(), fora_.end(), numero)) return false;
  if (nenhuma_) return true;
  const size_t n = linhas.size();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t r = linhas[i];
    if (i + 1 < n && !proibidas_.empty() &&
        std::binary_search(proibidas_.begin(), proibidas_.end(), std::pair(r, linhas[i + 1])))
      return false;
    if (suc_[r] >= 0 && (i + 1 >= n || linhas[i + 1] != suc_[r])) return false;
    if (pred_[r] >= 0 && (i == 0 || linhas[i - 1] != pred_[r])) return false;
  }
  return true;
}

}  // namespace vorel
