#include "execucao.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "arquivo.h"
#include "colunas.h"
#include "datahora.h"
#include "erro.h"
#include "tarefas.h"
#include "viagens.h"

namespace vorel {
namespace {

void Gerar(int32_t percentual_aceite) {
  const auto viagens = std::make_unique<TViagens>();
  const auto tarefas = std::make_unique<TTarefas>();
  const auto colunas = std::make_unique<TColunas>();

  Exibir("\n");
  viagens->NumLocais = 10;
  tarefas->NumTarefas = 150;
  tarefas->Inicio = LerDataHora("01/01/2006 08:00");
  tarefas->Fim = LerDataHora("04/01/2006 08:00");
  tarefas->MargemFinal = LerHora("09:01");
  colunas->PercentualAceite = percentual_aceite;

  viagens->Gerar(false, false);
  tarefas->Gerar(*viagens, false, false);
  colunas->Gerar(tarefas.get(), true, true);

  if (ConsoleComFalha())
    throw EVorel("nao foi possivel escrever na saida padrao; a execucao nao pode ser confirmada.");
}

}  // namespace

int Executar(int32_t percentual_aceite) {
  int status = 0;
  try {
    Gerar(percentual_aceite);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  std::getchar();
  return status;
}

}  // namespace vorel
