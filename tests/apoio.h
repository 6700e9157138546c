// Test support: a scratch working directory and reading files back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vorel::teste {

// The columns file the tests have the generator write.
inline constexpr const char* NomeArquivoColunas = "colunas_teste.txt";

// Creates a fresh directory, makes it the working directory, and undoes both on destruction.
class TDiretorioTemporario {
 public:
  TDiretorioTemporario();
  ~TDiretorioTemporario();
  TDiretorioTemporario(const TDiretorioTemporario&) = delete;
  TDiretorioTemporario& operator=(const TDiretorioTemporario&) = delete;
  const std::filesystem::path& Caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
  std::filesystem::path anterior_;
};

std::string LerArquivo(const std::filesystem::path& caminho);

// What a program printed and how it ended.
struct TSaida {
  int status;  // the exit status, -1 when a signal ended it
  std::string saida, erros;
  std::string Primeira() const { return saida.substr(0, saida.find('\n')); }
  bool Diz(const std::string& linha) const {
    return ("\n" + saida).find("\n" + linha) != std::string::npos;
  }
};

// Three triangles of tasks: every pair of a triangle is a column, and so is every task alone,
// all of cost 1. The linear bound is 4.5 (each pair at 1/2); the optimum, in both models, is 6,
// above the bound rounded up: a pair and a single per triangle. Columns 6k+1..6k+6 of
// triangle k: {1,2} {1,3} {2,3} {1} {2} {3} (shifted by 3k).
std::string Triangulos();

// Every column with task 1 holds task 3, so does every column with task 4, and none holds 1
// and 4: no partition, the short proof by three tasks. Covers cost 60.
inline constexpr const char* Trinca =
    "5\n4         \n1 1 1.000000\n"
    "1 10 1 60 2 1 3\n"
    "2 20 1 60 2 3 4\n"
    "3 30 1 60 1 2\n"
    "4 40 1 60 3 1 2 3\n";
// Tasks 1 and 3 each in one column, which also hold 4 and 5; task 2 is only with 4 or 5: no
// partition, and no three tasks show it; the relaxation has none either, which its phase one
// shows. The cover {1,2,4} costs 70.
inline constexpr const char* SemTrinca =
    "6\n5         \n1 1 1.000000\n"
    "1 10 1 60 2 1 4\n"
    "2 20 1 60 2 2 4\n"
    "3 30 1 60 2 2 5\n"
    "4 40 1 60 2 3 5\n"
    "5 50 1 60 2 4 5\n";

// Runs `comando` through the shell in the working directory, as a user would: standard input
// from an empty file, the console into saida.txt and erros.txt.
TSaida Executar(const std::string& comando);
void Escrever(const std::filesystem::path& caminho, const std::string& texto);
// The names in the working directory.
std::set<std::string> Arquivos();

// What a program run gave: its exit status (128 + the signal's number when a signal ended it),
// standard output and standard error.
struct TResultadoDoPrograma {
  int status = -1;
  std::string saida, erros;
};

// Runs `argumentos` (the program first) in `pasta` as a user's shell runs it after
// `ulimit -f`: standard input from an empty file, no signal blocked, SIGXFSZ at its default
// action (whatever this process does with it) and the file size limit at `limite` bytes. The
// console goes to files outside `pasta`, under the same limit.
TResultadoDoPrograma RodarComLimiteDeTamanho(const std::vector<std::string>& argumentos,
                                             const std::filesystem::path& pasta, uint64_t limite);

// Seeds a known stream, makes one draw and gives the draw that must come next if nothing in
// between reseeds or draws: for checking that a rejected call touched the generator not at all.
int32_t ProximoSorteio();

}  // namespace vorel::teste
