/*
 * Turns a columns file into an MPS model with one binary variable per column and one row per task
 * held. The file is read twice: the first pass finds the rows, which MPS wants before the columns,
 * and the second streams the columns out without keeping them. Output goes through a temporary
 * that takes its final name only at the end.
 */
#include "export/mps.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "compress/gz.h"
#include "export/modelo.h"
#include "reader/leitura.h"

namespace vorel {
namespace {

// One entry in fixed MPS fields (name in columns 5-12, row in 15-22, value from 25): valid
// free MPS too, and still readable in free form once names pass eight characters. Written
// straight into the file's block: a model has one entry per task of every column.
template <class TSaida>
void Entrada(TSaida& saida, std::string_view coluna, std::string_view linha, int64_t valor) {
  // An upper bound, since both names may be padded: "C1" and "CUSTO" reserve 56 bytes, and with
  // the value 12 use 27. Only the bytes used are advanced over.
  char* const inicio = saida.Reservar(4 + coluna.size() + linha.size() + 2 * 8 + 4 + 24 + 1);
  char* p = inicio;
  const auto campo = [&p](std::string_view texto) {
    std::memcpy(p, texto.data(), texto.size());
    p += texto.size();
    // A name of eight characters or more gets no padding; the two spaces after the field still
    // separate it.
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

// "dados/colunas.txt.gz" gives "colunas". A dot in first place is kept, so ".txt" stays whole.
std::string NomeDoModelo(const std::string& colunas) {
  std::string nome = colunas.substr(colunas.find_last_of('/') + 1);
  if (NomeComprimido(nome)) nome.resize(nome.size() - 3);
  if (const size_t ponto = nome.rfind('.'); ponto != std::string::npos && ponto > 0)
    nome.resize(ponto);
  // A blank would split the name in free MPS. The unsigned cast keeps bytes above 127 from
  // counting as control characters.
  for (char& c : nome)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') c = '_';
  return nome.empty() ? "VOREL" : nome;
}

namespace {

// TSaida: TArquivo, or TArquivoGz for a name ending in ".gz".
template <class TSaida>
TExportacao Escrever(const TModeloColunas& modelo, const std::string& mps, bool cobertura) {
  TReleitura releitura(modelo);
  TSaidaTemporaria destino(mps);
  TSaida saida;
  saida.Abrir(destino);
  char linha[16] = {'T'};
  // The view points into the shared buffer, so it holds only until the next call.
  const auto nome = [&linha](int32_t t) {
    return std::string_view(
        linha, static_cast<size_t>(std::to_chars(linha + 1, linha + 16, t).ptr - linha));
  };
  saida.Escrever("NAME          " + NomeDoModelo(modelo.Arquivo) + "\nROWS\n N  CUSTO\n");
  // With cobertura a task may be covered more than once (>= 1); otherwise exactly once (= 1).
  const char* tipo = cobertura ? " G  " : " E  ";
  modelo.Tarefas.ParaCada([&](int32_t t) {
    saida.Escrever(tipo);
    saida.Escrever(nome(t));
    saida.Escrever("\n");
  });
  saida.Escrever("COLUMNS\n");
  TColunaLida c;
  int64_t n = 0;
  char coluna[24] = {'C'};
  while (releitura.Proxima(c)) {
    ++n;
    const std::string_view nome_coluna(
        coluna, static_cast<size_t>(std::to_chars(coluna + 1, coluna + 24, n).ptr - coluna));
    Entrada(saida, nome_coluna, "CUSTO", c.Custo);
    for (const int32_t t : c.Tarefas) Entrada(saida, nome_coluna, nome(t), 1);
  }
  saida.Escrever("RHS\n");
  modelo.Tarefas.ParaCada([&](int32_t t) { Entrada(saida, "RHS", nome(t), 1); });
  saida.Escrever("BOUNDS\n");
  // Column names are rebuilt by counting, matching the numbering used above.
  for (int64_t j = 1; j <= n; ++j)
    saida.Escrever(Formatar(" BV BND       C%lld\n", static_cast<long long>(j)));
  saida.Escrever("ENDATA\n");
  // The file must be closed before the rename; an exception up to here leaves an earlier file at
  // the destination untouched.
  saida.Fechar();
  destino.Concluir();
  return {n, modelo.Tarefas.Quantas()};
}

}  // namespace

TExportacao ExportarMps(const std::string& colunas, const std::string& mps, bool cobertura) {
  const TModeloColunas modelo = LerModelo(colunas);
  return NomeComprimido(mps) ? Escrever<TArquivoGz>(modelo, mps, cobertura)
                             : Escrever<TArquivo>(modelo, mps, cobertura);
}

}  // namespace vorel
