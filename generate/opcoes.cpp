#include "generate/opcoes.h"

#include <cstdint>

#include "common/datahora.h"

namespace vorel {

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
    "arquivo e a ficha so aparecem com o nome final quando completos, juntos; uma segunda\n"
    "execucao que escreveria o mesmo arquivo enquanto a primeira escreve e recusada logo, sem\n"
    "esperar. Sai com 0 quando tudo foi escrito, 1 quando a execucao falha ou os geradores\n"
    "recusam os parametros, 2 quando a chamada esta errada.\n"
    "\n"
    "Opcoes (padrao entre parenteses); toda opcao com valor aceita tambem --opcao=valor:\n"
    "  --tarefas N        numero de tarefas, ate 10000 (150)\n"
    "  --locais N         numero de locais da matriz de viagens, ate 500 (10)\n"
    "  --garagens N       numero de garagens, os locais 1 a N (3)\n"
    "  --aceite P         uma candidata e aceita quando um sorteio de 0 a 99 e no maximo P\n"
    "                     (100: todas; 50: 51 %)\n"
    "  --min-tarefas N    uma coluna tem mais de N tarefas (2)\n"
    "  --max-tarefas N    uma coluna tem no maximo N tarefas (13)\n"
    "  --semente S        semente dos tres geradores (0)\n"
    "  --saida ARQUIVO    arquivo de colunas (um nome feito dos parametros, como\n"
    "                     t150_l10_g3_a100_min2_max13_s0.txt); terminado em .gz, escrito\n"
    "                     comprimido (gzip), com o texto ao lado ate o fim\n"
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

void AcrescentarOpcoesDaInstancia(std::vector<TOpcao>& opcoes, TParametrosInstancia& p,
                                  std::function<void(const char* nome)> dada, bool com_maximos) {
  for (const TOpcaoDaInstancia& e : OpcoesDaInstancia) {
    const int32_t maximo = com_maximos ? e.Maximo : 0;
    opcoes.emplace_back(e.Nome, [e, maximo, dada, &p](const std::string& v) {
      if (dada) dada(e.Nome);
      int32_t& campo = p.*e.Campo;
      campo = static_cast<int32_t>(LerInteiro(e.Nome, v, INT32_MIN, INT32_MAX));
      if (maximo != 0 && campo > maximo)
        throw EUso(Formatar("%s aceita ate %d: '%s'", e.Nome, maximo, v.c_str()));
    });
  }
}

TOpcao OpcaoDaMargem(TParametrosInstancia& p, std::function<void(const char* nome)> dada) {
  return {"--margem", [dada, &p](const std::string& v) {
            if (dada) dada("--margem");
            try {
              LerHora(v);
            } catch (const EVorel&) {
              throw EUso("--margem espera uma hora HH:MM (de 00:00 a 23:59): '" + v + "'");
            }
            p.MargemFinal = v;
          }};
}

TOpcoesGera LerOpcoes(const std::vector<std::string>& args) {
  TOpcoesGera o;
  const auto chave = [](const char* nome, bool& campo, bool final = false) {
    return TOpcao{nome, [&campo] { campo = true; }, final};
  };
  std::vector<TOpcao> opcoes = {
      {"--saida",
       [&o](const std::string& v) {
         if (v.empty()) throw EUso("--saida espera um nome de arquivo");
         o.Saida = v;
       }},
      chave("--listagens", o.Listagens),
      chave("--silencioso", o.Silencioso),
      chave("--ignorar-espaco", o.IgnorarEspaco),
      chave("--estimar", o.Estimar),
      chave("--help", o.Ajuda, true),
      chave("--version", o.Versao, true),
  };
  AcrescentarOpcoesDaInstancia(opcoes, o.Parametros, {}, true);
  LerComando(args, opcoes, false);
  return o;
}

std::string NomePadrao(const TParametrosInstancia& p) {
  return Formatar("t%d_l%d_g%d_a%d_min%d_max%d_s%d.txt", p.NumTarefas, p.NumLocais, p.NumGaragens,
                  p.PercentualAceite, p.MinTarefas, p.MaxTarefas, p.Semente);
}

}  // namespace vorel
