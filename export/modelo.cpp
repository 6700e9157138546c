/*
 * Reads a columns file twice. The first pass marks the tasks its columns hold and turns the marks
 * into an index from task to row; the second yields the columns again and throws once they
 * disagree with that index or with the counts. Marcar calls must all precede Concluir, and Linha
 * works only after it. TReleitura keeps a reference to the model, which must outlive it.
 */
#include "export/modelo.h"

#include <algorithm>
#include <cstdio>

#include "common/erro.h"

namespace vorel {

void TTarefasPresentes::Marcar(int32_t tarefa) {
  if (tarefa >= Denso) {
    acima_.insert(tarefa);
    return;
  }
  // Task 1 is bit 0 of word 0, task 65 bit 0 of word 1. Being below Denso caps the vector at 65536
  // words.
  const auto i = static_cast<size_t>(tarefa - 1);
  if (i / 64 >= bits_.size()) bits_.resize(i / 64 + 1, 0);
  bits_[i / 64] |= uint64_t{1} << (i % 64);
}

// Call it once: it empties acima_, so a second call would rebuild esparsas_ with nothing in it.
void TTarefasPresentes::Concluir() {
  antes_.resize(bits_.size());
  int32_t n = 0;
  for (size_t w = 0; w < bits_.size(); ++w) {
    // Stored before this word's own bits are added, as Linha counts those itself.
    antes_[w] = n;
    n += std::popcount(bits_[w]);
  }
  esparsas_.assign(acima_.begin(), acima_.end());
  std::sort(esparsas_.begin(), esparsas_.end());
  acima_ = {};
  quantas_ = n + static_cast<int32_t>(esparsas_.size());
}

int32_t TTarefasPresentes::Linha(int32_t tarefa) const {
  if (tarefa < 1) return 0;
  if (tarefa >= Denso) {
    const auto p = std::lower_bound(esparsas_.begin(), esparsas_.end(), tarefa);
    if (p == esparsas_.end() || *p != tarefa) return 0;
    // Counts back from the total: with 5 held tasks, the last two from Denso on, the first of
    // those gets 5 - 2 + 1 = 4.
    return quantas_ - static_cast<int32_t>(esparsas_.end() - p) + 1;
  }
  const auto i = static_cast<size_t>(tarefa - 1);
  if (i / 64 >= bits_.size()) return 0;
  const uint64_t palavra = bits_[i / 64];
  const uint64_t bit = uint64_t{1} << (i % 64);
  if ((palavra & bit) == 0) return 0;
  // Held tasks in earlier words, plus those below this bit, plus one. With 1, 3 and 66 held, task
  // 3 gives 0 + 1 + 1 = 2 and task 66 gives 2 + 0 + 1 = 3.
  return antes_[i / 64] + std::popcount(palavra & (bit - 1)) + 1;
}

namespace {

// Has to run before Marcar, where task 0 would wrap to a huge word index.
void Verificar(const TModeloColunas& m, const TColunaLida& c) {
  for (const int32_t t : c.Tarefas)
    if (t < 1 || t > m.NumTarefas)
      throw EVorel(Formatar("%s, linha %lld: tarefa %d fora de 1 a %d", m.Arquivo.c_str(),
                            static_cast<long long>(c.Linha), t, m.NumTarefas));
}

void AvisarTarefasFora(const TModeloColunas& m) {
  constexpr int MaisAvisos = 20;
  int avisos = 0;
  int64_t nomeadas = 0;
  m.Tarefas.Lacunas(m.NumTarefas, [&](int32_t de, int32_t ate) {
    // Later gaps print nothing and stay out of nomeadas, so the closing line reports them: 25 gaps
    // of one task give 20 warnings and "mais 5".
    if (avisos++ >= MaisAvisos) return;
    nomeadas += int64_t{ate} - de + 1;
    if (de == ate)
      std::fprintf(stderr, "Aviso: a tarefa %d nao esta em nenhuma coluna e fica fora do modelo.\n",
                   de);
    else
      std::fprintf(stderr,
                   "Aviso: as tarefas %d a %d nao estao em nenhuma coluna e ficam fora do "
                   "modelo.\n",
                   de, ate);
  });
  const int64_t fora = int64_t{m.NumTarefas} - m.Tarefas.Quantas();
  if (fora > nomeadas)
    std::fprintf(stderr, "Aviso: e mais %lld tarefas fora do modelo.\n",
                 static_cast<long long>(fora - nomeadas));
}

}  // namespace

TModeloColunas LerModelo(const std::string& colunas) {
  TModeloColunas m;
  m.Arquivo = colunas;
  TLeitorColunas leitor(colunas);
  const TCabecalhoColunas& cabecalho = leitor.Cabecalho();
  // Tested before the columns are read, since the comparison after the loop dereferences the
  // count.
  if (!cabecalho.NumColunas)
    throw EVorel(
        Formatar("%s, linha 2: o numero de colunas esta em branco; o arquivo esta "
                 "incompleto",
                 colunas.c_str()));
  m.NumTarefas = cabecalho.NumTarefas;
  TColunaLida c;
  while (leitor.Proxima(c)) {
    ++m.NumColunas;
    Verificar(m, c);
    for (const int32_t t : c.Tarefas) m.Tarefas.Marcar(t);
  }
  if (m.NumColunas != *cabecalho.NumColunas)
    throw EVorel(Formatar("%s, linha 2: o cabecalho diz %d colunas, o arquivo tem %lld",
                          colunas.c_str(), *cabecalho.NumColunas,
                          static_cast<long long>(m.NumColunas)));
  m.Tarefas.Concluir();
  AvisarTarefasFora(m);
  return m;
}

TReleitura::TReleitura(const TModeloColunas& modelo) : modelo_(modelo), leitor_(modelo.Arquivo) {
  const TCabecalhoColunas& cabecalho = leitor_.Cabecalho();
  // A count field that is now blank is an empty optional, which differs from every number and so
  // counts as a change too.
  if (cabecalho.NumTarefas != modelo.NumTarefas || cabecalho.NumColunas != modelo.NumColunas)
    Mudou(1);
}

bool TReleitura::Proxima(TColunaLida& c) {
  if (!leitor_.Proxima(c)) {
    if (lidas_ != modelo_.NumColunas) Mudou(leitor_.Linha());
    return false;
  }
  if (++lidas_ > modelo_.NumColunas) Mudou(c.Linha);
  for (const int32_t t : c.Tarefas)
    if (modelo_.Tarefas.Linha(t) == 0) Mudou(c.Linha);
  return true;
}

void TReleitura::Mudou(int64_t linha) const {
  throw EVorel(Formatar("%s, linha %lld: o arquivo mudou durante a exportacao",
                        modelo_.Arquivo.c_str(), static_cast<long long>(linha)));
}

}  // namespace vorel
