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
