// Arbitrary bytes through the columns-file reader: columns, or the reader's own message naming
// the input and a line it has, never anything else; no column repeats a task, and no column's
// task list is sized beyond the longest line read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/erro.h"
#include "reader/leitura.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  size_t maior = 0, atual = 0;
  long long linhas = 1;
  for (const char c : texto) {
    if (c == '\n') {
      ++linhas;
      atual = 0;
    } else {
      maior = std::max(maior, ++atual);
    }
  }
  std::istringstream entrada(texto);
  // Outside the try: a line refused half-way must not have sized the list either.
  vorel::TColunaLida c;
  try {
    vorel::TLeitorColunas leitor(entrada, "entrada");
    std::vector<int32_t> ordenadas;
    for (int64_t anterior = 3; leitor.Proxima(c); anterior = c.Linha) {
      if (c.Linha != anterior + 1) std::abort();
      if (c.Tarefas.capacity() > maior) std::abort();
      ordenadas = c.Tarefas;
      std::sort(ordenadas.begin(), ordenadas.end());
      if (std::adjacent_find(ordenadas.begin(), ordenadas.end()) != ordenadas.end()) std::abort();
    }
  } catch (const vorel::EVorel& e) {
    const std::string mensagem = e.what();
    const std::string prefixo = "entrada, linha ";
    if (mensagem.rfind(prefixo, 0) != 0) std::abort();
    char* fim = nullptr;
    const long long linha = std::strtoll(mensagem.c_str() + prefixo.size(), &fim, 10);
    if (linha < 1 || linha > linhas || std::string(fim).rfind(": ", 0) != 0) std::abort();
  }
  if (c.Tarefas.capacity() > maior) std::abort();
  return 0;
}
