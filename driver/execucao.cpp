/*
 * Runs the generators in order, trips, then tasks drawn from them, then columns built from the
 * tasks, and turns an exception into a message and status 1. The size limit and signal handling
 * are set up first, then the standard descriptors are checked, all before a generator writes
 * anything.
 */
#include "driver/execucao.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include "columns/colunas.h"
#include "common/arquivo.h"
#include "common/datahora.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "driver/instancia.h"
#include "tasks/tarefas.h"
#include "trips/viagens.h"

namespace vorel {

bool GarantirDescritores() {
  bool saida_fechada = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free number, so going up from 0 it fills exactly the slot just found
    // closed.
    if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) continue;
    if (fd == 1) saida_fechada = true;
  }
  return saida_fechada;
}

namespace {

void Gerar(int32_t percentual_aceite, const char* arquivo_colunas) {
  const auto viagens = std::make_unique<TViagens>();
  const auto tarefas = std::make_unique<TTarefas>();
  const auto colunas = std::make_unique<TColunas>();

  // Only these parameters move off the constructors' defaults.
  const TParametrosInstancia execucao;
  Exibir("\n");
  viagens->NumLocais = execucao.NumLocais;
  tarefas->NumTarefas = execucao.NumTarefas;
  tarefas->Inicio = LerDataHora(execucao.Inicio);
  tarefas->Fim = LerDataHora(execucao.Fim);
  tarefas->MargemFinal = LerHora(execucao.MargemFinal);
  colunas->PercentualAceite = percentual_aceite;
  colunas->NomeArquivo = arquivo_colunas;

  viagens->Gerar(false, false);
  tarefas->Gerar(*viagens, false, false);
  colunas->Gerar(tarefas.get(), true, true);

  // Comes last, after the generators' console output, and inside Executar's try, so that an
  // exception from it also gives status 1.
  VerificarConsole();
}

}  // namespace

int Executar(int32_t percentual_aceite, const char* arquivo_colunas) {
  FalharNoLimiteDeTamanho();
  // An interrupted run, or one whose console reader quit (`| head`), leaves the columns file
  // that was there before, and no temporary.
  RemoverTemporariosEmSinais();
  int status = 0;
  try {
    if (GarantirDescritores())
      throw EVorel("a saida padrao esta fechada; a execucao nao pode ser acompanhada.");
    Gerar(percentual_aceite, arquivo_colunas);
  } catch (const std::exception& e) {
    // Pushes out buffered console text first, so that the error message follows it when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  // Reached after success and failure alike; a standard input that was closed reads /dev/null by
  // now and gives end of file at once.
  std::getchar();
  return status;
}

}  // namespace vorel
