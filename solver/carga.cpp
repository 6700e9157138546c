#include "solver/carga.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "common/erro.h"
#include "compress/gz.h"
#include "reader/leitura.h"
#include "solver/controle.h"
#include "solver/mapa.h"
#include "solver/memoria.h"
#include "solver/paralelo.h"

namespace vorel {
namespace {

// A column whose place in its stretch is a multiple of this is coded without the one before it, so
// decoding can start there.
constexpr int64_t Reinicio = TColunasCompactas::Reinicio;

// Every store built takes a number of its own, and Decodificar goes on from a scratch only when
// the number kept in it matches.
std::atomic<uint64_t> proximo_dono{1};

// Seven bits a byte, lowest first, the top bit set on all but the last: 300 becomes AC 02.
void EscreverVariavel(std::vector<uint8_t>& codigo, size_t v) {
  for (; v >= 0x80; v >>= 7) codigo.push_back(static_cast<uint8_t>(v | 0x80));
  codigo.push_back(static_cast<uint8_t>(v));
}

// The record of `atual` (ascending) after `anterior`: the rows it keeps of it, the rest as
// steps. With `reiniciar` it keeps none.
void Codificar(std::vector<uint8_t>& codigo, const std::vector<uint16_t>& anterior,
               const std::vector<uint16_t>& atual, bool reiniciar) {
  // Stays 0 on a restart, which is what makes that record readable on its own.
  size_t manter = 0;
  if (!reiniciar)
    while (manter < anterior.size() && manter < atual.size() && anterior[manter] == atual[manter])
      ++manter;
  const size_t novas = atual.size() - manter;
  // One byte holds both counts, the kept ones in the high half: 3 kept and 2 new give 0x32. 15 and
  // 15 would give 0xFF, the mark of the long form, so that pair takes the long form too.
  if (manter <= 15 && novas <= 15 && (manter < 15 || novas < 15)) {
    codigo.push_back(static_cast<uint8_t>(manter << 4 | novas));
  } else {
    codigo.push_back(0xFF);
    EscreverVariavel(codigo, manter);
    EscreverVariavel(codigo, novas);
  }
  // With nothing kept, the unsigned wrap makes the first step the row itself: row 4 gives 4.
  uint32_t linha = manter > 0 ? atual[manter - 1] : UINT32_MAX;
  for (size_t i = manter; i < atual.size(); ++i) {
    // Rows rise strictly, so the gap less one is enough: 4, 5, 9 on a fresh record become 4, 0, 3.
    // Rows out of order would wrap here.
    const uint32_t d = atual[i] - linha - 1;
    // Steps up to 254 take one byte. From 255 on, 0xFF comes first and then the low and high
    // bytes: 300 is FF 2C 01.
    if (d < 0xFF) {
      codigo.push_back(static_cast<uint8_t>(d));
    } else {
      codigo.push_back(0xFF);
      codigo.push_back(static_cast<uint8_t>(d));
      codigo.push_back(static_cast<uint8_t>(d >> 8));
    }
    linha = atual[i];
  }
}

// The lines whose first byte lies in one stretch of the file, coded as the compact form codes
// them, over task indices (number - 1); the rows are known only when every stretch is read.
// ParaCadaItem, with memory that runs out on a worker thread ending the load on this one (on
// the worker it would end the program).
template <class F>
void EmParalelo(int fios, int64_t n, const F& fazer) {
  std::atomic<bool> sem_memoria{false};
  ParaCadaItem(fios, n, [&](int, int64_t i) {
    try {
      // After one failure the items not yet begun are skipped, since the exception below discards
      // the whole result.
      if (!sem_memoria) fazer(i);
    } catch (const std::bad_alloc&) {
      sem_memoria = true;
    }
  });
  if (sem_memoria) throw std::bad_alloc();
}

// One stretch of the file as the reader of the body cuts it.
struct TTrecho {
  const char* De = nullptr;
  const char* Ate = nullptr;
  std::vector<uint8_t> Presente;  // by task index: some column of the stretch holds it
  int64_t Linhas = 0;             // lines read, the faulty one included
  std::string Falha;              // empty when the stretch is sound
};

void LerTrecho(TTrecho& t, size_t i, const char* fim_arquivo, int32_t m,
               const TArquivoMapeado& mapa, TLeitorDeTrechos& leitor) {
  TLinhaDeColuna leitura;
  TColunaLida coluna;
  t.Presente.assign(static_cast<size_t>(m), 0);
  const char* p = t.De;
  const char* liberado = t.De;
  constexpr size_t Passo = size_t{32} << 20;
  // What the reader refuses is the fault of the line it was given.
  const auto entregar = [&t](const auto& fazer) {
    try {
      fazer();
      return true;
    } catch (const EVorel& e) {
      t.Falha = e.what();
      return false;
    }
  };
  while (p < t.Ate) {
    ++t.Linhas;
    const char* fim =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fim_arquivo - p)));
    if (fim == nullptr) {
      t.Falha = "arquivo truncado: a linha nao termina";
      return;
    }
    if (!leitura.Ler(p, fim, coluna)) {
      t.Falha = leitura.Falha();
      return;
    }
    for (const int32_t tarefa : coluna.Tarefas) {
      if (tarefa < 1 || tarefa > m) {
        t.Falha = Formatar("tarefa %d fora de 1 a %d", tarefa, m);
        return;
      }
      t.Presente[static_cast<size_t>(tarefa - 1)] = 1;
    }
    if (!entregar([&] { leitor.Coluna(i, coluna, leitura.Crescente()); })) return;
    p = fim + 1;
    if (static_cast<size_t>(p - liberado) > Passo) {
      mapa.Liberar(liberado, p);
      liberado = p;
    }
  }
  // The pages read are not needed again: without this the whole file stays resident.
  mapa.Liberar(liberado, t.Ate);
  entregar([&] { leitor.Lido(i); });
}

// Stretches of a few megabytes of [corpo, fim), each starting at a line's first byte: at least
// 64 a thread, so that a thread that ends early finds more.
std::vector<TTrecho> CortarEmTrechos(const char* corpo, const char* fim, int fios) {
  const size_t tamanho = static_cast<size_t>(fim - corpo);
  const size_t passo =
      std::max<size_t>(size_t{4} << 20, tamanho / (64 * static_cast<size_t>(fios)));
  std::vector<TTrecho> trechos;
  for (const char* p = corpo; p < fim;) {
    TTrecho t;
    t.De = p;
    const char* q = p + std::min(passo, static_cast<size_t>(fim - p));
    if (q < fim) {
      const char* n =
          static_cast<const char*>(std::memchr(q - 1, '\n', static_cast<size_t>(fim - (q - 1))));
      q = n == nullptr ? fim : n + 1;
    }
    t.Ate = q;
    trechos.push_back(std::move(t));
    p = q;
  }
  return trechos;
}

// The rows are the tasks some column holds, in task order: their task numbers go into
// `tarefa_da_linha`; the row of each task (by index) comes back.
std::vector<uint16_t> LinhasDasTarefas(const std::vector<TTrecho>& trechos, int32_t m,
                                       std::vector<int32_t>& tarefa_da_linha) {
  std::vector<uint8_t> presente(static_cast<size_t>(m), 0);
  for (const TTrecho& t : trechos)
    for (size_t k = 0; k < presente.size(); ++k) presente[k] |= t.Presente[k];
  std::vector<uint16_t> linha_da_tarefa(static_cast<size_t>(m), 0);
  for (int32_t t = 0; t < m; ++t)
    if (presente[static_cast<size_t>(t)]) {
      linha_da_tarefa[static_cast<size_t>(t)] = static_cast<uint16_t>(tarefa_da_linha.size());
      tarefa_da_linha.push_back(t + 1);
    }
  return linha_da_tarefa;
}

// One stretch's columns as the store holds them.
struct TBloco {
  std::vector<int32_t> Custo;
  std::vector<uint8_t> Codigo;
  std::vector<uint32_t> Reinicios;
  int64_t Entradas = 0;  // tasks in all its columns
  size_t Maior = 0;
  bool Crescente = true;                  // every column listed its tasks rising
  std::vector<uint16_t> Anterior, Atual;  // while it is read: the last column and this one
};

// The solver's reading of each stretch: its lines coded as the compact form codes them, over
// task indices (number - 1); the rows are known only when every stretch is read.
class TCodificacao final : public TLeitorDeTrechos {
 public:
  std::vector<TBloco> Blocos;

  void Trechos(const std::vector<TContagemDoTrecho>& trechos) override {
    Blocos.resize(trechos.size());
  }
  void Coluna(size_t trecho, const TColunaLida& coluna, bool crescente) override {
    TBloco& b = Blocos[trecho];
    b.Atual.clear();
    for (const int32_t t : coluna.Tarefas) b.Atual.push_back(static_cast<uint16_t>(t - 1));
    if (!crescente) {
      b.Crescente = false;
      std::sort(b.Atual.begin(), b.Atual.end());
    }
    const bool reiniciar = static_cast<int64_t>(b.Custo.size()) % Reinicio == 0;
    if (reiniciar) b.Reinicios.push_back(static_cast<uint32_t>(b.Codigo.size()));
    Codificar(b.Codigo, b.Anterior, b.Atual, reiniciar);
    std::swap(b.Anterior, b.Atual);
    b.Custo.push_back(coluna.Custo);
    b.Entradas += static_cast<int64_t>(coluna.Tarefas.size());
    b.Maior = std::max(b.Maior, coluna.Tarefas.size());
  }
  void Lido(size_t trecho) override {
    TBloco& b = Blocos[trecho];
    b.Anterior = {};
    b.Atual = {};
    if (b.Codigo.size() > UINT32_MAX)  // stretches are a few megabytes
      throw EVorel("trecho grande demais para o resolvedor");
    b.Codigo.shrink_to_fit();
    b.Reinicios.shrink_to_fit();
  }
};

}  // namespace

// Builds a store from the stretches read, freeing each as it is taken.
class TMontagem {
 public:
  // Each worker writes only its own entry of trechos_ and its own range of custo_, both sized
  // beforehand, so no lock is needed. The caller must have checked that the costs span at most
  // 65535 from `menor`.
  static void Compacta(TColunasCompactas& c, std::vector<TBloco>& blocos,
                       const std::vector<int64_t>& base, const std::vector<uint16_t>& linha_da,
                       bool identidade, int32_t menor, int fios) {
    c.custo_base_ = menor;
    c.custo_.resize(static_cast<size_t>(c.colunas_));
    c.trechos_.resize(blocos.size());
    EmParalelo(fios, static_cast<int64_t>(blocos.size()), [&](int64_t k) {
      const size_t i = static_cast<size_t>(k);
      TBloco& b = blocos[i];
      TColunasCompactas::TTrecho& t = c.trechos_[i];
      t.Base = base[i];
      t.Fim = base[i] + static_cast<int64_t>(b.Custo.size());
      uint16_t* custo = c.custo_.data() + base[i];
      // Costs are kept as their distance from the lowest: with 1000 as the lowest, 1500 is stored
      // as 500.
      for (const int32_t v : b.Custo) *custo++ = static_cast<uint16_t>(v - menor);
      // Task index and row are the same number here, so the code moves over without being decoded.
      if (identidade) {
        t.Codigo = std::move(b.Codigo);
        t.Reinicios = std::move(b.Reinicios);
      } else {
        // Rows in place of task indices: the same order, smaller steps.
        std::vector<uint16_t> tarefas(std::max<size_t>(c.maior_, 1)), anterior, atual;
        const uint8_t* p = b.Codigo.data();
        for (size_t j = 0; j < b.Custo.size(); ++j) {
          // Registro moves `p` past the record. The same buffer is passed as previous column and
          // as output, so the rows kept are already in place.
          const size_t n = TColunasCompactas::Registro(p, tarefas.data(), tarefas.data());
          atual.clear();
          for (size_t r = 0; r < n; ++r) atual.push_back(linha_da[tarefas[r]]);
          const bool reiniciar = static_cast<int64_t>(j) % Reinicio == 0;
          // The new code may be shorter, so the old offsets no longer hold and are taken again.
          if (reiniciar) t.Reinicios.push_back(static_cast<uint32_t>(t.Codigo.size()));
          Codificar(t.Codigo, anterior, atual, reiniciar);
          std::swap(anterior, atual);
        }
        t.Codigo.shrink_to_fit();
        t.Reinicios.shrink_to_fit();
      }
      b = TBloco{};
    });
  }

  // The rows of all columns lie end to end in linhas_, and column j has those from inicio_[j] up
  // to inicio_[j + 1]. No cost limit applies here, since costs keep 32 bits.
  static void Larga(TColunasCompactas& c, std::vector<TBloco>& blocos,
                    const std::vector<int64_t>& base, const std::vector<int64_t>& base_entrada,
                    const std::vector<uint16_t>& linha_da, int fios) {
    c.larga_ = true;
    c.custo_largo_.resize(static_cast<size_t>(c.colunas_));
    c.inicio_.resize(static_cast<size_t>(c.colunas_) + 1);
    c.linhas_.resize(static_cast<size_t>(base_entrada.back()));
    // Workers write only where their columns start, so the end of the last column has to be set
    // here.
    c.inicio_.back() = c.linhas_.size();
    EmParalelo(fios, static_cast<int64_t>(blocos.size()), [&](int64_t k) {
      const size_t i = static_cast<size_t>(k);
      TBloco& b = blocos[i];
      std::copy(b.Custo.begin(), b.Custo.end(), c.custo_largo_.begin() + base[i]);
      std::vector<uint16_t> tarefas(std::max<size_t>(c.maior_, 1));
      const uint8_t* p = b.Codigo.data();
      // The entries of all earlier stretches come first, so each worker fills a range of its own.
      uint64_t e = static_cast<uint64_t>(base_entrada[i]);
      for (size_t j = 0; j < b.Custo.size(); ++j) {
        const size_t n = TColunasCompactas::Registro(p, tarefas.data(), tarefas.data());
        c.inicio_[static_cast<size_t>(base[i]) + j] = e;
        for (size_t r = 0; r < n; ++r) c.linhas_[e++] = linha_da[tarefas[r]];
      }
      b = TBloco{};
    });
  }
};

// Counts capacity rather than size, as that is the memory held; TarefaDaLinha is left out.
int64_t TColunasCompactas::Bytes() const {
  if (larga_)
    return static_cast<int64_t>(custo_largo_.capacity() * sizeof(int32_t) +
                                inicio_.capacity() * sizeof(uint64_t) +
                                linhas_.capacity() * sizeof(uint16_t));
  size_t b = custo_.capacity() * sizeof(uint16_t) + trechos_.capacity() * sizeof(TTrecho);
  for (const TTrecho& t : trechos_)
    b += t.Codigo.capacity() + t.Reinicios.capacity() * sizeof(uint32_t);
  return static_cast<int64_t>(b);
}

// Each call decodes a lot of columns beginning at j into `espaco`, laid out as a TLote, then Lote
// + 1 offsets, then the rows. The span returned points into that buffer, so the next decoding into
// it invalidates the span.
std::span<const uint16_t> TColunasCompactas::Decodificar(int64_t j,
                                                         std::vector<uint16_t>& espaco) const {
  // A buffer of another size was not prepared for this store, so it starts again with an empty
  // lot.
  if (espaco.size() != Tamanho()) {
    espaco.assign(Tamanho(), 0);
    const TLote vazio{};
    std::memcpy(espaco.data(), &vazio, sizeof vazio);
  }
  TLote k;
  // Copied out and back with memcpy, because a buffer of uint16_t may not be read as a TLote in
  // place.
  std::memcpy(&k, espaco.data(), sizeof k);
  uint16_t* const o = espaco.data() + Cabeca;
  uint16_t* const l = o + 2 * (Lote + 1);
  // Offsets have 32 bits but the buffer 16, so each takes two places, low half first: 70000 is
  // stored as 4464 and 1.
  const auto deslocamento = [o](size_t i) {
    return uint32_t{o[2 * i]} | uint32_t{o[2 * i + 1]} << 16;
  };
  const auto marcar = [o](size_t i, uint32_t d) {
    o[2 * i] = static_cast<uint16_t>(d);
    o[2 * i + 1] = static_cast<uint16_t>(d >> 16);
  };
  // The column before j: the last of the lot held, or rebuilt in place from the fresh record
  // at or before j.
  size_t n = 0;
  // In a scan in order, k.P already stands at j's record. That holds only within one stretch,
  // hence the test against k.Fim.
  if (k.Dono == dono_ && k.Quantas > 0 && j == k.Primeira + static_cast<int64_t>(k.Quantas) &&
      j < k.Fim) {
    const uint32_t de = deslocamento(k.Quantas - 1);
    n = deslocamento(k.Quantas) - de;
    // j's record may keep rows of the column before it, so that column moves to the front before
    // the rest of the lot is overwritten.
    std::copy(l + de, l + de + n, l);
  } else {
    // The last stretch whose Base is not above j. From the nearest restart at most Reinicio - 1
    // records are replayed, and none when j is a restart itself.
    const auto t = std::upper_bound(trechos_.begin(), trechos_.end(), j,
                                    [](int64_t c, const TTrecho& t) { return c < t.Base; }) -
                   1;
    const int64_t r = (j - t->Base) / Reinicio;
    k = TLote{dono_, 0, 0, t->Fim, t->Codigo.data() + t->Reinicios[static_cast<size_t>(r)]};
    for (int64_t c = t->Base + r * Reinicio; c < j; ++c) n = Registro(k.P, l, l);
  }
  // Then as many columns from j as the lot and the scratch hold.
  k.Primeira = j;
  k.Quantas = 0;
  const uint16_t* antes = l;
  uint32_t fim = static_cast<uint32_t>(n);
  // The column before j fills the first n places, so j's rows start at n.
  marcar(0, fim);
  // A lot ends when full, at the end of the stretch, whose code buffer ends there too, or when the
  // longest column might not fit. The return reads offset 1, so Tamanho() must leave room for at
  // least two columns of maior_ rows.
  while (k.Quantas < Lote && j + static_cast<int64_t>(k.Quantas) < k.Fim &&
         fim + maior_ <= Tamanho() - Cabeca - 2 * (Lote + 1)) {
    uint16_t* const destino = l + fim;
    // Unlike the replay above, each column goes after the one before it, so the whole lot stays
    // readable.
    fim += static_cast<uint32_t>(Registro(k.P, antes, destino));
    antes = destino;
    marcar(++k.Quantas, fim);
  }
  std::memcpy(espaco.data(), &k, sizeof k);
  return {l + deslocamento(0), l + deslocamento(1)};
}

void TColunasCompactas::TarefasDa(int64_t j, std::vector<int32_t>& tarefas) const {
  // Kept from call to call on each thread: a scan in order decodes one record per column.
  thread_local std::vector<uint16_t> espaco;
  tarefas.clear();
  for (const uint16_t l : LinhasDa(j, espaco)) tarefas.push_back(TarefaDaLinha[l]);
}

// Codes a column as LerBloco does, but over rows, which must come in rising order. The cost goes
// in after the restart test, which counts the columns already held.
void TPedacoDeColunas::Acrescentar(int32_t custo, std::span<const uint16_t> linhas) {
  const bool reiniciar = static_cast<int64_t>(custo_.size()) % Reinicio == 0;
  if (reiniciar) reinicios_.push_back(static_cast<uint32_t>(codigo_.size()));
  atual_.assign(linhas.begin(), linhas.end());
  Codificar(codigo_, anterior_, atual_, reiniciar);
  std::swap(anterior_, atual_);
  custo_.push_back(custo);
  maior_ = std::max(maior_, linhas.size());
  entradas_ += static_cast<int64_t>(linhas.size());
}

// Columns are numbered by the order of the pieces and, within each, by the order they were added.
// The pieces are emptied on the way.
TColunasCompactas MontarColunas(int32_t num_tarefas, std::vector<int32_t> tarefa_da_linha,
                                std::vector<TPedacoDeColunas>& pedacos, int fios) {
  TColunasCompactas c;
  c.NumTarefas = num_tarefas;
  c.TarefaDaLinha = std::move(tarefa_da_linha);
  // As the loader's stretches, coded over rows already: the rows map to themselves.
  std::vector<TBloco> blocos;
  std::vector<int64_t> base, base_entrada{0};
  int32_t menor = INT32_MAX, maior = INT32_MIN;
  for (TPedacoDeColunas& p : pedacos) {
    if (p.custo_.empty()) continue;
    // The same 32-bit limit on restart offsets as in LerBloco.
    if (p.codigo_.size() > UINT32_MAX) throw EVorel("trecho grande demais para o resolvedor");
    for (const int32_t v : p.custo_) {
      menor = std::min(menor, v);
      maior = std::max(maior, v);
    }
    TBloco b;
    b.Custo = std::move(p.custo_);
    b.Codigo = std::move(p.codigo_);
    b.Codigo.shrink_to_fit();
    b.Reinicios = std::move(p.reinicios_);
    b.Entradas = p.entradas_;
    b.Maior = p.maior_;
    base.push_back(c.colunas_);
    c.colunas_ += static_cast<int64_t>(b.Custo.size());
    base_entrada.push_back(base_entrada.back() + b.Entradas);
    c.maior_ = std::max(c.maior_, b.Maior);
    blocos.push_back(std::move(b));
    p = TPedacoDeColunas{};
  }
  // Only the wide form reads this map; the compact one takes the code as it is.
  std::vector<uint16_t> identidade(c.TarefaDaLinha.size());
  for (size_t l = 0; l < identidade.size(); ++l) identidade[l] = static_cast<uint16_t>(l);
  c.dono_ = proximo_dono++;
  // Widened to 64 bits, as the difference of two costs may overflow 32. Costs from -5 to 65530
  // still fit the compact form, and one of 65531 would not. Without columns the two bounds keep
  // their starting values and mean nothing.
  if (c.colunas_ > 0 && int64_t{maior} - menor > UINT16_MAX)
    TMontagem::Larga(c, blocos, base, base_entrada, identidade, fios);
  else
    TMontagem::Compacta(c, blocos, base, identidade, true, c.colunas_ > 0 ? menor : 0, fios);
  return c;
}

TCabecalhoDoArquivo LerCabecalhoDoArquivo(const std::string& nome) {
  TCabecalhoDoArquivo c;
  std::optional<int32_t> declaradas;
  {
    TLeitorColunas leitor(nome);
    c.LinhasDoCabecalho = leitor.Linha();
    declaradas = leitor.Cabecalho().NumColunas;
    c.Tarefas = leitor.Cabecalho().NumTarefas;
    c.LinhaGaragens = leitor.Cabecalho().LinhaGaragens;
  }
  if (!declaradas)
    throw EVorel(Formatar("%s: o numero de colunas esta em branco; o arquivo esta incompleto",
                          nome.c_str()));
  c.Colunas = *declaradas;
  if (c.Tarefas > 65'536)
    throw EVorel(
        Formatar("%s: %d tarefas; o resolvedor aceita ate 65536", nome.c_str(), c.Tarefas));
  return c;
}

TCorpoDoArquivo LerCorpoDoArquivo(const std::string& nome, const TCabecalhoDoArquivo& cabecalho,
                                  int fios, TLeitorDeTrechos& leitor,
                                  const std::function<bool()>& parar) {
  const TArquivoMapeado mapa(nome);
  const char* const fim = mapa.Dados() + mapa.Tamanho();
  const char* corpo = mapa.Dados();
  for (int64_t l = 0; l < cabecalho.LinhasDoCabecalho && corpo != nullptr && corpo < fim; ++l) {
    corpo = static_cast<const char*>(std::memchr(corpo, '\n', static_cast<size_t>(fim - corpo)));
    if (corpo != nullptr) ++corpo;
  }
  if (corpo == nullptr)
    throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", nome.c_str()));

  TCorpoDoArquivo lido;
  lido.Bytes = static_cast<int64_t>(mapa.Tamanho());
  std::vector<TTrecho> trechos = CortarEmTrechos(corpo, fim, fios);
  std::vector<TContagemDoTrecho> contagens(trechos.size());
  if (leitor.Contar())
    EmParalelo(fios, static_cast<int64_t>(trechos.size()), [&](int64_t i) {
      const TTrecho& t = trechos[static_cast<size_t>(i)];
      TContagemDoTrecho& c = contagens[static_cast<size_t>(i)];
      c.Linhas = std::count(t.De, t.Ate, '\n');
      c.Entradas = std::count(t.De, t.Ate, ' ') - 4 * c.Linhas;
      mapa.Liberar(t.De, t.Ate);
    });
  leitor.Trechos(contagens);
  // The first stretch of each thread is read whatever the clock: a small file is read whole,
  // and its counts are in the answer.
  std::atomic<bool> parado{false};
  EmParalelo(fios, static_cast<int64_t>(trechos.size()), [&](int64_t i) {
    if (i >= fios && (parado.load(std::memory_order_relaxed) || (parar && parar()))) {
      parado = true;
      return;
    }
    LerTrecho(trechos[static_cast<size_t>(i)], static_cast<size_t>(i), fim, cabecalho.Tarefas, mapa,
              leitor);
  });
  if (parado) {
    lido.Parado = true;
    return lido;
  }

  int64_t linha = cabecalho.LinhasDoCabecalho;
  lido.Base.resize(trechos.size());
  for (size_t i = 0; i < trechos.size(); ++i) {
    const TTrecho& t = trechos[i];
    if (!t.Falha.empty())
      throw EVorel(Formatar("%s, linha %lld: %s", nome.c_str(),
                            static_cast<long long>(linha + t.Linhas), t.Falha.c_str()));
    linha += t.Linhas;
    lido.Base[i] = lido.Colunas;
    lido.Colunas += t.Linhas;
  }
  if (lido.Colunas != cabecalho.Colunas)
    throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", nome.c_str(),
                          cabecalho.Colunas, static_cast<long long>(lido.Colunas)));
  lido.LinhaDaTarefa = LinhasDasTarefas(trechos, cabecalho.Tarefas, lido.TarefaDaLinha);
  return lido;
}

TColunasCompactas CarregarColunas(const std::string& nome, int fios, TFormaColunas forma,
                                  int64_t memoria, int64_t reserva, const TControle* controle) {
  // The store maps a plain file: a gzip columns file is decompressed into TMPDIR first, and
  // the messages name the file the caller gave.
  if (NomeComprimido(nome)) {
    const TDescomprimido texto(nome);
    const auto renomear = [&](const EVorel& e) {
      std::string mensagem = e.what();
      for (size_t i = 0; (i = mensagem.find(texto.Caminho(), i)) != std::string::npos;
           i += nome.size())
        mensagem.replace(i, texto.Caminho().size(), nome);
      return mensagem;
    };
    try {
      return CarregarColunas(texto.Caminho(), fios, forma, memoria, reserva, controle);
    } catch (const EMemoria& e) {
      throw EMemoria(renomear(e), e.Colunas, e.Bytes, e.Limite);
    } catch (const EVorel& e) {
      throw EVorel(renomear(e));
    }
  }
  const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(nome);
  TColunasCompactas c;
  c.NumTarefas = cabecalho.Tarefas;
  const int32_t m = c.NumTarefas;

  // Before the file is mapped, which counts against an address-space limit.
  if (struct stat st{}; stat(nome.c_str(), &st) == 0)
    ConferirMemoria(nome, cabecalho.Colunas, static_cast<int64_t>(st.st_size), fios, memoria, -1,
                    reserva);
  TCodificacao codificacao;
  TCorpoDoArquivo lido = LerCorpoDoArquivo(nome, cabecalho, fios, codificacao, [controle] {
    return controle != nullptr && controle->Parar();
  });
  if (lido.Parado) return TColunasCompactas();

  std::vector<TBloco>& blocos = codificacao.Blocos;
  const std::vector<int64_t>& base = lido.Base;
  std::vector<int64_t> base_entrada(blocos.size() + 1, 0);
  int32_t menor = INT32_MAX, maior = INT32_MIN;
  bool crescente = true;
  c.colunas_ = lido.Colunas;
  for (size_t i = 0; i < blocos.size(); ++i) {
    const TBloco& b = blocos[i];
    base_entrada[i + 1] = base_entrada[i] + b.Entradas;
    c.maior_ = std::max(c.maior_, b.Maior);
    crescente = crescente && b.Crescente;
    for (const int32_t v : b.Custo) {
      menor = std::min(menor, v);
      maior = std::max(maior, v);
    }
  }

  // The store's true size, now known: a file the estimate took for chains may need more.
  const bool larga = forma == TFormaColunas::Larga || !crescente ||
                     (c.colunas_ > 0 && int64_t{maior} - menor > UINT16_MAX);
  int64_t armazem = larga ? 12 * c.colunas_ + 2 * base_entrada.back() : 2 * c.colunas_;
  if (!larga)
    for (const TBloco& b : blocos)
      armazem += static_cast<int64_t>(b.Codigo.size() + 4 * b.Reinicios.size());
  ConferirMemoria(nome, c.colunas_, lido.Bytes, fios, memoria, armazem, reserva);

  c.TarefaDaLinha = std::move(lido.TarefaDaLinha);
  const std::vector<uint16_t>& linha_da_tarefa = lido.LinhaDaTarefa;

  c.dono_ = proximo_dono++;
  if (larga)
    TMontagem::Larga(c, blocos, base, base_entrada, linha_da_tarefa, fios);
  else
    TMontagem::Compacta(c, blocos, base, linha_da_tarefa, c.NumLinhas() == m, menor, fios);
  return c;
}

}  // namespace vorel
