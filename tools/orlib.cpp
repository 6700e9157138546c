// vorel-orlib: writes the set-partitioning model of a columns file in the OR-Library form.
#include "orlib.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "erro.h"
#include "temporario.h"

namespace {

const char* const Ajuda =
    "Uso: vorel-orlib ARQUIVO_DE_COLUNAS SAIDA\n"
    "\n"
    "Escreve o modelo de particao do arquivo de colunas na forma de texto da OR-Library: a\n"
    "primeira linha traz o numero de linhas e o numero de colunas; depois, para cada coluna,\n"
    "na ordem do arquivo, uma linha com seu custo, o numero de linhas que cobre e essas\n"
    "linhas. As linhas sao as tarefas que alguma coluna contem, numeradas de 1 em ordem\n"
    "crescente de tarefa: sem tarefas de fora, o numero da tarefa e o numero da linha. Uma\n"
    "tarefa fora de todas as colunas e avisada e fica fora do modelo (ninguem a cobriria).\n"
    "Le o arquivo duas vezes, em memoria constante. SAIDA so aparece quando esta completa.\n"
    "\n"
    "  --help        mostra esta ajuda\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  std::vector<std::string> arquivos;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Ajuda, stdout);
      return 0;
    }
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "vorel-orlib: opcao desconhecida: %s\n(vorel-orlib --help mostra o uso)\n",
                   a.c_str());
      return 2;
    }
    arquivos.push_back(a);
  }
  if (arquivos.size() != 2) {
    std::fprintf(stderr,
                 "vorel-orlib: espera o arquivo de colunas e o arquivo de saida\n"
                 "(vorel-orlib --help mostra o uso)\n");
    return 2;
  }
  RemoverTemporariosEmSinais();
  try {
    const TExportacao r = ExportarOrLib(arquivos[0], arquivos[1]);
    std::printf("%lld colunas e %d linhas escritas em %s\n", static_cast<long long>(r.Colunas),
                r.Linhas, arquivos[1].c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-orlib: %s\n", e.what());
    return 1;
  }
}
