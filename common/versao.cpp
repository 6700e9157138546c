/*
 * Joins the version and commit macros of the generated header into the two-line version text, or
 * returns each alone.
 */
#include "common/versao.h"

#include "versao_gerada.h"

namespace vorel {

const char* VersaoDoVorel() { return VOREL_VERSAO; }
const char* CommitDoVorel() { return VOREL_COMMIT; }

std::string TextoDaVersao(const char* programa) {
  return std::string(programa) + " (vorel) " + VersaoDoVorel() + "\ncommit " + CommitDoVorel() +
         "\n";
}

}  // namespace vorel
