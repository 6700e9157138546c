// A columns file whose solve does not fit in the memory budget, read in passes instead of held:
// the mapped file cut into stretches at line starts, each line parsed by the loader's own line
// parser on the solve's threads, each stretch's pages handed back once read, so that what stays
// resident is a pool of chosen columns and a few stretches.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "compress/gz.h"
#include "proof/provas.h"
#include "reader/leitura.h"
#include "solver/carga.h"
#include "solver/controle.h"
#include "solver/mapa.h"
#include "solver/precos.h"
#include "solver/paralelo.h"

namespace vorel {

class TArquivoEmFluxo {
 public:
  // Reads the header of `nome` (a .gz decompressed into TMPDIR first) and maps the file, to
  // be read in stretches of about `fatia` bytes (the pages a thread holds at a time); throws
  // EVorel with the loader's messages.
  TArquivoEmFluxo(const std::string& nome, int64_t fatia);

  // The first pass: every line checked as the loader checks it (the same messages, with the
  // line), the count against the header's, the rows (the tasks some column holds), and for
  // each row the `sementes` columns of least cost per task. False when the control stopped it.
  bool Levantar(const TControle& controle, int sementes);

  int64_t NumColunas() const { return colunas_; }
  int64_t Declaradas() const { return declaradas_; }  // the header's count
  int64_t LinhasDoCabecalho() const { return linhas_cabecalho_; }
  int32_t NumTarefas() const { return tarefas_; }
  int32_t NumLinhas() const { return static_cast<int32_t>(tarefa_da_linha_.size()); }
  const std::vector<int32_t>& TarefaDaLinha() const { return tarefa_da_linha_; }
  int32_t MenorCusto() const { return menor_custo_; }
  const std::vector<int64_t>& Sementes() const { return sementes_; }  // ascending
  int64_t Bytes() const { return static_cast<int64_t>(mapa_->Tamanho()); }
  int Passagens() const { return passagens_; }  // Levantar's among them
  int64_t NumFatias() const { return static_cast<int64_t>(fatias_.size()); }

  // Calls fazer(fio, fatia, j, custo, linhas) for every column j of the file (from 0), `linhas`
  // its rows ascending, on the control's threads: the stretches (`fatia`, 0 to NumFatias()) go
  // to the threads as they come, each read by one thread in file order. False when the control
  // stopped the pass (a stretch is not begun once it says stop). Only after Levantar.
  template <class F>
  bool Passar(const TControle& controle, const F& fazer) const {
    ++passagens_;
    const int fios = controle.Fios();
    std::vector<TLeitura> leituras(static_cast<size_t>(fios));
    std::atomic<bool> parar{false};
    std::exception_ptr falha;
    std::mutex guarda;
    ParaCadaItem(fios, static_cast<int64_t>(fatias_.size()), [&](int f, int64_t i) {
      if (parar.load(std::memory_order_relaxed)) return;
      if (controle.Parar()) {
        parar = true;
        return;
      }
      TLeitura& l = leituras[static_cast<size_t>(f)];
      const TFatia& fatia = fatias_[static_cast<size_t>(i)];
      try {
        int64_t j = fatia.Base;
        for (const char* p = fatia.De; p < fatia.Ate; ++j) {
          const char* fim = Linha(l, p, fatia.Ate);
          fazer(f, i, j, l.Coluna.Custo, std::span<const uint16_t>(l.Linhas));
          p = fim + 1;
        }
      } catch (...) {
        const std::lock_guard<std::mutex> trava(guarda);
        if (!falha) falha = std::current_exception();
        parar = true;
      }
      mapa_->Liberar(fatia.De, fatia.Ate);
    });
    if (falha) std::rethrow_exception(falha);
    return !parar;
  }

 private:
  struct TFatia {
    const char* De = nullptr;
    const char* Ate = nullptr;
    int64_t Base = 0;  // its first column
  };
  struct TLeitura {
    TLinhaDeColuna Leitor;
    TColunaLida Coluna;
    std::vector<uint16_t> Linhas;
  };
  // The line at `p` parsed into `l` (its rows ascending); gives its end. A line the first pass
  // took and this one refuses means the file changed under the solve.
  const char* Linha(TLeitura& l, const char* p, const char* ate) const;

  std::string nome_;
  std::unique_ptr<TDescomprimido> texto_;  // a .gz file's text
  std::unique_ptr<TArquivoMapeado> mapa_;
  int64_t linhas_cabecalho_ = 0;
  int32_t declaradas_ = 0;
  int32_t tarefas_ = 0;
  std::vector<TFatia> fatias_;
  int64_t colunas_ = 0;
  std::vector<int32_t> tarefa_da_linha_;
  std::vector<uint16_t> linha_da_tarefa_;
  int32_t menor_custo_ = 0;
  bool crescente_ = true;
  std::vector<int64_t> sementes_;
  mutable int passagens_ = 0;
};

// Some columns of a file held as a store of their own: its columns in file order, over the
// file's rows, and which file column each is, as one bit per file column with counts every 512
// bits (a pool of most of a large file would need 8 bytes a column as a list).
class TPiscina {
 public:
  TColunasCompactas Colunas;

  TPiscina() = default;
  explicit TPiscina(int64_t colunas_do_arquivo)
      : bits_(static_cast<size_t>((colunas_do_arquivo + 63) / 64)) {}
  // Safe from several threads at once.
  void Marcar(int64_t j) {
    bits_[static_cast<size_t>(j / 64)].fetch_or(uint64_t{1} << (j % 64), std::memory_order_relaxed);
  }
  // After the marks: the counts.
  void Contar();
  // The pool column of file column j, or -1.
  int64_t Indice(int64_t j) const;
  // The file column of pool column i.
  int64_t DoArquivo(int64_t i) const;
  // The file columns of the pool, ascending.
  std::vector<int64_t> Lista() const;

 private:
  uint64_t Palavra(size_t w) const { return bits_[w].load(std::memory_order_relaxed); }
  std::vector<std::atomic<uint64_t>> bits_;
  std::vector<int64_t> antes_;  // marks before every 8th word
};

// The pieces of a pool are built on the threads of a pass, each in its own heap, and freed
// on another: hands the freed pages back, or they stay resident beside the pool.
void DevolverMemoria();

// One pass: the pool of the file columns for which quer(j, custo, linhas) holds. Empty with
// `parado` set when the control stopped the pass.
template <class F>
TPiscina ExtrairPiscina(const TArquivoEmFluxo& a, const TControle& controle, const F& quer,
                        bool& parado) {
  // A piece of the store per stretch of the file, which one thread reads in order.
  std::vector<TPedacoDeColunas> pedacos(static_cast<size_t>(a.NumFatias()));
  TPiscina p(a.NumColunas());
  parado = !a.Passar(
      controle, [&](int, int64_t fatia, int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        if (!quer(j, custo, ls)) return;
        p.Marcar(j);
        pedacos[static_cast<size_t>(fatia)].Acrescentar(custo, ls);
      });
  if (parado) return TPiscina();
  p.Contar();
  p.Colunas = MontarColunas(a.NumTarefas(), a.TarefaDaLinha(), pedacos, controle.Fios());
  DevolverMemoria();
  return p;
}

// The pool with `novas` (numbered from 1) joined, in file order.
TPiscina Juntar(const TArquivoEmFluxo& a, const TPiscina& antes, std::vector<TColunaAchada>& novas,
                int fios);

}  // namespace vorel
