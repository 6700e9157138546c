#include "grafo/precos.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "common/erro.h"

namespace vorel {
namespace {

constexpr double Infinito = std::numeric_limits<double>::infinity();

// The cost rule's constants (columns/regras.h), unsigned as the residues are.
constexpr uint32_t Centena = MinutosPorEncargo;
constexpr double Fixo = CustoFixoDaColuna;

// Work (lengths x arcs x residues) per thread of the backward pass. Below it the pass takes a
// few milliseconds, and on a busy machine the threads' meetings at every length cost more
// than they save (docs/grafo.md has the figures).
constexpr double TrabalhoPorFio = 2e7;

// One way on from a prefix: its value plus the least completion, and which way it is: an arc
// out of the prefix's last task, FimDaCadeia to end the chain there, or from no prefix a start
// task. Its value and residue are worked out again, by the same sums, when it is taken: most of
// a walk's memory is ways never taken, 16 bytes each instead of 32.
struct TFilho {
  double F;
  uint32_t Caminho;
};
constexpr uint32_t FimDaCadeia = std::numeric_limits<uint32_t>::max();

// The best of a prefix's ways on that is not taken yet: each prefix's ways wait sorted, and
// the queue holds only the next of each, so that it grows by two items a step, not by a
// successor list.
struct TItem {
  double F;
  // Among equal bounds, the least first: settling ties, the first number in the way's subtree
  // (subtrees hold disjoint ranges of numbers); else the reverse of the queuing order, so that
  // ties are followed depth first.
  uint64_t Chave;
  uint32_t Filho, FimDosFilhos;  // in the list of every prefix's ways
  int32_t Pai;                   // the prefix they leave from; -1 for the start tasks
  uint32_t Tamanho;              // of the chain that a further task makes
  bool operator<(const TItem& o) const { return F != o.F ? F > o.F : Chave > o.Chave; }
};

// A prefix of a chain the walk has opened.
struct TNo {
  int32_t Pai;
  int32_t Tarefa;
  uint32_t Tamanho;
  uint32_t Resto;  // idle minutes modulo 100, over the residue step
  double Valor;    // the prefix's cost less its weights, the idle charge so far included
  uint64_t Base;   // settling ties: the columns numbered before the prefix's subtree
};

}  // namespace

TPrecificadorGrafo::TPrecificadorGrafo(const TGrafo& grafo) : grafo_(grafo) {
  m_ = static_cast<size_t>(grafo.NumTarefas());
  menor_ = grafo.MenorCadeia();
  maior_ = grafo.MaiorCadeia();
  inicio_arcos_.assign(1, 0);
  uint32_t passo = Centena;
  for (size_t v = 0; v < m_; ++v) {
    for (const int32_t w : grafo.Sucessores()[v]) {
      const int64_t folga = grafo.MinutoDoInicio(w) - grafo.MinutoDoFim(static_cast<int32_t>(v));
      destino_.push_back(w);
      folga_.push_back(static_cast<int32_t>(folga));
      passo = std::gcd(passo, static_cast<uint32_t>(folga % Centena));
    }
    inicio_arcos_.push_back(static_cast<uint32_t>(destino_.size()));
  }
  passo_ = passo == 0 ? Centena : passo;
  restos_todos_ = Centena / passo_;
}

void TPrecificadorGrafo::Preparar(const TPedidoPrecos& pedido) {
  if (pedido.Pesos.size() != m_)
    throw EVorel(Formatar("ha %zu pesos para %zu tarefas", pedido.Pesos.size(), m_));
  sem_custo_ = pedido.SemCusto;
  restos_ = sem_custo_ ? 1 : restos_todos_;
  fixo_ = sem_custo_ ? 0 : Fixo;
  valor_.resize(m_);
  for (size_t v = 0; v < m_; ++v)
    valor_[v] =
        (sem_custo_ ? 0.0 : grafo_.CustoDaTarefa(static_cast<int32_t>(v))) - pedido.Pesos[v];
  permitido_.assign(destino_.size(), 1);
  peso_arco_.assign(destino_.size(), 0);
  apos_.assign(m_, -1);
  antes_.assign(m_, -1);
  const auto m = static_cast<int32_t>(m_);
  for (const TSeguida& s : pedido.Seguidas) {
    if (s.A < 0 || s.A >= m || s.B < 0 || s.B >= m)
      throw EVorel(Formatar("seguida %d %d: as tarefas vao de 1 a %d", s.A + 1, s.B + 1, m));
    const auto& sucessores = grafo_.Sucessores()[static_cast<size_t>(s.A)];
    const bool arco = std::binary_search(sucessores.begin(), sucessores.end(), s.B);
    if (s.Regra == TSeguida::TRegra::Proibida) {
      if (arco) permitido_[Arco(s.A, s.B)] = 0;
      continue;
    }
    if (arco) peso_arco_[Arco(s.A, s.B)] += s.Peso;
    if (s.Regra == TSeguida::TRegra::Livre) continue;
    // Two partners forced on one task leave it none: mark it so that no arc matches.
    int32_t& apos = apos_[static_cast<size_t>(s.A)];
    apos = apos < 0 || apos == s.B ? s.B : m;
    int32_t& antes = antes_[static_cast<size_t>(s.B)];
    antes = antes < 0 || antes == s.A ? s.A : m;
  }
  proibida_.clear();
  if (!pedido.Proibidas.empty()) {
    if (pedido.Proibidas.size() != m_)
      throw EVorel(Formatar("ha %zu tarefas proibidas marcadas para %zu tarefas",
                            pedido.Proibidas.size(), m_));
    proibida_.assign(pedido.Proibidas.begin(), pedido.Proibidas.end());
    for (size_t e = 0; e < destino_.size(); ++e)
      if (proibida_[static_cast<size_t>(destino_[e])]) permitido_[e] = 0;
  }
  completa_.assign((static_cast<size_t>(maior_) + 2) * m_ * restos_, Infinito);
}

size_t TPrecificadorGrafo::Arco(int32_t v, int32_t w) const {
  const auto inicio = destino_.begin() + inicio_arcos_[static_cast<size_t>(v)];
  const auto fim = destino_.begin() + inicio_arcos_[static_cast<size_t>(v) + 1];
  return static_cast<size_t>(std::lower_bound(inicio, fim, w) - destino_.begin());
}

void TPrecificadorGrafo::CompletarTarefa(size_t v, uint32_t tamanho) {
  double* const saida = &Completa(tamanho, v, 0);
  const double parar = tamanho >= menor_ && apos_[v] < 0 ? fixo_ : Infinito;
  std::fill_n(saida, restos_, parar);
  if (tamanho >= maior_) return;
  for (size_t e = inicio_arcos_[v]; e < inicio_arcos_[v + 1]; ++e) {
    if (!Permitido(e, v)) continue;
    const auto w = static_cast<size_t>(destino_[e]);
    const double* const seguinte = &Completa(tamanho + 1, w, 0);
    const double vw = valor_[w] - peso_arco_[e];
    if (sem_custo_) {
      saida[0] = std::min(saida[0], vw + seguinte[0]);
      continue;
    }
    // The idle minutes so far are 100 q + r * passo_, the gap 100 h + c * passo_: the sum
    // carries one more hundred into the charge when r + c reaches a hundred.
    const auto folga = static_cast<uint32_t>(folga_[e]);
    const double base = vw + static_cast<double>(folga / Centena);
    const uint32_t c = folga % Centena / passo_;
    for (uint32_t r = 0; r + c < restos_; ++r)
      saida[r] = std::min(saida[r], base + seguinte[r + c]);
    for (uint32_t r = restos_ - c; r < restos_; ++r)
      saida[r] = std::min(saida[r], base + 1 + seguinte[r + c - restos_]);
  }
}

void TPrecificadorGrafo::Completar(unsigned fios) {
  const double trabalho =
      static_cast<double>(maior_) * static_cast<double>(destino_.size() + m_) * restos_;
  if (fios == 0)
    fios = static_cast<unsigned>(
        std::clamp(std::floor(trabalho / TrabalhoPorFio), 1.0,
                   static_cast<double>(std::max(1u, std::thread::hardware_concurrency()))));
  if (fios == 1) {
    for (uint32_t l = maior_; l >= 1; --l)
      for (size_t v = 0; v < m_; ++v) CompletarTarefa(v, l);
    return;
  }
  // Each length needs only the next one: its tasks are shared out, one in every `fios` to a
  // thread, since the early tasks have the longest successor lists.
  std::barrier passo(static_cast<std::ptrdiff_t>(fios));
  const auto trabalhar = [&](unsigned i) {
    for (uint32_t l = maior_; l >= 1; --l) {
      for (size_t v = i; v < m_; v += fios) CompletarTarefa(v, l);
      passo.arrive_and_wait();
    }
  };
  // Plain threads joined by hand: libc++ 14 has no std::jthread.
  std::vector<std::thread> linhas;
  for (unsigned i = 1; i < fios; ++i) linhas.emplace_back(trabalhar, i);
  trabalhar(0);
  for (std::thread& t : linhas) t.join();
}

void TPrecificadorGrafo::Numerar() {
  if (!antes_do_arco_.empty() || destino_.empty()) return;
  antes_do_arco_.assign((static_cast<size_t>(maior_) + 1) * destino_.size(), 0);
  for (uint32_t l = 1; l < maior_; ++l)
    for (size_t v = 0; v < m_; ++v) {
      uint64_t antes = 0;
      for (size_t e = inicio_arcos_[v]; e < inicio_arcos_[v + 1]; ++e) {
        antes_do_arco_[static_cast<size_t>(l) * destino_.size() + e] = antes;
        const uint64_t n = grafo_.ColunasAbaixo(destino_[e], l + 1);
        antes = n > std::numeric_limits<uint64_t>::max() - antes
                    ? std::numeric_limits<uint64_t>::max()
                    : antes + n;
      }
    }
}

// The best-first walk of one request over the completions the backward pass left: prefixes
// taken least bound first, each offering its end and its extensions.
class TPasseioGrafo {
 public:
  TPasseioGrafo(const TPrecificadorGrafo& p, const TPedidoPrecos& pedido, TRespostaPrecos& r)
      : p_(p), pedido_(pedido), r_(r) {}

  void Andar() {
    Comecar();
    for (uint64_t passos = 0; !fila_.empty() && r_.Cadeias.size() < pedido_.Quantas; ++passos) {
      if (pedido_.Parar && passos % 4096 == 4095 && pedido_.Parar()) {
        r_.Parada = true;
        return;
      }
      if (PassaDoLimite()) {
        r_.Cortada = true;
        return;
      }
      const TItem item = fila_.top();
      fila_.pop();
      if (item.Filho + 1 < item.FimDosFilhos)
        Enfileirar(item.Filho + 1, item.FimDosFilhos, item.Pai, item.Tamanho);
      const TFilho filho = filhos_[item.Filho];
      if (filho.Caminho == FimDaCadeia)
        Terminar(item.Pai, filho.F);
      else
        Abrir(item, filho);
    }
  }

 private:
  bool Desempata() const { return pedido_.Desempatar; }

  // The search start tasks, each a way from no prefix.
  void Comecar() {
    for (size_t s = 0; s < p_.m_; ++s) {
      const auto t = static_cast<int32_t>(s);
      if (p_.grafo_.BuscaDe(t) < 0 || p_.antes_[s] >= 0 || p_.Proibida(s)) continue;
      const double f = p_.valor_[s] + p_.Completa(1, s, 0);
      r_.Menor = std::min(r_.Menor, f);
      if (f < pedido_.Limite) filhos_.push_back({f, static_cast<uint32_t>(t)});
    }
    Ordenar(0, -1, 1);
  }

  // Sorts the ways on from `pai` added since `inicio` (equal bounds keep their order, which is
  // the numbers') and queues the best.
  void Ordenar(size_t inicio, int32_t pai, uint32_t tamanho) {
    std::stable_sort(filhos_.begin() + static_cast<std::ptrdiff_t>(inicio), filhos_.end(),
                     [](const TFilho& a, const TFilho& b) { return a.F < b.F; });
    if (inicio < filhos_.size())
      Enfileirar(static_cast<uint32_t>(inicio), static_cast<uint32_t>(filhos_.size()), pai,
                 tamanho);
  }
  void Enfileirar(uint32_t filho, uint32_t fim, int32_t pai, uint32_t tamanho) {
    const uint64_t chave = Desempata() ? Inicio(pai, filhos_[filho].Caminho) : ~vez_++;
    fila_.push({filhos_[filho].F, chave, filho, fim, pai, tamanho});
  }
  // The first number in the subtree of the way `caminho` out of prefix `pai`, less 1.
  uint64_t Inicio(int32_t pai, uint32_t caminho) const {
    if (pai < 0) {
      const auto& b = p_.grafo_.Buscas()[static_cast<size_t>(p_.grafo_.BuscaDe(static_cast<int32_t>(caminho)))];
      return static_cast<uint64_t>(b.Antes);
    }
    const TNo& no = nos_[static_cast<size_t>(pai)];
    if (caminho == FimDaCadeia) return no.Base;
    return no.Base + (no.Tamanho >= p_.menor_ ? 1 : 0) + p_.AntesDoArco(no.Tamanho, caminho);
  }

  // The prefix `no` one arc on: the task, the value with the idle charge so far, the residue.
  void Seguir(const TNo& no, size_t e, int32_t& w, double& valor, uint32_t& resto) const {
    w = p_.destino_[e];
    valor = no.Valor + p_.valor_[static_cast<size_t>(w)] - p_.peso_arco_[e];
    resto = 0;
    if (!p_.sem_custo_) {
      const uint32_t t = no.Resto * p_.passo_ + static_cast<uint32_t>(p_.folga_[e]);
      valor += static_cast<double>(t / Centena);
      resto = (t % Centena) / p_.passo_;
    }
  }

  // Takes the way `filho` of the item: a new prefix, its end and extensions offered.
  void Abrir(const TItem& item, const TFilho& filho) {
    TNo no{item.Pai, static_cast<int32_t>(filho.Caminho), item.Tamanho, 0, 0, 0};
    if (item.Pai < 0) {
      no.Valor = p_.valor_[filho.Caminho];
    } else {
      Seguir(nos_[static_cast<size_t>(item.Pai)], filho.Caminho, no.Tarefa, no.Valor, no.Resto);
    }
    if (Desempata()) no.Base = Inicio(item.Pai, filho.Caminho);
    nos_.push_back(no);
    const auto aqui = static_cast<int32_t>(nos_.size() - 1);
    const auto v = static_cast<size_t>(no.Tarefa);
    const size_t inicio = filhos_.size();
    if (no.Tamanho >= p_.menor_ && p_.apos_[v] < 0 && no.Valor + p_.fixo_ < pedido_.Limite)
      filhos_.push_back({no.Valor + p_.fixo_, FimDaCadeia});
    if (no.Tamanho < p_.maior_)
      for (size_t e = p_.inicio_arcos_[v]; e < p_.inicio_arcos_[v + 1]; ++e) {
        if (!p_.Permitido(e, v)) continue;
        int32_t w = 0;
        double valor = 0;
        uint32_t resto = 0;
        Seguir(no, e, w, valor, resto);
        const double f = valor + p_.Completa(no.Tamanho + 1, static_cast<size_t>(w), resto);
        if (f < pedido_.Limite) filhos_.push_back({f, static_cast<uint32_t>(e)});
      }
    Ordenar(inicio, aqui, no.Tamanho + 1);
  }

  // The chain ending at prefix `pai`, found with bound `f`.
  void Terminar(int32_t pai, double f) {
    cadeia_.clear();
    for (int32_t i = pai; i >= 0; i = nos_[static_cast<size_t>(i)].Pai)
      cadeia_.push_back(nos_[static_cast<size_t>(i)].Tarefa);
    std::reverse(cadeia_.begin(), cadeia_.end());
    const int64_t numero = Desempata()
                               ? static_cast<int64_t>(nos_[static_cast<size_t>(pai)].Base) + 1
                               : p_.grafo_.Numero(cadeia_);
    if (pedido_.Excluir && pedido_.Excluir(numero)) return;
    TCadeiaPrecificada c;
    c.Numero = numero;
    c.Custo = p_.sem_custo_ ? 0 : p_.grafo_.Custo(cadeia_);
    double rc = c.Custo;
    for (const int32_t t : cadeia_) rc -= pedido_.Pesos[static_cast<size_t>(t)];
    for (size_t k = 0; k + 1 < cadeia_.size(); ++k)
      rc -= p_.peso_arco_[p_.Arco(cadeia_[k], cadeia_[k + 1])];
    c.CustoReduzido = rc;
    // The labels price by whole minutes, the file by doubles on the millisecond grid.
    if (std::abs(rc - f) > 1e-6 * std::max(1.0, std::abs(rc)))
      throw std::logic_error(
          Formatar("a coluna %lld tem custo reduzido %.6f no arquivo e %.6f pelos rotulos",
                   static_cast<long long>(numero), rc, f));
    c.Tarefas = cadeia_;
    r_.Cadeias.push_back(std::move(c));
  }

  // Whether one more step may take the tables past MaxBytes: a vector that is full doubles,
  // the old copy still held while the new one fills.
  bool PassaDoLimite() const {
    if (pedido_.MaxBytes == 0) return false;
    const auto cresce = [](const auto& v, size_t mais) {
      using T = typename std::decay_t<decltype(v)>::value_type;
      return v.size() + mais <= v.capacity()
                 ? size_t{0}
                 : std::max(2 * v.capacity(), v.size() + mais) * sizeof(T);
    };
    const size_t por_cadeia = sizeof(TCadeiaPrecificada) + 16 + sizeof(int32_t) * p_.maior_;
    const size_t agora = nos_.capacity() * sizeof(TNo) + filhos_.capacity() * sizeof(TFilho) +
                         2 * fila_.size() * sizeof(TItem) +
                         r_.Cadeias.capacity() * sizeof(TCadeiaPrecificada) +
                         r_.Cadeias.size() * (por_cadeia - sizeof(TCadeiaPrecificada));
    const size_t mais = std::max({cresce(nos_, 1), cresce(filhos_, p_.m_ + 1),
                                  cresce(r_.Cadeias, 1), 4 * sizeof(TItem)});
    return agora + mais > pedido_.MaxBytes;
  }

  const TPrecificadorGrafo& p_;
  const TPedidoPrecos& pedido_;
  TRespostaPrecos& r_;
  std::vector<TNo> nos_;
  std::vector<TFilho> filhos_;
  std::priority_queue<TItem> fila_;
  std::vector<int32_t> cadeia_;
  uint64_t vez_ = 0;
};

TRespostaPrecos TPrecificadorGrafo::Precificar(const TPedidoPrecos& pedido) {
  Preparar(pedido);
  TRespostaPrecos resposta;
  if (menor_ > maior_ || m_ == 0) return resposta;
  Completar(pedido.Fios);
  if (pedido.Desempatar) Numerar();
  TPasseioGrafo(*this, pedido, resposta).Andar();
  std::stable_sort(resposta.Cadeias.begin(), resposta.Cadeias.end(),
                   [](const TCadeiaPrecificada& a, const TCadeiaPrecificada& b) {
                     return a.CustoReduzido != b.CustoReduzido ? a.CustoReduzido < b.CustoReduzido
                                                               : a.Numero < b.Numero;
                   });
  return resposta;
}

}  // namespace vorel
