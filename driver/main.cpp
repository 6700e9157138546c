#include "colunas.h"
#include "execucao.h"

namespace vorel {
extern const char* const NomeArquivoColunas = VOREL_ARQUIVO_COLUNAS;
}

int main() { return vorel::Executar(VOREL_PERCENTUAL_ACEITE); }
