/*
 * Defines one string constant with external linkage, holding a file name.
 */
namespace vorel {
extern const char* const NomeArquivoColunas = "colunas_teste.txt";
}
