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
#include "provas.h"
#include "temporario.h"
#include "verificacao.h"

namespace vorel {
// This program generates no columns.
extern const char* const NomeArquivoColunas = "";
}  // namespace vorel

namespace {

const char* const Ajuda =
    "Uso: vorel-verifica [opcoes] ARQUIVO_DE_COLUNAS\n"
    "     vorel-verifica [--solucao ARQ] [--certificado ARQ] [--cobertura] ARQUIVO_DE_COLUNAS\n"
    "\n"
    "Confere um arquivo de colunas contra as tarefas geradas de novo com os parametros da\n"
    "execucao: cabecalho, numeracao, tamanho das colunas, encadeamento das tarefas, minutos de\n"
    "trabalho, custo, garagem e cobertura das tarefas. Uma tarefa em nenhuma coluna da qual\n"
    "nao sai cadeia de mais de --min-tarefas tarefas (a regra do gerador, com os mesmos\n"
    "limites e aceite) e listada como fora das colunas, nao como violacao. Le o arquivo uma\n"
    "vez, em memoria constante no numero de colunas. Sai com 0 quando tudo confere, 1 quando\n"
    "ha violacoes ou o arquivo nao pode ser lido, 2 quando a chamada esta errada. Quando\n"
    "ARQUIVO_DE_COLUNAS.json esta ao lado (o vorel-gera o escreve), os parametros vem dele;\n"
    "as opcoes dadas prevalecem.\n"
    "\n"
    "Opcoes (padrao entre parenteses; o valor tambem como --opcao=valor):\n"
    "  --locais N        numero de locais (10)\n"
    "  --tarefas N       numero de tarefas (150)\n"
    "  --garagens N      numero de garagens (3)\n"
    "  --margem HH:MM    margem final do horizonte (09:01)\n"
    "  --min-tarefas N   uma coluna tem mais de N tarefas (2)\n"
    "  --max-tarefas N   uma coluna tem no maximo N tarefas (13)\n"
    "  --aceite P        percentual de aceite das colunas (100)\n"
    "  --semente S       semente dos tres geradores (0)\n"
    "  --resumo          mostra tambem o resumo da instancia: linhas, colunas, nao nulos,\n"
    "                    densidade, colunas por tarefa, custos, colunas por tamanho (nao)\n"
    "  --solucao ARQ     confere so o modelo, sem gerar as tarefas de novo: as colunas da\n"
    "                    solucao ARQ existem, cobrem cada tarefa contida em alguma coluna\n"
    "                    exatamente uma vez e somam o custo declarado (nenhuma)\n"
    "  --certificado ARQ confere o certificado ARQ em aritmetica exata e diz o que prova:\n"
    "                    que nao existe particao, ou que nenhuma solucao custa menos que B;\n"
    "                    com --solucao, se a solucao e otima (nenhum)\n"
    "  --cobertura       com --solucao ou --certificado: o modelo de cobertura, cada tarefa\n"
    "                    ao menos uma vez (desligado: a particao)\n"
    "  --help            mostra esta ajuda\n";

// The model checks: a solution and/or a certificate against the columns file alone. Returns
// the exit status, or -1 when none of their options is given.
int VerificarResposta(const std::vector<std::string>& args) {
  using namespace vorel;
  std::string solucao, certificado, arquivo, erro;
  bool cobertura = false, usada = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string nome = a.substr(0, a.find('='));
    if (a == "--help" || a == "-h") {
      std::fputs(Ajuda, stdout);
      return 0;
    }
    if (nome == "--solucao" || nome == "--certificado") {
      usada = true;
      std::string& valor = nome == "--solucao" ? solucao : certificado;
      if (nome.size() < a.size())
        valor = a.substr(nome.size() + 1);
      else if (i + 1 < args.size())
        valor = args[++i];
      if (valor.empty() && erro.empty()) erro = nome + " espera um valor";
    } else if (a == "--cobertura") {
      cobertura = usada = true;
    } else if (a.rfind("--", 0) == 0) {
      if (erro.empty()) erro = a + ": opcao que nao vale com --solucao ou --certificado";
    } else if (arquivo.empty()) {
      arquivo = a;
    } else if (erro.empty()) {
      erro = "apenas um arquivo de colunas, por favor";
    }
  }
  if (!usada) return -1;
  if (erro.empty() && solucao.empty() && certificado.empty())
    erro = "--cobertura vale apenas com --solucao ou --certificado";
  if (erro.empty() && arquivo.empty()) erro = "falta o arquivo de colunas";
  if (!erro.empty()) {
    std::fprintf(stderr, "vorel-verifica: %s\n(vorel-verifica --help mostra o uso)\n",
                 erro.c_str());
    return 2;
  }
  try {
    const TSolucao s = solucao.empty() ? TSolucao{} : LerSolucao(solucao);
    const TVeredito r = certificado.empty()
                            ? VerificarSolucao(arquivo, s, cobertura)
                            : VerificarCertificado(arquivo, LerCertificado(certificado), cobertura,
                                                   solucao.empty() ? nullptr : &s);
    std::printf("%s\n", r.Mensagem.c_str());
    if (std::fflush(stdout) != 0) throw EVorel("nao foi possivel escrever na saida padrao");
    return r.Valido ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-verifica: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  TParametrosInstancia p;
  std::string arquivo;
  std::set<std::string> dadas;  // options that win over the file's card
  bool resumo = false;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const int status = VerificarResposta(args); status >= 0) return status;
    for (size_t i = 0; i < args.size(); ++i) {
      std::string a = args[i];
      if (a == "--help" || a == "-h") {
        std::fputs(Ajuda, stdout);
        return 0;
      }
      // "--opcao=valor" as well as "--opcao valor".
      const size_t igual = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
      const bool junto = igual != std::string::npos;
      std::string v = junto ? a.substr(igual + 1) : std::string();
      if (junto) a.resize(igual);
      if (a == "--resumo") {
        if (junto) throw EVorel("--resumo nao leva valor");
        resumo = true;
      } else if (a.rfind("--", 0) == 0) {
        dadas.insert(a);
        if (!junto) {
          if (i + 1 >= args.size()) throw EVorel(a + " espera um valor");
          v = args[++i];
        }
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
    const TVerificacao r =
        VerificarColunas(arquivo, tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
    std::string fora;
    if (!r.Fora.empty()) {
      std::printf("Fora das colunas (nenhuma cadeia pode cobri-las): tarefa");
      for (const int32_t t : r.Fora) std::printf(" %d", t);
      std::printf("\n");
      fora = Formatar(", %zu fora das colunas", r.Fora.size());
    }
    if (resumo) std::fputs(FormatarResumo(r.Resumo).c_str(), stdout);
    if (r.Valido()) {
      std::printf("%lld colunas verificadas, %d tarefas cobertas%s\n",
                  static_cast<long long>(r.Colunas), r.Cobertas, fora.c_str());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const std::string& v : r.Violacoes) std::printf("%s\n", v.c_str());
    std::printf("%lld violacoes em %lld colunas, %d tarefas cobertas%s\n",
                static_cast<long long>(r.TotalViolacoes), static_cast<long long>(r.Colunas),
                r.Cobertas, fora.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-verifica: %s\n", e.what());
    return 1;
  }
}
