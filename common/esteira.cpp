/*
 * Passes filled blocks from a producer to one worker through a single slot, pendente_, guarded by
 * trava_. Entregar waits for the slot to empty, publishes the current half of the buffer and moves
 * atual_ to the other half, so the producer does not overwrite bytes still being consumed.
 * Concluir hands over the rest and waits; Parar joins the worker and resets the state.
 */
#include "esteira.h"

namespace vorel {

TEsteira::TEsteira(size_t tamanho_bloco, TConsumidor consumir, bool trabalhador)
    : tamanho_(tamanho_bloco),
      com_trabalhador_(trabalhador),
      consumir_(std::move(consumir)),
      blocos_(std::make_unique<char[]>(2 * tamanho_bloco)),
      atual_(blocos_.get()) {}

void TEsteira::Trabalhar() {
  std::unique_lock trava(trava_);
  for (;;) {
    sinal_.wait(trava, [this] { return pendente_ != nullptr || parar_; });
    if (parar_) return;
    const std::string_view bloco(pendente_, pendente_tamanho_);
    trava.unlock();
    std::exception_ptr falha;
    try {
      consumir_(bloco);
    } catch (...) {
      falha = std::current_exception();
    }
    trava.lock();
    // Stored under the same lock that clears pendente_, so Esperar cannot see an idle worker and
    // miss its failure.
    if (falha && !falha_) falha_ = falha;
    pendente_ = nullptr;
    sinal_.notify_all();
  }
}

void TEsteira::Esperar() {
  std::unique_lock trava(trava_);
  sinal_.wait(trava, [this] { return pendente_ == nullptr; });
  // falha_ stays set, so later handoffs throw too until Parar clears it.
  if (falha_) std::rethrow_exception(falha_);
}

void TEsteira::Entregar() {
  if (usado_ == 0) return;
  if (!com_trabalhador_) {
    // The same block again, while it is still in this core's cache.
    const std::string_view bloco(atual_, usado_);
    // Emptied first, so a block whose consumer throws is not handed over again.
    usado_ = 0;
    consumir_(bloco);
    return;
  }
  if (!trabalhador_.joinable()) trabalhador_ = std::thread([this] { Trabalhar(); });
  Esperar();
  {
    std::lock_guard trava(trava_);
    pendente_ = atual_;
    pendente_tamanho_ = usado_;
  }
  sinal_.notify_all();
  atual_ = atual_ == blocos_.get() ? blocos_.get() + tamanho_ : blocos_.get();
  usado_ = 0;
}

void TEsteira::Concluir() {
  if (!trabalhador_.joinable()) {
    const std::string_view bloco(atual_, usado_);
    usado_ = 0;
    if (!bloco.empty()) consumir_(bloco);
    return;
  }
  Entregar();
  Esperar();
}

void TEsteira::Parar() noexcept {
  if (trabalhador_.joinable()) {
    {
      std::lock_guard trava(trava_);
      parar_ = true;
    }
    sinal_.notify_all();
    trabalhador_.join();
  }
  usado_ = 0;
  pendente_ = nullptr;
  parar_ = false;
  falha_ = nullptr;
}

}  // namespace vorel
