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
#include "results/resposta_json.h"
#include "results/resultado.h"
#include "results/resumo.h"
#include "sidecar/ficha.h"
#include "solver/resolucao.h"

namespace {

const char* const Ajuda =
    "Uso: vorel-resolve [opcoes] ARQUIVO_DE_COLUNAS\n"
    "\n"
    "Resolve o modelo de particao do arquivo de colunas (cada tarefa coberta exatamente uma\n"
    "vez; com --cobertura, ao menos uma vez), o mesmo que vorel-mps escreve, com uma linha por\n"
    "tarefa que alguma coluna tem. A primeira linha da saida e \"otimo C\" com o custo otimo\n"
    "provado, \"inviavel\" quando nenhuma solucao existe, ou o que se sabe (melhor custo, limite,\n"
    "diferenca) quando o tempo acaba ou chega uma interrupcao (Ctrl-C). O progresso vai para\n"
    "a saida de erro. Sai com 0 quando responde, 1 quando o arquivo nao pode ser lido ou\n"
    "escrito, 2 quando a chamada esta errada. Um arquivo de colunas terminado em .gz e\n"
    "descomprimido ao lado dele, num arquivo temporario, antes de resolver.\n"
    "\n"
    "Opcoes (padrao entre parenteses):\n"
    "  --cobertura          cada tarefa coberta ao menos uma vez (particao exata)\n"
    "  --solucao ARQ        escreve as colunas escolhidas e seu custo; terminado em .gz,\n"
    "                       comprimido (nenhum arquivo)\n"
    "  --certificado ARQ    escreve os pesos que provam a resposta, conferidos por\n"
    "                       vorel-verifica --certificado; terminado em .gz, comprimido\n"
    "                       (nenhum arquivo)\n"
    "  --json ARQ           escreve a resposta em JSON: custo, limite, diferenca, colunas\n"
    "                       e seus custos, opcoes, tempos de cada fase, memoria de pico\n"
    "                       (nenhum arquivo)\n"
    "  --tempo S            termina com o que sabe apos S segundos (sem limite)\n"
    "  --fios N             linhas de execucao da leitura e da precificacao (processadores, ate 8)\n"
    "  --max-colunas N      maior conjunto de colunas do passo inteiro, quando a memoria da\n"
    "                       para tanto (400000)\n"
    "  --memoria GIB        memoria que a resolucao pode usar (a disponivel e o limite do\n"
    "                       processo, menos uma margem); recusa logo o arquivo (ou a\n"
    "                       instancia) que nao cabe\n"
    "  --silencioso         sem progresso na saida de erro\n"
    "  --help               mostra esta ajuda\n"
    "  --version            mostra a versao e o commit\n"
    "\n"
    "Em lugar do arquivo, as opcoes da instancia de vorel-gera (--tarefas, --locais,\n"
    "--garagens, --aceite, --min-tarefas, --max-tarefas, --semente) resolvem a instancia que\n"
    "vorel-gera escreveria, sem escrever o arquivo: as colunas saem do grafo das tarefas, com os\n"
    "numeros que teriam no arquivo. Pede --aceite 99 ou mais.\n";

std::atomic<bool> interromper{false};

// The first Ctrl-C asks the solve to end with what it knows; a second one ends the program
// at once, removing pending temporary files. SIGINT is blocked in every thread and taken by
// this one alone: the branch and cut puts a handler of its own in place while it searches,
// and a blocked signal never reaches it. Call before any other thread starts.
void AtenderInterrupcoes() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  std::thread([sinais] {
    int sinal = 0;
    while (sigwait(&sinais, &sinal) != 0) {
    }
    interromper = true;
    while (sigwait(&sinais, &sinal) != 0) {
    }
    vorel::EncerrarPorSinal(SIGINT);
  }).detach();
}

// The text of a setting's value as a number; a text that is not one gets the setting's own
// message, as a value out of its range does (ConferirOpcoes).
double LerNumero(const char* ajuste, const std::string& texto) {
  size_t fim = 0;
  double v = 0;
  try {
    v = std::stod(texto, &fim);
  } catch (const std::exception&) {
    fim = 0;
  }
  if (fim == 0 || fim != texto.size()) throw vorel::EUso(vorel::AjusteInvalido(ajuste, texto));
  return v;
}

int64_t LerInteiro(const char* ajuste, const std::string& texto) {
  size_t fim = 0;
  long long v = 0;
  try {
    v = std::stoll(texto, &fim);
  } catch (const std::exception&) {
    fim = 0;
  }
  if (fim == 0 || fim != texto.size() || texto[0] == '+' || texto[0] == ' ')
    throw vorel::EUso(vorel::AjusteInvalido(ajuste, texto));
  return v;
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
  auto fonte = std::make_shared<std::unique_ptr<TFonteDeColunas>>(AbrirFonteDoGrafo(p, o.Ajustes));
  o.Fonte = [fonte](const TAjustes&) { return std::move(*fonte); };
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  TOpcoesResolucao o;
  std::string json;
  bool ajuda = false, versao = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<std::string> gerador = OpcoesDoGerador(args);
  TParametrosInstancia parametros;
  try {
    const auto arquivo = [](const char* nome, std::string& campo) {
      return TOpcao{nome, [nome, &campo](const std::string& v) {
                      if (v.empty()) throw EUso(std::string(nome) + " espera um nome de arquivo");
                      campo = v;
                    }};
    };
    const TOpcao opcoes[] = {
        {"--cobertura", [&o] { o.Cobertura = true; }},
        {"--silencioso", [&o] { o.Silencioso = true; }},
        arquivo("--solucao", o.Solucao),
        arquivo("--certificado", o.Certificado),
        arquivo("--json", json),
        {"--tempo", [&o](const std::string& v) { o.Tempo = LerNumero("tempo", v); }},
        {"--fios",
         [&o](const std::string& v) {
           const int64_t n = LerInteiro("fios", v);
           if (n < INT32_MIN || n > INT32_MAX) throw EUso(AjusteInvalido("fios", v));
           o.Fios = static_cast<int>(n);
         }},
        {"--max-colunas",
         [&o](const std::string& v) {
           o.Ajustes.MaxColunasInteiro = LerInteiro("max_colunas", v);
         }},
        {"--memoria",
         [&o](const std::string& gib) {
           size_t fim = 0;
           double v = 0;
           try {
             v = std::stod(gib, &fim);
           } catch (const std::exception&) {
             fim = 0;
           }
           const auto bytes = fim == 0 || fim != gib.size() ? std::nullopt : BytesDaMemoria(v);
           if (!bytes) throw EUso(RecusaDaMemoria("--memoria", "'" + gib + "'"));
           o.Memoria = *bytes;
         }},
        {"--help", [&ajuda] { ajuda = true; }, true},
        {"--version", [&versao] { versao = true; }, true},
    };
    const std::vector<std::string> arquivos =
        LerComando(args, opcoes);
    if (ajuda) {
      std::fputs(Ajuda, stdout);
      return ConcluirSaidaPadrao("vorel-resolve");
    }
    if (versao) return MostrarVersao("vorel-resolve");
    if (const std::string falha = ConferirOpcoes(o); !falha.empty()) throw EUso(falha);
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
  } catch (const EUso& e) {
    return FalhaDeUso("vorel-resolve", e.what());
  }

  RemoverTemporariosEmSinais();
  AtenderInterrupcoes();
  o.Interromper = &interromper;

  try {
    if (!gerador.empty()) AbrirDoGrafo(o, parametros);
    const bool do_arquivo = gerador.empty();
    RecusarSaidas({o.Solucao, o.Certificado, json},
                  do_arquivo ? std::vector<std::string>{o.Colunas, NomeDaFicha(o.Colunas)}
                             : std::vector<std::string>{});
    // A card that cannot be read is found before the solve, not after it.
    const std::optional<TFicha> ficha =
        json.empty() || !do_arquivo ? std::nullopt : FichaAoLado(o.Colunas);
    const TResposta r = Resolver(o);
    const TResumoResposta resumo =
        do_arquivo ? Resumir(o, r, !json.empty()) : ResumirDoGrafo(o, r, parametros, !json.empty());
    if (!json.empty()) GravarTexto(JsonDaResposta(resumo, ficha, VersaoDoVorel(), o.Colunas, json), json);
    std::string texto = TextoDoResumo(resumo, json);
    texto += Formatar("tempo: %.2f s\n", resumo.Total);
    Exibir(texto);
    VerificarConsole();
    return 0;
  } catch (const std::bad_alloc&) {
    std::fputs("vorel-resolve: faltou memoria: uma alocacao falhou\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-resolve: %s\n", e.what());
    return 1;
  }
}
