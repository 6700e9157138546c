// A pipeline stage: blocks of bytes filled on the calling thread are consumed, in order, on a
// worker thread, while the next block fills. A failure of the consumer comes back to the
// producer at its next handoff or at Concluir, so nothing after a failure is reported as done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace vorel {

// Threads that write fields on one cache line slow each other down on every write; the
// producer's fields, the shared ones and whatever surrounds the object (alignment rounds
// the size up to whole lines) are kept apart.
inline constexpr size_t LinhaDeCache = 128;

class alignas(LinhaDeCache) TEsteira {
 public:
  using TConsumidor = std::function<void(std::string_view)>;

  // Without `trabalhador`, each block is consumed on the calling thread when it is handed over.
  TEsteira(size_t tamanho_bloco, TConsumidor consumir, bool trabalhador = true);
  TEsteira(const TEsteira&) = delete;
  TEsteira& operator=(const TEsteira&) = delete;
  ~TEsteira() { Parar(); }

  // Room for at least n bytes (n <= the block size); fill it, then Avancar.
  char* Reservar(size_t n) {
    if (n > tamanho_ - usado_) Entregar();
    return atual_ + usado_;
  }
  void Avancar(size_t n) { usado_ += n; }
  size_t Usado() const { return usado_; }

  // Hands the filled block over and goes on with the other one.
  void Entregar();
  // Hands everything over and waits until it is consumed; without a worker yet, consumes on
  // the calling thread.
  void Concluir();
  // Stops the worker, dropping what was not consumed. Never throws.
  void Parar() noexcept;

 private:
  void Trabalhar();
  // Waits until the worker is idle; rethrows its failure.
  void Esperar();

  const size_t tamanho_;
  const bool com_trabalhador_;
  TConsumidor consumir_;
  std::unique_ptr<char[]> blocos_;  // two blocks
  char* atual_;
  size_t usado_ = 0;

  alignas(LinhaDeCache) std::mutex trava_;
  std::condition_variable sinal_;
  std::thread trabalhador_;
  const char* pendente_ = nullptr;
  size_t pendente_tamanho_ = 0;
  std::exception_ptr falha_;
  bool parar_ = false;
};

}  // namespace vorel
