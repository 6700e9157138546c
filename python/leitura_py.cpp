#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <unordered_set>

#include "compress/gz.h"
#include "export/modelo.h"
#include "python/instancia_py.h"
#include "reader/leitura.h"
#include "results/resultado.h"

namespace vorel {
namespace {

constexpr size_t TamanhoDoBloco = size_t{1} << 20;
constexpr int32_t Denso = int32_t{1} << 22;  // tasks below this are marked in a bitmap

class TDescritor {
 public:
  explicit TDescritor(const std::string& nome) : fd_(open(nome.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0)
      throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(errno).c_str()));
  }
  ~TDescritor() { close(fd_); }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Reads up to n bytes at `onde`; fewer only at the end of the file. False on an error.
bool Ler(int fd, char* destino, size_t n, int64_t onde, size_t& lidos) {
  lidos = 0;
  while (lidos < n) {
    const ssize_t r = pread(fd, destino + lidos, n - lidos, onde + static_cast<int64_t>(lidos));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    lidos += static_cast<size_t>(r);
  }
  return true;
}

// Where the line after position `de` begins: just past the first line end at or after it.
int64_t InicioDaLinha(int fd, int64_t de, int64_t tamanho) {
  std::vector<char> janela(64 << 10);
  while (de < tamanho) {
    size_t lidos = 0;
    if (!Ler(fd, janela.data(), janela.size(), de, lidos) || lidos == 0) return tamanho;
    const void* fim = std::memchr(janela.data(), '\n', lidos);
    if (fim != nullptr) return de + (static_cast<const char*>(fim) - janela.data()) + 1;
    de += static_cast<int64_t>(lidos);
  }
  return tamanho;
}

struct TPedaco {
  int64_t De = 0, Ate = 0;  // bytes of whole lines
  int64_t Colunas = 0;      // line ends in it
  int64_t Entradas = 0;     // spaces less four per line: the tasks, when every line is sound
  int64_t PrimeiraColuna = 0, PrimeiraEntrada = 0;
};

// What one thread marks: the tasks the columns hold.
struct TMarcas {
  std::vector<uint64_t> Bits;  // task t at bit t - 1, below Denso
  std::unordered_set<int32_t> Acima;
  void Marcar(int32_t t) {
    if (t >= Denso) {
      Acima.insert(t);
      return;
    }
    const auto i = static_cast<size_t>(t - 1);
    if (i / 64 >= Bits.size()) Bits.resize(i / 64 + 1, 0);
    Bits[i / 64] |= uint64_t{1} << (i % 64);
  }
};

void EmFios(int fios, const std::function<void(int)>& f) {
  std::vector<std::thread> linhas;
  for (int i = 1; i < fios; ++i) linhas.emplace_back(f, i);
  f(0);
  for (auto& l : linhas) l.join();
}

// Runs `f` on every piece, `fios` at a time; the first failure is rethrown once all stop.
template <typename F>
void ParaCadaPedaco(size_t pedacos, int fios, std::atomic<bool>& falhou, F&& f) {
  std::atomic<size_t> proximo{0};
  std::exception_ptr falha;
  std::mutex trava;
  EmFios(fios, [&](int fio) {
    for (size_t k; !falhou.load(std::memory_order_relaxed) && (k = proximo++) < pedacos;) {
      try {
        f(fio, k);
      } catch (...) {
        std::lock_guard g(trava);
        if (!falha) falha = std::current_exception();
        falhou = true;
      }
    }
  });
  if (falha) std::rethrow_exception(falha);
}

// A fault somewhere in the file: the line reader, read from the start, names it.
class EDefeito : public std::exception {};

}  // namespace

namespace {

TArranjos LerPlano(const std::string& caminho, int fios, const std::atomic<bool>& parar) {
  TArranjos a;
  int64_t inicio_do_corpo = 0;  // where the column lines start
  std::optional<int32_t> num_colunas;
  {
    // The header through the line reader itself: its checks and messages.
    TLeitorColunas leitor(caminho);
    a.NumTarefas = leitor.Cabecalho().NumTarefas;
    a.LinhaGaragens = leitor.Cabecalho().LinhaGaragens;
    num_colunas = leitor.Cabecalho().NumColunas;
  }
  const TDescritor arquivo(caminho);
  struct stat estado {};
  if (fstat(arquivo.Fd(), &estado) != 0)
    throw EVorel(Formatar("nao foi possivel consultar o arquivo '%s': %s", caminho.c_str(),
                          MotivoDoSistema(errno).c_str()));
  const int64_t tamanho = estado.st_size;
  for (int k = 0; k < 3; ++k)
    inicio_do_corpo = InicioDaLinha(arquivo.Fd(), inicio_do_corpo, tamanho);

  std::atomic<bool> falhou{false};
  // Whatever is wrong with the file, the reader of the exporters says it in its own words.
  const auto defeito = [&]() -> TArranjos {
    LerModelo(caminho);
    throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", caminho.c_str()));
  };
  if (!num_colunas) return defeito();

  // Pieces of whole lines, a few per thread, so that a slow one does not hold up the rest.
  const int64_t corpo = tamanho - inicio_do_corpo;
  const auto pedacos_n =
      static_cast<size_t>(std::clamp<int64_t>(corpo / (int64_t{1} << 20), 1, int64_t{4} * fios));
  std::vector<TPedaco> pedacos(pedacos_n);
  int64_t de = inicio_do_corpo;
  for (size_t k = 0; k < pedacos_n; ++k) {
    const int64_t nominal =
        inicio_do_corpo + corpo * static_cast<int64_t>(k + 1) / static_cast<int64_t>(pedacos_n);
    const int64_t ate = k + 1 == pedacos_n
                            ? tamanho
                            : std::max(de, InicioDaLinha(arquivo.Fd(), nominal - 1, tamanho));
    pedacos[k].De = de;
    pedacos[k].Ate = ate;
    de = ate;
  }
  fios = std::max(1, std::min<int>(fios, static_cast<int>(pedacos_n)));
  std::vector<std::vector<char>> buffers(static_cast<size_t>(fios));

  // First pass: count the line ends and the spaces, which size every array exactly.
  try {
    ParaCadaPedaco(pedacos_n, fios, falhou, [&](int fio, size_t k) {
      auto& b = buffers[static_cast<size_t>(fio)];
      if (b.size() < TamanhoDoBloco) b.resize(TamanhoDoBloco);
      TPedaco& p = pedacos[k];
      int64_t espacos = 0;
      for (int64_t onde = p.De; onde < p.Ate;) {
        if (parar.load(std::memory_order_relaxed)) throw EInterrompido();
        size_t lidos = 0;
        const size_t pedir = static_cast<size_t>(std::min<int64_t>(TamanhoDoBloco, p.Ate - onde));
        if (!Ler(arquivo.Fd(), b.data(), pedir, onde, lidos) || lidos != pedir) throw EDefeito();
        p.Colunas += std::count(b.data(), b.data() + lidos, '\n');
        espacos += std::count(b.data(), b.data() + lidos, ' ');
        onde += static_cast<int64_t>(lidos);
      }
      p.Entradas = espacos - 4 * p.Colunas;
      if (p.Entradas < 0) throw EDefeito();
    });
  } catch (const EDefeito&) {
    return defeito();
  }
  int64_t colunas = 0, entradas = 0;
  for (TPedaco& p : pedacos) {
    p.PrimeiraColuna = colunas;
    p.PrimeiraEntrada = entradas;
    colunas += p.Colunas;
    entradas += p.Entradas;
  }
  if (colunas != *num_colunas) return defeito();
  if (entradas > std::numeric_limits<int32_t>::max())
    throw EVorel(Formatar("%s: %lld tarefas nas colunas passam do limite de %d da matriz",
                          caminho.c_str(), static_cast<long long>(entradas),
                          std::numeric_limits<int32_t>::max()));
  const auto n = static_cast<size_t>(colunas);
  const auto nnz = static_cast<size_t>(entradas);
  a.Custos.Redimensionar(n);
  a.Garagens.Redimensionar(n);
  a.Minutos.Redimensionar(n);
  a.Numeros.Redimensionar(n);
  a.Inicio.Redimensionar(n + 1);
  a.Linhas.Redimensionar(nnz);
  a.Uns.Redimensionar(nnz);
  a.Inicio[0] = 0;

  // Second pass: parse every line into its place, with the reader's rules and the
  // exporters' (tasks from 1 to the header's count), the tasks first as numbers.
  std::vector<TMarcas> marcas(static_cast<size_t>(fios));
  const int32_t num_tarefas = a.NumTarefas;
  try {
    ParaCadaPedaco(pedacos_n, fios, falhou, [&](int fio, size_t k) {
      auto& b = buffers[static_cast<size_t>(fio)];
      // A thread may have had no piece in the first pass.
      if (b.size() < TamanhoDoBloco) b.resize(TamanhoDoBloco);
      TMarcas& m = marcas[static_cast<size_t>(fio)];
      const TPedaco& p = pedacos[k];
      auto coluna = static_cast<size_t>(p.PrimeiraColuna);
      auto entrada = static_cast<size_t>(p.PrimeiraEntrada);
      const size_t fim_coluna = coluna + static_cast<size_t>(p.Colunas);
      const size_t fim_entrada = entrada + static_cast<size_t>(p.Entradas);
      TLinhaDeColuna linha;
      TColunaLida lida;
      size_t guardados = 0;  // bytes of an unfinished line at the start of the buffer
      for (int64_t onde = p.De; onde < p.Ate || guardados > 0;) {
        if (parar.load(std::memory_order_relaxed)) throw EInterrompido();
        if (onde >= p.Ate) throw EDefeito();  // the last line has no line end
        // A line longer than the buffer doubles it.
        if (guardados == b.size()) b.resize(2 * b.size());
        size_t lidos = 0;
        const size_t pedir = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(b.size() - guardados), p.Ate - onde));
        if (!Ler(arquivo.Fd(), b.data() + guardados, pedir, onde, lidos) || lidos != pedir)
          throw EDefeito();
        onde += static_cast<int64_t>(lidos);
        const char* c = b.data();
        const char* const fim = b.data() + guardados + lidos;
        for (;;) {
          const auto* eol =
              static_cast<const char*>(std::memchr(c, '\n', static_cast<size_t>(fim - c)));
          if (eol == nullptr) break;
          // The reader's own line parser: the same rules, and a fault is the reader's to name.
          if (!linha.Ler(c, eol, lida) || coluna >= fim_coluna ||
              entrada + lida.Tarefas.size() > fim_entrada)
            throw EDefeito();
          const auto tarefas = static_cast<int32_t>(lida.Tarefas.size());
          int32_t* const linhas = a.Linhas.Dados() + entrada;
          for (int32_t i = 0; i < tarefas; ++i) {
            const int32_t t = lida.Tarefas[static_cast<size_t>(i)];
            if (t < 1 || t > num_tarefas) throw EDefeito();
            linhas[i] = t;
          }
          // Out of order: the reader accepts it (no task repeats); the matrix sorts it.
          if (!linha.Crescente()) std::sort(linhas, linhas + tarefas);
          for (int32_t i = 0; i < tarefas; ++i) m.Marcar(linhas[i]);
          a.Custos[coluna] = lida.Custo;
          a.Garagens[coluna] = lida.Garagem;
          a.Minutos[coluna] = lida.Minutos;
          a.Numeros[coluna] = lida.Numero;
          entrada += static_cast<size_t>(tarefas);
          a.Inicio[coluna + 1] = static_cast<int32_t>(entrada);
          ++coluna;
          c = eol + 1;
        }
        guardados = static_cast<size_t>(fim - c);
        std::memmove(b.data(), c, guardados);
      }
      if (coluna != fim_coluna || entrada != fim_entrada) throw EDefeito();
      std::memset(a.Uns.Dados() + p.PrimeiraEntrada, 1, static_cast<size_t>(p.Entradas));
    });
  } catch (const EDefeito&) {
    return defeito();
  }
  buffers.clear();

  // The rows: the tasks some column holds, ascending; then each entry from task to row.
  std::vector<uint64_t> bits;
  std::vector<int32_t> acima;
  for (TMarcas& m : marcas) {
    if (m.Bits.size() > bits.size()) bits.resize(m.Bits.size(), 0);
    for (size_t w = 0; w < m.Bits.size(); ++w) bits[w] |= m.Bits[w];
    acima.insert(acima.end(), m.Acima.begin(), m.Acima.end());
    m = {};
  }
  std::sort(acima.begin(), acima.end());
  acima.erase(std::unique(acima.begin(), acima.end()), acima.end());
  std::vector<int32_t> antes(bits.size());
  int32_t linhas = 0;
  for (size_t w = 0; w < bits.size(); ++w) {
    antes[w] = linhas;
    linhas += std::popcount(bits[w]);
  }
  a.Tarefas.Redimensionar(static_cast<size_t>(linhas) + acima.size());
  size_t r = 0;
  for (size_t w = 0; w < bits.size(); ++w)
    for (uint64_t v = bits[w]; v != 0; v &= v - 1)
      a.Tarefas[r++] = static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(v))) + 1;
  for (const int32_t t : acima) a.Tarefas[r++] = t;
  ParaCadaPedaco(pedacos_n, fios, falhou, [&](int, size_t k) {
    const TPedaco& p = pedacos[k];
    int32_t* e = a.Linhas.Dados() + p.PrimeiraEntrada;
    int32_t* const fim = e + p.Entradas;
    for (; e < fim; ++e) {
      const int32_t t = *e;
      if (t < Denso) {
        const auto i = static_cast<size_t>(t - 1);
        *e = antes[i / 64] + std::popcount(bits[i / 64] & ((uint64_t{1} << (i % 64)) - 1));
      } else {
        *e = linhas +
             static_cast<int32_t>(std::lower_bound(acima.begin(), acima.end(), t) - acima.begin());
      }
    }
  });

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
