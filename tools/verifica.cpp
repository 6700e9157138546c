// vorel-verifica: checks a columns file against the task set regenerated with the run's
// parameters (or those given on the command line).
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "common/versao.h"
#include "driver/instancia.h"
#include "generate/opcoes.h"
#include "proof/provas.h"
#include "results/resultado.h"
#include "sidecar/ficha.h"
#include "verify/verificacao.h"

namespace {

using namespace std::string_literals;

// Checks either a columns file against tasks drawn again, or a solution and certificate against
// their model. The options fill a TChamada, ConferirChamada settles which use it is, and main's
// Executar picks VerificarResposta or VerificarArquivo from the same fields. The answer check can
// also run from the instance options with no columns file, which DoGrafo marks. Both checks may
// write a JSON result, print their verdict to stdout and return 0 or 1 as the exit status.
const std::string Ajuda =
    "Uso: vorel-verifica [opcoes] ARQUIVO_DE_COLUNAS\n"
    "     vorel-verifica [--solucao ARQ] [--certificado ARQ] [--particao|--cobertura]\n"
    "                    ARQUIVO_DE_COLUNAS | OPCOES_DA_INSTANCIA\n"
    "\n"
    "Confere um arquivo de colunas contra as tarefas geradas de novo com os parametros da\n"
    "execucao: cabecalho, numeracao, tamanho das colunas, encadeamento das tarefas, minutos de\n"
    "trabalho, custo, garagem e cobertura das tarefas. Uma tarefa em nenhuma coluna da qual\n"
    "nao sai cadeia de mais de --min-tarefas tarefas (a regra do gerador, com os mesmos\n"
    "limites e aceite) e listada como fora das colunas, nao como violacao. Le o arquivo uma\n"
    "vez, em memoria constante no numero de colunas. Sai com 0 quando tudo confere, 1 quando\n"
    "ha violacoes ou o arquivo nao pode ser lido, 2 quando a chamada esta errada. Quando\n"
    "ARQUIVO_DE_COLUNAS.json esta ao lado (o vorel-gera o escreve), os parametros vem dele;\n"
    "as opcoes dadas prevalecem. Um arquivo de colunas, solucao ou certificado terminado em\n"
    ".gz e lido comprimido.\n"
    "\n"
    "Opcoes (padrao entre parenteses; o valor tambem como --opcao=valor):\n"s +
    vorel::AjudaDaInstancia +
    "  --resumo          mostra tambem o resumo da instancia: linhas, colunas, nao nulos,\n"
    "                    densidade, colunas por tarefa, custos, colunas por tamanho (nao)\n"
    "  --json ARQ        escreve em ARQ, em JSON, os parametros usados, o veredito e o resumo\n"
    "                    da instancia; com --solucao ou --certificado, o veredito de cada\n"
    "                    arquivo e dos dois juntos, tambem pelas opcoes da instancia (nenhum\n"
    "                    arquivo)\n"
    "  --solucao ARQ     confere so o modelo, sem gerar as tarefas de novo: as colunas da\n"
    "                    solucao ARQ existem, cobrem cada tarefa contida em alguma coluna\n"
    "                    (exatamente uma vez na particao) e somam o custo declarado (nenhuma)\n"
    "  --certificado ARQ confere o certificado ARQ em aritmetica exata e diz o que prova:\n"
    "                    que nao existe particao, ou que nenhuma solucao custa menos que B;\n"
    "                    com --solucao, se a solucao e otima; uma arvore de busca (prova\n"
    "                    arvore) e conferida folha a folha na mesma passada (nenhum)\n"
    "  --particao        com --solucao ou --certificado: o modelo de particao, cada tarefa\n"
    "                    exatamente uma vez (o modelo da linha 'modelo' dos arquivos)\n"
    "  --cobertura       com --solucao ou --certificado: o modelo de cobertura, cada tarefa\n"
    "                    ao menos uma vez (o modelo da linha 'modelo' dos arquivos)\n"
    "  --help            mostra esta ajuda\n"
    "  --version         mostra a versao e o commit\n"
    "\n"
    "Com --solucao ou --certificado, as opcoes da instancia de vorel-gera em lugar do arquivo\n"
    "conferem a resposta sem ele: cada coluna da solucao decodificada em sua cadeia, tarefas e\n"
    "custo, e os pesos do certificado contra toda coluna por uma passada exata sobre o grafo\n"
    "das tarefas; uma coluna que quebra os pesos e nomeada. Pede --aceite 99 ou mais.\n"
    "\n"
    "O modelo conferido e o da linha 'modelo' da solucao ou do certificado; um --particao ou\n"
    "--cobertura que a contradiz e recusado, com os dois modelos, como uma solucao e um\n"
    "certificado de modelos diferentes.\n";

// What the command line asked for. The option callbacks fill most fields, ConferirChamada then
// sets DoGrafo and Arquivo, and the checks read the result; DoGrafo and Arquivo mean nothing
// before that step.
struct TChamada {
  vorel::TParametrosInstancia Parametros;
  std::set<std::string> Dadas;      // options that win over the file's card
  // Serves both as a test for whether such an option was given and as the name shown when it is
  // refused. --resumo is recorded here too, though it is not a parameter.
  std::string PrimeiraDaInstancia;  // the first option that regenerates the tasks, if any
  bool Resumo = false;
  // Empty when neither model option was given, which differs from asking for the covering model: a
  // given one must agree with the files' own model line.
  std::optional<vorel::TModelo> Modelo;  // the one asked for
  bool DoGrafo = false;  // the answer checked from the instance's options, without a file
  std::string Solucao, Certificado, Arquivo, Json;
};

// One grammar for both uses: the options of the regenerated instance, or those of the model
// checks (a solution, a certificate), never the two together (ConferirChamada).
std::vector<vorel::TOpcao> OpcoesDaChamada(TChamada& c) {
  using namespace vorel;
  // Keeps the first name in the order typed, while Dadas collects them all. The capture refers to
  // the caller's TChamada, so the callbacks stay valid after this function returns as long as that
  // object lives.
  const auto da_instancia = [&c](const char* nome) {
    c.Dadas.insert(nome);
    if (c.PrimeiraDaInstancia.empty()) c.PrimeiraDaInstancia = nome;
  };
  std::vector<TOpcao> opcoes = {
      OpcaoDaMargem(c.Parametros, da_instancia),
      {"--resumo",
       [&c] {
         // Left out of Dadas because it gives no parameter that could win over the card. It still
         // marks the regenerating use, so --resumo with --solucao and a columns file is refused by
         // name.
         if (c.PrimeiraDaInstancia.empty()) c.PrimeiraDaInstancia = "--resumo";
         c.Resumo = true;
       }},
      OpcaoDeArquivo("--json", c.Json),
      OpcaoDeArquivo("--solucao", c.Solucao),
      OpcaoDeArquivo("--certificado", c.Certificado),
  };
  AcrescentarOpcoesDoModelo(opcoes, c.Modelo);
  AcrescentarOpcoesDaInstancia(opcoes, c.Parametros, da_instancia);
  return opcoes;
}

// Which use the options read make, and the columns file among `arquivos`. Throws EUso.
void ConferirChamada(TChamada& c, const std::vector<std::string>& arquivos) {
  using namespace vorel;
  const bool resposta = !c.Solucao.empty() || !c.Certificado.empty();
  // The graph route needs an answer to check, an instance option and no operand. "--solucao s
  // --tarefas 400" takes it; adding a columns file makes this false, and the next test refuses the
  // call. --resumo also rules it out.
  c.DoGrafo = resposta && arquivos.empty() && !c.PrimeiraDaInstancia.empty() && !c.Resumo;
  // Leaves Arquivo empty and skips the operand checks, which would otherwise demand a columns
  // file.
  if (c.DoGrafo) return;
  if (resposta && !c.PrimeiraDaInstancia.empty())
    throw EUso(c.PrimeiraDaInstancia + ": opcao que nao vale com --solucao ou --certificado");
  // VerificarArquivo does not read Modelo, so a model option without an answer to check is refused
  // instead of being ignored.
  if (c.Modelo && !resposta)
    throw EUso(std::string(*c.Modelo == TModelo::Cobertura ? "--cobertura" : "--particao") +
               " vale apenas com --solucao ou --certificado");
  if (arquivos.empty()) throw EUso("falta o arquivo de colunas");
  if (arquivos.size() > 1) throw EUso("apenas um arquivo de colunas, por favor");
  c.Arquivo = arquivos[0];
}

// The model checks: a solution and/or a certificate against the columns file alone, or from
// the instance's options over its graph (grafo/verificacao.h). The verdict's line; 0 when it
// holds, 1 otherwise.
int VerificarResposta(const TChamada& c, std::chrono::steady_clock::time_point inicio) {
  using namespace vorel;
  // Stays empty when a columns file is used; a value tells ConferirArquivos to work from the
  // instance instead, and c.Arquivo is then empty.
  std::optional<TParametrosInstancia> parametros;
  if (c.DoGrafo) {
    // The same arguments that vorel-resolve uses on its graph route, so both tools put the
    // parameters to the same test.
    ConferirParametros(c.Parametros, TLeitor::Comando, false, true);
    parametros = c.Parametros;
  }
  TResultadoConferencia j =
      ConferirArquivos(c.Arquivo, parametros, c.Solucao, c.Certificado, c.Modelo, !c.Json.empty());
  if (!c.Json.empty()) {
    j.Versao = vorel::VersaoDoVorel();
    // Counts from the start of main, so reading the options is included and writing the JSON is
    // not.
    j.Segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // Written whatever the verdict, and before it is printed.
    GravarTexto(JsonDaConferencia(j), c.Json);
  }
  std::printf("%s\n", j.Conjunto.Mensagem.c_str());
  // The joint verdict decides the status, so a solution and a certificate given together yield one
  // result.
  return j.Conjunto.Valido ? 0 : 1;
}

// The columns file against the tasks drawn again: 0 when it holds, 1 on a violation.
int VerificarArquivo(TChamada& c, std::chrono::steady_clock::time_point inicio) {
  using namespace vorel;
  // A reference, not a copy: the card's values are applied to the call's own parameters, which is
  // why c is not const here.
  TParametrosInstancia& p = c.Parametros;
  const std::string& arquivo = c.Arquivo;
  const std::optional<TFicha> ficha = FichaAoLado(arquivo);
  // Must come before the parameters are checked and the tasks drawn, as both depend on the final
  // values. Dadas names the options typed, which prevail over the card.
  if (ficha) AplicarFicha(*ficha, c.Dadas, p);
  ConferirParametros(p, TLeitor::Comando);
  const TTarefas tarefas = GerarTarefas(p);
  const TVerificacao r =
      VerificarColunas(arquivo, tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
  if (!c.Json.empty()) {
    TResultadoVerificacao j;
    j.Versao = vorel::VersaoDoVorel();
    j.Arquivo = arquivo;
    j.Parametros = p;
    // Points at the local r instead of copying it; j ends with this block, before r does.
    j.Verificacao = &r;
    j.Segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    GravarTexto(JsonDaVerificacao(j), c.Json);
  }
  std::string fora;
  // Tasks outside the columns are reported without deciding the status, which comes from Valido().
  // With three of them the closing line gains ", 3 fora das colunas"; with none, fora stays empty
  // and adds nothing.
  if (!r.Fora.empty()) {
    std::printf("Fora das colunas (nenhuma cadeia pode cobri-las): tarefa");
    for (const int32_t t : r.Fora) std::printf(" %d", t);
    std::printf("\n");
    fora = Formatar(", %zu fora das colunas", r.Fora.size());
  }
  // Printed before the verdict is examined, so a file with violations gets its summary too.
  if (c.Resumo) std::fputs(FormatarResumo(r.Resumo).c_str(), stdout);
  if (r.Valido()) {
    std::printf("%lld colunas verificadas, %d tarefas cobertas%s\n",
                static_cast<long long>(r.Colunas), r.Cobertas, fora.c_str());
    return 0;
  }
  for (const std::string& v : r.Violacoes) std::printf("%s\n", v.c_str());
  // The total comes from its own counter, not from the number of messages printed above.
  std::printf("%lld violacoes em %lld colunas, %d tarefas cobertas%s\n",
              static_cast<long long>(r.TotalViolacoes), static_cast<long long>(r.Colunas),
              r.Cobertas, fora.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  // Taken first so that the reported seconds cover the whole run; a steady clock is not moved by
  // changes to the system time.
  const auto inicio = std::chrono::steady_clock::now();
  TChamada c;
  // The options keep references into c, so c is declared before f and outlives it.
  TFerramenta f{.Programa = "vorel-verifica", .Ajuda = Ajuda, .Opcoes = OpcoesDaChamada(c)};
  f.Conferir = [&c](const std::vector<std::string>& arquivos) { ConferirChamada(c, arquivos); };
  f.Executar = [&c, inicio] {
    std::vector<std::string> entradas = {c.Solucao, c.Certificado};
    // Without a columns file there is no name to derive a card from, so neither is listed as an
    // input.
    if (!c.DoGrafo) entradas.insert(entradas.end(), {c.Arquivo, NomeDaFicha(c.Arquivo)});
    RecusarSaidas({c.Json}, entradas);
    // The same test as in ConferirChamada. DoGrafo implies it, so the graph route ends up in
    // VerificarResposta, and VerificarArquivo is reached with Arquivo set.
    if (!c.Solucao.empty() || !c.Certificado.empty()) return VerificarResposta(c, inicio);
    return VerificarArquivo(c, inicio);
  };
  return ExecutarFerramenta(f, {argv + 1, argv + argc});
}
