/*
 * Works on a column file through a memory map, so that the columns need not all be held in memory.
 * The constructor cuts the body into stretches that end at line ends; Levantar then reads them in
 * parallel, checks every line, numbers the columns and picks the seeds. Linha decodes a single
 * line again and depends on the task-to-row table that Levantar fills. TPiscina marks the chosen
 * columns in a bitmap by place in the file, with counts that translate between that place and the
 * position in the pool, and Juntar merges newly found columns into a new pool.
 */
#include "solver/fluxo.h"

#include <malloc.h>
#include <sys/mman.h>

#include <bit>
#include <cfloat>
#include <optional>
#include <utility>

#include "common/erro.h"
#include "solver/certificado.h"
#include "solver/precos.h"

namespace vorel {

TArquivoEmFluxo::TArquivoEmFluxo(const std::string& nome, int64_t fatia) : nome_(nome) {
  std::string caminho = nome;
  if (NomeComprimido(nome)) {
    texto_ = std::make_unique<TDescomprimido>(nome);
    caminho = texto_->Caminho();
  }
  try {
    const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(caminho);
    linhas_cabecalho_ = cabecalho.LinhasDoCabecalho;
    declaradas_ = cabecalho.Colunas;
    tarefas_ = cabecalho.Tarefas;
    mapa_ = std::make_unique<TArquivoMapeado>(caminho);
  } catch (const EVorel& e) {
    if (!texto_) throw;
    std::string mensagem = e.what();
    // Messages name the file the caller gave, not the expanded copy. Stepping over the inserted
    // name keeps the loop from matching inside its own replacement.
    for (size_t i = 0; (i = mensagem.find(caminho, i)) != std::string::npos; i += nome.size())
      mensagem.replace(i, caminho.size(), nome);
    throw EVorel(mensagem);
  }
  const char* const fim = mapa_->Dados() + mapa_->Tamanho();
  const char* corpo = mapa_->Dados();
  // Running out of lines here means the file is shorter than when its header was read a moment
  // ago.
  for (int64_t l = 0; l < linhas_cabecalho_ && corpo != nullptr && corpo < fim; ++l) {
    corpo = static_cast<const char*>(std::memchr(corpo, '\n', static_cast<size_t>(fim - corpo)));
    if (corpo != nullptr) ++corpo;
  }
  if (corpo == nullptr)
    throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", nome_.c_str()));
  // The cut looks at one page of every stretch: read ahead as for a scan, each look would fetch
  // megabytes from the disk (10 s for a 23.6 GB file not in the page cache).
  char* const inicio = const_cast<char*>(mapa_->Dados());
  if (inicio != nullptr) madvise(inicio, mapa_->Tamanho(), MADV_RANDOM);
  for (const char* p = corpo; p < fim;) {
    // At least one byte per stretch, so the loop always advances. The search starts at q - 1 to
    // keep a cut that already falls after a line end: with 10-byte lines, a size of 20 cuts at 20
    // and a size of 25 at 30.
    const char* q = p + std::min(static_cast<size_t>(std::max<int64_t>(fatia, 1)),
                                 static_cast<size_t>(fim - p));
    if (q < fim) {
      const char* n =
          static_cast<const char*>(std::memchr(q - 1, '\n', static_cast<size_t>(fim - (q - 1))));
      q = n == nullptr ? fim : n + 1;
    }
    fatias_.push_back({p, q, 0});
    p = q;
  }
  if (inicio != nullptr) madvise(inicio, mapa_->Tamanho(), MADV_SEQUENTIAL);
}

namespace {

struct TFatiaLida {
  int64_t Linhas = 0;  // lines read, the faulty one included
  int64_t Colunas = 0;
  std::string Falha;
};
// The seeds of a thread: for every task its k columns of least cost per task so far, as
// (cost per task, stretch, column within it).
struct TSemente {
  double Razao = DBL_MAX;
  // A stretch and a place within it, because the column's number in the file is unknown until all
  // earlier stretches are counted. -1 marks an empty slot.
  int64_t Fatia = -1, Local = -1;
};
// One per thread, so workers write without locks; Levantar merges them after the pass.
struct TFio {
  std::vector<uint8_t> Presente;
  std::vector<TSemente> Melhores;
  int32_t Menor = INT32_MAX;
  bool Crescente = true;
};

// The k-long list of a task's seeds, least cost per task first, with one more column.
void Semear(TSemente* lista, size_t k, const TSemente& nova) {
  // The last slot holds the worst seed kept, so most columns leave here. With k = 3, adding 2.5 to
  // 1.0, 2.0, 4.0 drops the 4.0.
  if (nova.Razao >= lista[k - 1].Razao) return;
  size_t s = k - 1;
  while (s > 0 && lista[s - 1].Razao > nova.Razao) {
    lista[s] = lista[s - 1];
    --s;
  }
  lista[s] = nova;
}

}  // namespace

// A stop is noticed between stretches and returns false before the column count, the row tables
// and the seeds are written. Bad content throws instead.
bool TArquivoEmFluxo::Levantar(const TControle& controle, int sementes) {
  ++passagens_;
  const int32_t m = tarefas_;
  const size_t k = static_cast<size_t>(std::max(sementes, 1));
  const int fios = controle.Fios();
  const char* const fim_arquivo = mapa_->Dados() + mapa_->Tamanho();
  std::vector<TFatiaLida> lidas(fatias_.size());
  std::vector<TFio> porfio(static_cast<size_t>(fios));
  for (TFio& f : porfio) {
    f.Presente.assign(static_cast<size_t>(m), 0);
    f.Melhores.assign(static_cast<size_t>(m) * k, TSemente{});
  }
  std::atomic<bool> parar{false}, sem_memoria{false};
  ParaCadaItem(fios, static_cast<int64_t>(fatias_.size()), [&](int f, int64_t i) {
    if (parar.load(std::memory_order_relaxed)) return;
    if (controle.Parar()) {
      parar = true;
      return;
    }
    TFatiaLida& b = lidas[static_cast<size_t>(i)];
    TFio& fio = porfio[static_cast<size_t>(f)];
    TLinhaDeColuna leitura;
    TColunaLida coluna;
    const TFatia& fatia = fatias_[static_cast<size_t>(i)];
    // Memory that runs out on a worker ends the solve on this thread, not the program.
    try {
      for (const char* p = fatia.De; p < fatia.Ate;) {
        ++b.Linhas;
        const char* fim =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fim_arquivo - p)));
        if (fim == nullptr) {
          b.Falha = "arquivo truncado: a linha nao termina";
          break;
        }
        if (!leitura.Ler(p, fim, coluna)) {
          b.Falha = leitura.Falha();
          break;
        }
        // The whole column is checked before any of it is recorded, since task numbers index the
        // thread's tables below.
        bool fora = false;
        for (const int32_t t : coluna.Tarefas)
          if (t < 1 || t > m) {
            b.Falha = Formatar("tarefa %d fora de 1 a %d", t, m);
            fora = true;
            break;
          }
        if (fora) break;
        fio.Crescente = fio.Crescente && leitura.Crescente();
        fio.Menor = std::min(fio.Menor, coluna.Custo);
        // A column without tasks has no cost per task, but it still counts as a column.
        if (!coluna.Tarefas.empty()) {
          const double razao = coluna.Custo / static_cast<double>(coluna.Tarefas.size());
          for (const int32_t t : coluna.Tarefas) {
            fio.Presente[static_cast<size_t>(t - 1)] = 1;
            Semear(&fio.Melhores[static_cast<size_t>(t - 1) * k], k, {razao, i, b.Colunas});
          }
        }
        ++b.Colunas;
        p = fim + 1;
      }
    } catch (const std::bad_alloc&) {
      sem_memoria = parar = true;
    }
    mapa_->Liberar(fatia.De, fatia.Ate);
  });
  // Tested before parar, which is set as well; otherwise lack of memory would pass for an ordinary
  // stop.
  if (sem_memoria) throw std::bad_alloc();
  if (parar) return false;

  int64_t linha = linhas_cabecalho_;
  colunas_ = 0;
  for (size_t i = 0; i < fatias_.size(); ++i) {
    const TFatiaLida& b = lidas[i];
    if (!b.Falha.empty())
      throw EVorel(Formatar("%s, linha %lld: %s", nome_.c_str(),
                            static_cast<long long>(linha + b.Linhas), b.Falha.c_str()));
    linha += b.Linhas;
    // Columns before this stretch: after one of 100 columns, local column 5 of the next is column
    // 105 of the file, counting from 0.
    fatias_[i].Base = colunas_;
    colunas_ += b.Colunas;
  }
  if (colunas_ != declaradas_)
    throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", nome_.c_str(),
                          declaradas_, static_cast<long long>(colunas_)));

  linha_da_tarefa_.assign(static_cast<size_t>(m), 0);
  std::vector<TSemente> todas;
  for (int32_t t = 0; t < m; ++t) {
    bool presente = false;
    for (const TFio& f : porfio) presente = presente || f.Presente[static_cast<size_t>(t)];
    if (!presente) continue;
    // Rows follow ascending task numbers and skip absent tasks: if only tasks 1, 3 and 4 occur,
    // they become rows 0, 1 and 2.
    linha_da_tarefa_[static_cast<size_t>(t)] = static_cast<uint16_t>(tarefa_da_linha_.size());
    tarefa_da_linha_.push_back(t + 1);
    todas.clear();
    for (const TFio& f : porfio)
      for (size_t s = 0; s < k; ++s)
        if (const TSemente& x = f.Melhores[static_cast<size_t>(t) * k + s]; x.Fatia >= 0)
          todas.push_back(x);
    std::sort(todas.begin(), todas.end(), [&](const TSemente& a, const TSemente& b) {
      const int64_t ja = fatias_[static_cast<size_t>(a.Fatia)].Base + a.Local;
      const int64_t jb = fatias_[static_cast<size_t>(b.Fatia)].Base + b.Local;
      return a.Razao < b.Razao || (a.Razao == b.Razao && ja < jb);
    });
    for (size_t s = 0; s < std::min(k, todas.size()); ++s)
      sementes_.push_back(fatias_[static_cast<size_t>(todas[s].Fatia)].Base + todas[s].Local);
  }
  // One column may be a seed of several tasks; it is kept once.
  std::sort(sementes_.begin(), sementes_.end());
  sementes_.erase(std::unique(sementes_.begin(), sementes_.end()), sementes_.end());
  menor_custo_ = INT32_MAX;
  for (const TFio& f : porfio) {
    crescente_ = crescente_ && f.Crescente;
    menor_custo_ = std::min(menor_custo_, f.Menor);
  }
  if (colunas_ == 0) menor_custo_ = 0;
  return true;
}

// Returns the line end itself, not the start of the next line. Levantar has already accepted every
// line, so a failure here means that the file changed.
const char* TArquivoEmFluxo::Linha(TLeitura& l, const char* p, const char* ate) const {
  const char* fim = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(ate - p)));
  if (fim == nullptr || !l.Leitor.Ler(p, fim, l.Coluna))
    throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", nome_.c_str()));
  l.Linhas.clear();
  for (const int32_t t : l.Coluna.Tarefas) {
    if (t < 1 || t > tarefas_)
      throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", nome_.c_str()));
    l.Linhas.push_back(linha_da_tarefa_[static_cast<size_t>(t - 1)]);
  }
  // Rows grow with task numbers, so ascending tasks already give ascending rows.
  if (!l.Leitor.Crescente()) std::sort(l.Linhas.begin(), l.Linhas.end());
  return fim;
}

void DevolverMemoria() { malloc_trim(0); }

// Must run after the last mark and before Indice or DoArquivo. For 20 words, antes_ has 4 entries:
// the marks before each of 3 groups, then the total.
void TPiscina::Contar() {
  // One count per group of eight words, then the total.
  antes_.assign((bits_.size() + 7) / 8 + 1, 0);
  int64_t n = 0;
  for (size_t w = 0; w < bits_.size(); ++w) {
    if (w % 8 == 0) antes_[w / 8] = n;
    n += std::popcount(Palavra(w));
  }
  antes_.back() = n;
}

// Position in the pool of the column at place j, or -1 if unmarked. For j = 130 it adds the marks
// of words 0 and 1 and those of bits 0 and 1 of word 2.
int64_t TPiscina::Indice(int64_t j) const {
  const size_t w = static_cast<size_t>(j / 64);
  if (w >= bits_.size() || !(Palavra(w) >> (j % 64) & 1)) return -1;
  int64_t n = antes_[w / 8];
  for (size_t v = w / 8 * 8; v < w; ++v) n += std::popcount(Palavra(v));
  return n + std::popcount(Palavra(w) & ((uint64_t{1} << (j % 64)) - 1));
}

// The inverse of Indice. An i at or past the total selects the closing entry of antes_, whose
// group starts beyond the words, and gives -1.
int64_t TPiscina::DoArquivo(int64_t i) const {
  // The last group of eight words with fewer marks before it than i + 1.
  const size_t g =
      static_cast<size_t>(std::upper_bound(antes_.begin(), antes_.end(), i) - antes_.begin() - 1);
  int64_t n = antes_[g];
  for (size_t w = g * 8; w < bits_.size(); ++w) {
    uint64_t b = Palavra(w);
    const int64_t c = std::popcount(b);
    if (n + c > i) {
      // Each step clears the lowest mark: in 101100 with i - n = 1, bit 2 goes and bit 3 is the
      // answer.
      for (int64_t r = i - n; r > 0; --r) b &= b - 1;
      return static_cast<int64_t>(w) * 64 + std::countr_zero(b);
    }
    n += c;
  }
  return -1;
}

std::vector<int64_t> TPiscina::Lista() const {
  std::vector<int64_t> l;
  for (size_t w = 0; w < bits_.size(); ++w)
    for (uint64_t b = Palavra(w); b != 0; b &= b - 1)
      l.push_back(static_cast<int64_t>(w) * 64 + std::countr_zero(b));
  return l;
}

// Merges two ascending lists, sorting `novas` in place. Columns must be appended in the order of
// their marks, because Indice gives a column's position in Colunas; for the same reason no J may
// occur twice in `novas`.
TPiscina Juntar(const TArquivoEmFluxo& a, const TPiscina& antes, std::vector<TColunaAchada>& novas,
                int fios) {
  std::sort(novas.begin(), novas.end(),
            [](const TColunaAchada& x, const TColunaAchada& y) { return x.J < y.J; });
  TPiscina p(a.NumColunas());
  std::vector<TPedacoDeColunas> pedacos(1);
  TPedacoDeColunas& pedaco = pedacos[0];
  const std::vector<int64_t> velhas = antes.Lista();
  std::vector<uint16_t> espaco;
  size_t n = 0;
  for (size_t i = 0; i < velhas.size() || n < novas.size();) {
    // A found column's J is its number (from 1); the pool's, places in the file (from 0).
    if (n == novas.size() || (i < velhas.size() && velhas[i] < novas[n].J - 1)) {
      const int64_t k = static_cast<int64_t>(i);
      pedaco.Acrescentar(antes.Colunas.CustoDa(k), antes.Colunas.LinhasDa(k, espaco));
      p.Marcar(velhas[i++]);
    } else {
      // The new copy replaces the old one: places 4 and 9 with found numbers 10 and 12 give 4, 9,
      // 11.
      if (i < velhas.size() && velhas[i] == novas[n].J - 1) ++i;  // already in the pool
      pedaco.Acrescentar(novas[n].Custo, novas[n].Linhas);
      p.Marcar(novas[n++].J - 1);
    }
  }
  p.Contar();
  p.Colunas = MontarColunas(a.NumTarefas(), a.TarefaDaLinha(), pedacos, fios);
  DevolverMemoria();
  return p;
}

}  // namespace vorel
