#include "mps.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "arquivo.h"
#include "erro.h"
#include "leitura.h"
#include "temporario.h"

namespace vorel {
namespace {

// One entry in fixed MPS fields (name in columns 5-12, row in 15-22, value from 25): valid
// free MPS too, and still readable in free form once names pass eight characters. Written
// straight into the file's block: a model has one entry per task of every column.
void Entrada(TArquivo& saida, std::string_view coluna, std::string_view linha, int64_t valor) {
  char* const inicio = saida.Reservar(4 + coluna.size() + linha.size() + 2 * 8 + 4 + 24 + 1);
  char* p = inicio;
  const auto campo = [&p](std::string_view texto) {
    std::memcpy(p, texto.data(), texto.size());
    p += texto.size();
    for (size_t i = texto.size(); i < 8; ++i) *p++ = ' ';
  };
  std::memcpy(p, "    ", 4);
  p += 4;
  campo(coluna);
  *p++ = ' ';
  *p++ = ' ';
  campo(linha);
  *p++ = ' ';
  *p++ = ' ';
  p = std::to_chars(p, p + 24, valor).ptr;
  *p++ = '\n';
  saida.Avancar(static_cast<size_t>(p - inicio));
}

}  // namespace

int64_t ExportarMps(const std::string& colunas, const std::string& mps, bool cobertura) {
  TLeitorColunas leitor(colunas);
  const TCabecalhoColunas& cabecalho = leitor.Cabecalho();
  if (!cabecalho.NumColunas)
    throw EVorel(Formatar("%s: o numero de colunas esta em branco; o arquivo esta incompleto",
                          colunas.c_str()));
  const int32_t m = cabecalho.NumTarefas;

  TSaidaTemporaria destino(mps);
  TArquivo saida;
  saida.Abrir(destino.Temporario(), "w");
  try {
    saida.Escrever("NAME          VOREL\nROWS\n N  CUSTO\n");
    const char* tipo = cobertura ? " G  T%d\n" : " E  T%d\n";
    for (int32_t t = 1; t <= m; ++t) saida.Escrever(Formatar(tipo, t));
    saida.Escrever("COLUMNS\n");
    std::vector<std::string> linhas(static_cast<size_t>(m) + 1);
    for (int32_t t = 1; t <= m; ++t) linhas[static_cast<size_t>(t)] = Formatar("T%d", t);
    TColunaLida c;
    int64_t n = 0;
    char nome[24] = {'C'};
    while (leitor.Proxima(c)) {
      ++n;
      const std::string_view coluna(
          nome, static_cast<size_t>(std::to_chars(nome + 1, nome + 24, n).ptr - nome));
      Entrada(saida, coluna, "CUSTO", c.Custo);
      for (const int32_t t : c.Tarefas) {
        if (t < 1 || t > m)
          throw EVorel(Formatar("%s, linha %lld: tarefa %d fora de 1 a %d", colunas.c_str(),
                                static_cast<long long>(c.Linha), t, m));
        Entrada(saida, coluna, linhas[static_cast<size_t>(t)], 1);
      }
    }
    if (n != *cabecalho.NumColunas)
      throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", colunas.c_str(),
                            *cabecalho.NumColunas, static_cast<long long>(n)));
    saida.Escrever("RHS\n");
    for (int32_t t = 1; t <= m; ++t) Entrada(saida, "RHS", linhas[static_cast<size_t>(t)], 1);
    saida.Escrever("BOUNDS\n");
    for (int64_t j = 1; j <= n; ++j)
      saida.Escrever(Formatar(" BV BND       C%lld\n", static_cast<long long>(j)));
    saida.Escrever("ENDATA\n");
    saida.Fechar();
    destino.Concluir();
    return n;
  } catch (...) {
    saida.Abandonar();
    throw;
  }
}

}  // namespace vorel
