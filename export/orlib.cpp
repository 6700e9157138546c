/*
 * Writes the model as plain text in one sweep over the second pass, since the first has already
 * supplied both totals for the opening line. Tasks are translated to row numbers through the
 * model's index as each column goes by.
 */
#include "export/orlib.h"

#include <charconv>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "compress/gz.h"
#include "reader/leitura.h"

namespace vorel {

namespace {

// TSaida: TArquivo, or TArquivoGz for a name ending in ".gz".
template <class TSaida>
TExportacao Escrever(const TModeloColunas& modelo, const std::string& saida) {
  TReleitura releitura(modelo);
  TSaidaTemporaria destino(saida);
  TSaida arquivo;
  arquivo.Abrir(destino);
  arquivo.Escrever(
      Formatar("%d %lld\n", modelo.Tarefas.Quantas(), static_cast<long long>(modelo.NumColunas)));
  TColunaLida c;
  int64_t n = 0;
  // A number takes at most 11 characters and its separator.
  constexpr size_t Campo = 12;
  while (releitura.Proxima(c)) {
    ++n;
    const auto numero = [&arquivo](int64_t valor, char depois) {
      // Reserves the longest possible field, then advances only by the characters written.
      char* const p = arquivo.Reservar(Campo);
      char* fim = std::to_chars(p, p + Campo, valor).ptr;
      *fim++ = depois;
      arquivo.Avancar(static_cast<size_t>(fim - p));
    };
    numero(c.Custo, ' ');
    // A column without tasks ends its line here, because the loop below would write no newline.
    // Cost 700 on rows 2 and 5 gives "700 2 2 5".
    numero(static_cast<int64_t>(c.Tarefas.size()), c.Tarefas.empty() ? '\n' : ' ');
    for (size_t k = 0; k < c.Tarefas.size(); ++k)
      numero(modelo.Tarefas.Linha(c.Tarefas[k]), k + 1 == c.Tarefas.size() ? '\n' : ' ');
  }
  // Closing comes before Concluir, so that the temporary file is complete when it takes its final
  // name.
  arquivo.Fechar();
  destino.Concluir();
  return {n, modelo.Tarefas.Quantas()};
}

}  // namespace

TExportacao ExportarOrLib(const std::string& colunas, const std::string& saida) {
  const TModeloColunas modelo = LerModelo(colunas);
  return NomeComprimido(saida) ? Escrever<TArquivoGz>(modelo, saida)
                               : Escrever<TArquivo>(modelo, saida);
}

}  // namespace vorel
