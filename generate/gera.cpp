#include "generate/gera.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

#include "columns/colunas.h"
#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "compress/gz.h"
#include "driver/execucao.h"
#include "driver/instancia.h"
#include "generate/estimativa.h"
#include "generate/opcoes.h"
#include "generate/progresso.h"
#include "sidecar/ficha.h"

namespace vorel {

const char* const VersaoGera = "1.0.0";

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
  if (PassaDoContador(e)) TColunas::ColunasDemais();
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
  const std::string saida = o.Saida.empty() ? NomePadrao(p) : o.Saida;
  const std::string pasta = PastaDe(saida);
  // Found out now rather than at the rename, after the whole run.
  std::error_code erro;
  if (std::filesystem::is_directory(saida, erro))
    throw EVorel(Formatar("'%s' e uma pasta; --saida espera um nome de arquivo", saida.c_str()));

  const TTarefas tarefas = GerarTarefas(p);
  const TEstimativa e = Estimar(tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
  std::optional<double> livre;
  // A device keeps nothing: the folder it sits in need not hold the run.
  if ((!o.IgnorarEspaco || o.Estimar) && !TSaidaTemporaria::NoLugar(saida))
    livre = EspacoLivre(pasta);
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

  TSaidaTemporaria arquivo(saida);
  // A device (/dev/null, for timing) has no folder to hold a card beside it.
  std::optional<TSaidaTemporaria> ficha;
  if (!arquivo.Direto()) ficha.emplace(NomeDaFicha(saida));
  // A gzip file is written plain first, under a temporary name of its own that is never
  // renamed: the generator patches the count in at the end, which a compressed stream cannot.
  std::optional<TSaidaTemporaria> texto;
  if (NomeComprimido(saida) && !arquivo.Direto()) {
    texto.emplace(saida.substr(0, saida.size() - 3));
    if (texto->Direto())
      throw EVorel(Formatar("'%s' existe e nao e um arquivo comum; nao ha onde escrever o texto "
                            "de '%s' antes de comprimi-lo",
                            texto->Destino().c_str(), saida.c_str()));
  }
  const std::string& escrito = texto ? texto->Temporario() : arquivo.Temporario();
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
      const std::string temporario = "'" + arquivo.Temporario() + "'";
      if (const size_t i = texto.find(temporario); i != std::string::npos)
        texto.replace(i, temporario.size(), "'" + saida + "'");
      throw EVorel(texto);
    }
  }
  if (!o.Silencioso)
    for (const int32_t t : colunas.ForaDasColunas) std::fputs(AvisoDeTarefaFora(t).c_str(), stderr);

  TFicha f;
  f.Programa = Formatar("vorel-gera %s", VersaoGera);
  f.Parametros = p;
  f.Colunas = colunas.NumColunas;
  // A device keeps nothing to measure: what went through it; a gzip file, its text.
  f.Bytes = arquivo.Direto() ? colunas.Arquivo.Tamanho() : TamanhoDe(escrito);
  for (const int32_t t : colunas.ForaDasColunas) f.ForaDasColunas.push_back(t + 1);
  if (ficha) GravarFicha(f, *ficha);

  if (o.Listagens) {
    std::filesystem::create_directory("arquivos", erro);
    if (erro)
      throw EVorel(
          Formatar("nao foi possivel criar a pasta 'arquivos': %s", erro.message().c_str()));
    GerarTarefas(p, true);
  }

  if (texto) {
    Comprimir(escrito, arquivo);
    std::remove(escrito.c_str());
  }
  arquivo.Concluir();
  try {
    if (ficha) ficha->Concluir();
  } catch (...) {
    // A file without its card would be taken for one of the deliverables' defaults.
    std::remove(saida.c_str());
    throw;
  }

  if (o.Silencioso) return;
  const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
  std::printf(
      "arquivo: %s\ncolunas: %d\nbytes: %lld\ntarefas fora das colunas: %s\n"
      "segundos: %.2f\n",
      saida.c_str(), colunas.NumColunas, static_cast<long long>(f.Bytes),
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
        std::printf("vorel-gera %s\n", VersaoGera);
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
