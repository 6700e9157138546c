// Column lines. The search reports each accepted column as a compact record (the chain
// positions that changed since the last one, the number, the depot); worker threads price the
// columns and format their lines ("%d %d %d %d %d" and the task numbers), a block of records
// each, and write the blocks' text to the columns file and the console echo strictly in the
// order reported. The search thus pays only for the search, and the bytes are the same
// whatever the timing of the threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/arquivo.h"
#include "common/datahora.h"
#include "tasks/tarefas.h"

namespace vorel {

// One column, built, priced and written in one go; nothing keeps it afterwards.
struct TColuna {
  int32_t Numero = 0;
  int32_t Custo = 0;  // CustoDaColuna (columns/regras.h)
  int32_t Garagem = 0;
  TDateTime TempoTrabalho = 0;         // sum of the tasks' Fim - Inicio, in chain order
  TDateTime Duracao = 0;               // Fim of the last task - Inicio of the first
  std::span<const int32_t> Sequencia;  // task indices, in chain order
};

// A column's line without its line end, its fields given; the plain form, one printf-style
// format per field.
std::string LinhaDaColuna(int32_t numero, int32_t custo, int32_t garagem, int32_t minutos_trabalho,
                          std::span<const int32_t> tarefas);

// Prices `c` from its tasks in `lista` (its Custo, TempoTrabalho and Duracao) and gives its
// line, as above.
std::string LinhaDaColuna(TColuna& c, const std::vector<TTarefa>& lista);

// Threads that write fields on one cache line slow each other down on every write.
inline constexpr size_t LinhaDeCache = 128;

class TLinhasColunas {
 public:
  // Lines go to `arquivo` when it is not null; echoed columns go to `console`. `lista` must
  // outlive the writer; chains hold at most `max_tarefas` tasks. `formatadores` worker
  // threads (0: as the machine's cores allow).
  TLinhasColunas(const std::vector<TTarefa>& lista, size_t max_tarefas, TArquivo* arquivo,
                 unsigned formatadores = 0, TConsole console = {});
  ~TLinhasColunas() { Parar(); }
  TLinhasColunas(const TLinhasColunas&) = delete;
  TLinhasColunas& operator=(const TLinhasColunas&) = delete;

  // The chain `cadeia` is column `numero` of depot `garagem`; its first `iguais` positions
  // are those of the last column reported. `eco`: also print its line and an empty line on
  // the writer's console. Rethrows a failure of the writing met so far.
  void Coluna(std::span<const int32_t> cadeia, size_t iguais, int32_t numero, int32_t garagem,
              bool eco) {
    const size_t n = cadeia.size();
    if (usado_ + (n + 2) * 2 * sizeof(uint32_t) > TamanhoBlocoRegistros) Entregar();
    char* p = atual_->Dados.get() + usado_;
    // A block starts with the whole chain and the numbering, so that any worker can take it
    // up; within a block, numbers run on and the depot changes only between searches.
    const bool novo = usado_ == 0;
    if (novo || numero != proximo_numero_ || garagem != garagem_) {
      const uint32_t estado[3] = {MarcaEstado, static_cast<uint32_t>(numero),
                                  static_cast<uint32_t>(garagem)};
      std::memcpy(p, estado, sizeof estado);
      p += sizeof estado;
    }
    for (size_t k = novo ? 0 : iguais; k + 1 < n; ++k) {
      const uint32_t posicao[2] = {static_cast<uint32_t>(k), static_cast<uint32_t>(cadeia[k])};
      std::memcpy(p, posicao, sizeof posicao);
      p += sizeof posicao;
    }
    const uint32_t coluna[2] = {BitColuna | (eco ? BitEco : 0u) | static_cast<uint32_t>(n - 1),
                                static_cast<uint32_t>(cadeia[n - 1])};
    std::memcpy(p, coluna, sizeof coluna);
    usado_ = static_cast<size_t>(p + sizeof coluna - atual_->Dados.get());
    proximo_numero_ = numero + 1;
    garagem_ = garagem;
  }

  // Every reported line is written; rethrows a failure of the writing.
  void Concluir();
  // Stops the workers, dropping what is not written. Never throws.
  void Parar() noexcept;

  // The longest chain a column may have (positions are kept in 16 bits).
  static constexpr size_t MaximoTarefas = 2048;

 private:
  // Records, of 32-bit words: (position, task) puts a task on the chain; (BitColuna |
  // position, task) does so and makes the chain the next column; (MarcaEstado, number, depot)
  // sets the number of the next column and the depot. Positions are below MaximoTarefas.
  static constexpr uint32_t BitColuna = 0x80000000;
  static constexpr uint32_t BitEco = 0x40000000;
  static constexpr uint32_t MarcaEstado = 0xFFFFFFFF;
  static constexpr size_t TamanhoBlocoRegistros = size_t{1} << 17;
  static_assert((MaximoTarefas + 2) * 2 * sizeof(uint32_t) <= TamanhoBlocoRegistros,
                "the records of the longest chain fit a block");

  struct TFragmento {
    char Texto[16];  // " <task number>", padded, copied whole
    uint32_t Tamanho;
  };

  // The chain up to a position: its sums taken in chain order, one task at a time, as
  // SomarCadeia (columns/regras.h) takes them.
  struct TPosicao {
    int32_t Tarefa;
    int32_t Custo;
    TDateTime Trabalho;
    uint32_t FimTexto;  // end of the task numbers up to here in Texto
  };

  struct TBloco {
    std::unique_ptr<char[]> Dados;
    size_t Usado = 0;
    uint64_t Sequencia = 0;
  };

  // What one worker thread keeps; each on its own cache lines.
  struct alignas(LinhaDeCache) TFormatador {
    std::vector<TPosicao> Cadeia;
    uint32_t Posicao = 0;  // of the last task taken up
    std::vector<char> Texto;
    char Numero[16] = {};  // the last column number; consecutive numbers count up in place
    uint32_t NumeroTamanho = 0;
    int64_t NumeroValor = -2;
    int32_t Proxima = 0;  // number of the next column
    int32_t Garagem = 0;
    std::unique_ptr<char[]> Saida;  // the lines of the block at hand
    size_t SaidaCapacidade = 0;
    size_t SaidaUsada = 0;
    std::string Eco;
    std::thread Linha;
  };

  void Entregar();
  void Trabalhar(TFormatador& f);
  void Formatar(TFormatador& f, const TBloco& bloco);
  void EscreverColuna(TFormatador& f, bool eco);
  static void TextoDoNumero(TFormatador& f, int32_t numero);
  void Falhou(std::exception_ptr falha);

  // Read only once the workers run.
  const std::vector<TTarefa>& lista_;
  TArquivo* arquivo_;
  TConsole console_;
  std::vector<TFragmento> fragmentos_;  // by task index
  std::vector<TDateTime> duracoes_;     // Fim - Inicio, by task index
  size_t max_tarefas_;

  // The producer's.
  alignas(LinhaDeCache) TBloco* atual_ = nullptr;
  size_t usado_ = 0;
  int32_t proximo_numero_ = 0;
  int32_t garagem_ = 0;
  uint64_t entregues_ = 0;

  // Shared, under trava_.
  alignas(LinhaDeCache) std::mutex trava_;
  std::condition_variable sinal_;
  std::vector<std::unique_ptr<TBloco>> blocos_;
  std::vector<TBloco*> livres_;
  std::vector<TBloco*> cheios_;  // in order of Sequencia, taken from the front
  size_t primeiro_cheio_ = 0;
  uint64_t proximo_a_escrever_ = 0;
  std::exception_ptr falha_;
  bool parar_ = false;

  std::vector<std::unique_ptr<TFormatador>> formatadores_;
};

}  // namespace vorel
