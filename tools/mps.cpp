// vorel-mps: writes the set-partitioning model of a columns file in MPS.
#include "export/mps.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/comando.h"
#include "common/saida.h"
#include "proof/provas.h"

namespace {

// The operand order and the default marked "(ligado)" are repeated by hand in main, in the indexes
// of `arquivos` and the fallback of `modelo`, so a change to either must be made in both places.
const char* const Ajuda =
    "Uso: vorel-mps [--particao|--cobertura] ARQUIVO_DE_COLUNAS ARQUIVO_MPS\n"
    "\n"
    "Escreve o modelo de cobertura do arquivo de colunas no formato MPS: minimizar a soma dos\n"
    "custos das colunas escolhidas, cada tarefa coberta ao menos uma vez (com --particao,\n"
    "exatamente uma vez), colunas binarias. Uma linha T<tarefa> por tarefa que alguma coluna\n"
    "contem, em ordem crescente (uma tarefa fora de todas as colunas e avisada e fica fora do\n"
    "modelo: ninguem a cobriria), colunas C1..Cn (as colunas do arquivo, na ordem), objetivo\n"
    "CUSTO. A linha das garagens do arquivo fica fora do modelo. Le o arquivo duas vezes, em\n"
    "memoria constante. O arquivo MPS so aparece quando esta completo. Um nome terminado em\n"
    ".gz e lido ou escrito comprimido (gzip).\n"
    "\n"
    "  --particao    cada tarefa coberta exatamente uma vez (desligado; nas instancias padrao\n"
    "                do vorel-gera a particao nao existe)\n"
    "  --cobertura   cada tarefa coberta ao menos uma vez (ligado)\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versao e o commit\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  // Empty means that no model was chosen; f.Executar then falls back to the covering.
  std::optional<TModelo> modelo;
  std::vector<std::string> arquivos;
  TFerramenta f{.Programa = "vorel-mps", .Ajuda = Ajuda};
  AcrescentarOpcoesDoModelo(f.Opcoes, modelo);
  // Exactly two operands pass, so f.Executar can index `arquivos` at 0 and 1 without a check of
  // its own; it must therefore run after this. With one operand EUso is thrown and `arquivos`
  // stays empty.
  f.Conferir = [&arquivos](std::vector<std::string> operandos) {
    if (operandos.size() != 2) throw EUso("espera o arquivo de colunas e o arquivo MPS");
    arquivos = std::move(operandos);
  };
  // Captures by reference, so `modelo` and `arquivos` are read when this runs, not when it is
  // defined.
  f.Executar = [&] {
    // Outputs go first and inputs second, the reverse of the operand order, and before the export
    // so that a refusal precedes any writing.
    RecusarSaidas({arquivos[1]}, {arquivos[0]});
    const bool cobertura = modelo.value_or(TModelo::Cobertura) == TModelo::Cobertura;
    const TExportacao r = ExportarMps(arquivos[0], arquivos[1], cobertura);
    std::printf("%lld colunas e %d linhas escritas em %s (%s)\n", static_cast<long long>(r.Colunas),
                r.Linhas, arquivos[1].c_str(), cobertura ? "cobertura" : "particao");
    return 0;
  };
  // argv + 1 skips the program's name.
  return ExecutarFerramenta(f, {argv + 1, argv + argc});
}
