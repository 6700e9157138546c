// vorel-relatorio: the report page of a solved instance.
#include "report/relatorio.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/saida.h"
#include "generate/opcoes.h"
#include "sidecar/ficha.h"

namespace {

using namespace std::string_literals;

// Builds an HTML page about a solution, from a columns file or from the instance options alone.
// The options write straight into one TEntradaDoRelatorio, and Conferir completes it by deciding
// what the operands mean. Executar then refuses bad output names, assembles the report, writes the
// page and prints a closing line. An empty entrada.Colunas is what tells Executar that the graph
// route was taken.
const std::string Ajuda =
    "Uso: vorel-relatorio ARQUIVO_DE_COLUNAS --solucao ARQ [--certificado ARQ] [--json ARQ]\n"
    "                     [opcoes da instancia] PAGINA.html\n"
    "     vorel-relatorio --solucao ARQ [--certificado ARQ] [--json ARQ] OPCOES_DA_INSTANCIA\n"
    "                     PAGINA.html\n"
    "\n"
    "Escreve uma pagina HTML autocontida (nada buscado de fora) sobre a solucao de um arquivo\n"
    "de colunas: no alto, uma visao geral de todo o horizonte na largura da pagina, uma linha\n"
    "por escala; o veredito do verificador sobre a solucao e o certificado (limite,\n"
    "diferenca, otima ou nao); com --json, os numeros da execucao do vorel-resolve (resposta,\n"
    "tempo, nos, opcoes); o resumo por garagem (escalas, custo, tarefas, tempo ocioso); as\n"
    "escalas num quadro detalhado, uma barra por tarefa, com cores por garagem, as tarefas\n"
    "cobertas mais de uma vez marcadas e o dia em cada hora dos dois eixos; o custo de cada\n"
    "escala separado em tarefas, ociosidade e parte fixa; e os parametros da instancia e o\n"
    "seu resumo. Um pequeno script na pagina ordena as escalas por partida, custo, garagem\n"
    "ou tempo ocioso; sem ele a pagina mostra tudo em ordem de partida. As tarefas sao\n"
    "geradas de novo como o vorel-verifica faz: com os parametros do cartao\n"
    "ARQUIVO_DE_COLUNAS.json quando ha um, e as opcoes da instancia dadas prevalecem. Uma\n"
    "solucao que nao serve para o arquivo de colunas e recusada com a mensagem do\n"
    "verificador, sem pagina. A pagina so aparece quando esta completa. Sai com 0 quando a\n"
    "pagina foi escrita, 1 quando um arquivo nao pode ser lido ou escrito ou a solucao e\n"
    "recusada, 2 quando a chamada esta errada.\n"
    "\n"
    "Sem o arquivo de colunas, as opcoes da instancia de vorel-gera dizem qual e: as escalas\n"
    "saem do grafo das tarefas, com os numeros que teriam no arquivo, e a solucao e o\n"
    "certificado sao conferidos como o vorel-verifica os confere pelas mesmas opcoes. Pede\n"
    "--aceite 99 ou mais.\n"
    "\n"
    "Opcoes (o valor tambem como --opcao=valor):\n"
    "  --solucao ARQ     o arquivo de solucao (obrigatorio); o seu modelo vale para tudo\n"
    "  --particao, --cobertura\n"
    "                    confirma o modelo da solucao; o que a contradiz e recusado, com os\n"
    "                    dois modelos (nenhum: o da solucao)\n"
    "  --certificado ARQ o certificado da solucao (nenhum: otimo nao provado)\n"
    "  --json ARQ        a resposta em JSON do vorel-resolve --json (nenhuma)\n"
    "  --help            mostra esta ajuda\n"
    "  --version         mostra a versao e o commit\n"
    "\n"
    "Opcoes da instancia, para um arquivo sem cartao ou em lugar dele (padrao entre\n"
    "parenteses):\n"s +
    vorel::AjudaDaInstancia;

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  // The options and both callbacks refer to this object, so it has to outlive f.
  TEntradaDoRelatorio entrada;
  // Records which instance options were typed. Conferir needs the names to tell the two call forms
  // apart, and they travel inside entrada to MontarRelatorio.
  const auto dada = [&entrada](const char* nome) { entrada.Dadas.insert(nome); };
  TFerramenta f{
      .Programa = "vorel-relatorio",
      .Ajuda = Ajuda,
      .Opcoes = {OpcaoDeArquivo("--solucao", entrada.Solucao),
                 OpcaoDeArquivo("--certificado", entrada.Certificado),
                 OpcaoDeArquivo("--json", entrada.Json), OpcaoDaMargem(entrada.Parametros, dada)}};
  AcrescentarOpcoesDoModelo(f.Opcoes, entrada.Modelo);
  AcrescentarOpcoesDaInstancia(f.Opcoes, entrada.Parametros, dada);
  std::string pagina;
  f.Conferir = [&](const std::vector<std::string>& arquivos) {
    // Tested before the operand count, so a call that lacks both is told about the solution first.
    if (entrada.Solucao.empty()) throw EUso("falta --solucao");
    // Without the columns file, the instance options say which instance it is.
    const bool do_grafo = arquivos.size() == 1 && !entrada.Dadas.empty();
    // Two operands pass with or without instance options; a single one passes when Dadas has a
    // name in it. With --tarefas 400, "p.html" alone is the page; without instance options the
    // same call is refused, since nothing says which instance it is.
    if (arquivos.size() != 2 && !do_grafo)
      throw EUso("espera o arquivo de colunas (ou as opcoes da instancia) e a pagina a escrever");
    // On the graph route the only operand is the page, so it must not be taken as the columns
    // file.
    if (!do_grafo) entrada.Colunas = arquivos[0];
    // The last operand is the page in both forms: index 1 of two, or index 0 of one. The count
    // check above guarantees that there is one.
    pagina = arquivos.back();
  };
  f.Executar = [&] {
    std::vector<std::string> entradas = {entrada.Solucao, entrada.Certificado, entrada.Json};
    // The card's name is derived from the columns file, so it joins the inputs when there is such
    // a file.
    if (!entrada.Colunas.empty())
      entradas.insert(entradas.end(), {entrada.Colunas, NomeDaFicha(entrada.Colunas)});
    // Has to precede EscreverPagina, or the page could be written before its name was checked
    // against the inputs.
    RecusarSaidas({pagina}, entradas);
    // The report is complete before the page is written: an exception thrown while assembling it
    // leaves this callback before EscreverPagina is reached.
    const TRelatorio r = MontarRelatorio(entrada);
    EscreverPagina(TextoDaPagina(r), pagina);
    std::printf("relatorio escrito em %s: %zu escalas, custo %lld, %s\n", pagina.c_str(),
                r.Escalas.size(), static_cast<long long>(r.Solucao.Custo),
                r.Otima() ? "otima (provado)" : "otimo nao provado");
    // A refused certificate does not stop the report: the page is already written, the warning
    // goes to stderr and the status stays 0. With no certificate the first test fails and nothing
    // is said.
    if (r.Certificado && !r.VereditoDoCertificado.Valido)
      std::fprintf(stderr, "vorel-relatorio: aviso: certificado recusado: %s\n",
                   r.VereditoDoCertificado.Mensagem.c_str());
    return 0;
  };
  return ExecutarFerramenta(f, {argv + 1, argv + argc});
}
