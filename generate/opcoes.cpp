/*
 * Turns a command line into an instance's parameters and judges whether those values can be used,
 * both driven by the table ParametrosDaInstancia. The option builders return callbacks that write
 * straight into the caller's struct, so that struct must outlive them. While options are read,
 * only a single value's cap or a malformed margin is refused, as EUso. Ranges wait for
 * ConferirParametros, which throws EVorel, because one bound depends on another parameter that may
 * come later on the line. The refusal functions return their text, empty meaning accepted, and
 * word it for the reader asking.
 */
#include "generate/opcoes.h"

#include <cstdint>

#include "common/datahora.h"
#include "common/erro.h"

namespace vorel {

// The defaults and the caps (10000, 500) are plain text here, so a change to TParametrosInstancia,
// MaisTarefas or MaisLocais must be repeated by hand.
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

const char* const AjudaDaInstancia =
    "  --locais N        numero de locais (10)\n"
    "  --tarefas N       numero de tarefas (150)\n"
    "  --garagens N      numero de garagens (3)\n"
    "  --margem HH:MM    margem final do horizonte (09:01)\n"
    "  --min-tarefas N   uma coluna tem mais de N tarefas (2)\n"
    "  --max-tarefas N   uma coluna tem no maximo N tarefas (13)\n"
    "  --aceite P        percentual de aceite das colunas (100)\n"
    "  --semente S       semente dos tres geradores (0)\n";

// A parameter without an option, such as inicio, falls through to the quoted field name even for
// the command line, so a null Opcao never reaches a string.
std::string NomeDoParametro(const TParametroDaInstancia& e, TLeitor leitor) {
  switch (leitor) {
    case TLeitor::Comando:
      if (e.Opcao != nullptr) return e.Opcao;
      break;  // a card's field only: named as the card names it
    case TLeitor::Python:
      return e.Palavra;
    case TLeitor::Ficha:
      break;
  }
  return Formatar("'%s'", e.Campo);
}

// The reference returned points into the static table, so callers may keep it. Text records hold a
// null Inteiro and so never match a real field.
const TParametroDaInstancia& ParametroDoCampo(int32_t TParametrosInstancia::*campo) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia)
    if (e.Inteiro == campo) return e;
  // Reached only when a field has no record in the table, a programming slip rather than bad
  // input.
  throw EVorel("parametro sem registro na tabela");
}

const TParametroDaInstancia& ParametroDoCampo(std::string TParametrosInstancia::*campo) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia)
    if (e.Texto == campo) return e;
  throw EVorel("parametro sem registro na tabela");
}

std::string RecusaDoTeto(const TParametroDaInstancia& e, TLeitor leitor, int64_t valor) {
  // A cap of 0 means none, and the cap itself passes: for --tarefas 10000 is taken and 10001
  // refused.
  if (e.Teto == 0 || valor <= e.Teto) return {};
  return Formatar("%s aceita ate %d: '%lld'", NomeDoParametro(e, leitor).c_str(), e.Teto,
                  static_cast<long long>(valor));
}

namespace {

// Judges one record against its range and gives the refusal's text, or "" when the value holds.
// Caps are left to RecusaDoTeto.
std::string RecusaDaFaixa(const TParametroDaInstancia& e, const TParametrosInstancia& p,
                          TLeitor leitor) {
  const std::string nome = NomeDoParametro(e, leitor);
  if (e.Texto != nullptr) {
    // The time read is discarded; only whether the reader throws EConversao matters here.
    try {
      e.Ler(p.*e.Texto);
      return {};
    } catch (const EConversao&) {
      return Formatar("%s espera %s, nao '%s'", nome.c_str(), e.Espera, (p.*e.Texto).c_str());
    }
  }
  const int32_t v = p.*e.Inteiro;
  // The upper bound may be another field's current value: with 2 locais, 3 garagens are refused as
  // outside 2 to 2.
  const int32_t maximo = e.MaximoEm != nullptr ? p.*e.MaximoEm : e.Maximo;
  if (v >= e.Minimo && v <= maximo) return {};
  // The bound another parameter holds is named in words, as the generators say it.
  if (e.MaximoEm != nullptr)
    return Formatar("%s deve estar entre %d e %d, o numero de %s (recebido %d).", nome.c_str(),
                    e.Minimo, maximo, ParametroDoCampo(e.MaximoEm).Campo, v);
  // With no real upper bound only the minimum is told, so -5 tasks give "--tarefas deve ser 0 ou
  // mais (recebido -5).".
  if (e.Maximo == std::numeric_limits<int32_t>::max())
    return Formatar("%s deve ser %d ou mais (recebido %d).", nome.c_str(), e.Minimo, v);
  return Formatar("%s deve estar entre %d e %d (recebido %d).", nome.c_str(), e.Minimo, maximo, v);
}

}  // namespace

std::string RecusaDosParametros(const TParametrosInstancia& p, TLeitor leitor, bool com_tetos) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    std::string recusa = RecusaDaFaixa(e, p, leitor);
    // The cap is tried only once the range holds, and only for integers, since a text record's
    // Inteiro is null and must not be dereferenced.
    if (recusa.empty() && com_tetos && e.Inteiro != nullptr)
      recusa = RecusaDoTeto(e, leitor, p.*e.Inteiro);
    if (!recusa.empty()) return recusa;
  }
  return {};
}

std::string RecusaDoGrafo(const TParametrosInstancia& p, TLeitor leitor) {
  // Draws run from 0 to 99, so at 99 every candidate passes, while at 98 a draw of 99 already
  // drops one.
  if (p.PercentualAceite >= AceiteDoGrafo) return {};
  const std::string nome =
      NomeDoParametro(ParametroDoCampo(&TParametrosInstancia::PercentualAceite), leitor);
  return Formatar(
      "%s %d aceita so uma parte das candidatas, e so os sorteios da enumeracao dizem quais: as "
      "colunas existem apenas no arquivo. Escreva-o com vorel-gera e resolva pelo arquivo (ou use "
      "%s %d ou mais).",
      nome.c_str(), p.PercentualAceite, nome.c_str(), AceiteDoGrafo);
}

void ConferirParametros(const TParametrosInstancia& p, TLeitor leitor, bool com_tetos,
                        bool do_grafo) {
  std::string recusa = RecusaDosParametros(p, leitor, com_tetos);
  // The graph's condition is asked only of parameters that passed their ranges, so the first
  // failure is the one reported.
  if (recusa.empty() && do_grafo) recusa = RecusaDoGrafo(p, leitor);
  if (!recusa.empty()) throw EVorel(recusa);
}

void AcrescentarOpcoesDaInstancia(std::vector<TOpcao>& opcoes, TParametrosInstancia& p,
                                  std::function<void(const char* opcao)> dada, bool com_tetos) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    if (e.Inteiro == nullptr) continue;
    // The callback holds references to the static record and to `p`, but its own copy of `dada`,
    // which may therefore be a temporary.
    opcoes.emplace_back(e.Opcao, [&e, com_tetos, dada, &p](const std::string& v) {
      if (dada) dada(e.Opcao);
      int32_t& campo = p.*e.Inteiro;
      // The bounds are those of int32_t itself, so the cast loses nothing; the parameter's own
      // range is not tested here.
      campo = static_cast<int32_t>(LerInteiro(e.Opcao, v, INT32_MIN, INT32_MAX));
      if (com_tetos)
        if (const std::string recusa = RecusaDoTeto(e, TLeitor::Comando, campo); !recusa.empty())
          throw EUso(recusa);
    });
  }
}

TOpcao OpcaoDaMargem(TParametrosInstancia& p, std::function<void(const char* opcao)> dada) {
  const TParametroDaInstancia& e = ParametroDoCampo(&TParametrosInstancia::MargemFinal);
  return {e.Opcao, [&e, dada, &p](const std::string& v) {
            if (dada) dada(e.Opcao);
            // Stored before it is tested because RecusaDaFaixa reads the text from `p`; after a
            // refusal `p` still holds the bad text.
            p.*e.Texto = v;
            if (const std::string recusa = RecusaDaFaixa(e, p, TLeitor::Comando); !recusa.empty())
              throw EUso(recusa);
          }};
}

std::vector<TOpcao> OpcoesGera(TOpcoesGera& o) {
  const auto chave = [](const char* nome, bool& campo) {
    // The capture binds to the caller's bool, not to the parameter `campo`, so it stays valid
    // after this lambda returns.
    return TOpcao{nome, [&campo] { campo = true; }};
  };
  std::vector<TOpcao> opcoes = {
      OpcaoDeArquivo("--saida", o.Saida, "um nome de arquivo"),
      chave("--listagens", o.Listagens),
      chave("--silencioso", o.Silencioso),
      chave("--ignorar-espaco", o.IgnorarEspaco),
      chave("--estimar", o.Estimar),
  };
  AcrescentarOpcoesDaInstancia(opcoes, o.Parametros, {}, true);
  return opcoes;
}

TOpcoesGera LerOpcoes(const std::vector<std::string>& args) {
  TOpcoesGera o;
  // The callbacks point into the local `o`, and the temporary table holding them is gone before
  // `o` is returned.
  LerComando(args, OpcoesGera(o), false);
  return o;
}

// Only the seven integers enter the name. The texts Inicio, Fim and MargemFinal do not, and
// OpcoesGera offers no option that sets them.
std::string NomePadrao(const TParametrosInstancia& p) {
  return Formatar("t%d_l%d_g%d_a%d_min%d_max%d_s%d.txt", p.NumTarefas, p.NumLocais, p.NumGaragens,
                  p.PercentualAceite, p.MinTarefas, p.MaxTarefas, p.Semente);
}

}  // namespace vorel
