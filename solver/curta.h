// A short reason why no partition exists, when three tasks give one: every column with b
// also holds a, every column with c also holds a, and no column holds both b and c. Covering
// b and c then takes two columns that both hold a, which a partition cannot have.
#pragma once

#include <optional>
#include <string>

#include "proof/provas.h"
#include "solver/carga.h"

namespace vorel {

struct TTrinca {
  int32_t A = 0, B = 0, C = 0;  // task numbers
};

// One scan of the columns; empty when no three tasks do (or the file has too many tasks).
std::optional<TTrinca> ProcurarTrinca(const TColunasCompactas& c, int fios);

// Its certificate: a weighs -1, b and c weigh 1.
TCertificado CertificadoDaTrinca(const TColunasCompactas& c, const TTrinca& t);

// The reason in words.
std::string DescreverTrinca(const TTrinca& t);

}  // namespace vorel
