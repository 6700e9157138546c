// The duty columns: chains of tasks enumerated depth first over the connection graph,
// accepted at random, priced and written one per line to the columns file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arquivo.h"
#include "datahora.h"
#include "tarefas.h"

namespace vorel {

// The columns file name of the deliverable being built; each executable defines it from its
// build setting.
extern const char* const NomeArquivoColunas;

struct TColuna {
  int32_t Numero = 0;
  int32_t Custo = 0;
  int32_t Garagem = 0;
  TDateTime TempoTrabalho = 0;  // sum of the tasks' Fim - Inicio, in chain order
  TDateTime Duracao = 0;        // Fim of the last task - Inicio of the first
  std::vector<int32_t> Sequencia;
};

// The uncovered task indices in the order they were added. Each index is added at most once,
// so that removing one costs O(1) instead of a scan per column.
class TNaoCobertas {
 public:
  void Adicionar(int32_t tarefa);
  // The earliest-added index still held; expects !Vazia().
  int32_t Primeira();
  void Remover(int32_t tarefa) {
    const auto i = static_cast<size_t>(tarefa);
    if (i < presente_.size() && presente_[i] != 0) {
      presente_[i] = 0;
      --quantas_;
    }
  }
  bool Vazia() const { return quantas_ == 0; }
  size_t Tamanho() const { return quantas_; }

 private:
  std::vector<int32_t> ordem_;
  size_t cabeca_ = 0;
  std::vector<uint8_t> presente_;  // by task index
  size_t quantas_ = 0;
};

class TColunas {
 public:
  TArquivo Arquivo;
  int32_t NumColunas = 0;
  int32_t MinTarefas = 2;   // a candidate holds more tasks than this (compared unsigned)
  int32_t MaxTarefas = 13;  // no chain grows beyond this (compared unsigned)
  int32_t PercentualAceite = 1;  // accepted when Sortear(100) <= this
  int32_t Semente = 0;
  TNaoCobertas NaoCobertas;
  // Sucessores[i]: the tasks that may directly follow task i; ascending, each greater than i.
  std::vector<std::vector<int32_t>> Sucessores;
  std::vector<int32_t> TarefasIniciais;  // tasks starting at a depot, ascending
  const TTarefas* Tarefas = nullptr;
  std::string NomeArquivo;

  // One whole column generation over `tarefas` (borrowed, read only). Writes the columns file
  // when gravar, echoes every ten-thousandth column when exibir. A file that cannot be opened
  // or written throws EVorel with the count field left blank and no success line printed.
  // A task no search can ever cover is dropped from the covering pass with a warning on
  // standard error. One run per object.
  void Gerar(const TTarefas* tarefas, bool gravar, bool exibir);

  // Fills Sucessores and TarefasIniciais; expects both empty and Lista ordered.
  void MontarGrafo(const TTarefas& tarefas);

 private:
  friend struct TAcessoColunas;  // tests reach MontarColuna through it

  // Per-run tables that MontarColuna and the covering pass read.
  void Preparar(const TTarefas* tarefas, bool gravar, bool exibir);
  void Enumerar(int32_t inicial, int32_t garagem);
  void TestarCandidato(int32_t garagem);
  bool PodeSerCoberta(int32_t tarefa) const;
  void MontarColuna(int32_t garagem, int32_t& contador, std::span<const int32_t> sequencia,
                    bool gravar, bool exibir);
  void EscreverCabecalho();

  struct TFragmento {
    char Texto[15];
    uint8_t Tamanho;
  };

  // State of the current run.
  int32_t contador_ = 0;
  bool gravar_ = false;
  bool exibir_ = false;
  std::vector<int32_t> cadeia_;
  std::vector<uint32_t> posicoes_;
  std::vector<int32_t> alcance_;         // longest chain from each task
  std::vector<TFragmento> fragmentos_;   // " <task number>" of each task
  std::vector<char> linha_;
  TColuna coluna_;
};

// The depot line of the header: "D 1 0.400000 2 ...", without its line end.
std::string LinhaDasGaragens(int32_t garagens);

}  // namespace vorel
