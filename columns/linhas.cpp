#include "linhas.h"

#include <charconv>
#include <cstring>

#include "erro.h"

namespace vorel {
namespace {

constexpr char Pares[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Decimal text of n at p, as "%d" writes it; returns the end. Column fields are short.
[[gnu::always_inline]] inline char* Decimal(char* p, int32_t n) {
  const auto u = static_cast<uint32_t>(n);
  if (n < 0 || u >= 10000) return std::to_chars(p, p + 11, n).ptr;
  if (u < 10) {
    *p = static_cast<char>('0' + u);
    return p + 1;
  }
  if (u < 100) {
    std::memcpy(p, Pares + 2 * u, 2);
    return p + 2;
  }
  if (u < 1000) {
    *p = static_cast<char>('0' + u / 100);
    std::memcpy(p + 1, Pares + 2 * (u % 100), 2);
    return p + 3;
  }
  std::memcpy(p, Pares + 2 * (u / 100), 2);
  std::memcpy(p + 2, Pares + 2 * (u % 100), 2);
  return p + 4;
}

constexpr size_t TamanhoBloco = size_t{1} << 21;

}  // namespace

// The longest line, with the padding of its fixed-size copies, fits one block of the file.
static_assert(5 * 12 + 16 * (TLinhasColunas::MaximoTarefas + 2) + 32 + 2 <= TArquivo::TamanhoBloco);

TLinhasColunas::TLinhasColunas(const std::vector<TTarefa>& lista, size_t max_tarefas,
                               TArquivo* arquivo)
    : lista_(lista),
      arquivo_(arquivo),
      fragmentos_(lista.size()),
      duracoes_(lista.size()),
      cadeia_(max_tarefas + 1),
      texto_(16 * (max_tarefas + 2)),
      linha_(5 * 12 + texto_.size() + 2),
      registros_(TamanhoBloco, [this](std::string_view bloco) { Consumir(bloco); }) {
  for (size_t i = 0; i < lista.size(); ++i) {
    TFragmento& f = fragmentos_[i];
    f.Texto[0] = ' ';
    const auto fim = std::to_chars(f.Texto + 1, f.Texto + sizeof f.Texto, i + 1).ptr;
    f.Tamanho = static_cast<uint32_t>(fim - f.Texto);
    duracoes_[i] = lista[i].Fim - lista[i].Inicio;
  }
}

void TLinhasColunas::TextoDoNumero(int32_t numero) {
  if (numero != numero_valor_ + 1 || numero <= 0) {
    numero_tamanho_ =
        static_cast<uint32_t>(std::to_chars(numero_, numero_ + 12, numero).ptr - numero_);
    numero_valor_ = numero;
    return;
  }
  numero_valor_ = numero;
  // Count up in place: carry through the trailing nines.
  uint32_t i = numero_tamanho_;
  while (i > 0 && numero_[i - 1] == '9') numero_[--i] = '0';
  if (i > 0) {
    ++numero_[i - 1];
  } else {
    std::memmove(numero_ + 1, numero_, numero_tamanho_);
    numero_[0] = '1';
    ++numero_tamanho_;
  }
}

void TLinhasColunas::EscreverColuna(int32_t numero, int32_t garagem, bool eco) {
  const TPosicao& ultima = cadeia_[posicao_];
  TColuna c;
  c.Numero = numero;
  c.Garagem = garagem;
  c.Duracao = lista_[static_cast<size_t>(ultima.Tarefa)].Fim -
              lista_[static_cast<size_t>(cadeia_[0].Tarefa)].Inicio;
  c.TempoTrabalho = ultima.Trabalho;
  const int32_t minutos_trabalho = MinutosDoIntervalo(c.TempoTrabalho);
  const int32_t ociosos = MinutosDoIntervalo(c.Duracao) - minutos_trabalho;
  c.Custo = ultima.Custo + static_cast<int32_t>(static_cast<double>(ociosos) * 0.01) + 800;

  // Straight into the file's block when there is a file; fixed-size copies run inline, and the
  // reservation leaves room for their padding.
  const uint32_t tamanho_texto = ultima.FimTexto;
  const size_t maximo = 5 * 12 + tamanho_texto + 32 + 2;
  char* const inicio = arquivo_ ? arquivo_->Reservar(maximo) : linha_.data();
  TextoDoNumero(c.Numero);
  std::memcpy(inicio, numero_, sizeof numero_);
  char* p = inicio + numero_tamanho_;
  *p++ = ' ';
  p = Decimal(p, c.Custo);
  *p++ = ' ';
  p = Decimal(p, c.Garagem);
  *p++ = ' ';
  p = Decimal(p, minutos_trabalho);
  *p++ = ' ';
  p = Decimal(p, static_cast<int32_t>(posicao_ + 1));
  for (uint32_t k = 0; k < tamanho_texto; k += 32) std::memcpy(p + k, texto_.data() + k, 32);
  p += tamanho_texto;
  *p++ = '\n';
  const auto tamanho = static_cast<size_t>(p - inicio);
  if (eco) {
    Exibir({inicio, tamanho});
    Exibir("\n");
  }
  if (arquivo_) arquivo_->Avancar(tamanho);
}

void TLinhasColunas::Posicionar(uint32_t posicao, uint32_t tarefa) {
  posicao_ = posicao;
  const TPosicao anterior = posicao == 0 ? TPosicao{0, 0, 0.0, 0} : cadeia_[posicao - 1];
  const TFragmento& f = fragmentos_[tarefa];
  std::memcpy(texto_.data() + anterior.FimTexto, f.Texto, sizeof f.Texto);
  cadeia_[posicao] = {static_cast<int32_t>(tarefa), anterior.Custo + lista_[tarefa].Custo,
                      anterior.Trabalho + duracoes_[tarefa], anterior.FimTexto + f.Tamanho};
}

void TLinhasColunas::Consumir(std::string_view bloco) {
  const char* r = bloco.data();
  const char* const fim = r + bloco.size();
  while (r < fim) {
    uint32_t registro[5];
    std::memcpy(registro, r, 2 * sizeof(uint32_t));
    if (registro[0] < MarcaColuna) {
      r += 2 * sizeof(uint32_t);
      Posicionar(registro[0], registro[1]);
      continue;
    }
    std::memcpy(registro, r, sizeof registro);
    r += sizeof registro;
    Posicionar(registro[1], registro[2]);
    EscreverColuna(static_cast<int32_t>(registro[3]), static_cast<int32_t>(registro[4]),
                   registro[0] == MarcaEco);
  }
}

std::string LinhaDaColuna(TColuna& c, const std::vector<TTarefa>& lista) {
  c.Duracao = lista[static_cast<size_t>(c.Sequencia.back())].Fim -
              lista[static_cast<size_t>(c.Sequencia.front())].Inicio;
  c.Custo = 0;
  c.TempoTrabalho = 0;
  for (const int32_t i : c.Sequencia) {
    c.Custo += lista[static_cast<size_t>(i)].Custo;
    c.TempoTrabalho += lista[static_cast<size_t>(i)].Fim - lista[static_cast<size_t>(i)].Inicio;
  }
  const int32_t minutos_trabalho = MinutosDoIntervalo(c.TempoTrabalho);
  const int32_t ociosos = MinutosDoIntervalo(c.Duracao) - minutos_trabalho;
  c.Custo += static_cast<int32_t>(static_cast<double>(ociosos) * 0.01) + 800;
  std::string linha = Formatar("%d %d %d %d %d", c.Numero, c.Custo, c.Garagem, minutos_trabalho,
                               static_cast<int>(c.Sequencia.size()));
  for (const int32_t t : c.Sequencia) linha += Formatar(" %d", t + 1);
  return linha;
}

}  // namespace vorel
