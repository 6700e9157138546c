// The card of a columns file: "<file>.json" beside it, holding every parameter of the run
// that wrote it, its counts, the tasks left out and the program's version, so that the file
// can be checked or regenerated without knowing how it was made.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/temporario.h"
#include "driver/instancia.h"

namespace vorel {

struct TFicha {
  std::string Programa;  // name and version of the program that wrote the file, one space between
  TParametrosInstancia Parametros;
  int64_t Colunas = 0;
  int64_t Bytes = 0;
  std::vector<int32_t> ForaDasColunas;  // task numbers (from 1) no column holds
};

// "<arquivo_colunas>.json".
std::string NomeDaFicha(const std::string& arquivo_colunas);

// The card as JSON text, ending with a line end.
std::string TextoDaFicha(const TFicha& ficha);

// Reads a card's text; throws EVorel naming `nome` and what is wrong.
TFicha LerTextoDaFicha(const std::string& texto, const std::string& nome);

// Writes the card to the temporary file of `destino`; every write and the close are checked.
void GravarFicha(const TFicha& ficha, const TSaidaTemporaria& destino);

// Reads the card at `caminho`; throws EVorel when it cannot be read or is malformed.
TFicha LerFicha(const std::string& caminho);

// `mensagem` (a generator's refusal) with each parameter's member name ("NumGaragens") replaced
// by the option the user types for it ("--garagens").
std::string ComNomesDeOpcao(std::string mensagem);

// Takes the card's value of every parameter whose option ("--tarefas", "--locais",
// "--garagens", "--margem", "--min-tarefas", "--max-tarefas", "--aceite", "--semente") is not
// in `dadas`: options given on the command line win over the card.
void AplicarFicha(const TFicha& ficha, const std::set<std::string>& dadas, TParametrosInstancia& p);

}  // namespace vorel
