// Which build this is: the one version number of the kit and the commit the sources came from,
// for --version, the JSON results, the cards and the report's footer.
#pragma once

#include <string>

namespace vorel {

// "1.1.0": raised with each release (CHANGELOG.md), set once in the top CMakeLists.txt.
const char* VersaoDoVorel();
// The full commit hash of the sources, with "-modificado" when the build had uncommitted
// changes to tracked files; "desconhecido" outside a git checkout.
const char* CommitDoVorel();
// The --version text of `programa`: "programa (vorel) 1.1.0\ncommit <hash>\n".
std::string TextoDaVersao(const char* programa);

}  // namespace vorel
