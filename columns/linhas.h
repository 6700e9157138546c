// Column lines. The search reports, as compact records, each task it puts on the chain and each
// column it accepts; a worker thread keeps the chain with its running totals, prices every
// accepted column and writes its line ("%d %d %d %d %d" and the task numbers) to the columns
// file and the console echo, in the order reported. The search thus pays only for the search.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "arquivo.h"
#include "datahora.h"
#include "esteira.h"
#include "tarefas.h"

namespace vorel {

// One column, built, priced and written in one go; nothing keeps it afterwards.
struct TColuna {
  int32_t Numero = 0;
  int32_t Custo = 0;  // the tasks' costs + idle minutes / 100 + 800
  int32_t Garagem = 0;
  TDateTime TempoTrabalho = 0;  // sum of the tasks' Fim - Inicio, in chain order
  TDateTime Duracao = 0;        // Fim of the last task - Inicio of the first
  std::span<const int32_t> Sequencia;  // task indices, in chain order
};

// Prices `c` from its tasks in `lista` and gives its line, without the line end; the plain
// form, one printf-style format per field.
std::string LinhaDaColuna(TColuna& c, const std::vector<TTarefa>& lista);

class TLinhasColunas {
 public:
  // Lines go to `arquivo` when it is not null; echoed columns go to the console. `lista` must
  // outlive the writer; chains hold at most `max_tarefas` tasks.
  TLinhasColunas(const std::vector<TTarefa>& lista, size_t max_tarefas, TArquivo* arquivo);

  // The chain now holds `tarefa` at position `posicao` (0 for the start task), and nothing after.
  void Empilhar(uint32_t posicao, int32_t tarefa) {
    char* p = registros_.Reservar(2 * sizeof(uint32_t));
    const uint32_t r[2] = {posicao, static_cast<uint32_t>(tarefa)};
    std::memcpy(p, r, sizeof r);
    registros_.Avancar(sizeof r);
  }

  // As Empilhar, and the chain as it then stands is column `numero` of depot `garagem`.
  // `eco`: also print its line and an empty line on the console.
  void Coluna(uint32_t posicao, int32_t tarefa, int32_t numero, int32_t garagem, bool eco) {
    char* p = registros_.Reservar(5 * sizeof(uint32_t));
    const uint32_t r[5] = {eco ? MarcaEco : MarcaColuna, posicao, static_cast<uint32_t>(tarefa),
                           static_cast<uint32_t>(numero), static_cast<uint32_t>(garagem)};
    std::memcpy(p, r, sizeof r);
    registros_.Avancar(sizeof r);
  }

  // Every reported line is written; rethrows a failure of the writing.
  void Concluir() { registros_.Concluir(); }
  // Drops what is queued. Never throws.
  void Parar() noexcept { registros_.Parar(); }

  // The longest chain whose line fits a block of the columns file.
  static constexpr size_t MaximoTarefas = 2048;

 private:
  // Positions are below MaximoTarefas, so the two marks cannot be taken for one.
  static constexpr uint32_t MarcaColuna = 0xFFFFFFFE;
  static constexpr uint32_t MarcaEco = 0xFFFFFFFF;

  struct TFragmento {
    char Texto[16];  // " <task number>", padded, copied whole
    uint32_t Tamanho;
  };

  // The chain up to a position: sums are taken in chain order, as a column adds them.
  struct TPosicao {
    int32_t Tarefa;
    int32_t Custo;
    TDateTime Trabalho;
    uint32_t FimTexto;  // end of the task numbers up to here in texto_
  };

  void Consumir(std::string_view bloco);
  void Posicionar(uint32_t posicao, uint32_t tarefa);
  void TextoDoNumero(int32_t numero);
  void EscreverColuna(int32_t numero, int32_t garagem, bool eco);

  // Used by the worker thread, a cache line apart from the producer's queue.
  alignas(LinhaDeCache) const std::vector<TTarefa>& lista_;
  TArquivo* arquivo_;
  std::vector<TFragmento> fragmentos_;  // by task index
  std::vector<TDateTime> duracoes_;     // Fim - Inicio, by task index
  std::vector<TPosicao> cadeia_;
  uint32_t posicao_ = 0;     // of the last task reported
  std::vector<char> texto_;  // the chain's task numbers
  std::vector<char> linha_;  // a line when no file takes it
  // The last column number's text; consecutive numbers count up in place.
  char numero_[16] = {};
  uint32_t numero_tamanho_ = 0;
  int64_t numero_valor_ = -2;
  TEsteira registros_;
};

}  // namespace vorel
