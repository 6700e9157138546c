// Memory for the arrays handed to NumPy: pages mapped on demand and moved, not copied, when an
// array grows, so that building an array of unknown length never holds two copies of it, and
// untouched capacity costs nothing.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vorel {

class TMapa {
 public:
  TMapa() = default;
  ~TMapa() { Liberar(); }
  TMapa(const TMapa&) = delete;
  TMapa& operator=(const TMapa&) = delete;
  TMapa(TMapa&& o) noexcept { *this = std::move(o); }
  TMapa& operator=(TMapa&& o) noexcept {
    if (this != &o) {
      Liberar();
      p_ = std::exchange(o.p_, nullptr);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }

  // Room for at least `bytes`; what was there stays. Throws std::bad_alloc.
  void Garantir(size_t bytes) {
    if (bytes <= bytes_) return;
    const size_t novo = Arredondar(std::max(bytes, bytes_ + bytes_ / 2));
    void* q = p_ == nullptr ? mmap(nullptr, novo, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                            : mremap(p_, bytes_, novo, MREMAP_MAYMOVE);
    if (q == MAP_FAILED) throw std::bad_alloc();
    p_ = q;
    bytes_ = novo;
  }
  // Gives back the pages beyond `bytes`.
  void Encolher(size_t bytes) {
    const size_t novo = Arredondar(std::max<size_t>(bytes, 1));
    if (p_ == nullptr || novo >= bytes_) return;
    void* q = mremap(p_, bytes_, novo, 0);
    if (q == MAP_FAILED) return;
    p_ = q;
    bytes_ = novo;
  }
  void* Dados() const { return p_; }
  size_t Bytes() const { return bytes_; }
  // Gives the mapping away: the caller unmaps it (munmap(p, bytes)).
  std::pair<void*, size_t> Soltar() {
    return {std::exchange(p_, nullptr), std::exchange(bytes_, 0)};
  }

 private:
  static size_t Arredondar(size_t b) {
    const auto pagina = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (b + pagina - 1) / pagina * pagina;
  }
  void Liberar() noexcept {
    if (p_ != nullptr) munmap(p_, bytes_);
    p_ = nullptr;
    bytes_ = 0;
  }

  void* p_ = nullptr;
  size_t bytes_ = 0;
};

template <typename T>
class TArranjo {
 public:
  void Reservar(size_t n) { mapa_.Garantir(std::max<size_t>(n, 1) * sizeof(T)); }
  // The length is set; the new elements are whatever the pages hold (zero when fresh).
  void Redimensionar(size_t n) {
    Reservar(n);
    n_ = n;
  }
  void Empurrar(T v) {
    if ((n_ + 1) * sizeof(T) > mapa_.Bytes()) Reservar(n_ + 1);
    Dados()[n_++] = v;
  }
  T* Dados() const { return static_cast<T*>(mapa_.Dados()); }
  size_t Tamanho() const { return n_; }
  T& operator[](size_t i) { return Dados()[i]; }
  const T& operator[](size_t i) const { return Dados()[i]; }
  // Trims the capacity to the length, then gives the mapping away.
  std::pair<void*, size_t> Soltar() {
    mapa_.Encolher(n_ * sizeof(T));
    Reservar(0);  // a zero-length array still has a page, so that its data is never null
    n_ = 0;
    return mapa_.Soltar();
  }

 private:
  TMapa mapa_;
  size_t n_ = 0;
};

}  // namespace vorel
