// vorel-verifica: checks a columns file against the task set regenerated with the run's
// parameters (or those given on the command line).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "erro.h"
#include "ficha.h"
#include "instancia.h"
#include "verificacao.h"

namespace vorel {
// This program generates no columns.
extern const char* const NomeArquivoColunas = "";
}  // namespace vorel

namespace {

const char* const Ajuda =
    "Uso: vorel-verifica [opcoes] ARQUIVO_DE_COLUNAS\n"
    "\n"
    "Confere um arquivo de colunas contra as tarefas geradas de novo com os parametros da\n"
    "execucao: cabecalho, numeracao, tamanho das colunas, encadeamento das tarefas, minutos de\n"
    "trabalho, custo, garagem e cobertura de todas as tarefas. Le o arquivo uma vez, em\n"
    "memoria constante. Sai com 0 quando tudo confere, 1 quando ha violacoes ou o arquivo nao\n"
    "pode ser lido, 2 quando a chamada esta errada. Quando ARQUIVO_DE_COLUNAS.json esta ao\n"
    "lado (o vorel-gera o escreve), os parametros vem dele; as opcoes dadas prevalecem.\n"
    "\n"
    "Opcoes (padrao entre parenteses):\n"
    "  --locais N        numero de locais (10)\n"
    "  --tarefas N       numero de tarefas (150)\n"
    "  --garagens N      numero de garagens (3)\n"
    "  --margem HH:MM    margem final do horizonte (09:01)\n"
    "  --min-tarefas N   uma coluna tem mais de N tarefas (2)\n"
    "  --max-tarefas N   uma coluna tem no maximo N tarefas (13)\n"
    "  --aceite P        percentual de aceite das colunas (100)\n"
    "  --semente S       semente dos tres geradores (0)\n"
    "  --help            mostra esta ajuda\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  TParametrosInstancia p;
  std::string arquivo;
  std::set<std::string> dadas;  // options that win over the file's card
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        std::fputs(Ajuda, stdout);
        return 0;
      }
      if (a.rfind("--", 0) == 0) {
        if (i + 1 >= args.size()) throw EVorel(a + " espera um valor");
        const std::string& v = args[++i];
        dadas.insert(a);
        if (a == "--locais")
          p.NumLocais = LerInteiro(a, v);
        else if (a == "--tarefas")
          p.NumTarefas = LerInteiro(a, v);
        else if (a == "--garagens")
          p.NumGaragens = LerInteiro(a, v);
        else if (a == "--margem")
          p.MargemFinal = v;
        else if (a == "--min-tarefas")
          p.MinTarefas = LerInteiro(a, v);
        else if (a == "--max-tarefas")
          p.MaxTarefas = LerInteiro(a, v);
        else if (a == "--aceite")
          p.PercentualAceite = LerInteiro(a, v);
        else if (a == "--semente")
          p.Semente = LerInteiro(a, v);
        else
          throw EVorel("opcao desconhecida: " + a);
      } else if (arquivo.empty()) {
        arquivo = a;
      } else {
        throw EVorel("apenas um arquivo de colunas, por favor");
      }
    }
    if (arquivo.empty()) throw EVorel("falta o arquivo de colunas");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-verifica: %s\n(vorel-verifica --help mostra o uso)\n", e.what());
    return 2;
  }

  try {
    std::error_code erro;
    if (std::filesystem::exists(NomeDaFicha(arquivo), erro))
      AplicarFicha(LerFicha(NomeDaFicha(arquivo)), dadas, p);
    const TTarefas tarefas = GerarTarefas(p);
    const TVerificacao r = VerificarColunas(arquivo, tarefas, p.MinTarefas, p.MaxTarefas);
    if (r.Valido()) {
      std::printf("%lld colunas verificadas, %d tarefas cobertas\n",
                  static_cast<long long>(r.Colunas), r.Cobertas);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const std::string& v : r.Violacoes) std::printf("%s\n", v.c_str());
    std::printf("%lld violacoes em %lld colunas, %d tarefas cobertas\n",
                static_cast<long long>(r.TotalViolacoes), static_cast<long long>(r.Colunas),
                r.Cobertas);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-verifica: %s\n", e.what());
    return 1;
  }
}
