// vorel-mps: writes the set-partitioning model of a columns file in MPS.
#include "export/mps.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "common/temporario.h"
#include "proof/provas.h"

namespace {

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
  FalharNoLimiteDeTamanho();
  bool ajuda = false, versao = false;
  std::optional<TModelo> modelo;
  const auto ligar_ajuda = [&ajuda] { ajuda = true; };
  std::vector<TOpcao> opcoes = {
      {"--help", ligar_ajuda, true},
      {"-h", ligar_ajuda, true},
      {"--version", [&versao] { versao = true; }, true},
  };
  AcrescentarOpcoesDoModelo(opcoes, modelo);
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
    const bool cobertura = modelo.value_or(TModelo::Cobertura) == TModelo::Cobertura;
    const TExportacao r = ExportarMps(arquivos[0], arquivos[1], cobertura);
    std::printf("%lld colunas e %d linhas escritas em %s (%s)\n", static_cast<long long>(r.Colunas),
                r.Linhas, arquivos[1].c_str(), cobertura ? "cobertura" : "particao");
    return ConcluirSaidaPadrao("vorel-mps");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-mps: %s\n", e.what());
    return 1;
  }
}
