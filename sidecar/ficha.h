// The card of a columns file: "<file>.json" beside it, holding every parameter of the run
// that wrote it, its counts, the tasks left out and the program's version and commit, so that
// the file can be checked or regenerated without knowing how it was made.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/temporario.h"
#include "driver/instancia.h"

namespace vorel {

// The format of the card and of every JSON result ("formato"): raised when a name changes
// meaning or goes. Format 1 is every object written before the field existed.
constexpr int FormatoJson = 2;

struct TFicha {
  std::string Programa;  // "vorel-gera", or "vorel" from Python
  std::string Versao;    // the kit's version; "" on the first cards, which had none
  std::string Commit;    // the build's commit; "" on cards written before format 2
  TParametrosInstancia Parametros;
  int64_t Colunas = 0;
  int64_t Bytes = 0;
  std::vector<int32_t> ForaDasColunas;  // task numbers (from 1) no column holds
};

// "<arquivo_colunas>.json".
std::string NomeDaFicha(const std::string& arquivo_colunas);

// The parameters as the JSON text of one object, the card's keys in the table's order: the
// form every JSON result and the Python module give them in.
std::string TextoDosParametros(const TParametrosInstancia& p);

// The card as JSON text, ending with a line end.
std::string TextoDaFicha(const TFicha& ficha);

// Reads a card's text, of this format or an older one; throws EVorel naming `nome` and what is
// wrong, a parameter out of its range included (named by its field).
TFicha LerTextoDaFicha(const std::string& texto, const std::string& nome);

// Writes the card to the temporary file of `destino`; every write and the close are checked.
void GravarFicha(const TFicha& ficha, const TSaidaTemporaria& destino);

// Reads the card at `caminho`; throws EVorel when it cannot be read or is malformed.
TFicha LerFicha(const std::string& caminho);

// Takes the card's value of every parameter whose option (generate/opcoes.h) is not in
// `dadas`: options given on the command line win over the card.
void AplicarFicha(const TFicha& ficha, const std::set<std::string>& dadas, TParametrosInstancia& p);

}  // namespace vorel
