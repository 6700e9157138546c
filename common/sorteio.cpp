#include "common/sorteio.h"

namespace vorel::detalhe {

std::mt19937 gerador;

}  // namespace vorel::detalhe
