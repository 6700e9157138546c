#include "colunas.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "erro.h"
#include "sorteio.h"

namespace vorel {
namespace {

char* Inteiro(char* p, int32_t n) { return std::to_chars(p, p + 11, n).ptr; }

}  // namespace

void TNaoCobertas::Adicionar(int32_t tarefa) {
  const auto i = static_cast<size_t>(tarefa);
  if (i >= presente_.size()) presente_.resize(i + 1, 0);
  if (presente_[i] != 0) return;
  presente_[i] = 1;
  ordem_.push_back(tarefa);
  ++quantas_;
}

int32_t TNaoCobertas::Primeira() {
  while (presente_[static_cast<size_t>(ordem_[cabeca_])] == 0) ++cabeca_;
  return ordem_[cabeca_];
}

std::string LinhaDasGaragens(int32_t garagens) {
  std::string linha = Formatar("%d", garagens);
  for (int32_t i = 1; i <= garagens; ++i)
    linha += Formatar(" %d %f", i, i == 1 ? 0.4 : 0.6 / static_cast<double>(garagens - 1));
  return linha;
}

void TColunas::MontarGrafo(const TTarefas& tarefas) {
  const auto& lista = tarefas.Lista;
  const size_t m = static_cast<size_t>(tarefas.NumTarefas);
  Sucessores.resize(m);
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = i + 1; j < m; ++j)
      if (lista[j].Inicio > lista[i].Fim && lista[j].Origem == lista[i].Destino)
        Sucessores[i].push_back(static_cast<int32_t>(j));
    if (lista[i].Origem <= tarefas.NumGaragens) TarefasIniciais.push_back(static_cast<int32_t>(i));
  }
}

void TColunas::EscreverCabecalho() {
  Arquivo.Escrever(Formatar("%d\n%s\n", Tarefas->NumTarefas, "          "));
  Arquivo.Escrever(LinhaDasGaragens(Tarefas->NumGaragens));
  Arquivo.Escrever("\n");
}

void TColunas::Gerar(const TTarefas* tarefas, bool gravar, bool exibir) {
  NomeArquivo = NomeArquivoColunas;
  Tarefas = tarefas;
  contador_ = 0;
  if (tarefas->Lista.size() != static_cast<size_t>(tarefas->NumTarefas))
    throw EVorel(Formatar("a lista tem %zu tarefas, mas NumTarefas e %d; gere as tarefas antes.",
                          tarefas->Lista.size(), tarefas->NumTarefas));
  try {
    if (gravar) {
      Arquivo.Abrir(NomeArquivo, "w+");
      EscreverCabecalho();
    }
    Semear(static_cast<uint32_t>(Semente));
    MontarGrafo(*tarefas);

    const size_t m = tarefas->Lista.size();
    for (size_t i = 0; i < m; ++i) NaoCobertas.Adicionar(static_cast<int32_t>(i));
    Preparar(tarefas, gravar, exibir);

    for (const int32_t inicial : TarefasIniciais)
      Enumerar(inicial, tarefas->Lista[static_cast<size_t>(inicial)].Origem);

    while (!NaoCobertas.Vazia()) {
      const int32_t t = NaoCobertas.Primeira();
      if (!PodeSerCoberta(t)) {
        // Searching again could never end: drop it, drawing nothing.
        NaoCobertas.Remover(t);
        std::fprintf(stderr, "Aviso: a tarefa %d nao pode ser coberta e fica fora das colunas.\n",
                     t + 1);
        continue;
      }
      Enumerar(t, Sortear(tarefas->NumGaragens) + 1);
    }

    if (gravar) {
      Arquivo.VoltarAoInicio();
      Arquivo.Escrever(Formatar("%d\n%d", tarefas->NumTarefas, contador_));
      // Closed before the success line: a late write failure must not be reported as done.
      Arquivo.Fechar();
    }
  } catch (...) {
    Arquivo.Abandonar();
    throw;
  }
  if (exibir) Exibir("\n");
  Exibir(Formatar("   %d colunas geradas com sucesso.\n", contador_));
  Exibir("   Pressione ENTER para continuar!\n\n\n");
  NumColunas = contador_;
}

void TColunas::Preparar(const TTarefas* tarefas, bool gravar, bool exibir) {
  Tarefas = tarefas;
  gravar_ = gravar;
  exibir_ = exibir;
  const size_t m = tarefas->Lista.size();

  // Longest chain from each task; successors stand after their task, so one backward sweep.
  alcance_.assign(Sucessores.size(), 1);
  for (size_t i = Sucessores.size(); i-- > 0;)
    for (const int32_t j : Sucessores[i])
      alcance_[i] = std::max(alcance_[i], alcance_[static_cast<size_t>(j)] + 1);

  fragmentos_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    TFragmento& f = fragmentos_[i];
    f.Texto[0] = ' ';
    const std::string numero = TextoDeInteiro(static_cast<int32_t>(i + 1));
    std::memcpy(f.Texto + 1, numero.data(), numero.size());
    f.Tamanho = static_cast<uint8_t>(numero.size() + 1);
  }
  // Five numbers, then every task of the longest possible chain, then "\n\n".
  linha_.resize(5 * 12 + m * sizeof(TFragmento::Texto) + 2);
  cadeia_.reserve(m);
  posicoes_.reserve(m);
}

bool TColunas::PodeSerCoberta(int32_t tarefa) const {
  if (PercentualAceite < 0) return false;
  // The search lengthens a chain only while it is shorter than MaxTarefas.
  const uint64_t limite = std::max<uint32_t>(1, static_cast<uint32_t>(MaxTarefas));
  const uint64_t maior = std::min<uint64_t>(
      static_cast<uint64_t>(alcance_[static_cast<size_t>(tarefa)]), limite);
  return maior >= 2 && maior > static_cast<uint32_t>(MinTarefas);
}

void TColunas::Enumerar(int32_t inicial, int32_t garagem) {
  const uint32_t maximo = static_cast<uint32_t>(MaxTarefas);
  const auto cabe = [&] { return cadeia_.size() < maximo; };
  cadeia_.assign(1, inicial);
  posicoes_.assign(1, 0);
  for (;;) {
    for (;;) {
      const auto& sucessores = Sucessores[static_cast<size_t>(cadeia_.back())];
      if (sucessores.empty() || !cabe()) break;
      cadeia_.push_back(sucessores[0]);
      posicoes_.push_back(0);
      TestarCandidato(garagem);
    }
    for (;;) {
      const uint32_t posicao = ++posicoes_.back();
      const auto& sucessores = Sucessores[static_cast<size_t>(cadeia_.back())];
      if (posicao < sucessores.size() && cabe()) {
        cadeia_.push_back(sucessores[posicao]);
        posicoes_.push_back(0);
        TestarCandidato(garagem);
        break;
      }
      cadeia_.pop_back();
      posicoes_.pop_back();
      if (cadeia_.empty()) return;
    }
  }
}

void TColunas::TestarCandidato(int32_t garagem) {
  if (static_cast<uint32_t>(cadeia_.size()) <= static_cast<uint32_t>(MinTarefas)) return;
  const bool eco = exibir_ && contador_ % 10000 == 0;
  if (Sortear(100) <= PercentualAceite) MontarColuna(garagem, contador_, cadeia_, gravar_, eco);
}

void TColunas::MontarColuna(int32_t garagem, int32_t& contador,
                            std::span<const int32_t> sequencia, bool gravar, bool exibir) {
  const auto& lista = Tarefas->Lista;
  if (contador == std::numeric_limits<int32_t>::max())
    throw EVorel(Formatar("o numero de colunas passaria de %d; reduza MaxTarefas ou "
                          "PercentualAceite.",
                          contador));
  // Reused record, so that no column allocates.
  TColuna& c = coluna_;
  c.Duracao = lista[static_cast<size_t>(sequencia.back())].Fim -
              lista[static_cast<size_t>(sequencia.front())].Inicio;
  c.Numero = ++contador;
  c.Custo = 0;
  c.TempoTrabalho = 0;
  for (const int32_t i : sequencia) {
    const TTarefa& t = lista[static_cast<size_t>(i)];
    c.Custo += t.Custo;
    c.TempoTrabalho += t.Fim - t.Inicio;
  }
  const int32_t minutos_duracao = MinutosDoIntervalo(c.Duracao);
  const int32_t minutos_trabalho = MinutosDoIntervalo(c.TempoTrabalho);
  c.Custo += static_cast<int32_t>(static_cast<double>(minutos_duracao - minutos_trabalho) * 0.01);
  c.Custo += 800;
  c.Garagem = garagem;
  c.Sequencia.assign(sequencia.begin(), sequencia.end());

  char* const inicio = linha_.data();
  char* p = inicio;
  p = Inteiro(p, c.Numero);
  *p++ = ' ';
  p = Inteiro(p, c.Custo);
  *p++ = ' ';
  p = Inteiro(p, c.Garagem);
  *p++ = ' ';
  p = Inteiro(p, minutos_trabalho);
  *p++ = ' ';
  p = Inteiro(p, static_cast<int32_t>(c.Sequencia.size()));
  for (const int32_t i : c.Sequencia) {
    const TFragmento& f = fragmentos_[static_cast<size_t>(i)];
    std::memcpy(p, f.Texto, sizeof f.Texto);
    p += f.Tamanho;
    NaoCobertas.Remover(i);
  }
  *p++ = '\n';
  if (gravar) Arquivo.Escrever({inicio, static_cast<size_t>(p - inicio)});
  if (exibir) {
    *p++ = '\n';
    Exibir({inicio, static_cast<size_t>(p - inicio)});
  }
}

}  // namespace vorel
