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

void MostrarEstimativa(const TEstimativa& e, const std::string& pasta,
                       std::optional<double> livre) {
  std::printf("candidatas na passada inicial: %llu\n",
              static_cast<unsigned long long>(e.CandidatosIniciais));
  std::printf("candidatas na cobertura: %llu\n",
              static_cast<unsigned long long>(e.CandidatosCobertura));
  std::printf("colunas: %.0f (%s)\n", e.Colunas, e.Exata ? "exato" : "esperado");
  std::printf("bytes: %.0f (cerca de)\n", e.Bytes);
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

  TSaidaTemporaria arquivo(saida);
  // A plain file's folder is that of its resolved path, where the temporary goes.
  const std::string pasta = arquivo.Direto() ? PastaDe(saida) : PastaLivre(saida, arquivo.Alvo());

  const TTarefas tarefas = GerarTarefas(p);
  const TTamanhoDoGrafo grafo = MedirGrafo(tarefas, p.MaxTarefas);
  RecusarEstimativaCara(grafo);
  const TEstimativa e = Estimar(tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
  std::optional<double> livre;
  // A device keeps nothing: the folder it sits in need not hold the run.
  if ((!o.IgnorarEspaco || o.Estimar) && !arquivo.Direto()) livre = EspacoLivre(pasta);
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
  if (!o.Silencioso)
    std::fprintf(
        stderr, "estimativa: %s%s colunas, cerca de %s%s\n", e.Exata ? "" : "cerca de ",
        TextoDeMilhares(std::llround(std::min(e.Colunas, 9e18))).c_str(),
        TextoDeBytes(e.Bytes).c_str(),
        livre ? Formatar("; %s livres em '%s'", TextoDeBytes(*livre).c_str(), pasta.c_str()).c_str()
              : "");
  RecusarAntes(e, pasta, livre, NomeComprimido(saida));

  // A device (/dev/null, for timing) has no folder to hold a card beside it.
  std::optional<TSaidaTemporaria> ficha;
  if (!arquivo.Direto()) ficha.emplace(NomeDaFicha(saida));
  // The generator patches the count in at the end, which neither a compressed stream nor a
  // pipe can take: a gzip file is written plain first, under a temporary name of its own beside
  // it that is never renamed; an output written in place that cannot be rewound (a pipe, a
  // terminal, a descriptor shared with the console), in the temporary folder, then sent whole.
  std::optional<TSaidaTemporaria> texto;
  std::optional<TArquivoDeTrabalho> trabalho;
  const bool comprimir = NomeComprimido(saida);
  if (comprimir && !arquivo.Direto()) {
    const std::string& real = arquivo.Alvo().Resolvido;
    texto.emplace(NomeComprimido(real) ? real.substr(0, real.size() - 3) : real + ".texto");
    if (texto->Direto())
      throw EVorel(Formatar("'%s' existe e nao e um arquivo comum; nao ha onde escrever o texto "
                            "de '%s' antes de comprimi-lo",
                            texto->Destino().c_str(), saida.c_str()));
  } else if (arquivo.Direto() && (comprimir || !Rebobinavel(arquivo.Alvo()))) {
    trabalho.emplace("colunas");
  }
  const std::string& escrito = texto      ? texto->Temporario()
                               : trabalho ? trabalho->Caminho()
                                          : arquivo.Temporario();
  TColunas colunas;
  colunas.MinTarefas = p.MinTarefas;
  colunas.MaxTarefas = p.MaxTarefas;
  colunas.PercentualAceite = p.PercentualAceite;
  colunas.Semente = p.Semente;
  colunas.NomeArquivo = escrito;
  // Named after the bar is gone, so that no warning lands in the middle of it.
  colunas.Avisar = false;
  {
    std::optional<TBarraDeProgresso> barra;
    if (!o.Silencioso && isatty(2) == 1)
      barra.emplace(colunas, e.CandidatosIniciais, escrito);
    TConsoleCalado calado;  // the generator's closing lines are not this program's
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

  TFicha f;
  f.Programa = "vorel-gera";
  f.Versao = VersaoDoVorel();
  f.Commit = CommitDoVorel();
  f.Parametros = p;
  f.Colunas = colunas.NumColunas;
  // A gzip file's card holds the size of its text.
  f.Bytes = texto || trabalho ? TamanhoDe(escrito) : colunas.Arquivo.Tamanho();
  for (const int32_t t : colunas.ForaDasColunas) f.ForaDasColunas.push_back(t + 1);
  if (ficha) GravarFicha(f, *ficha);

  if (o.Listagens) {
    std::filesystem::create_directory("arquivos", erro);
    if (erro)
      throw EVorel(
          Formatar("nao foi possivel criar a pasta 'arquivos': %s", erro.message().c_str()));
    GerarTarefas(p, true);
  }

  // What reached the output, which is what the summary reports.
  int64_t bytes = f.Bytes;
  if (comprimir)
    bytes = Comprimir(escrito, arquivo);
  else if (trabalho)
    bytes = CopiarArquivo(escrito, arquivo);
  if (texto) std::remove(escrito.c_str());
  arquivo.Concluir();
  try {
    if (ficha) ficha->Concluir();
  } catch (...) {
    // A file without its card would be taken for one of the deliverables' defaults.
    std::remove(arquivo.Alvo().Resolvido.c_str());
    throw;
  }

  if (o.Silencioso) return;
  const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
  std::printf(
      "arquivo: %s\ncolunas: %d\nbytes: %lld\ntarefas fora das colunas: %s\n"
      "segundos: %.2f\n",
      saida.c_str(), colunas.NumColunas, static_cast<long long>(bytes),
      ListaDeTarefas(colunas.ForaDasColunas).c_str(), segundos);
  VerificarConsole();
}

}  // namespace

int ExecutarGera(const std::vector<std::string>& args) {
  const auto inicio = Relogio::now();
  FalharNoLimiteDeTamanho();
  RemoverTemporariosEmSinais();
  TOpcoesGera o;
  try {
    o = LerOpcoes(args);
  } catch (const EUso& e) {
    return FalhaDeUso("vorel-gera", e.what());
  }
  try {
    if (o.Ajuda || o.Versao) {
      if (o.Ajuda)
        std::fputs(AjudaGera, stdout);
      else
        return MostrarVersao("vorel-gera");
      VerificarConsole();
      return 0;
    }
    Gerar(o, inicio);
    return 0;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vorel-gera: %s\n", e.what());
    return 1;
  }
}

}  // namespace vorel
