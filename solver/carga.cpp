#include "carga.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "erro.h"
#include "leitura.h"
#include "paralelo.h"

namespace vorel {
namespace {

// The file mapped read only; pages already parsed are handed back as the threads move on, so
// that the mapping does not count against the memory the solver holds.
class TMapa {
 public:
  explicit TMapa(const std::string& nome) {
    const int fd = open(nome.c_str(), O_RDONLY);
    if (fd < 0)
      throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(errno).c_str()));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int e = errno;
      close(fd);
      throw EVorel(Formatar("nao foi possivel ler o arquivo '%s': %s", nome.c_str(),
                            MotivoDoSistema(e).c_str()));
    }
    tamanho_ = static_cast<size_t>(st.st_size);
    if (tamanho_ > 0) {
      void* p = mmap(nullptr, tamanho_, PROT_READ, MAP_PRIVATE, fd, 0);
      const int e = errno;
      close(fd);
      if (p == MAP_FAILED)
        throw EVorel(Formatar("nao foi possivel ler o arquivo '%s': %s", nome.c_str(),
                              MotivoDoSistema(e).c_str()));
      dados_ = static_cast<const char*>(p);
      madvise(p, tamanho_, MADV_SEQUENTIAL);
    } else {
      close(fd);
    }
  }
  ~TMapa() {
    if (dados_ != nullptr) munmap(const_cast<char*>(dados_), tamanho_);
  }
  TMapa(const TMapa&) = delete;
  TMapa& operator=(const TMapa&) = delete;
  const char* Dados() const { return dados_; }
  size_t Tamanho() const { return tamanho_; }
  // Drops the pages wholly inside [de, ate) from this process.
  void Liberar(const char* de, const char* ate) const {
    const size_t pagina = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t a = (static_cast<size_t>(de - dados_) + pagina - 1) / pagina * pagina;
    const size_t b = static_cast<size_t>(ate - dados_) / pagina * pagina;
    if (b > a) madvise(const_cast<char*>(dados_) + a, b - a, MADV_DONTNEED);
  }

 private:
  const char* dados_ = nullptr;
  size_t tamanho_ = 0;
};

// The lines whose first byte lies in one stretch of the file.
struct TBloco {
  const char* De = nullptr;
  const char* Ate = nullptr;
  std::vector<int32_t> Custo;
  std::vector<uint32_t> Tamanho;
  std::vector<uint16_t> Tarefas;  // task index (number - 1)
  int64_t Linhas = 0;             // lines read, the faulty one included
  std::string Falha;              // empty when the stretch is sound
};

void LerBloco(TBloco& b, const char* fim_arquivo, int32_t m, const TMapa& mapa) {
  TLinhaDeColuna leitura;
  TColunaLida coluna;
  std::vector<int32_t>& tarefas = coluna.Tarefas;
  const char* p = b.De;
  const char* liberado = b.De;
  constexpr size_t Passo = size_t{32} << 20;
  while (p < b.Ate) {
    ++b.Linhas;
    const char* fim =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fim_arquivo - p)));
    if (fim == nullptr) {
      b.Falha = "arquivo truncado: a linha nao termina";
      return;
    }
    if (!leitura.Ler(p, fim, coluna)) {
      b.Falha = leitura.Falha();
      return;
    }
    if (!leitura.Crescente()) std::sort(tarefas.begin(), tarefas.end());
    for (const int32_t t : tarefas) {
      if (t < 1 || t > m) {
        b.Falha = Formatar("tarefa %d fora de 1 a %d", t, m);
        return;
      }
      b.Tarefas.push_back(static_cast<uint16_t>(t - 1));
    }
    b.Custo.push_back(coluna.Custo);
    b.Tamanho.push_back(static_cast<uint32_t>(tarefas.size()));
    p = fim + 1;
    if (static_cast<size_t>(p - liberado) > Passo) {
      mapa.Liberar(liberado, p);
      liberado = p;
    }
  }
  // The pages read are not needed again: without this the whole file stays resident.
  mapa.Liberar(liberado, b.Ate);
}

}  // namespace

void TColunasCompactas::TarefasDa(int64_t j, std::vector<int32_t>& tarefas) const {
  tarefas.clear();
  std::vector<uint16_t> espaco;
  for (const uint16_t l : LinhasDa(j, espaco)) tarefas.push_back(TarefaDaLinha[l]);
}

TColunasCompactas CarregarColunas(const std::string& nome, int fios) {
  int64_t linhas_cabecalho = 0;
  std::optional<int32_t> declaradas;
  TColunasCompactas c;
  {
    TLeitorColunas leitor(nome);
    linhas_cabecalho = leitor.Linha();
    declaradas = leitor.Cabecalho().NumColunas;
    c.NumTarefas = leitor.Cabecalho().NumTarefas;
  }
  if (!declaradas)
    throw EVorel(Formatar("%s: o numero de colunas esta em branco; o arquivo esta incompleto",
                          nome.c_str()));
  if (c.NumTarefas > 65'536)
    throw EVorel(
        Formatar("%s: %d tarefas; o resolvedor aceita ate 65536", nome.c_str(), c.NumTarefas));
  const int32_t m = c.NumTarefas;

  const TMapa mapa(nome);
  const char* const fim = mapa.Dados() + mapa.Tamanho();
  const char* corpo = mapa.Dados();
  for (int64_t l = 0; l < linhas_cabecalho && corpo != nullptr && corpo < fim; ++l) {
    corpo = static_cast<const char*>(std::memchr(corpo, '\n', static_cast<size_t>(fim - corpo)));
    if (corpo != nullptr) ++corpo;
  }
  if (corpo == nullptr)
    throw EVorel(Formatar("%s: o arquivo mudou durante a leitura", nome.c_str()));

  // Stretches of a few megabytes, each starting at a line's first byte.
  const size_t tamanho = static_cast<size_t>(fim - corpo);
  const size_t passo =
      std::max<size_t>(size_t{4} << 20, tamanho / (64 * static_cast<size_t>(fios)));
  std::vector<TBloco> blocos;
  for (const char* p = corpo; p < fim;) {
    TBloco b;
    b.De = p;
    const char* q = p + std::min(passo, static_cast<size_t>(fim - p));
    if (q < fim) {
      const char* n =
          static_cast<const char*>(std::memchr(q - 1, '\n', static_cast<size_t>(fim - (q - 1))));
      q = n == nullptr ? fim : n + 1;
    }
    b.Ate = q;
    blocos.push_back(std::move(b));
    p = q;
  }
  ParaCadaItem(fios, static_cast<int64_t>(blocos.size()),
               [&](int, int64_t i) { LerBloco(blocos[static_cast<size_t>(i)], fim, m, mapa); });

  int64_t linha = linhas_cabecalho;
  size_t colunas = 0, entradas = 0;
  for (const TBloco& b : blocos) {
    if (!b.Falha.empty())
      throw EVorel(Formatar("%s, linha %lld: %s", nome.c_str(),
                            static_cast<long long>(linha + b.Linhas), b.Falha.c_str()));
    linha += b.Linhas;
    colunas += b.Custo.size();
    entradas += b.Tarefas.size();
  }
  if (static_cast<int64_t>(colunas) != *declaradas)
    throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", nome.c_str(),
                          *declaradas, static_cast<long long>(colunas)));
  if (entradas > UINT32_MAX)
    throw EVorel(Formatar("%s: tarefas demais nas colunas para o resolvedor", nome.c_str()));

  // Which tasks some column holds: they are the rows.
  std::vector<uint8_t> presente(static_cast<size_t>(m), 0);
  for (const TBloco& b : blocos)
    for (const uint16_t t : b.Tarefas) presente[t] = 1;
  std::vector<uint16_t> linha_da_tarefa(static_cast<size_t>(m), 0);
  for (int32_t t = 0; t < m; ++t)
    if (presente[static_cast<size_t>(t)]) {
      linha_da_tarefa[static_cast<size_t>(t)] = static_cast<uint16_t>(c.TarefaDaLinha.size());
      c.TarefaDaLinha.push_back(t + 1);
    }

  c.Custo.resize(colunas);
  c.Inicio.resize(colunas + 1);
  c.Linhas.resize(entradas);
  std::vector<size_t> base_coluna(blocos.size()), base_entrada(blocos.size());
  for (size_t i = 0, bc = 0, be = 0; i < blocos.size(); ++i) {
    base_coluna[i] = bc;
    base_entrada[i] = be;
    bc += blocos[i].Custo.size();
    be += blocos[i].Tarefas.size();
  }
  c.Inicio[colunas] = static_cast<uint32_t>(entradas);
  ParaCadaItem(fios, static_cast<int64_t>(blocos.size()), [&](int, int64_t k) {
    const size_t i = static_cast<size_t>(k);
    TBloco& b = blocos[i];
    std::copy(b.Custo.begin(), b.Custo.end(),
              c.Custo.begin() + static_cast<ptrdiff_t>(base_coluna[i]));
    uint32_t e = static_cast<uint32_t>(base_entrada[i]);
    for (size_t k = 0; k < b.Tamanho.size(); ++k) {
      c.Inicio[base_coluna[i] + k] = e;
      e += b.Tamanho[k];
    }
    uint16_t* destino = c.Linhas.data() + base_entrada[i];
    for (const uint16_t t : b.Tarefas) *destino++ = linha_da_tarefa[t];
    b = TBloco{};
  });
  return c;
}

}  // namespace vorel
