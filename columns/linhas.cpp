/*
 * Turns compact task records into the text lines of the columns file, with worker threads
 * formatting beside the thread that finds the columns. Entregar queues a filled block under a
 * sequence number; a worker in Trabalhar takes it, Formatar replays its records into the worker's
 * own buffer, and the text is written when the block's turn comes, so lines keep the order of the
 * search. The queue, the free list, the turn and the first failure are shared under trava_. A
 * worker's failure reaches the caller as an exception from its next Entregar or Concluir, and
 * Concluir must return before the file is rewound or closed.
 */
#include "columns/linhas.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "columns/regras.h"
#include "common/erro.h"

namespace vorel {
namespace {

// The two digits of v, from 0 to 99, start at offset 2 * v: 37 is read at 74.
constexpr char Pares[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal text of n at p, as "%d" writes it; returns the end. Column fields are short.
[[gnu::always_inline]] inline char* Decimal(char* p, int32_t n) {
  const auto u = static_cast<uint32_t>(n);
  // Eleven characters hold the longest value, -2147483648, so to_chars cannot run out of room.
  if (n < 0 || u >= 10000) return std::to_chars(p, p + 11, n).ptr;
  if (u < 10) {
    *p = static_cast<char>('0' + u);
    return p + 1;
  }
  if (u < 100) {
    std::memcpy(p, Pares + 2 * u, 2);
    return p + 2;
  }
  if (u < 1000) {
    *p = static_cast<char>('0' + u / 100);
    std::memcpy(p + 1, Pares + 2 * (u % 100), 2);
    return p + 3;
  }
  // Two digits at a time: 1234 gives pair 12, then pair 34.
  std::memcpy(p, Pares + 2 * (u / 100), 2);
  std::memcpy(p + 2, Pares + 2 * (u % 100), 2);
  return p + 4;
}

// The longest line, with the padding of its fixed-size copies.
constexpr size_t MaiorLinha(size_t tarefas) { return 5 * 12 + 16 * (tarefas + 2) + 32 + 2; }

}  // namespace

TLinhasColunas::TLinhasColunas(const std::vector<TTarefa>& lista, size_t max_tarefas,
                               TArquivo* arquivo, unsigned formatadores, TConsole console)
    : lista_(lista),
      arquivo_(arquivo),
      console_(console),
      fragmentos_(lista.size()),
      duracoes_(lista.size()),
      max_tarefas_(max_tarefas) {
  // Each task's text is made once, a space and its number from 1: index 11 gives " 12", Tamanho 3.
  for (size_t i = 0; i < lista.size(); ++i) {
    TFragmento& f = fragmentos_[i];
    f.Texto[0] = ' ';
    const auto fim = std::to_chars(f.Texto + 1, f.Texto + sizeof f.Texto, i + 1).ptr;
    f.Tamanho = static_cast<uint32_t>(fim - f.Texto);
    duracoes_[i] = lista[i].Fim - lista[i].Inicio;
  }
  // Formatting is the heavier half: up to three workers beside the search (more measured no
  // faster), one on a two-core machine.
  if (formatadores == 0) formatadores = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
  // One block filling, one per worker, and one waiting its turn.
  for (unsigned i = 0; i < formatadores + 2; ++i) {
    auto bloco = std::make_unique<TBloco>();
    bloco->Dados.reset(new char[TamanhoBlocoRegistros]);  // not zeroed: touched as it fills
    livres_.push_back(bloco.get());
    blocos_.push_back(std::move(bloco));
  }
  atual_ = livres_.back();
  livres_.pop_back();
  try {
    for (unsigned i = 0; i < formatadores; ++i) {
      auto f = std::make_unique<TFormatador>();
      f->Cadeia.resize(max_tarefas + 1);
      // Larger than the text itself, because fragments are copied in at full size and
      // EscreverColuna reads 32 bytes at a time.
      f->Texto.resize(16 * (max_tarefas + 2));
      formatadores_.push_back(std::move(f));
      // The worker is in the list before its thread starts, so Parar can join it; the pointer
      // stays good when the vector grows, since the object is on the heap.
      TFormatador* p = formatadores_.back().get();
      p->Linha = std::thread([this, p] { Trabalhar(*p); });
    }
  } catch (...) {
    Parar();  // the workers already started must not outlive a writer that never was
    throw;
  }
}

// Blocks the caller while no block is free, which bounds the memory in use when the search outruns
// the workers.
void TLinhasColunas::Entregar() {
  std::unique_lock trava(trava_);
  if (falha_) std::rethrow_exception(falha_);
  sinal_.wait(trava, [this] { return !livres_.empty() || falha_; });
  if (falha_) std::rethrow_exception(falha_);
  atual_->Usado = usado_;
  // Numbered and queued under one lock, so blocks leave the queue in sequence order. The oldest
  // unwritten block is then never behind a later one that waits for its turn.
  atual_->Sequencia = entregues_++;
  cheios_.push_back(atual_);
  atual_ = livres_.back();
  livres_.pop_back();
  usado_ = 0;
  trava.unlock();
  sinal_.notify_all();
}

void TLinhasColunas::Concluir() {
  if (usado_ > 0) Entregar();
  std::unique_lock trava(trava_);
  sinal_.wait(trava, [this] { return proximo_a_escrever_ == entregues_ || falha_; });
  if (falha_) std::rethrow_exception(falha_);
}

// Drops blocks still queued or waiting their turn. Calling it again is harmless, as joined threads
// are no longer joinable.
void TLinhasColunas::Parar() noexcept {
  {
    std::lock_guard trava(trava_);
    parar_ = true;
  }
  sinal_.notify_all();
  for (auto& f : formatadores_)
    if (f->Linha.joinable()) f->Linha.join();
}

void TLinhasColunas::Falhou(std::exception_ptr falha) {
  std::lock_guard trava(trava_);
  if (!falha_) falha_ = falha;
}

void TLinhasColunas::Trabalhar(TFormatador& f) {
  for (;;) {
    TBloco* bloco = nullptr;
    {
      std::unique_lock trava(trava_);
      sinal_.wait(trava, [this] { return primeiro_cheio_ < cheios_.size() || parar_; });
      if (parar_) return;
      bloco = cheios_[primeiro_cheio_++];
      if (primeiro_cheio_ == cheios_.size()) {
        cheios_.clear();
        primeiro_cheio_ = 0;
      }
    }
    bool formatado = true;
    try {
      Formatar(f, *bloco);
    } catch (...) {
      Falhou(std::current_exception());
      formatado = false;
    }
    {
      // Blocks are written strictly in the order they were reported.
      std::unique_lock trava(trava_);
      sinal_.wait(trava, [&] { return proximo_a_escrever_ == bloco->Sequencia || parar_; });
      if (parar_) return;
      // After a failure no later block is written, which would leave a gap in the file.
      formatado = formatado && !falha_;
    }
    if (formatado) {
      try {
        // Done without the lock: only the worker whose block has the turn gets here, so output is
        // never interleaved.
        if (!f.Eco.empty()) console_.Exibir(f.Eco);
        if (arquivo_) arquivo_->EscreverBloco({f.Saida.get(), f.SaidaUsada});
      } catch (...) {
        Falhou(std::current_exception());
      }
    }
    {
      std::lock_guard trava(trava_);
      // The turn advances after a failure too, or the workers holding later blocks would wait
      // forever.
      ++proximo_a_escrever_;
      livres_.push_back(bloco);
    }
    sinal_.notify_all();
  }
}

// Consecutive chains share their prefix: after 4, 9, 20, the chain 4, 9, 31 needs only a record
// for position 2, which builds on the totals kept at position 1. Those totals must come from the
// same block, since the worker's previous block need not be the one before it.
void TLinhasColunas::Formatar(TFormatador& f, const TBloco& bloco) {
  f.SaidaUsada = 0;
  f.Eco.clear();
  const char* r = bloco.Dados.get();
  const char* const fim = r + bloco.Usado;
  while (r < fim) {
    uint32_t registro[3];
    // Two words first, the length of a task record: reading three could pass the end of the block.
    std::memcpy(registro, r, 2 * sizeof(uint32_t));
    if (registro[0] == MarcaEstado) {
      std::memcpy(registro, r, sizeof registro);
      r += sizeof registro;
      f.Proxima = static_cast<int32_t>(registro[1]);
      f.Garagem = static_cast<int32_t>(registro[2]);
      continue;
    }
    r += 2 * sizeof(uint32_t);
    // The task at a position of the chain, with the totals up to it.
    const uint32_t posicao = registro[0] & 0xFFFF;
    const uint32_t tarefa = registro[1];
    f.Posicao = posicao;
    const TPosicao anterior = posicao == 0 ? TPosicao{0, 0, 0.0, 0} : f.Cadeia[posicao - 1];
    const TFragmento& fragmento = fragmentos_[tarefa];
    // Copies the whole fragment, padding included; FimTexto advances by Tamanho alone, so the next
    // task overwrites the padding.
    std::memcpy(f.Texto.data() + anterior.FimTexto, fragmento.Texto, sizeof fragmento.Texto);
    f.Cadeia[posicao] = {static_cast<int32_t>(tarefa), anterior.Custo + lista_[tarefa].Custo,
                         anterior.Trabalho + duracoes_[tarefa],
                         anterior.FimTexto + fragmento.Tamanho};
    if ((registro[0] & BitColuna) != 0) EscreverColuna(f, (registro[0] & BitEco) != 0);
  }
}

void TLinhasColunas::TextoDoNumero(TFormatador& f, int32_t numero) {
  if (numero != f.NumeroValor + 1 || numero <= 0) {
    f.NumeroTamanho =
        static_cast<uint32_t>(std::to_chars(f.Numero, f.Numero + 12, numero).ptr - f.Numero);
    f.NumeroValor = numero;
    return;
  }
  f.NumeroValor = numero;
  // Count up in place: carry through the trailing nines.
  uint32_t i = f.NumeroTamanho;
  while (i > 0 && f.Numero[i - 1] == '9') f.Numero[--i] = '0';
  // 1299 becomes 1200 in the loop and 1300 here; 999 becomes 000 and needs a new leading digit.
  if (i > 0) {
    ++f.Numero[i - 1];
  } else {
    std::memmove(f.Numero + 1, f.Numero, f.NumeroTamanho);
    f.Numero[0] = '1';
    ++f.NumeroTamanho;
  }
}

void TLinhasColunas::EscreverColuna(TFormatador& f, bool eco) {
  const TPosicao& ultima = f.Cadeia[f.Posicao];
  // Columns in a row take consecutive numbers; a state record is needed only to set another number
  // or depot.
  const int32_t numero = f.Proxima++;
  const TCustoDaColuna custo = CustoDaColuna(
      TSomasDaCadeia<TDateTime>{.Custo = ultima.Custo,
                                .Trabalho = ultima.Trabalho,
                                .Duracao = lista_[static_cast<size_t>(ultima.Tarefa)].Fim -
                                           lista_[static_cast<size_t>(f.Cadeia[0].Tarefa)].Inicio});

  // Fixed-size copies run inline; the room asked for leaves space for their padding.
  if (f.SaidaUsada + MaiorLinha(max_tarefas_) > f.SaidaCapacidade) {
    const size_t capacidade = std::max(2 * f.SaidaCapacidade, 8 * TamanhoBlocoRegistros);
    std::unique_ptr<char[]> maior(new char[capacidade]);
    if (f.SaidaUsada > 0) std::memcpy(maior.get(), f.Saida.get(), f.SaidaUsada);
    f.Saida = std::move(maior);
    f.SaidaCapacidade = capacidade;
  }
  char* const inicio = f.Saida.get() + f.SaidaUsada;
  TextoDoNumero(f, numero);
  // Copies the full array, but p moves past the real digits only, and the next fields overwrite
  // the rest.
  std::memcpy(inicio, f.Numero, sizeof f.Numero);
  char* p = inicio + f.NumeroTamanho;
  *p++ = ' ';
  p = Decimal(p, custo.Custo());
  *p++ = ' ';
  p = Decimal(p, f.Garagem);
  *p++ = ' ';
  p = Decimal(p, custo.MinutosTrabalho);
  *p++ = ' ';
  p = Decimal(p, static_cast<int32_t>(f.Posicao + 1));
  const uint32_t tamanho_texto = ultima.FimTexto;
  // A text of 40 bytes copies 64; the excess falls in the room MaiorLinha reserves and is
  // overwritten by what follows.
  for (uint32_t k = 0; k < tamanho_texto; k += 32) std::memcpy(p + k, f.Texto.data() + k, 32);
  p += tamanho_texto;
  *p++ = '\n';
  const auto tamanho = static_cast<size_t>(p - inicio);
  if (eco) {
    f.Eco.append(inicio, tamanho);
    f.Eco += '\n';
  }
  f.SaidaUsada += tamanho;
}

// Tasks are indices from 0, written from 1: number 7, cost 900, depot 1, 450 minutes and tasks {2,
// 7} give "7 900 1 450 2 3 8", without a line end.
std::string LinhaDaColuna(int32_t numero, int32_t custo, int32_t garagem, int32_t minutos_trabalho,
                          std::span<const int32_t> tarefas) {
  std::string linha = Formatar("%d %d %d %d %d", numero, custo, garagem, minutos_trabalho,
                               static_cast<int>(tarefas.size()));
  for (const int32_t t : tarefas) linha += Formatar(" %d", t + 1);
  return linha;
}

// Also stores the computed cost, work time and duration in c; Numero, Garagem and Sequencia must
// be set before the call.
std::string LinhaDaColuna(TColuna& c, const std::vector<TTarefa>& lista) {
  const TSomasDaCadeia<TDateTime> somas = SomasDaCadeia(c.Sequencia, lista);
  const TCustoDaColuna custo = CustoDaColuna(somas);
  c.Custo = custo.Custo();
  c.TempoTrabalho = somas.Trabalho;
  c.Duracao = somas.Duracao;
  return LinhaDaColuna(c.Numero, c.Custo, c.Garagem, custo.MinutosTrabalho, c.Sequencia);
}

}  // namespace vorel
