/*
 * Draws a one-line progress bar on standard error from a thread of its own while the generator
 * runs elsewhere. The thread wakes on a timer, reads the generator's atomic counters and the
 * output's size, and rewrites the line in place until Encerrar stops it and blanks the line. The
 * mutex guards the stop flag and is held while drawing, so a stop waits for the drawing under way.
 */
#include "generate/progresso.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "common/erro.h"

namespace vorel {

// Units step by 1000, not 1024: 1500 gives "1.50 kB" and 12345678 gives "12.3 MB". The step stops
// at EB, the last entry of the table.
std::string TextoDeBytes(double bytes) {
  const char* const unidades[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  int u = 0;
  while (bytes >= 1000 && u < 6) {
    bytes /= 1000;
    ++u;
  }
  if (u == 0) return Formatar("%.0f B", bytes);
  return Formatar(bytes < 10 ? "%.2f %s" : "%.1f %s", bytes, unidades[u]);
}

std::string TextoDeMilhares(int64_t n) {
  const std::string digitos = Formatar("%lld", static_cast<long long>(n));
  const size_t sinal = n < 0 ? 1 : 0;
  std::string texto = digitos.substr(0, sinal);
  for (size_t i = sinal; i < digitos.size(); ++i) {
    // A space goes in where a multiple of three digits remains: 1234567 becomes "1 234 567". The
    // test against sinal keeps -123 from becoming "- 123".
    if (i > sinal && (digitos.size() - i) % 3 == 0) texto.push_back(' ');
    texto.push_back(digitos[i]);
  }
  return texto;
}

TBarraDeProgresso::TBarraDeProgresso(const TColunas& colunas, uint64_t candidatos,
                                     std::string arquivo)
    : colunas_(colunas),
      candidatos_(candidatos),
      arquivo_(std::move(arquivo)),
      inicio_(std::chrono::steady_clock::now()) {
  linha_ = std::thread([this] {
    std::unique_lock trava(trava_);
    Desenhar();
    // The wait releases the mutex, which is how Encerrar can set parar_; it also ends the 250 ms
    // pause early.
    while (!sinal_.wait_for(trava, std::chrono::milliseconds(250), [this] { return parar_; }))
      Desenhar();
  });
}

void TBarraDeProgresso::Encerrar() noexcept {
  {
    std::lock_guard trava(trava_);
    if (parar_) return;
    parar_ = true;
  }
  sinal_.notify_all();
  // Joined with the mutex released, since the thread must take it again to see parar_. After the
  // join largura_ can be read without it.
  if (linha_.joinable()) linha_.join();
  if (largura_ > 0) {
    std::string limpa(largura_ + 2, ' ');
    limpa.front() = limpa.back() = '\r';
    // A bar that cannot be drawn is no failure of the run.
    [[maybe_unused]] const auto escritos = write(2, limpa.data(), limpa.size());
  }
}

std::string TBarraDeProgresso::Linha(double parte, bool cobrindo, int64_t colunas, int64_t bytes,
                                     double segundos) {
  constexpr int Largura = 24;
  // Keeps cheias within 0 to 24, as a negative repeat count would turn huge in the cast to size_t.
  parte = std::clamp(parte, 0.0, 1.0);
  const int cheias = static_cast<int>(parte * Largura);
  std::string resto;
  if (cobrindo) {
    resto = "cobrindo as tarefas restantes";
  } else if (parte < 0.005 || segundos < 1) {
    resto = "faltam --";
  } else {
    // Assumes a steady pace: a quarter done after 30 s leaves 30 * 0.75 / 0.25 = 90 s, shown as
    // "faltam 1:30".
    const auto faltam = static_cast<long long>(std::ceil(segundos * (1 - parte) / parte));
    resto = faltam >= 3600 ? Formatar("faltam %lld:%02lld:%02lld", faltam / 3600, faltam / 60 % 60,
                                      faltam % 60)
                           : Formatar("faltam %lld:%02lld", faltam / 60, faltam % 60);
  }
  return Formatar("%3d%% [%s%s] %s colunas, %s, %s", static_cast<int>(parte * 100),
                  std::string(static_cast<size_t>(cheias), '#').c_str(),
                  std::string(static_cast<size_t>(Largura - cheias), '.').c_str(),
                  TextoDeMilhares(colunas).c_str(),
                  TextoDeBytes(static_cast<double>(bytes)).c_str(), resto.c_str());
}

void TBarraDeProgresso::Desenhar() {
  const auto& p = colunas_.Progresso;
  const bool cobrindo = p.Cobrindo.load(std::memory_order_relaxed);
  const double parte = cobrindo || candidatos_ == 0
                           ? 1.0
                           : static_cast<double>(p.Candidatos.load(std::memory_order_relaxed)) /
                                 static_cast<double>(candidatos_);
  struct stat estado {};
  const int64_t bytes = stat(arquivo_.c_str(), &estado) == 0 && S_ISREG(estado.st_mode)
                            ? estado.st_size
                            : colunas_.Arquivo.Tamanho();
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio_).count();
  std::string linha =
      Linha(parte, cobrindo, p.Colunas.load(std::memory_order_relaxed), bytes, segundos);
  const size_t largura = linha.size();
  // Spaces cover what a longer earlier line left behind; largura_ keeps the widest so far, which
  // Encerrar blanks.
  if (largura < largura_) linha += std::string(largura_ - largura, ' ');
  largura_ = std::max(largura_, largura);
  linha.insert(linha.begin(), '\r');
  [[maybe_unused]] const auto escritos = write(2, linha.data(), linha.size());
}

}  // namespace vorel
