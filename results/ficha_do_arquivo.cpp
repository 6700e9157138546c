// A card against its columns file: what the file says cheaply, and what the card's parameters
// draw again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "columns/colunas.h"
#include "columns/linhas.h"
#include "common/erro.h"
#include "compress/gz.h"
#include "generate/gera.h"
#include "grafo/grafo.h"
#include "reader/leitura.h"
#include "results/resultado.h"

namespace vorel {
namespace {

class TFichaErrada {
 public:
  TFichaErrada(const std::string& ficha, const std::string& arquivo)
      : ficha_(ficha), arquivo_(arquivo) {}
  [[noreturn]] void operator()(const std::string& motivo) const {
    throw EVorel(Formatar("ficha '%s' nao confere com o arquivo '%s': %s", ficha_.c_str(),
                          arquivo_.c_str(), motivo.c_str()));
  }
  // A count the card and the file both give.
  void Contagem(const char* campo, int64_t na_ficha, int64_t no_arquivo) const {
    if (na_ficha != no_arquivo)
      (*this)(Formatar("'%s' e %lld na ficha e %lld no arquivo", campo,
                       static_cast<long long>(na_ficha), static_cast<long long>(no_arquivo)));
  }

 private:
  const std::string& ficha_;
  const std::string& arquivo_;
};

// The last line of the plain file `nome`, without its line end; nothing for a file without
// columns, or one that cannot be read (its reader says why).
std::optional<std::string> UltimaLinha(const std::string& nome) {
  const int fd = open(nome.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat estado {};
  std::optional<std::string> linha;
  if (fstat(fd, &estado) == 0 && estado.st_size > 1) {
    const int64_t tamanho = estado.st_size;
    // A line is at most a few tens of kilobytes: the window doubles until it holds one.
    for (int64_t janela = 1 << 16;; janela *= 2) {
      const int64_t de = std::max<int64_t>(0, tamanho - janela);
      std::string texto(static_cast<size_t>(tamanho - de), '\0');
      if (pread(fd, texto.data(), texto.size(), de) != static_cast<ssize_t>(texto.size())) break;
      if (texto.back() != '\n') break;
      const size_t antes = texto.rfind('\n', texto.size() - 2);
      if (antes != std::string::npos || de == 0) {
        linha = texto.substr(antes == std::string::npos ? 0 : antes + 1);
        linha->pop_back();
        break;
      }
    }
  }
  close(fd);
  return linha;
}

// Whether the file's column is the one drawn; a depot of 0 is one the graph does not replay.
bool MesmaColuna(const TColunaLida& arquivo, const TColunaLida& gerada) {
  return arquivo.Numero == gerada.Numero && arquivo.Custo == gerada.Custo &&
         arquivo.Minutos == gerada.Minutos && arquivo.Tarefas == gerada.Tarefas &&
         (gerada.Garagem == 0 || arquivo.Garagem == gerada.Garagem);
}

// Nothing for a malformed line, which the file's reader names in its own words.
std::optional<TColunaLida> DaLinha(const std::string& texto) {
  TLinhaDeColuna leitor;
  TColunaLida c;
  if (!leitor.Ler(texto.data(), texto.data() + texto.size(), c)) return std::nullopt;
  return c;
}

// The first column the generator makes of the card's parameters, when it makes any: the run
// is stopped there.
std::optional<TColunaLida> PrimeiraColuna(const TParametrosInstancia& p, const TTarefas& tarefas) {
  struct TAchada {};
  std::optional<TColunaLida> primeira;
  TColunas gerador;
  AjustarAosParametros(gerador, p);
  gerador.Avisar = false;
  gerador.Receber = [&](int32_t numero, int32_t garagem, std::span<const int32_t> cadeia) {
    TColuna c;
    c.Numero = numero;
    c.Garagem = garagem;
    c.Sequencia = cadeia;
    primeira = DaLinha(LinhaDaColuna(c, tarefas.Lista)).value();
    throw TAchada{};
  };
  try {
    gerador.Gerar(&tarefas, false, false);
  } catch (const TAchada&) {
  }
  return primeira;
}

}  // namespace

void ConferirFicha(const TFicha& ficha, const std::string& nome_da_ficha,
                   const std::string& arquivo_colunas,
                   const std::vector<int32_t>* tarefas_nas_colunas) {
  const TFichaErrada errada(nome_da_ficha, arquivo_colunas);
  const TParametrosInstancia& p = ficha.Parametros;
  std::optional<TColunaLida> primeira_no_arquivo;
  {
    TLeitorColunas leitor(arquivo_colunas);
    errada.Contagem("tarefas", p.NumTarefas, leitor.Cabecalho().NumTarefas);
    // A blank count is an incomplete file, which every reader refuses on its own.
    if (leitor.Cabecalho().NumColunas)
      errada.Contagem("colunas", ficha.Colunas, *leitor.Cabecalho().NumColunas);
    if (TColunaLida c; leitor.Proxima(c)) primeira_no_arquivo = std::move(c);
  }
  const bool plano = !NomeComprimido(arquivo_colunas);
  // A gzip file's card holds the size of its text.
  if (struct stat estado{}; plano && stat(arquivo_colunas.c_str(), &estado) == 0)
    errada.Contagem("bytes", ficha.Bytes, estado.st_size);
  if (tarefas_nas_colunas) {
    std::vector<int32_t> fora;
    auto t = tarefas_nas_colunas->begin();
    for (int32_t tarefa = 1; tarefa <= p.NumTarefas; ++tarefa) {
      if (t != tarefas_nas_colunas->end() && *t == tarefa)
        ++t;
      else
        fora.push_back(tarefa);
    }
    if (fora != ficha.ForaDasColunas)
      errada("'fora_das_colunas' nao sao as tarefas que nenhuma coluna do arquivo tem");
  }

  // Every candidate a column: the graph numbers them all, the last one included. An instance
  // the graph cannot hold (its minutes' sums, chains beyond its reach) is checked without it.
  std::optional<TGrafo> grafo;
  if (p.PercentualAceite >= 99) {
    try {
      grafo.emplace(p);
    } catch (const EVorel&) {
    }
  }
  const TTarefas tarefas = grafo ? grafo->Tarefas() : GerarTarefas(p);
  const std::optional<TColunaLida> primeira = PrimeiraColuna(p, tarefas);
  if (primeira.has_value() != primeira_no_arquivo.has_value() ||
      (primeira && !MesmaColuna(*primeira_no_arquivo, *primeira)))
    errada("a primeira coluna do arquivo nao e a que os parametros da ficha geram");
  if (!grafo) return;
  if (grafo->NumColunas() != ficha.Colunas)
    errada(Formatar("'colunas' e %lld na ficha, e os parametros da ficha geram %lld",
                    static_cast<long long>(ficha.Colunas),
                    static_cast<long long>(grafo->NumColunas())));
  std::vector<int32_t> fora;
  for (const int32_t t : grafo->ForaDasColunas()) fora.push_back(t + 1);
  if (fora != ficha.ForaDasColunas)
    errada("'fora_das_colunas' nao sao as tarefas que os parametros da ficha deixam fora");
  if (!plano || ficha.Colunas == 0) return;
  const std::optional<std::string> texto = UltimaLinha(arquivo_colunas);
  const std::optional<TColunaLida> ultima = texto ? DaLinha(*texto) : std::nullopt;
  if (ultima && !MesmaColuna(*ultima, DaLinha(grafo->Linha(ficha.Colunas)).value()))
    errada("a ultima coluna do arquivo nao e a que os parametros da ficha geram");
}

}  // namespace vorel
