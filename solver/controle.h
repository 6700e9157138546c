// What every step of a solve shares: the clock, the time allowed, the interruption flag, the
// threads to use and the progress log on standard error.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace vorel {

class TControle {
 public:
  TControle(double tempo, const std::atomic<bool>* interromper, bool silencioso, int fios);
  double Decorrido() const;
  // Seconds left, or a large number without a time limit.
  double Restante() const;
  // The time ran out or an interruption arrived: the solve must end with what it knows.
  bool Parar() const { return Interrompido() || Esgotado(); }
  bool Interrompido() const { return interromper_ != nullptr && interromper_->load(); }
  bool Esgotado() const { return tempo_ > 0 && Decorrido() >= tempo_; }
  int Fios() const { return fios_; }
  [[gnu::format(printf, 2, 3)]] void Registrar(const char* formato, ...) const;

 private:
  std::chrono::steady_clock::time_point inicio_;
  double tempo_;
  const std::atomic<bool>* interromper_;
  bool silencioso_;
  int fios_;
};

}  // namespace vorel
