#include "solver/fonte.h"

#include <sys/stat.h>

#include <algorithm>

namespace vorel {

TPlanoDeMemoria PlanejarFonte(const std::string& nome, int fios, int64_t pedido, bool passagens,
                              int64_t colunas_da_busca, const TAjustes& a) {
  const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(nome);
  struct stat st {};
  const int64_t bytes = stat(nome.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  return PlanejarMemoria(nome, cabecalho.Colunas, bytes, fios, pedido, passagens, colunas_da_busca,
                         a);
}

std::unique_ptr<TFonteDeColunas> AbrirFonte(const std::string& nome, const TPlanoDeMemoria& plano,
                                            const TAjustes& a) {
  if (plano.EmPassagens) return AbrirFonteEmPassagens(nome, plano, a);
  return AbrirFonteGuardada(nome, plano.Orcamento, a);
}

TSomaExata SomaNaFolha(const TFolha& folha, const TRegrasDoNo& regras,
                       const std::vector<int32_t>& tarefa_da_linha, int64_t numero,
                       std::span<const uint16_t> linhas) {
  TSomaExata s = 0;
  for (const uint16_t l : linhas) s += folha.Pesos[static_cast<size_t>(tarefa_da_linha[l] - 1)];
  const auto& decisoes = regras.Decisoes();
  for (size_t k = 0; k < decisoes.size() && k < folha.Ramos.size(); ++k)
    if (folha.Ramos[k].Peso != 0 && decisoes[k].Lado &&
        TRegrasDoNo::Nomeia(decisoes[k], numero, linhas))
      s += folha.Ramos[k].Peso;
  return s;
}

double CustoReduzido(const TPedidoDeColunas& pedido, int32_t linhas_do_modelo, int64_t numero,
                     int32_t custo, std::span<const uint16_t> linhas) {
  double rc = pedido.Farkas ? 0.0 : custo;
  for (const uint16_t l : linhas) rc -= pedido.Pesos[l];
  if (pedido.Regras != nullptr) {
    const auto& extras = pedido.Regras->Extras();
    for (size_t k = 0; k < extras.size(); ++k)
      if (TRegrasDoNo::Nomeia(extras[k], numero, linhas))
        rc -= pedido.Pesos[static_cast<size_t>(linhas_do_modelo) + k];
  }
  return rc;
}

}  // namespace vorel
