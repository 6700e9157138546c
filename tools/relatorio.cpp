// vorel-relatorio: the report page of a solved instance.
#include "report/relatorio.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "sidecar/ficha.h"
#include "common/temporario.h"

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

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  std::string solucao, certificado;
  bool ajuda = false;
  const auto arquivo = [](const char* nome, std::string& campo) {
    return TOpcao{nome, [nome, &campo](const std::string& v) {
                    if (v.empty()) throw EUso(std::string(nome) + " espera um valor");
                    campo = v;
                  }};
  };
  const TOpcao opcoes[] = {
      arquivo("--solucao", solucao),
      arquivo("--certificado", certificado),
      {"--help", [&ajuda] { ajuda = true; }, true},
      {"-h", [&ajuda] { ajuda = true; }, true},
  };
  std::vector<std::string> arquivos;
  try {
    arquivos = LerComando(std::vector<std::string>(argv + 1, argv + argc), opcoes);
    if (ajuda) {
      std::fputs(Ajuda, stdout);
      return ConcluirSaidaPadrao("vorel-relatorio");
    }
    if (solucao.empty()) throw EUso("falta --solucao");
    if (arquivos.size() != 2) throw EUso("espera o arquivo de colunas e a pagina a escrever");
  } catch (const EUso& e) {
    return FalhaDeUso("vorel-relatorio", e.what());
  }

  RemoverTemporariosEmSinais();
  try {
    RecusarSaidas({arquivos[1]},
                  {arquivos[0], NomeDaFicha(arquivos[0]), solucao, certificado});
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
