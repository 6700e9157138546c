// Test support: a scratch working directory and reading files back.
#pragma once

#include <filesystem>
#include <string>

namespace vorel::teste {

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

}  // namespace vorel::teste
