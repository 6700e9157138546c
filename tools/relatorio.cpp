// vorel-relatorio: the report page of a solved instance.
#include "relatorio.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "erro.h"
#include "temporario.h"

namespace vorel {
// This program generates no columns.
extern const char* const NomeArquivoColunas = "";
}  // namespace vorel

namespace {

const char* const Ajuda =
    "Uso: vorel-relatorio ARQUIVO_DE_COLUNAS --solucao ARQ [--certificado ARQ] PAGINA.html\n"
    "\n"
    "Escreve uma pagina HTML autocontida (sem script, nada buscado de fora) sobre a solucao\n"
    "de um arquivo de colunas: os parametros da instancia (do cartao ARQUIVO_DE_COLUNAS.json,\n"
    "ou os padroes dos entregaveis) e o seu resumo; as escalas escolhidas num quadro ao longo\n"
    "do horizonte, uma linha por escala e uma barra por tarefa, com cores por garagem e as\n"
    "tarefas cobertas mais de uma vez marcadas; o custo de cada escala separado em tarefas,\n"
    "ociosidade e parte fixa; e o veredito do verificador sobre a solucao e o certificado:\n"
    "limite, diferenca, otima ou nao. As tarefas sao geradas de novo como o vorel-verifica\n"
    "faz. Uma solucao que nao serve para o arquivo de colunas e recusada com a mensagem do\n"
    "verificador, sem pagina. A pagina so aparece quando esta completa. Sai com 0 quando a\n"
    "pagina foi escrita, 1 quando um arquivo nao pode ser lido ou escrito ou a solucao e\n"
    "recusada, 2 quando a chamada esta errada.\n"
    "\n"
    "Opcoes (o valor tambem como --opcao=valor):\n"
    "  --solucao ARQ     o arquivo de solucao (obrigatorio); o seu modelo vale para tudo\n"
    "  --certificado ARQ o certificado da solucao (nenhum: otimo nao provado)\n"
    "  --help            mostra esta ajuda\n";

int ErroDeUso(const std::string& mensagem) {
  std::fprintf(stderr, "vorel-relatorio: %s\n(vorel-relatorio --help mostra o uso)\n",
               mensagem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  std::string solucao, certificado;
  std::vector<std::string> arquivos;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Ajuda, stdout);
      return 0;
    }
    if (a.rfind("--", 0) != 0) {
      arquivos.push_back(a);
      continue;
    }
    const std::string nome = a.substr(0, a.find('='));
    if (nome != "--solucao" && nome != "--certificado")
      return ErroDeUso("opcao desconhecida: " + a);
    std::string& valor = nome == "--solucao" ? solucao : certificado;
    if (nome.size() < a.size())
      valor = a.substr(nome.size() + 1);
    else if (i + 1 < args.size())
      valor = args[++i];
    else
      return ErroDeUso(nome + " espera um valor");
    if (valor.empty()) return ErroDeUso(nome + " espera um valor");
  }
  if (solucao.empty()) return ErroDeUso("falta --solucao");
  if (arquivos.size() != 2) return ErroDeUso("espera o arquivo de colunas e a pagina a escrever");

  RemoverTemporariosEmSinais();
  try {
    const TRelatorio r = MontarRelatorio(arquivos[0], solucao, certificado);
    EscreverPagina(TextoDaPagina(r), arquivos[1]);
    std::printf("relatorio escrito em %s: %zu escalas, custo %lld, %s\n", arquivos[1].c_str(),
                r.Escalas.size(), static_cast<long long>(r.Solucao.Custo),
                r.Otima() ? "otima (provado)" : "otimo nao provado");
    if (r.Certificado && !r.VereditoDoCertificado.Valido)
      std::fprintf(stderr, "vorel-relatorio: aviso: certificado recusado: %s\n",
                   r.VereditoDoCertificado.Mensagem.c_str());
    if (std::fflush(stdout) != 0) throw EVorel("nao foi possivel escrever na saida padrao");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-relatorio: %s\n", e.what());
    return 1;
  }
}
