// vorel-mps: writes the set-partitioning model of a columns file in MPS.
#include "export/mps.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "common/temporario.h"

namespace {

const char* const Ajuda =
    "Uso: vorel-mps [--cobertura] ARQUIVO_DE_COLUNAS ARQUIVO_MPS\n"
    "\n"
    "Escreve o modelo de particao do arquivo de colunas no formato MPS: minimizar a soma dos\n"
    "custos das colunas escolhidas, cada tarefa coberta exatamente uma vez, colunas binarias.\n"
    "Uma linha T<tarefa> por tarefa que alguma coluna contem, em ordem crescente (uma tarefa\n"
    "fora de todas as colunas e avisada e fica fora do modelo: ninguem a cobriria), colunas\n"
    "C1..Cn (as colunas do arquivo, na ordem), objetivo CUSTO. A linha das garagens do arquivo\n"
    "fica fora do modelo. Le o arquivo duas vezes, em memoria constante. O arquivo MPS so\n"
    "aparece quando esta completo. Um nome terminado em .gz e lido ou escrito comprimido\n"
    "(gzip).\n"
    "\n"
    "  --cobertura   cada tarefa coberta ao menos uma vez (uma particao exata pode nao existir)\n"
    "  --help        mostra esta ajuda\n"
    "  --version     mostra a versao e o commit\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  bool cobertura = false, ajuda = false, versao = false;
  const auto ligar_ajuda = [&ajuda] { ajuda = true; };
  const TOpcao opcoes[] = {
      {"--cobertura", [&cobertura] { cobertura = true; }},
      {"--help", ligar_ajuda, true},
      {"-h", ligar_ajuda, true},
      {"--version", [&versao] { versao = true; }, true},
  };
  std::vector<std::string> arquivos;
  try {
    arquivos = LerComando(std::vector<std::string>(argv + 1, argv + argc), opcoes);
    if (ajuda) {
      std::fputs(Ajuda, stdout);
      return ConcluirSaidaPadrao("vorel-mps");
    }
    if (versao) return MostrarVersao("vorel-mps");
    if (arquivos.size() != 2) throw EUso("espera o arquivo de colunas e o arquivo MPS");
  } catch (const EUso& e) {
    return FalhaDeUso("vorel-mps", e.what());
  }
  RemoverTemporariosEmSinais();
  try {
    RecusarSaidas({arquivos[1]}, {arquivos[0]});
    const TExportacao r = ExportarMps(arquivos[0], arquivos[1], cobertura);
    std::printf("%lld colunas e %d linhas escritas em %s (%s)\n", static_cast<long long>(r.Colunas),
                r.Linhas, arquivos[1].c_str(), cobertura ? "cobertura" : "particao");
    return ConcluirSaidaPadrao("vorel-mps");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-mps: %s\n", e.what());
    return 1;
  }
}
