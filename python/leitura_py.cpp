// A columns file into the arrays, through the solver's reader of a file's body
// (solver/carga.h): the same stretches, threads, line parser and messages.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "compress/gz.h"
#include "python/instancia_py.h"
#include "results/resultado.h"
#include "solver/carga.h"
#include "solver/paralelo.h"

namespace vorel {
namespace {

// The arrays filled in place as the stretches are read: the counts before the reading give
// each stretch its share of the columns and of the task entries, so that nothing is held
// twice. The entries hold task numbers until every stretch is read and the rows are known.
class TArranjosNoLugar final : public TLeitorDeTrechos {
 public:
  explicit TArranjosNoLugar(TArranjos& a) : a_(a) {}

  bool Contar() const override { return true; }
  void Trechos(const std::vector<TContagemDoTrecho>& trechos) override {
    int64_t colunas = 0, entradas = 0;
    for (const TContagemDoTrecho& t : trechos) {
      // A faulty stretch may count anything; its reading names the fault.
      partes_.push_back({colunas, colunas + std::max<int64_t>(t.Linhas, 0), entradas,
                         entradas + std::max<int64_t>(t.Entradas, 0)});
      colunas = partes_.back().FimColuna;
      entradas = partes_.back().FimEntrada;
    }
    if (entradas > std::numeric_limits<int32_t>::max())
      throw EVorel(Formatar("%lld tarefas nas colunas passam do limite de %d da matriz",
                            static_cast<long long>(entradas), std::numeric_limits<int32_t>::max()));
    const auto n = static_cast<size_t>(colunas);
    a_.Custos.Redimensionar(n);
    a_.Garagens.Redimensionar(n);
    a_.Minutos.Redimensionar(n);
    a_.Numeros.Redimensionar(n);
    a_.Inicio.Redimensionar(n + 1);
    a_.Inicio[0] = 0;
    a_.Linhas.Redimensionar(static_cast<size_t>(entradas));
  }
  void Coluna(size_t trecho, const TColunaLida& coluna, bool crescente) override {
    TParte& p = partes_[trecho];
    const auto tarefas = static_cast<int64_t>(coluna.Tarefas.size());
    // Beyond its share only in a stretch with a fault still to come, or a file that changed.
    if (p.Coluna == p.FimColuna || p.Entrada + tarefas > p.FimEntrada) {
      p.Excedida = true;
      return;
    }
    const auto j = static_cast<size_t>(p.Coluna++);
    a_.Custos[j] = coluna.Custo;
    a_.Garagens[j] = coluna.Garagem;
    a_.Minutos[j] = coluna.Minutos;
    a_.Numeros[j] = coluna.Numero;
    int32_t* const linhas = a_.Linhas.Dados() + p.Entrada;
    std::copy(coluna.Tarefas.begin(), coluna.Tarefas.end(), linhas);
    // Out of order: the reader accepts it (no task repeats); the matrix sorts it.
    if (!crescente) std::sort(linhas, linhas + tarefas);
    p.Entrada += tarefas;
    a_.Inicio[j + 1] = static_cast<int32_t>(p.Entrada);
  }
  void Lido(size_t trecho) override {
    const TParte& p = partes_[trecho];
    if (p.Excedida || p.Coluna != p.FimColuna || p.Entrada != p.FimEntrada)
      throw EVorel("o arquivo mudou durante a leitura");
  }

  // The entries from task numbers to rows, and the matrix's ones, each stretch on a thread.
  void Linhas(const TCorpoDoArquivo& corpo, int fios) {
    a_.Uns.Redimensionar(a_.Linhas.Tamanho());
    ParaCadaItem(fios, static_cast<int64_t>(partes_.size()), [&](int, int64_t k) {
      const TParte& p = partes_[static_cast<size_t>(k)];
      int32_t* const linhas = a_.Linhas.Dados();
      for (int64_t e = p.PrimeiraEntrada; e < p.FimEntrada; ++e)
        linhas[e] = corpo.LinhaDaTarefa[static_cast<size_t>(linhas[e] - 1)];
      std::memset(a_.Uns.Dados() + p.PrimeiraEntrada, 1,
                  static_cast<size_t>(p.FimEntrada - p.PrimeiraEntrada));
    });
    a_.Tarefas.Redimensionar(corpo.TarefaDaLinha.size());
    std::copy(corpo.TarefaDaLinha.begin(), corpo.TarefaDaLinha.end(), a_.Tarefas.Dados());
  }

 private:
  struct TParte {
    TParte(int64_t coluna, int64_t fim_coluna, int64_t entrada, int64_t fim_entrada)
        : Coluna(coluna),
          FimColuna(fim_coluna),
          PrimeiraEntrada(entrada),
          Entrada(entrada),
          FimEntrada(fim_entrada) {}
    int64_t Coluna, FimColuna;  // the next column to fill, and the end of the share
    int64_t PrimeiraEntrada, Entrada, FimEntrada;
    bool Excedida = false;
  };
  TArranjos& a_;
  std::vector<TParte> partes_;
};

TArranjos LerPlano(const std::string& caminho, int fios, const std::atomic<bool>& parar) {
  const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(caminho);
  TArranjos a;
  a.NumTarefas = cabecalho.Tarefas;
  a.LinhaGaragens = cabecalho.LinhaGaragens;
  TArranjosNoLugar leitor(a);
  const TCorpoDoArquivo corpo = LerCorpoDoArquivo(
      caminho, cabecalho, fios, leitor, [&parar] { return parar.load(std::memory_order_relaxed); });
  if (corpo.Parado) throw EInterrompido();
  leitor.Linhas(corpo, fios);
  return a;
}

// The card beside `caminho`, checked against the file, the tasks its columns hold included.
void LerFichaAoLado(const std::string& caminho, TArranjos& a) {
  const std::vector<int32_t> tarefas(a.Tarefas.Dados(), a.Tarefas.Dados() + a.Tarefas.Tamanho());
  std::lock_guard ocupado(GeradorOcupado());
  a.Ficha = FichaAoLado(caminho, &tarefas);
}

}  // namespace

TArranjos LerArranjos(const std::string& caminho, int fios, const std::atomic<bool>& parar) {
  if (!NomeComprimido(caminho)) {
    TArranjos a = LerPlano(caminho, fios, parar);
    LerFichaAoLado(caminho, a);
    return a;
  }
  // Read in pieces by position, which a gzip stream cannot give: its text goes to the
  // temporary folder first, and every message names the file the caller gave.
  const TDescomprimido texto(caminho);
  TArranjos a;
  try {
    a = LerPlano(texto.Caminho(), fios, parar);
  } catch (const EVorel& e) {
    throw EVorel(texto.NaMensagem(e.what()));
  }
  LerFichaAoLado(caminho, a);
  return a;
}

}  // namespace vorel
