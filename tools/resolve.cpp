// vorel-resolve: the proven answer of a columns file's model, with checkable files.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/arquivo.h"
#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "common/temporario.h"
#include "common/versao.h"
#include "fontegrafo/fonte_grafo.h"
#include "generate/opcoes.h"
#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "proof/provas.h"
#include "results/resposta_json.h"
#include "results/resultado.h"
#include "results/resumo.h"
#include "sidecar/ficha.h"
#include "solver/resolucao.h"

namespace {

// The help before the settings' lines (solver/ajustes.h) and after them.
const char* const AjudaAntes =
    "Uso: vorel-resolve [opcoes] ARQUIVO_DE_COLUNAS\n"
    "\n"
    "Resolve o modelo de cobertura do arquivo de colunas (cada tarefa coberta ao menos uma\n"
    "vez; com --particao, exatamente uma vez), o mesmo que vorel-mps escreve, com uma linha por\n"
    "tarefa que alguma coluna tem. A primeira linha da saida e \"otimo C\" com o custo otimo\n"
    "provado, \"inviavel\" quando nenhuma solucao existe, ou o que se sabe (melhor custo, limite,\n"
    "diferenca) quando o tempo acaba ou chega uma interrupcao (Ctrl-C). O progresso vai para\n"
    "a saida de erro. Sai com 0 quando responde, 1 quando o arquivo nao pode ser lido ou\n"
    "escrito, 2 quando a chamada esta errada. Um arquivo de colunas terminado em .gz e\n"
    "descomprimido ao lado dele, num arquivo temporario, antes de resolver.\n"
    "\n"
    "As saidas (--solucao, --certificado, --json) sao abertas antes de resolver: uma que nao\n"
    "pode ser escrita, ou que outra execucao esta escrevendo, e recusada logo, sem esperar.\n"
    "Elas aparecem juntas no fim, e o arquivo anterior de uma saida que esta execucao nao\n"
    "escreve (sem solucao, sem certificado) e removido. Uma saida que falha no fim (disco\n"
    "cheio) e nomeada depois da resposta, que sai assim mesmo, com as outras saidas; sai com 1.\n"
    "\n"
    "Opcoes (padrao entre parenteses):\n"
    "  --particao           cada tarefa coberta exatamente uma vez (desligado; nas instancias\n"
    "                       padrao do vorel-gera a particao nao existe)\n"
    "  --cobertura          cada tarefa coberta ao menos uma vez (ligado)\n"
    "  --solucao ARQ        escreve as colunas escolhidas e seu custo; terminado em .gz,\n"
    "                       comprimido (nenhum arquivo)\n"
    "  --certificado ARQ    escreve os pesos que provam a resposta, conferidos por\n"
    "                       vorel-verifica --certificado; terminado em .gz, comprimido\n"
    "                       (nenhum arquivo)\n"
    "  --json ARQ           escreve a resposta em JSON: custo, limite, diferenca, colunas\n"
    "                       e seus custos, opcoes, tempos de cada fase, memoria de pico\n"
    "                       (nenhum arquivo)\n";
const char* const AjudaDepois =
    "  --silencioso         sem progresso na saida de erro\n"
    "  --help               mostra esta ajuda\n"
    "  --version            mostra a versao e o commit\n"
    "\n"
    "Em lugar do arquivo, as opcoes da instancia de vorel-gera (--tarefas, --locais,\n"
    "--garagens, --aceite, --min-tarefas, --max-tarefas, --semente) resolvem a instancia que\n"
    "vorel-gera escreveria, sem escrever o arquivo: as colunas saem do grafo das tarefas, com os\n"
    "numeros que teriam no arquivo. Pede --aceite 99 ou mais.\n";

// Set by the signal thread and read by the solve through o.Interromper. It goes from false to true
// once and is not reset; static storage keeps it valid for the detached thread.
std::atomic<bool> interromper{false};

// The first Ctrl-C asks the solve to end with what it knows; a second one ends the program
// at once, removing pending temporary files. SIGINT is blocked in every thread and taken by
// this one alone: the branch and cut puts a handler of its own in place while it searches,
// and a blocked signal never reaches it. Call before any other thread starts.
void AtenderInterrupcoes() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  // A new thread inherits the mask of its creator, so the signal has to be blocked before
  // std::thread below and before the solver's own threads.
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  // The set is captured by value because this function returns while the thread is still waiting
  // on it.
  std::thread([sinais] {
    int sinal = 0;
    // sigwait returns 0 once it has taken a signal; any other result is an error and the wait is
    // repeated.
    while (sigwait(&sinais, &sinal) != 0) {
    }
    interromper = true;
    while (sigwait(&sinais, &sinal) != 0) {
    }
    vorel::EncerrarPorSinal(SIGINT);
  }).detach();
}

// vorel-gera's instance options, taken out of `args` ("--tarefas 400" or "--tarefas=400"), in
// their order; the rest stays. "--" ends the options, as it does for LerComando.
std::vector<std::string> OpcoesDoGerador(std::vector<std::string>& args) {
  std::vector<std::string> gerador, resto;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      resto.insert(resto.end(), args.begin() + static_cast<ptrdiff_t>(i), args.end());
      break;
    }
    bool dele = false;
    for (const vorel::TParametroDaInstancia& e : vorel::ParametrosDaInstancia) {
      if (e.Inteiro == nullptr) continue;
      const std::string n = e.Opcao;
      if (args[i] == n) {
        gerador.push_back(args[i]);
        if (i + 1 < args.size()) gerador.push_back(args[++i]);
        dele = true;
      } else if (args[i].rfind(n + "=", 0) == 0) {
        gerador.push_back(args[i]);
        dele = true;
      }
      if (dele) break;
    }
    if (!dele) resto.push_back(args[i]);
  }
  args = std::move(resto);
  return gerador;
}

// The route from the parameters: the instance drawn now, so that its refusals (an acceptance
// below 99 among them) come before anything is solved or written.
void AbrirDoGrafo(vorel::TOpcoesResolucao& o, const vorel::TParametrosInstancia& p) {
  using namespace vorel;
  ConferirParametros(p, TLeitor::Comando, false, true);
  auto fonte = std::make_shared<std::unique_ptr<TFonteDeColunas>>(AbrirFonteDoGrafo(p));
  o.Fonte = [fonte](const TAjustes&) { return std::move(*fonte); };
}

// The solve and its answer, from the file or from `parametros`. Every output is opened (as its
// temporary) before anything is solved, so that one that cannot be written, or that another
// run is writing, costs no solve; they are renamed together at the end. One that fails late
// (a full disk) is named after the answer, which is printed all the same, and the status is 1.
int Responder(vorel::TOpcoesResolucao& o, const std::string& json,
              const vorel::TParametrosInstancia* parametros) {
  using namespace vorel;
  RecusarSaidas({o.Solucao, o.Certificado, json},
                parametros ? std::vector<std::string>{}
                           : std::vector<std::string>{o.Colunas, NomeDaFicha(o.Colunas)});
  TConjuntoDeSaidas saidas({o.Solucao, o.Certificado, json});
  if (parametros) AbrirDoGrafo(o, *parametros);
  // A card that cannot be read is found before the solve, not after it.
  const bool escreve = !json.empty() || !o.Solucao.empty() || !o.Certificado.empty();
  const std::optional<TFicha> ficha =
      !escreve || parametros ? std::nullopt : FichaAoLado(o.Colunas);
  // The files written name the instance when the solve knows it.
  o.Instancia = parametros ? InstanciaDaProva(*parametros)
                           : (ficha ? InstanciaDaProva(ficha->Parametros) : std::nullopt);
  // The solve writes the solution and the certificate into the set (GravarProvas).
  TResposta r = Resolver(o);
  r.SolucaoEscrita = r.SolucaoEscrita && saidas.Escrita(o.Solucao);
  r.CertificadoEscrito = r.CertificadoEscrito && saidas.Escrita(o.Certificado);
  TResumoResposta resumo =
      parametros ? ResumirDoGrafo(o, r, *parametros, !json.empty()) : Resumir(o, r, !json.empty());
  if (!json.empty())
    saidas.EscreverTexto(json, JsonDaResposta(resumo, ficha, VersaoDoVorel(), o.Colunas, json));
  const std::vector<std::string> falhas = saidas.Concluir();
  if (!saidas.Escrita(o.Solucao)) resumo.Solucao.reset();
  if (!saidas.Escrita(o.Certificado)) resumo.Certificado.reset();
  std::string texto = TextoDoResumo(resumo, saidas.Escrita(json) ? json : "");
  texto += Formatar("tempo: %.2f s\n", resumo.Total);
  Exibir(texto);
  std::fflush(stdout);
  for (const std::string& falha : falhas)
    std::fprintf(stderr, "vorel-resolve: %s\n", falha.c_str());
  VerificarConsole();
  return falhas.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  TOpcoesResolucao o;
  std::string json;
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<std::string> gerador = OpcoesDoGerador(args);
  TParametrosInstancia parametros;
  const auto arquivo = [](const char* nome, std::string& campo) {
    return OpcaoDeArquivo(nome, campo, "um nome de arquivo");
  };
  std::optional<TModelo> modelo;
  TFerramenta f{.Programa = "vorel-resolve",
                .Ajuda = AjudaAntes + AjudaDosAjustes() + AjudaDepois,
                .AjudaCurta = false};
  f.Opcoes = {
      {"--silencioso", [&o] { o.Silencioso = true; }},
      arquivo("--solucao", o.Solucao),
      arquivo("--certificado", o.Certificado),
      arquivo("--json", json),
  };
  AcrescentarOpcoesDosAjustes(f.Opcoes, o);
  AcrescentarOpcoesDoModelo(f.Opcoes, modelo);
  f.Conferir = [&](const std::vector<std::string>& arquivos) {
    o.Cobertura = modelo.value_or(TModelo::Cobertura) == TModelo::Cobertura;
    if (const std::string falha = ConferirOpcoes(o, TEntrada::Comando); !falha.empty())
      throw EUso(falha);
    if (!gerador.empty() && !arquivos.empty())
      throw EUso("o arquivo de colunas ou as opcoes da instancia, nao ambos");
    if (gerador.empty() && arquivos.empty()) throw EUso("falta o arquivo de colunas");
    if (arquivos.size() > 1) throw EUso("apenas um arquivo de colunas, por favor");
    if (!arquivos.empty()) o.Colunas = arquivos[0];
    if (!gerador.empty()) parametros = ParametrosDoComando(gerador);
    if (!o.Solucao.empty() && o.Solucao == o.Certificado)
      throw EUso("--solucao e --certificado pedem o mesmo arquivo");
    for (const std::string* outro : {&o.Solucao, &o.Certificado})
      if (!json.empty() && json == *outro)
        throw EUso(std::string(outro == &o.Solucao ? "--solucao" : "--certificado") +
                   " e --json pedem o mesmo arquivo");
  };
  f.Executar = [&] {
    AtenderInterrupcoes();
    o.Interromper = &interromper;
    return Responder(o, json, gerador.empty() ? nullptr : &parametros);
  };
  return ExecutarFerramenta(f, args);
}
