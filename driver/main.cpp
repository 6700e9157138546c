/*
 * Hands the configured percentage and file name to Executar, whose result becomes the exit status.
 */
#include "driver/execucao.h"

int main() { return vorel::Executar(VOREL_PERCENTUAL_ACEITE, VOREL_ARQUIVO_COLUNAS); }
