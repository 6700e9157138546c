// vorel-resolve: the proven answer of a columns file's model, with checkable files.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "arquivo.h"
#include "erro.h"
#include "resolucao.h"
#include "temporario.h"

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
    "escrito, 2 quando a chamada esta errada.\n"
    "\n"
    "Opcoes (padrao entre parenteses):\n"
    "  --cobertura          cada tarefa coberta ao menos uma vez (particao exata)\n"
    "  --solucao ARQ        escreve as colunas escolhidas e seu custo (nenhum arquivo)\n"
    "  --certificado ARQ    escreve os pesos que provam a resposta, conferidos por\n"
    "                       vorel-verifica --certificado (nenhum arquivo)\n"
    "  --tempo S            termina com o que sabe apos S segundos (sem limite)\n"
    "  --fios N             linhas de execucao da leitura e da precificacao (processadores, ate 8)\n"
    "  --max-colunas N      maior conjunto de colunas do passo inteiro (400000)\n"
    "  --silencioso         sem progresso na saida de erro\n"
    "  --help               mostra esta ajuda\n";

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

class EUso : public vorel::EVorel {
 public:
  using EVorel::EVorel;
};

double LerSegundos(const std::string& opcao, const std::string& texto) {
  size_t fim = 0;
  double v = 0;
  try {
    v = std::stod(texto, &fim);
  } catch (const std::exception&) {
    fim = 0;
  }
  if (fim == 0 || fim != texto.size() || !(v > 0) || v > 1e9)
    throw EUso(opcao + " espera um numero de segundos acima de 0: '" + texto + "'");
  return v;
}

int64_t LerContagem(const std::string& opcao, const std::string& texto) {
  size_t fim = 0;
  long long v = 0;
  try {
    v = std::stoll(texto, &fim);
  } catch (const std::exception&) {
    fim = 0;
  }
  if (fim == 0 || fim != texto.size() || v < 1 || texto[0] == '+' || texto[0] == ' ')
    throw EUso(opcao + " espera um inteiro acima de 0: '" + texto + "'");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorel;
  FalharNoLimiteDeTamanho();
  TOpcoesResolucao o;
  try {
    std::vector<std::string> arquivos;
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool opcoes = true;
    for (size_t i = 0; i < args.size(); ++i) {
      std::string a = args[i];
      if (!opcoes || a.rfind("--", 0) != 0 || a == "--") {
        if (a == "--" && opcoes) {
          opcoes = false;
          continue;
        }
        arquivos.push_back(a);
        continue;
      }
      if (a == "--help") {
        std::fputs(Ajuda, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
      }
      std::string valor;
      bool com_valor = false;
      if (const size_t igual = a.find('='); igual != std::string::npos) {
        valor = a.substr(igual + 1);
        a = a.substr(0, igual);
        com_valor = true;
      }
      const auto tomar = [&]() -> std::string {
        if (com_valor) return valor;
        if (i + 1 >= args.size()) throw EUso(a + " espera um valor");
        return args[++i];
      };
      const auto sem_valor = [&] {
        if (com_valor) throw EUso(a + " nao aceita valor");
      };
      if (a == "--cobertura") {
        sem_valor();
        o.Cobertura = true;
      } else if (a == "--silencioso") {
        sem_valor();
        o.Silencioso = true;
      } else if (a == "--solucao") {
        o.Solucao = tomar();
        if (o.Solucao.empty()) throw EUso("--solucao espera um nome de arquivo");
      } else if (a == "--certificado") {
        o.Certificado = tomar();
        if (o.Certificado.empty()) throw EUso("--certificado espera um nome de arquivo");
      } else if (a == "--tempo") {
        o.Tempo = LerSegundos(a, tomar());
      } else if (a == "--fios") {
        const int64_t n = LerContagem(a, tomar());
        if (n > 256) throw EUso("--fios aceita ate 256");
        o.Fios = static_cast<int>(n);
      } else if (a == "--max-colunas") {
        o.MaxColunasInteiro = LerContagem(a, tomar());
      } else {
        throw EUso("opcao desconhecida: " + a);
      }
    }
    if (arquivos.empty()) throw EUso("falta o arquivo de colunas");
    if (arquivos.size() > 1) throw EUso("apenas um arquivo de colunas, por favor");
    o.Colunas = arquivos[0];
    if (!o.Solucao.empty() && o.Solucao == o.Certificado)
      throw EUso("--solucao e --certificado pedem o mesmo arquivo");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-resolve: %s\n(vorel-resolve --help mostra o uso)\n", e.what());
    return 2;
  }

  RemoverTemporariosEmSinais();
  AtenderInterrupcoes();
  o.Interromper = &interromper;

  try {
    const TResposta r = Resolver(o);
    std::string texto;
    switch (r.Situacao) {
      case TSituacao::Otimo:
        texto = Formatar("otimo %lld\n", static_cast<long long>(r.Custo));
        break;
      case TSituacao::Inviavel:
        texto = "inviavel\n";
        if (!r.Prova.empty()) texto += "prova: " + r.Prova + "\n";
        break;
      case TSituacao::Incompleto:
        if (r.TemSolucao && r.TemLimite)
          texto = Formatar("sem prova de otimo (%s): melhor custo %lld, limite %lld, diferenca %lld\n",
                           r.Motivo.c_str(), static_cast<long long>(r.Custo),
                           static_cast<long long>(r.LimiteProvado),
                           static_cast<long long>(r.Custo - r.LimiteProvado));
        else if (r.TemLimite)
          texto = Formatar("sem solucao conhecida (%s): limite %lld\n", r.Motivo.c_str(),
                           static_cast<long long>(r.LimiteProvado));
        else
          texto = Formatar("sem resposta (%s)\n", r.Motivo.c_str());
        break;
    }
    if (r.TemLimite)
      texto += Formatar("limite da relaxacao linear: %.6f (arredondado: %lld)\n",
                        r.LimiteRelaxacao, static_cast<long long>(r.LimiteProvado));
    if (r.LimiteBusca > r.LimiteProvado)
      texto += Formatar("limite provado pela busca inteira: %lld\n",
                        static_cast<long long>(r.LimiteBusca));
    if (r.TemSolucao)
      texto += Formatar("colunas escolhidas: %zu\n", r.Colunas.size());
    if (r.Nos > 0)
      texto += Formatar("nos da arvore de busca: %lld\n", static_cast<long long>(r.Nos));
    if (r.ColunasInteiro > 0)
      texto += Formatar("colunas no passo inteiro: %lld de %lld\n",
                        static_cast<long long>(r.ColunasInteiro),
                        static_cast<long long>(r.NumColunas));
    if (r.SolucaoEscrita) texto += "solucao escrita em " + o.Solucao + "\n";
    if (r.CertificadoEscrito)
      texto += "certificado escrito em " + o.Certificado +
               (r.Situacao == TSituacao::Incompleto ||
                        (r.Situacao == TSituacao::Otimo && r.Custo > r.LimiteCertificado)
                    ? " (prova apenas o limite arredondado)"
                    : "") +
               (r.Folhas > 0 ? Formatar(" (arvore de busca, %lld folhas)",
                                        static_cast<long long>(r.Folhas))
                             : "") +
               "\n";
    if (!o.Solucao.empty() && !r.SolucaoEscrita)
      texto += "nenhuma solucao: " + o.Solucao + " nao foi escrito\n";
    if (!o.Certificado.empty() && !r.CertificadoEscrito)
      texto += "nenhum certificado: " + o.Certificado + " nao foi escrito\n";
    texto += Formatar("tempo: %.2f s\n", r.Segundos);
    Exibir(texto);
    VerificarConsole();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel-resolve: %s\n", e.what());
    return 1;
  }
}
