// The progress bar of a column run on a terminal: the share of the start pass searched, the
// columns, the bytes written and the time left, redrawn in place a few times a second from a
// thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "columns/colunas.h"

namespace vorel {

class TBarraDeProgresso {
 public:
  // Watches `colunas`, whose start pass has `candidatos` candidates, writing `arquivo`.
  TBarraDeProgresso(const TColunas& colunas, uint64_t candidatos, std::string arquivo);
  // Stops and clears the bar. Never throws.
  ~TBarraDeProgresso() { Encerrar(); }
  TBarraDeProgresso(const TBarraDeProgresso&) = delete;
  TBarraDeProgresso& operator=(const TBarraDeProgresso&) = delete;

  void Encerrar() noexcept;

  // The bar's text for these figures, without the carriage return.
  static std::string Linha(double parte, bool cobrindo, int64_t colunas, int64_t bytes,
                           double segundos);

 private:
  void Desenhar();

  const TColunas& colunas_;
  uint64_t candidatos_;
  std::string arquivo_;
  std::chrono::steady_clock::time_point inicio_;
  size_t largura_ = 0;  // of the last line drawn
  std::mutex trava_;
  std::condition_variable sinal_;
  bool parar_ = false;
  std::thread linha_;
};

// "77.1 MB", "1.80 GB": decimal units, as file sizes are usually shown.
std::string TextoDeBytes(double bytes);

// "1 503 325".
std::string TextoDeMilhares(int64_t n);

}  // namespace vorel
