// vorel-orlib: writes the set-partitioning model of a columns file in the OR-Library form.
#include "export/orlib.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/comando.h"
#include "common/saida.h"
#include "proof/provas.h"

namespace {

// Exports a columns file as an OR-Library model: main reads two file names and passes them to
// ExportarOrLib. It fills a TFerramenta with options and two callbacks, then hands it to
// ExecutarFerramenta. Conferir stores the operands in arquivos and Executar reads them from there,
// so the check has to run before the work.
const char* const Ajuda =
    "Uso: vorel-orlib [--particao|--cobertura] ARQUIVO_DE_COLUNAS SAIDA\n"
    "\n"
    "Escreve o modelo do arquivo de colunas, de cobertura ou de particao (a forma e a mesma\n"
    "para os dois), na forma de texto da OR-Library: a primeira linha traz o numero de linhas\n"
    "e o numero de colunas; depois, para cada coluna, na ordem do arquivo, uma linha com seu\n"
    "custo, o numero de linhas que cobre e essas linhas. As linhas sao as tarefas que alguma\n"
    "coluna contem, numeradas de 1 em ordem crescente de tarefa: sem tarefas de fora, o numero\n"
    "da tarefa e o numero da linha. Uma tarefa fora de todas as colunas e avisada e fica fora\n"
    "do modelo (ninguem a cobriria). Le o arquivo duas vezes, em memoria constante. SAIDA so\n"
    "aparece quando esta completa. Um nome terminado em .gz e lido ou escrito comprimido\n"
    "(gzip).\n"
    "\n"
    "  --particao    o modelo de particao, cada tarefa coberta exatamente uma vez (desligado)\n"
    "  --cobertura   o modelo de cobertura, cada tarefa ao menos uma vez (ligado)\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versao e o commit\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  std::optional<TModelo> modelo;  // the form is the same for both: only its reading differs
  std::vector<std::string> arquivos;
  TFerramenta f{.Programa = "vorel-orlib", .Ajuda = Ajuda};
  AcrescentarOpcoesDoModelo(f.Opcoes, modelo);
  f.Conferir = [&arquivos](std::vector<std::string> operandos) {
    // Executar indexes arquivos[0] and arquivos[1] with no check of its own, so a count other than
    // two has to stop here.
    if (operandos.size() != 2) throw EUso("espera o arquivo de colunas e o arquivo de saida");
    arquivos = std::move(operandos);
  };
  f.Executar = [&arquivos] {
    // Comes before the export, so that a refused output name ends the run with nothing read or
    // written by ExportarOrLib.
    RecusarSaidas({arquivos[1]}, {arquivos[0]});
    const TExportacao r = ExportarOrLib(arquivos[0], arquivos[1]);
    std::printf("%lld colunas e %d linhas escritas em %s\n", static_cast<long long>(r.Colunas),
                r.Linhas, arquivos[1].c_str());
    return 0;
  };
  // argv + 1 skips the program's name; with no arguments the list is empty. The callbacks hold
  // arquivos by reference, so it must live until this call returns.
  return ExecutarFerramenta(f, {argv + 1, argv + argc});
}
