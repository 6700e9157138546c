/*
 * Draws the tasks and enumerates their columns in-process, from one seed, for tests that need a
 * columns file on disk.
 */
#include "tests/geracao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "columns/colunas.h"
#include "driver/instancia.h"
#include "tests/apoio.h"

namespace vorel::teste {

int32_t GerarColunas(int32_t tarefas, int32_t aceite, int32_t semente) {
  TParametrosInstancia p;
  p.NumTarefas = tarefas;
  p.PercentualAceite = aceite;
  p.Semente = semente;
  const TTarefas t = GerarTarefas(p);
  TColunas c;
  c.PercentualAceite = aceite;
  c.Semente = semente;
  c.NomeArquivo = NomeArquivoColunas;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  c.Gerar(&t, true, false);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  // The generator writes to NomeArquivoColunas; the rename then replaces any colunas.txt left by
  // an earlier call.
  std::filesystem::rename(NomeArquivoColunas, "colunas.txt");
  return c.NumColunas;
}

}  // namespace vorel::teste
