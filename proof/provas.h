// Answers that can be checked without a solver: a solution file (the chosen columns and their
// cost) and a certificate file (one exact weight per task) that proves either that no
// partition exists or that no solution costs less than a bound. Every check is exact integer
// arithmetic over one streaming pass of the columns file.
//
// Solution file:                       Certificate file:
//   vorel solucao                        vorel certificado
//   modelo particao|cobertura            modelo particao|cobertura
//   custo C                              prova inviavel|limite
//   colunas K                            tarefas M
//   <column number>   (K lines,          denominador D
//    ascending, from 1)                  <task> <numerator>   (M lines, tasks 1..M in order)
//
// The weight of task t is numerator / D (D >= 1). A task that no column holds has no row in
// the model and must weigh 0.
//   inviavel (partition only): every column's weights add up to 0 or less, all weights
//     together to more than 0; then no column set covers every held task exactly once.
//   limite: every column's weights add up to at most its cost (in the covering form no weight
//     is below 0); then no solution costs less than the total, and, costs being whole, less
//     than the total rounded up.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace vorel {

// Sums of numerators: 64-bit weights over a column of up to thousands of tasks.
__extension__ typedef __int128 TSomaExata;

enum class TModelo { Particao, Cobertura };
// "particao" or "cobertura", as the files write it.
const char* NomeDoModelo(TModelo m);
enum class TProva { Inviavel, Limite };

struct TSolucao {
  TModelo Modelo = TModelo::Particao;
  int64_t Custo = 0;
  std::vector<int64_t> Colunas;  // column numbers, ascending, from 1
};

struct TCertificado {
  TModelo Modelo = TModelo::Particao;
  TProva Prova = TProva::Limite;
  int64_t Denominador = 1;     // >= 1
  std::vector<int64_t> Pesos;  // numerators, by task index (task number - 1)
};

// Written under a temporary name and renamed when complete; throw EVorel naming the file.
void EscreverSolucao(const std::string& nome, const TSolucao& solucao);
void EscreverCertificado(const std::string& nome, const TCertificado& certificado);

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

// What a check found: Valido, and in Mensagem the Portuguese statement of what is proven
// ("nao existe particao", "nenhuma solucao custa menos que B", "a solucao de custo C e otima")
// or the first fault found, with the line of the columns file where it applies.
struct TVeredito {
  bool Valido = false;
  std::string Mensagem;
  int64_t Limite = 0;  // the bound proven, for a valid limite certificate
};

// One streaming pass over `colunas`: every named column exists, every task that some column
// holds is covered exactly once (at least once when cobertura), the stated cost is the sum of
// the named columns' costs, and the file's model matches `cobertura`.
TVeredito VerificarSolucao(const std::string& colunas, const TSolucao& solucao, bool cobertura);

// One streaming pass over `colunas`: the certificate has one weight per task of the file, every
// column respects it, tasks no column holds weigh 0, and what it proves. With `solucao` (checked
// in the same pass), says whether that solution is proven optimal.
TVeredito VerificarCertificado(const std::string& colunas, const TCertificado& certificado,
                               bool cobertura, const TSolucao* solucao = nullptr);

}  // namespace vorel
