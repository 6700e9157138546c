// A columns file held compactly for solving. A row is a task that some column holds; rows
// follow the task order.
//
// The compact form codes each column against the one before it, as the generator writes them
// (a chain and then its extensions): how many rows it keeps of the previous column, then the
// steps from row to row of the rest, a byte each, and the cost as a 16-bit offset in an array
// of its own. Every 32nd column of a stretch starts afresh, so any column is a few records
// away; a scan in order decodes one record per column, continuing from the scratch the caller
// hands in. A file whose columns do not list their tasks rising, or whose costs span 65536 or
// more, is held in the wide form: a cost, an offset and two bytes per row for every column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "reader/leitura.h"
#include "solver/ajustes.h"

namespace vorel {

enum class TFormaColunas { Compacta, Larga };

class TColunasCompactas;
class TControle;

// What the header of a columns file says, checked as every reader of the solver checks it: the
// column count given (a blank count, an incomplete file, is refused) and at most 65 536 tasks.
struct TCabecalhoDoArquivo {
  int64_t LinhasDoCabecalho = 0;
  int32_t Colunas = 0;
  int32_t Tarefas = 0;
  std::string LinhaGaragens;  // line 3 as written
};
// Throws EVorel naming `nome`.
TCabecalhoDoArquivo LerCabecalhoDoArquivo(const std::string& nome);

// A stretch's lines and task entries, as one pass over its bytes counts them: exact when every
// line of it is sound (its fields one space apart), which the reading then tells.
struct TContagemDoTrecho {
  int64_t Linhas = 0;
  int64_t Entradas = 0;
};

// What a reader of a columns file's body keeps of its lines: the body is cut into stretches of
// whole lines of a few megabytes, read on several threads, each stretch by one thread in
// order. The one reader behind the solver's store and the Python module's arrays.
class TLeitorDeTrechos {
 public:
  virtual ~TLeitorDeTrechos() = default;
  // Whether the stretches are counted before any is read, in one more pass over the file: for
  // a reader that puts each column in its final place as it reads it.
  virtual bool Contar() const { return false; }
  // Once, before any line, with each stretch's counts (zero unless Contar()).
  virtual void Trechos(const std::vector<TContagemDoTrecho>& trechos) = 0;
  // A sound line of stretch `trecho` (its tasks as written, each from 1 to the header's count;
  // `crescente` when they rise). An EVorel thrown here is the line's fault.
  virtual void Coluna(size_t trecho, const TColunaLida& coluna, bool crescente) = 0;
  // The stretch has been read whole. An EVorel thrown here is its last line's fault.
  virtual void Lido(size_t /*trecho*/) {}
};

struct TCorpoDoArquivo {
  int64_t Bytes = 0;                    // the whole file's
  int64_t Colunas = 0;                  // the header's count, which the body holds
  std::vector<int64_t> Base;            // the first column of each stretch
  std::vector<int32_t> TarefaDaLinha;   // the rows: the tasks some column holds, ascending
  std::vector<uint16_t> LinhaDaTarefa;  // by task index (number - 1): its row
  bool Parado = false;                  // `parar` said stop: nothing else holds
};

// Reads the body of the plain columns file `nome`, whose header `cabecalho` is, on `fios`
// threads into `leitor`, with the checks and messages of the line reader (the line of every
// fault), task numbers within the header's count and the column count the header states.
// Once `parar` says stop, the stretches not yet begun past each thread's first are left.
// Throws EVorel, and std::bad_alloc when memory runs out on any thread.
TCorpoDoArquivo LerCorpoDoArquivo(const std::string& nome, const TCabecalhoDoArquivo& cabecalho,
                                  int fios, TLeitorDeTrechos& leitor,
                                  const std::function<bool()>& parar = {});

// Reads `nome` (a name ending in .gz decompressed into TMPDIR first)
// on `fios` threads with the checks and messages of the line reader (the line of
// every fault), plus task numbers within the header's count and the column count the header
// states; a blank count (an incomplete file) is refused. The compact form when the file allows
// it, unless `forma` asks for the wide one. A file whose solve cannot fit in `memoria` bytes
// (0: the default budget, see memoria.h) is refused before its columns are read. Throws EVorel,
// and std::bad_alloc when memory runs out all the same.
// `reserva` is the memory kept aside beyond the columns (memoria.h). Once `controle` says stop
// (the clock, an interruption), the stretches not yet begun past each thread's first are left
// and the store comes back empty, with no check of the count.
TColunasCompactas CarregarColunas(const std::string& nome, int fios,
                                  TFormaColunas forma = TFormaColunas::Compacta,
                                  int64_t memoria = 0, int64_t reserva = TAjustes{}.ReservaEmMemoria,
                                  const TControle* controle = nullptr);

// Chosen columns built into a store a piece at a time: each piece a run of columns in the
// order they are to have (rows ascending), so that threads may each fill pieces of their own
// stretch of a file; MontarColunas joins the pieces in order.
class TPedacoDeColunas {
 public:
  void Acrescentar(int32_t custo, std::span<const uint16_t> linhas);
  int64_t Colunas() const { return static_cast<int64_t>(custo_.size()); }

 private:
  friend TColunasCompactas MontarColunas(int32_t, std::vector<int32_t>,
                                         std::vector<TPedacoDeColunas>&, int);
  std::vector<int32_t> custo_;
  std::vector<uint8_t> codigo_;
  std::vector<uint32_t> reinicios_;
  std::vector<uint16_t> anterior_, atual_;
  size_t maior_ = 0;
  int64_t entradas_ = 0;
};

// The store of the columns of `pedacos`, in order, over the rows `tarefa_da_linha` (a file's
// rows, so that weights by task line up), of `num_tarefas` tasks: the compact form when the
// costs allow it, else the wide one. Each piece is freed as it is taken.
TColunasCompactas MontarColunas(int32_t num_tarefas, std::vector<int32_t> tarefa_da_linha,
                                std::vector<TPedacoDeColunas>& pedacos, int fios);

class TColunasCompactas {
 public:
  int32_t NumTarefas = 0;
  std::vector<int32_t> TarefaDaLinha;  // task number (from 1) of each row

  int64_t NumColunas() const { return colunas_; }
  int32_t NumLinhas() const { return static_cast<int32_t>(TarefaDaLinha.size()); }
  TFormaColunas Forma() const { return larga_ ? TFormaColunas::Larga : TFormaColunas::Compacta; }
  // Bytes held for the columns (rows, costs, offsets and index), not counting TarefaDaLinha.
  int64_t Bytes() const;
  int32_t CustoDa(int64_t j) const {
    const size_t i = static_cast<size_t>(j);
    return larga_ ? custo_largo_[i] : custo_base_ + custo_[i];
  }
  // The rows of column j, ascending. `espaco` is scratch the store may decode into, reused
  // from call to call; the span stays valid until the next call with the same scratch.
  std::span<const uint16_t> LinhasDa(int64_t j, std::vector<uint16_t>& espaco) const {
    if (larga_) {
      const size_t i = static_cast<size_t>(j);
      return {linhas_.data() + inicio_[i], linhas_.data() + inicio_[i + 1]};
    }
    // A scan in order finds its column among those decoded last, and stores nothing.
    if (espaco.size() == Tamanho()) [[likely]] {
      TLote k;
      std::memcpy(&k, espaco.data(), sizeof k);
      const uint64_t i = static_cast<uint64_t>(j - k.Primeira);
      if (k.Dono == dono_ && i < k.Quantas) [[likely]] {
        const uint16_t* const o = espaco.data() + Cabeca + 2 * i;
        const uint16_t* const l = espaco.data() + Cabeca + 2 * (Lote + 1);
        return {l + (uint32_t{o[0]} | uint32_t{o[1]} << 16),
                l + (uint32_t{o[2]} | uint32_t{o[3]} << 16)};
      }
    }
    return Decodificar(j, espaco);
  }
  // The task numbers of column j, into `tarefas` (reused).
  void TarefasDa(int64_t j, std::vector<int32_t>& tarefas) const;

  // Calls fazer(j, custo, linhas) for every column j in [de, ate), in order, `linhas` the rows
  // ascending. The fastest way through many columns: the store decodes as it goes, and the
  // caller's loop body is compiled into the decoding loop.
  template <class F>
  void ParaCadaColuna(int64_t de, int64_t ate, const F& fazer) const {
    if (de >= ate) return;
    if (larga_) {
      for (int64_t j = de; j < ate; ++j) {
        const size_t i = static_cast<size_t>(j);
        fazer(j, custo_largo_[i],
              std::span<const uint16_t>(linhas_.data() + inicio_[i],
                                        linhas_.data() + inicio_[i + 1]));
      }
      return;
    }
    thread_local std::vector<uint16_t> l;
    if (l.size() < maior_ + 1) l.resize(maior_ + 1);
    auto t = std::upper_bound(trechos_.begin(), trechos_.end(), de,
                              [](int64_t c, const TTrecho& t) { return c < t.Base; }) -
             1;
    int64_t j = t->Base + (de - t->Base) / Reinicio * Reinicio;
    const uint8_t* p =
        t->Codigo.data() + t->Reinicios[static_cast<size_t>((j - t->Base) / Reinicio)];
    for (; j < de; ++j) Registro(p, l.data(), l.data());
    for (;;) {
      const int64_t fim = std::min(ate, t->Fim);
      for (; j < fim; ++j) {
        const size_t n = Registro(p, l.data(), l.data());
        fazer(j, custo_base_ + custo_[static_cast<size_t>(j)],
              std::span<const uint16_t>(l.data(), n));
      }
      if (j >= ate || ++t == trechos_.end()) return;
      p = t->Codigo.data();
    }
  }

 private:
  friend class TMontagem;
  friend TColunasCompactas MontarColunas(int32_t, std::vector<int32_t>,
                                         std::vector<TPedacoDeColunas>&, int);
  friend TColunasCompactas CarregarColunas(const std::string&, int, TFormaColunas, int64_t, int64_t,
                                           const TControle*);

  // The scratch holds the columns decoded last, up to Lote of them: this at its front, then
  // Lote + 1 offsets (two words each) into the rows that follow.
  struct TLote {
    uint64_t Dono;     // the store they came from
    int64_t Primeira;  // the first column held
    uint64_t Quantas;  // how many
    int64_t Fim;       // the end of their stretch's columns
    const uint8_t* P;  // the record after the last one
  };
  static constexpr size_t Cabeca = sizeof(TLote) / sizeof(uint16_t);

 public:
  static constexpr int64_t Reinicio =
      32;  // every so many records of a stretch, one that keeps no row
 private:
  static constexpr size_t Lote = 64;
  size_t Tamanho() const { return Cabeca + 2 * (Lote + 1) + 3 * maior_ + 2048; }

  // The columns of one stretch of the file, coded one record after the other.
  struct TTrecho {
    int64_t Base = 0, Fim = 0;        // its columns are [Base, Fim)
    std::vector<uint8_t> Codigo;      // the records
    std::vector<uint32_t> Reinicios;  // the byte of every 32nd record, which keeps no row
  };

  // Decodes the record at `p`, the rows it keeps taken from `antes` (the previous column's),
  // into `l`, which may be `antes`; gives its number of rows and leaves `p` past the record.
  static size_t Registro(const uint8_t*& p, const uint16_t* antes, uint16_t* l) {
    size_t manter = 0, novas = 0;
    if (const unsigned h = *p++; h != 0xFF) {
      manter = h >> 4;
      novas = h & 15;
    } else {
      manter = LerVariavel(p);
      novas = LerVariavel(p);
    }
    if (l != antes) std::copy(antes, antes + manter, l);
    uint32_t linha = manter > 0 ? l[manter - 1] : UINT32_MAX;  // the first step starts from -1
    for (size_t i = manter; i < manter + novas; ++i) {
      uint32_t d = *p++;
      if (d == 0xFF) {
        d = uint32_t{p[0]} | uint32_t{p[1]} << 8;
        p += 2;
      }
      linha += d + 1;
      l[i] = static_cast<uint16_t>(linha);
    }
    return manter + novas;
  }
  static size_t LerVariavel(const uint8_t*& p) {
    size_t v = 0;
    for (int s = 0;; s += 7) {
      const uint8_t b = *p++;
      v |= size_t{b & 0x7Fu} << s;
      if (b < 0x80) return v;
    }
  }
  // Column j and those after it into the scratch, which may hold anything.
  std::span<const uint16_t> Decodificar(int64_t j, std::vector<uint16_t>& espaco) const;

  int64_t colunas_ = 0;
  bool larga_ = false;
  uint64_t dono_ = 0;  // tells this store's scratch from another's
  size_t maior_ = 0;   // the most rows of a column
  // Compact form.
  int32_t custo_base_ = 0;
  std::vector<uint16_t> custo_;
  std::vector<TTrecho> trechos_;
  // Wide form.
  std::vector<int32_t> custo_largo_;
  std::vector<uint64_t> inicio_;  // inicio_[j]..inicio_[j + 1] in linhas_
  std::vector<uint16_t> linhas_;
};

}  // namespace vorel
