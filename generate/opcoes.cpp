#include "opcoes.h"

#include <cstdint>

namespace vorel {
namespace {

struct TOpcao {
  const char* Nome;
  int32_t TParametrosInstancia::*Inteiro;  // the parameter it sets, or
  bool TOpcoesGera::*Chave;                // the switch it turns on, or neither (--saida)
};

const TOpcao Opcoes[] = {
    {"--tarefas", &TParametrosInstancia::NumTarefas, nullptr},
    {"--locais", &TParametrosInstancia::NumLocais, nullptr},
    {"--garagens", &TParametrosInstancia::NumGaragens, nullptr},
    {"--aceite", &TParametrosInstancia::PercentualAceite, nullptr},
    {"--min-tarefas", &TParametrosInstancia::MinTarefas, nullptr},
    {"--max-tarefas", &TParametrosInstancia::MaxTarefas, nullptr},
    {"--semente", &TParametrosInstancia::Semente, nullptr},
    {"--saida", nullptr, nullptr},
    {"--listagens", nullptr, &TOpcoesGera::Listagens},
    {"--silencioso", nullptr, &TOpcoesGera::Silencioso},
    {"--ignorar-espaco", nullptr, &TOpcoesGera::IgnorarEspaco},
    {"--estimar", nullptr, &TOpcoesGera::Estimar},
    {"--help", nullptr, &TOpcoesGera::Ajuda},
    {"--version", nullptr, &TOpcoesGera::Versao},
};

}  // namespace

const char* const AjudaGera =
    "Uso: vorel-gera [opcoes]\n"
    "\n"
    "Gera uma instancia com os geradores do vorel100 e do vorel50: a matriz de viagens, as\n"
    "tarefas e o arquivo de colunas, com os parametros dados. Com os padroes, o arquivo e\n"
    "igual byte a byte ao do vorel100; com --aceite 50, ao do vorel50. Antes de escrever,\n"
    "conta exatamente as candidatas da passada inicial e diz quantas colunas e cerca de quantos\n"
    "bytes a execucao vai escrever; para sem escrever nada quando a pasta do arquivo nao tem\n"
    "espaco livre para isso. Ao lado do arquivo fica ARQUIVO.json com todos os parametros, as\n"
    "contagens e as tarefas fora das colunas; o vorel-verifica le os parametros dele. O\n"
    "arquivo so aparece com o nome final quando completo. Sai com 0 quando tudo foi escrito,\n"
    "1 quando a execucao falha ou os geradores recusam os parametros, 2 quando a chamada esta\n"
    "errada.\n"
    "\n"
    "Opcoes (padrao entre parenteses); toda opcao com valor aceita tambem --opcao=valor:\n"
    "  --tarefas N        numero de tarefas (150)\n"
    "  --locais N         numero de locais da matriz de viagens (10)\n"
    "  --garagens N       numero de garagens, os locais 1 a N (3)\n"
    "  --aceite P         uma candidata e aceita quando um sorteio de 0 a 99 e no maximo P\n"
    "                     (100: todas; 50: 51 %)\n"
    "  --min-tarefas N    uma coluna tem mais de N tarefas (2)\n"
    "  --max-tarefas N    uma coluna tem no maximo N tarefas (13)\n"
    "  --semente S        semente dos tres geradores (0)\n"
    "  --saida ARQUIVO    arquivo de colunas (um nome feito dos parametros, como\n"
    "                     t150_l10_g3_a100_min2_max13_s0.txt)\n"
    "  --listagens        escreve tambem arquivos/viagens.txt e arquivos/tarefas.txt (cria a\n"
    "                     pasta arquivos quando falta) (nao)\n"
    "  --estimar          so mostra a estimativa; nao escreve nada (nao)\n"
    "  --ignorar-espaco   escreve mesmo quando a estimativa passa do espaco livre (nao)\n"
    "  --silencioso       mostra apenas erros (nao)\n"
    "  --help             mostra esta ajuda\n"
    "  --version          mostra a versao\n"
    "\n"
    "Exemplo, uma familia de dez sementes, quatro de cada vez:\n"
    "  seq 1 10 | xargs -P 4 -I{} vorel-gera --semente {} --tarefas 180\n";

TOpcoesGera LerOpcoes(const std::vector<std::string>& args) {
  TOpcoesGera o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0 || a.size() == 2) throw EUso("argumento inesperado: '" + a + "'");
    const size_t igual = a.find('=');
    const std::string nome = a.substr(0, igual);
    const TOpcao* opcao = nullptr;
    for (const TOpcao& x : Opcoes)
      if (nome == x.Nome) opcao = &x;
    if (opcao == nullptr) throw EUso("opcao desconhecida: " + nome);
    if (opcao->Chave) {
      if (igual != std::string::npos) throw EUso(nome + " nao leva valor");
      o.*opcao->Chave = true;
      if (o.Ajuda || o.Versao) return o;
      continue;
    }
    std::string valor;
    if (igual != std::string::npos) {
      valor = a.substr(igual + 1);
    } else {
      if (i + 1 >= args.size()) throw EUso(nome + " espera um valor");
      valor = args[++i];
    }
    if (opcao->Inteiro) {
      try {
        o.Parametros.*opcao->Inteiro = LerInteiro(nome, valor);
      } catch (const EVorel& e) {
        throw EUso(e.what());
      }
    } else {
      if (valor.empty()) throw EUso(nome + " espera um nome de arquivo");
      o.Saida = valor;
    }
  }
  return o;
}

std::string NomePadrao(const TParametrosInstancia& p) {
  return Formatar("t%d_l%d_g%d_a%d_min%d_max%d_s%d.txt", p.NumTarefas, p.NumLocais, p.NumGaragens,
                  p.PercentualAceite, p.MinTarefas, p.MaxTarefas, p.Semente);
}

}  // namespace vorel
