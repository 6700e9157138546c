#include "apoio.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sorteio.h"

namespace vorel::teste {

TDiretorioTemporario::TDiretorioTemporario() : anterior_(std::filesystem::current_path()) {
  std::string modelo = (std::filesystem::temp_directory_path() / "vorel-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
  std::filesystem::current_path(caminho_);
}

TDiretorioTemporario::~TDiretorioTemporario() {
  std::error_code erro;
  std::filesystem::current_path(anterior_, erro);
  std::filesystem::remove_all(caminho_, erro);
}

std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

void Escrever(const std::filesystem::path& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary) << texto;
}

std::set<std::string> Arquivos() {
  std::set<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator("."))
    nomes.insert(e.path().filename().string());
  return nomes;
}

int32_t ProximoSorteio() {
  Semear(5);
  Sortear(1000);
  const int32_t proximo = Sortear(1000);
  Semear(5);
  Sortear(1000);
  return proximo;
}

}  // namespace vorel::teste
