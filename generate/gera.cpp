#include "generate/gera.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>

#include "columns/colunas.h"
#include "common/arquivo.h"
#include "common/comando.h"
#include "common/erro.h"
#include "common/saida.h"
#include "common/temporario.h"
#include "common/versao.h"
#include "compress/gz.h"
#include "driver/execucao.h"
#include "driver/instancia.h"
#include "generate/estimativa.h"
#include "generate/opcoes.h"
#include "generate/progresso.h"
#include "sidecar/ficha.h"

namespace vorel {

namespace {

using Relogio = std::chrono::steady_clock;

std::string PastaDe(const std::string& arquivo) {
  const std::filesystem::path pasta = std::filesystem::path(arquivo).parent_path();
  return pasta.empty() ? "." : pasta.string();
}

// Bytes an unprivileged writer may still use in `pasta`.
double EspacoLivre(const std::string& pasta) {
  struct statvfs s {};
  if (statvfs(pasta.c_str(), &s) != 0)
    throw EVorel(Formatar("nao foi possivel consultar o espaco livre de '%s': %s", pasta.c_str(),
                          MotivoDoSistema(errno).c_str()));
  return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

int64_t TamanhoDe(const std::string& arquivo) {
  struct stat s {};
  if (stat(arquivo.c_str(), &s) != 0)
    throw EVorel(Formatar("nao foi possivel consultar o arquivo '%s': %s", arquivo.c_str(),
                          MotivoDoSistema(errno).c_str()));
  return s.st_size;
}

// The folder shown and measured for a plain output: as typed, unless a symlink leads elsewhere.
std::string PastaLivre(const std::string& saida, const TAlvo& alvo) {
  const std::string digitada = PastaDe(saida);
  char* real = realpath(digitada.c_str(), nullptr);
  const bool mesma = real != nullptr && PastaDoAlvo(alvo) == real;
  std::free(real);
  return mesma ? digitada : PastaDoAlvo(alvo);
}

// Whether the columns can be patched in place: a character device that takes a seek (the null
// device does, a terminal does not). A pipe or a descriptor never: the console shares it.
bool Rebobinavel(const TAlvo& alvo) {
  if (alvo.Descritor >= 0 || !S_ISCHR(alvo.Modo)) return false;
  const int fd = open(alvo.Resolvido.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return true;  // the generator's own open says why
  const bool pode = lseek(fd, 0, SEEK_SET) == 0;
  close(fd);
  return pode;
}

std::string ListaDeTarefas(const std::vector<int32_t>& tarefas) {
  if (tarefas.empty()) return "nenhuma";
  std::string texto;
  for (const int32_t t : tarefas) {
    if (!texto.empty()) texto.push_back(' ');
    texto.append(Formatar("%d", t + 1));
  }
  return texto;
}

// A count the estimate may have saturated: "ou mais" after it when it did. The figure stays
// first, where scripts read it (vorel-familia).
std::string Contagem(uint64_t n) {
  return Formatar("%llu%s", static_cast<unsigned long long>(n),
                  n == std::numeric_limits<uint64_t>::max() ? " ou mais" : "");
}

// Whether the columns and bytes of `e` are only bounds from below.
bool AoMenos(const TEstimativa& e) { return (e.Saturada && e.Taxa > 0) || e.Colunas > 9e18; }

void MostrarEstimativa(const TEstimativa& e, const std::string& pasta,
                       std::optional<double> livre) {
  std::printf("candidatas na passada inicial: %s\n", Contagem(e.CandidatosIniciais).c_str());
  std::printf("candidatas na cobertura: %s\n", Contagem(e.CandidatosCobertura).c_str());
  if (AoMenos(e)) {
    // Every candidate accepted: the count is the saturated one, not the double above it.
    const std::string colunas = e.Taxa == 1 ? Contagem(std::numeric_limits<uint64_t>::max())
                                            : Formatar("%.0f ou mais", e.Colunas);
    std::printf("colunas: %s (candidatas demais para contar em 64 bits)\n", colunas.c_str());
    std::printf("bytes: %.0f ou mais\n", e.Bytes);
  } else {
    // Exact, the count is the candidates' own, which a double past 2^53 would round.
    if (e.Exata)
      std::printf("colunas: %llu (exato)\n",
                  static_cast<unsigned long long>(
                      e.Taxa == 0 ? 0 : e.CandidatosIniciais + e.CandidatosCobertura));
    else
      std::printf("colunas: %.0f (esperado)\n", e.Colunas);
    std::printf("bytes: %.0f (cerca de)\n", e.Bytes);
  }
  // Known only with the exact count; the rows of the model are the other tasks.
  if (e.Exata && !AoMenos(e))
    std::printf("tarefas fora das colunas: %s\n", ListaDeTarefas(e.ForaDasColunas).c_str());
  if (livre) std::printf("espaco livre em '%s': %.0f\n", pasta.c_str(), *livre);
}

// What stops a run before it writes a byte: throws with the reason.
void RecusarAntes(const TEstimativa& e, const std::string& pasta, std::optional<double> livre,
                  bool comprimido) {
  if (PassaDoContador(e)) RecusarColunasDemais();
  constexpr double Ficha = 4096;
  // A gzip file needs its text beside it until compressed: about a quarter more at level 1.
  const double bytes = e.Bytes * (comprimido ? 1.25 : 1.0) + Ficha;
  if (livre && bytes > *livre)
    throw EVorel(Formatar(
        "espaco livre insuficiente em '%s': a execucao escreveria cerca de %s e ha %s livres "
        "(--ignorar-espaco escreve assim mesmo)",
        pasta.c_str(), TextoDeBytes(bytes).c_str(), TextoDeBytes(*livre).c_str()));
}

// What a column run wrote: the generator's counts, the bytes of the text (which the card
// counts) and those that reached the output (which the summary reports).
struct TEscrita {
  int32_t Colunas = 0;
  std::vector<int32_t> Fora;
  int64_t Texto = 0, Saida = 0;
};

// The columns of `tarefas` into the output `saida` of `saidas`; a failure there is kept in the
// set (TConjuntoDeSaidas::Escrever).
TEscrita EscreverColunas(const TOpcoesGera& o, const TTarefas& tarefas, const TEstimativa& e,
                         TConjuntoDeSaidas& saidas, const std::string& saida) {
  const TParametrosInstancia& p = o.Parametros;
  const TSaidaTemporaria& arquivo = saidas.Saida(saida);
  // The generator patches the count in at the end, which neither a compressed stream nor a
  // pipe can take: a gzip file is written plain first, into a scratch file of its own beside
  // it; an output written in place that cannot be rewound (a pipe, a terminal, a descriptor
  // shared with the console), in the temporary folder, then sent whole.
  std::optional<TSaidaTemporaria> texto;
  std::optional<TArquivoDeTrabalho> trabalho;
  const bool comprimir = NomeComprimido(saida);
  if (comprimir && !arquivo.Direto())
    texto.emplace(saida, "texto");
  else if (arquivo.Direto() && (comprimir || !Rebobinavel(arquivo.Alvo())))
    trabalho.emplace("colunas");
  const std::string& escrito = texto      ? texto->Temporario()
                               : trabalho ? trabalho->Caminho()
                                          : arquivo.Temporario();
  TColunas colunas;
  AjustarAosParametros(colunas, p);
  colunas.NomeArquivo = escrito;
  // Named after the bar is gone, so that no warning lands in the middle of it.
  colunas.Avisar = false;
  {
    std::optional<TBarraDeProgresso> barra;
    if (!o.Silencioso && isatty(2) == 1)
      barra.emplace(colunas, e.CandidatosIniciais, escrito);
    try {
      colunas.Gerar(&tarefas, true, false);
    } catch (const EVorel& falha) {
      // The generator names the file it opened; the user asked for the destination.
      std::string texto = falha.what();
      const std::string temporario = "'" + escrito + "'";
      if (const size_t i = texto.find(temporario); i != std::string::npos)
        texto.replace(i, temporario.size(), "'" + saida + "'");
      throw EVorel(texto);
    }
  }
  if (!o.Silencioso)
    for (const int32_t t : colunas.ForaDasColunas) std::fputs(AvisoDeTarefaFora(t).c_str(), stderr);

  TEscrita escrita;
  escrita.Colunas = colunas.NumColunas;
  escrita.Fora = colunas.ForaDasColunas;
  // A gzip file's card holds the size of its text.
  escrita.Texto = texto || trabalho ? TamanhoDe(escrito) : colunas.Arquivo.Tamanho();
  escrita.Saida = escrita.Texto;
  saidas.Escrever(saida, [&](const TSaidaTemporaria& destino) {
    if (comprimir)
      escrita.Saida = Comprimir(escrito, destino);
    else if (trabalho)
      escrita.Saida = CopiarArquivo(escrito, destino);
  });
  return escrita;
}

void Gerar(const TOpcoesGera& o, Relogio::time_point inicio) {
  if (GarantirDescritores() && !o.Silencioso)
    throw EVorel("a saida padrao esta fechada; a execucao nao pode ser acompanhada.");
  const TParametrosInstancia& p = o.Parametros;
  // Checked here, in the options' names, so that the generators refuse nothing.
  ConferirParametros(p, TLeitor::Comando);
  const std::string saida = o.Saida.empty() ? NomePadrao(p) : o.Saida;
  // Found out now rather than at the rename, after the whole run.
  std::error_code erro;
  if (std::filesystem::is_directory(saida, erro))
    throw EVorel(Formatar("'%s' e uma pasta; --saida espera um nome de arquivo", saida.c_str()));
  // Opened only once the estimate lets the run go ahead: --estimar writes nothing.
  const TAlvo alvo = ResolverAlvo(saida);
  RecusarSeNaoCabe(alvo);
  const bool direto = alvo.NoLugar();
  // A plain file's folder is that of its resolved path, where the temporary goes.
  const std::string pasta = direto ? PastaDe(saida) : PastaLivre(saida, alvo);

  const TTarefas tarefas = GerarTarefas(p);
  const TTamanhoDoGrafo grafo = MedirGrafo(tarefas, p.MaxTarefas);
  RecusarEstimativaCara(grafo);
  const TEstimativa e = Estimar(tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
  std::optional<double> livre;
  // A device keeps nothing: the folder it sits in need not hold the run.
  if ((!o.IgnorarEspaco || o.Estimar) && !direto) livre = EspacoLivre(pasta);
  if (o.Estimar) {
    MostrarEstimativa(e, pasta, livre);
    // Part of the estimate, which itself succeeded: the status stays 0.
    try {
      RecusarAntes(e, pasta, o.IgnorarEspaco ? std::nullopt : livre, NomeComprimido(saida));
    } catch (const EVorel& recusa) {
      std::printf("uma execucao seria recusada: %s\n", recusa.what());
    }
    VerificarConsole();
    return;
  }
  if (!o.Silencioso) {
    const std::string ou_mais = AoMenos(e) ? " ou mais" : "";
    const std::string colunas = (e.Exata || AoMenos(e) ? "" : "cerca de ") +
                                TextoDeMilhares(std::llround(std::min(e.Colunas, 9e18))) + ou_mais;
    const std::string bytes = (AoMenos(e) ? "" : "cerca de ") + TextoDeBytes(e.Bytes) + ou_mais;
    std::fprintf(
        stderr, "estimativa: %s colunas, %s%s\n", colunas.c_str(), bytes.c_str(),
        livre ? Formatar("; %s livres em '%s'", TextoDeBytes(*livre).c_str(), pasta.c_str()).c_str()
              : "");
  }
  RecusarAntes(e, pasta, livre, NomeComprimido(saida));

  // The file and its card, opened before the generator starts (one another run is writing is
  // refused now) and renamed together: no card of one run beside the columns of another. A
  // device (/dev/null, for timing) has no folder to hold a card beside it.
  const std::string nome_ficha = direto ? std::string() : NomeDaFicha(saida);
  TConjuntoDeSaidas saidas({saida, nome_ficha});
  const TEscrita escrita = EscreverColunas(o, tarefas, e, saidas, saida);
  TFicha f;
  f.Programa = "vorel-gera";
  f.Versao = VersaoDoVorel();
  f.Commit = CommitDoVorel();
  f.Parametros = p;
  f.Colunas = escrita.Colunas;
  f.Bytes = escrita.Texto;
  for (const int32_t t : escrita.Fora) f.ForaDasColunas.push_back(t + 1);
  if (!direto) saidas.Escrever(nome_ficha, [&f](const TSaidaTemporaria& d) { GravarFicha(f, d); });
  if (const std::vector<std::string> falhas = saidas.Falhas(); !falhas.empty())
    throw EVorel(falhas.front());

  if (o.Listagens) {
    std::filesystem::create_directory("arquivos", erro);
    if (erro)
      throw EVorel(
          Formatar("nao foi possivel criar a pasta 'arquivos': %s", erro.message().c_str()));
    GerarTarefas(p, true);
  }

  if (const std::vector<std::string> falhas = saidas.Concluir(); !falhas.empty()) {
    // A file without its card would be taken for one of the deliverables' defaults, and a
    // card without its file says what is not there: neither stays.
    for (const std::string& nome : {saida, nome_ficha})
      if (!direto) std::remove(saidas.Saida(nome).Alvo().Resolvido.c_str());
    throw EVorel(falhas.front());
  }

  if (o.Silencioso) return;
  const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
  std::printf(
      "arquivo: %s\ncolunas: %d\nbytes: %lld\ntarefas fora das colunas: %s\n"
      "segundos: %.2f\n",
      saida.c_str(), escrita.Colunas, static_cast<long long>(escrita.Saida),
      ListaDeTarefas(escrita.Fora).c_str(), segundos);
  VerificarConsole();
}

}  // namespace

void AjustarAosParametros(TColunas& gerador, const TParametrosInstancia& p) {
  gerador.MinTarefas = p.MinTarefas;
  gerador.MaxTarefas = p.MaxTarefas;
  gerador.PercentualAceite = p.PercentualAceite;
  gerador.Semente = p.Semente;
  // The generator's closing lines are the deliverables' alone.
  gerador.Console = TConsole::Nulo();
}

int ExecutarGera(const std::vector<std::string>& args) {
  const auto inicio = Relogio::now();
  TOpcoesGera o;
  TFerramenta f{.Programa = "vorel-gera",
                .Ajuda = AjudaGera,
                .Opcoes = OpcoesGera(o),
                .Operandos = false,
                .AjudaCurta = false};
  f.Executar = [&o, inicio] {
    Gerar(o, inicio);
    return 0;
  };
  return ExecutarFerramenta(f, args);
}

}  // namespace vorel
