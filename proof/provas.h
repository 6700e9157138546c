// Answers that can be checked without a solver: a solution file (the chosen columns and their
// cost) and a certificate file (one exact weight per task) that proves either that no
// partition exists or that no solution costs less than a bound. Every check is exact integer
// arithmetic, decided in one place (conferencia.h) over the columns of either route: one
// streaming pass of the columns file, or the instance's graph.
//
// Solution file:                       Certificate file:
//   vorel solucao                        vorel certificado
//   modelo particao|cobertura            modelo particao|cobertura
//   [instancia NOME OPCOES]              [instancia NOME OPCOES]
//   custo C                              prova inviavel|limite
//   colunas K                            tarefas M
//   <column number>   (K lines,          denominador D
//    ascending, from 1)                  <task> <numerator>   (M lines, tasks 1..M in order)
//
// The optional instancia line names the instance the answer is for: NOME, the columns file
// vorel-gera writes for it, then vorel-gera's instance options and their whole values, in the
// order of its table ("instancia t40_l10_g3_a100_min2_max13_s1.txt --tarefas 40 --locais 10
// --garagens 3 --aceite 100 --min-tarefas 2 --max-tarefas 13 --semente 1"). Files without it
// (written before it, or of an instance vorel-gera did not name) read as before.
//
// The weight of task t is numerator / D (D >= 1). A task that no column holds has no row in
// the model and must weigh 0.
//   inviavel (partition only): every column's weights add up to 0 or less, all weights
//     together to more than 0; then no column set covers every held task exactly once.
//   limite: every column's weights add up to at most its cost (in the covering form no weight
//     is below 0); then no solution costs less than the total, and, costs being whole, less
//     than the total rounded up.
//
// A search tree (prova arvore) proves what one set of weights cannot: every leaf names the
// branching decisions on its path from the root and carries weights of its own.
//   vorel certificado
//   modelo particao|cobertura
//   [instancia NOME OPCOES]
//   prova arvore
//   tarefas M
//   raiz C                   (optional, with the two lines below)
//   denominador D
//   <task> <numerator>       (M lines: the root's weights)
//   folhas L
//   folha <k>                (k = 1..L, in order)
//   ramos R
//   seguida A B 1 W | seguida A B 0 | coluna J 1 W | coluna J 0     (R lines, root first)
//   prova limite|inviavel
//   denominador D
//   <task> <numerator>       (M lines, tasks 1..M in order)
//   ... the next leaf
// Decisions: "seguida A B" is whether some chosen column has task B right after task A (the
// column's tasks taken in ascending order: it holds both and no task between them); "coluna J"
// whether column J is chosen. Side 0 forbids the columns it names (those with B right after A;
// column J). Side 1 of "seguida" in the partition forbids every column that holds A or B
// without B right after A. W is the numerator, over the leaf's D, of the weight of the side-1
// constraint (some chosen column has B right after A; column J is chosen): a column it names
// adds W to its weights' sum. In the covering form W of "seguida" is not below 0.
// The leaves must be those of one tree: the leaves that share a path down to a node either
// are that one leaf or all go on with the same decision, both sides present. Every column a
// leaf allows must respect its weights as above; the tree then proves the least bound of its
// limite leaves rounded up (or, with none, that no solution exists).
// The root's weights, when given, must hold as a limite certificate's do (every column within
// its cost, none below 0 in the covering form, 0 on tasks no column holds). A solution that
// costs less than C then holds only columns whose slack (cost * D less their weights' sum) is at
// most (C - 1) * D less the weights' total, so the leaves need hold over those columns only; the
// tree proves the least of C and its leaves' bounds (C when every leaf is inviavel).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/comando.h"

namespace vorel {

// Sums of numerators: 64-bit weights over a column of up to thousands of tasks.
__extension__ typedef __int128 TSomaExata;

enum class TModelo { Particao, Cobertura };
// "particao" or "cobertura", as the files write it.
const char* NomeDoModelo(TModelo m);
enum class TProva { Inviavel, Limite, Arvore };

// --particao and --cobertura in a tool's table, setting `modelo` (left empty when neither is
// given: the tool's default, or the model of the files it reads); the two together are a usage
// error.
void AcrescentarOpcoesDoModelo(std::vector<TOpcao>& opcoes, std::optional<TModelo>& modelo);

// The instance an answer is for, as its instancia line names it.
struct TInstanciaDaProva {
  std::string Nome;  // the columns file vorel-gera writes for it
  std::vector<std::pair<std::string, int32_t>> Opcoes;  // "--tarefas" 40, ... in the line's order
  friend bool operator==(const TInstanciaDaProva&, const TInstanciaDaProva&) = default;
};
// "NOME --tarefas 40 ...", the line after "instancia "; EVorel for what the readers would
// refuse (an empty name, a name or option with a space, an option not starting with "--").
std::string TextoDaInstancia(const TInstanciaDaProva& instancia);

struct TSolucao {
  TModelo Modelo = TModelo::Particao;
  int64_t Custo = 0;
  std::vector<int64_t> Colunas;  // column numbers, ascending, from 1
  std::optional<TInstanciaDaProva> Instancia{};
};

// One branching decision on a leaf's path.
struct TRamo {
  enum class TTipo { Seguida, Coluna } Tipo = TTipo::Seguida;
  int64_t A = 0, B = 0;  // Seguida: task numbers; Coluna: A is the column number, B is 0
  bool Lado = false;     // side 1 (true) or 0
  int64_t Peso = 0;      // side 1 only: numerator of the constraint's weight
  friend bool operator==(const TRamo&, const TRamo&) = default;
};

struct TFolha {
  std::vector<TRamo> Ramos;  // root first
  TProva Prova = TProva::Limite;  // Limite or Inviavel
  int64_t Denominador = 1;
  std::vector<int64_t> Pesos;  // numerators, by task index
};

struct TCertificado {
  TModelo Modelo = TModelo::Particao;
  TProva Prova = TProva::Limite;
  int64_t Denominador = 1;     // >= 1
  std::vector<int64_t> Pesos;  // numerators, by task index (task number - 1); a tree: the
                               // root's weights, or empty
  int32_t Tarefas = 0;         // a tree: the task count M its leaves weigh
  std::vector<TFolha> Folhas{};  // a tree: its leaves
  int64_t Corte = 0;             // a tree with the root's weights: C
  std::optional<TInstanciaDaProva> Instancia{};
};

// For a tree with the root's weights: the most slack a column may have and still be in a
// solution below the cut, (C - 1) * D less the weights' total.
TSomaExata FolgaDoCorte(const TCertificado& arvore);
// Whether a column (task numbers, ascending; its cost) may be in a solution below the cut, and
// so must respect the leaves; always, for a tree without the root's weights. `folga` is
// FolgaDoCorte(arvore).
bool ColunaAbaixoDoCorte(const TCertificado& arvore, TSomaExata folga,
                         std::span<const int32_t> tarefas, int64_t custo);

// Written under a temporary name and renamed when complete, compressed (gzip) when the name
// ends in ".gz"; throw EVorel naming the file. The readers take either form alike.
void EscreverSolucao(const std::string& nome, const TSolucao& solucao);
void EscreverCertificado(const std::string& nome, const TCertificado& certificado);

// Each (name, text) written as above, every one renamed only once all are complete: the
// files of one answer all appear, or none. Names of the program's open TConjuntoDeSaidas
// (common/temporario.h) are written into it instead, renamed with the rest of the run's files,
// a failure kept there for the end of the run rather than thrown.
void GravarProvas(const std::vector<std::pair<std::string, std::string>>& saidas);

// Read back; a malformed file is an EVorel naming the file and the line.
TSolucao LerSolucao(const std::string& nome);
TCertificado LerCertificado(const std::string& nome);

// The same readers over any stream; `nome` is the name the errors give.
TSolucao LerSolucao(std::istream& entrada, const std::string& nome);
TCertificado LerCertificado(std::istream& entrada, const std::string& nome);

// The exact bytes the writers put in the file; EVorel for what the readers would refuse
// (columns out of order or below 1, a denominator below 1).
std::string TextoDaSolucao(const TSolucao& solucao);
std::string TextoDoCertificado(const TCertificado& certificado);

// The numerators of a column's weights added up exactly, to be compared with 0 (inviavel) or
// with custo * Denominador (limite). `tarefas` are task numbers from 1; one beyond the weights
// is an EVorel.
TSomaExata SomaDosPesos(const TCertificado& certificado, std::span<const int32_t> tarefas);

// Whether one column keeps the certificate valid.
bool ColunaRespeita(const TCertificado& certificado, std::span<const int32_t> tarefas,
                    int64_t custo);

// The bound a valid limite certificate proves: the total weight rounded up to a whole number.
int64_t LimiteProvado(const TCertificado& certificado);
// The same without the 64-bit limit (LimiteProvado throws EVorel when the bound does not fit).
TSomaExata LimiteExato(const TCertificado& certificado);

// A tree's leaves form one tree (see above); otherwise the fault, in words.
std::optional<std::string> ConferirFormaDaArvore(const TCertificado& arvore);

// Whether `folha` allows the column `numero` with `tarefas` (task numbers, ascending), and if
// so adds to `soma` the numerators of the weights that apply to it. A task beyond the leaf's
// weights is an EVorel.
bool FolhaPermite(const TFolha& folha, TModelo modelo, int64_t numero,
                  std::span<const int32_t> tarefas, TSomaExata& soma);

// Whether one column keeps one leaf valid (true when the leaf forbids it).
bool ColunaRespeitaFolha(const TFolha& folha, TModelo modelo, int64_t numero,
                         std::span<const int32_t> tarefas, int64_t custo);

// What a leaf proves: its weights and side-1 weights added up, over its denominator.
TSomaExata TotalDaFolha(const TFolha& folha);

// A limite leaf's bound rounded up: the least whole number not below TotalDaFolha / D.
TSomaExata LimiteDaFolha(const TFolha& folha);

// What a valid tree proves: the least bound of its limite leaves, each rounded up, and of its
// cut; empty when every leaf is inviavel and there is no cut (no solution at all).
std::optional<int64_t> LimiteDaArvore(const TCertificado& arvore);

// What a check found: Valido, and in Mensagem the Portuguese statement of what is proven
// ("nao existe particao", "nenhuma solucao custa menos que B", "a solucao de custo C e otima")
// or the first fault found, with the line of the columns file where it applies.
struct TVeredito {
  bool Valido = false;
  std::string Mensagem;
  int64_t Limite = 0;  // the bound proven, for a valid limite certificate
};

// ConferirResposta (conferencia.h) over one streaming pass of `colunas`: every named column
// exists, every task that some column holds is covered exactly once (at least once when
// cobertura), the stated cost is the sum of the named columns' costs, and the solution's model
// is the one asked for.
TVeredito VerificarSolucao(const std::string& colunas, const TSolucao& solucao, bool cobertura);

// The same for a certificate: one weight per task of the file, every column respects it, tasks
// no column holds weigh 0, and what it proves. With `solucao` (checked in the same pass), says
// whether that solution is proven optimal.
TVeredito VerificarCertificado(const std::string& colunas, const TCertificado& certificado,
                               bool cobertura, const TSolucao* solucao = nullptr);

}  // namespace vorel
