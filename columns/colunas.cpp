#include "columns/colunas.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "common/erro.h"
#include "common/sorteio.h"
#include "common/temporario.h"

namespace vorel {
void TColunas::ColunasDemais() {
  throw EVorel(
      Formatar("o numero de colunas passaria de %d; reduza MaxTarefas ou "
               "PercentualAceite.",
               std::numeric_limits<int32_t>::max()));
}

std::string AvisoDeTarefaFora(int32_t tarefa) {
  return Formatar("Aviso: a tarefa %d nao pode ser coberta e fica fora das colunas.\n", tarefa + 1);
}

std::string LinhaDasGaragens(int32_t garagens) {
  std::string linha = Formatar("%d", garagens);
  // The first depot takes 0.4 and the others split 0.6 evenly, so four depots give 0.4, 0.2, 0.2,
  // 0.2. With one depot the division by zero is never reached.
  for (int32_t i = 1; i <= garagens; ++i)
    linha += Formatar(" %d %f", i, i == 1 ? 0.4 : 0.6 / static_cast<double>(garagens - 1));
  return linha;
}

void TColunas::MontarGrafo(const TTarefas& tarefas) {
  const auto& lista = tarefas.Lista;
  const size_t m = static_cast<size_t>(tarefas.NumTarefas);
  Sucessores.resize(m);
  for (size_t i = 0; i < m; ++i) {
    PercorrerSucessores({lista.data(), m}, i, [&](int32_t j) { Sucessores[i].push_back(j); });
    if (lista[i].Origem <= tarefas.NumGaragens) TarefasIniciais.push_back(static_cast<int32_t>(i));
  }
}

// The blanks hold the place of the column count, which Gerar writes over them at the end.
// 2147483647 has ten digits, so the count never runs into the depot line.
void TColunas::EscreverCabecalho() {
  Arquivo.Escrever(Formatar("%d\n%s\n", Tarefas->NumTarefas, "          "));
  Arquivo.Escrever(LinhaDasGaragens(Tarefas->NumGaragens));
  Arquivo.Escrever("\n");
}

void TColunas::Gerar(const TTarefas* tarefas, bool gravar, bool exibir) {
  Tarefas = tarefas;
  contador_ = 0;
  candidatos_ = 0;
  if (tarefas->Lista.size() != static_cast<size_t>(tarefas->NumTarefas))
    throw EVorel(Formatar("a lista tem %zu tarefas, mas NumTarefas e %d; gere as tarefas antes.",
                          tarefas->Lista.size(), tarefas->NumTarefas));
  // The file appears under its name only complete: a run that fails or is stopped leaves
  // whatever was there before, and its temporary is removed (with the signals too, for a
  // program that asked for RemoverTemporariosEmSinais).
  std::optional<TSaidaTemporaria> saida;
  try {
    if (gravar) {
      saida.emplace(NomeArquivo);
      Arquivo.Abrir(*saida);
      EscreverCabecalho();
    }
    Semear(static_cast<uint32_t>(Semente));
    MontarGrafo(*tarefas);

    const size_t m = tarefas->Lista.size();
    for (size_t i = 0; i < m; ++i) NaoCobertas.Adicionar(static_cast<int32_t>(i));
    Preparar(tarefas, gravar, exibir);

    for (const int32_t inicial : TarefasIniciais) {
      Enumerar(inicial, tarefas->Lista[static_cast<size_t>(inicial)].Origem);
      Publicar();
    }
    Progresso.Cobrindo.store(true, std::memory_order_relaxed);

    PassarCobertura(
        NaoCobertas, comprimentos_, alcance_, PercentualAceite,
        [&](int32_t t) {
          Enumerar(t, SortearGaragem(tarefas->NumGaragens));
          Publicar();
        },
        [&](int32_t t) {
          ForaDasColunas.push_back(t);
          if (Avisar) std::fputs(AvisoDeTarefaFora(t).c_str(), stderr);
        });

    if (linhas_) linhas_->Concluir();
    // The echo is part of this run's output: a file whose run could not be shown is not
    // patched complete.
    if (exibir) Console.Verificar();
    if (gravar) {
      Arquivo.VoltarAoInicio();
      Arquivo.Escrever(Formatar("%d\n%d", tarefas->NumTarefas, contador_));
      // Closed and renamed before the success line: a late failure must not be reported as
      // done.
      Arquivo.Fechar();
      saida->Concluir();
    }
  } catch (...) {
    if (linhas_) linhas_->Parar();
    Arquivo.Abandonar();
    throw;
  }
  linhas_.reset();
  if (exibir) Console.Exibir("\n");
  Console.Exibir(Formatar("   %d colunas geradas com sucesso.\n", contador_));
  Console.Exibir("   Pressione ENTER para continuar!\n\n\n");
  NumColunas = contador_;
}

void TColunas::Preparar(const TTarefas* tarefas, bool gravar, bool exibir) {
  Tarefas = tarefas;
  gravar_ = gravar;
  exibir_ = exibir;
  const size_t m = tarefas->Lista.size();

  alcance_ = MaioresCadeias(Sucessores);
  comprimentos_ = ComprimentosDasColunas(MinTarefas, MaxTarefas, alcance_);

  // The successor lists end to end, for the search's inner loop.
  inicio_sucessores_.assign(1, 0);
  sucessores_planos_.clear();
  for (const auto& lista : Sucessores) {
    sucessores_planos_.insert(sucessores_planos_.end(), lista.begin(), lista.end());
    inicio_sucessores_.push_back(static_cast<uint32_t>(sucessores_planos_.size()));
  }
  inicio_sucessores_.resize(m + 1, static_cast<uint32_t>(sucessores_planos_.size()));
  // A chain visits each task at most once (successors have higher indices).
  profundidade_ = 0;
  anunciadas_ = 0;
  cadeia_.resize(m + 1);
  posicoes_.resize(m + 1);
  cobertas_.resize(m + 1);
  if (gravar || exibir)
    linhas_ =
        std::make_unique<TLinhasColunas>(tarefas->Lista, static_cast<size_t>(comprimentos_.Maior),
                                         gravar ? &Arquivo : nullptr, 0, Console);
}

// Coverage is kept as a running flag, so MontarColuna tests one entry instead of the whole chain.
void TColunas::Empilhar(int32_t tarefa) {
  const size_t k = profundidade_;
  cobertas_[k] = (k == 0 || cobertas_[k - 1] != 0) && !NaoCobertas.Contem(tarefa);
  cadeia_[k] = tarefa;
  posicoes_[k] = inicio_sucessores_[static_cast<size_t>(tarefa)];
  profundidade_ = k + 1;
}

inline void TColunas::TestarCandidato(int32_t garagem) {
  if (profundidade_ < comprimentos_.Menor) return;
  if ((++candidatos_ & (PassoDoProgresso - 1)) == 0) Publicar();
  if (Sortear(100) <= PercentualAceite)
    MontarColuna(garagem, contador_, Cadeia(), gravar_, exibir_ && contador_ % 10000 == 0);
}

void TColunas::Enumerar(int32_t inicial, int32_t garagem) {
  // Depth first, successors in ascending order: each position is the next successor of its
  // task still to try, an index into the flat successor list.
  const uint64_t maior = comprimentos_.Maior;
  Empilhar(inicial);
  while (profundidade_ > 0) {
    const size_t k = profundidade_ - 1;
    const uint32_t posicao = posicoes_[k];
    if (posicao < inicio_sucessores_[static_cast<size_t>(cadeia_[k]) + 1] &&
        profundidade_ < maior) {
      posicoes_[k] = posicao + 1;
      Empilhar(sucessores_planos_[posicao]);
      TestarCandidato(garagem);
    } else {
      Desempilhar();
    }
  }
}

}  // namespace vorel
