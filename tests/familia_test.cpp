// bench/familia.sh as a benchmark user runs it on a small family: one CSV row per member,
// with the figures of that member's card and answer, and the two plots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::LerArquivo;

bool Tem(const char* programa) {
  return std::system((std::string("command -v ") + programa + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> campos;
  std::stringstream texto(linha);
  for (std::string campo; std::getline(texto, campo, ',');) {
    if (campo.size() >= 2 && campo.front() == '"') campo = campo.substr(1, campo.size() - 2);
    campos.push_back(campo);
  }
  return campos;
}

TEST(Familia, OneRowPerMemberFromItsCardAndAnswer) {
  if (!Tem("jq")) GTEST_SKIP() << "sem jq";
  teste::TDiretorioTemporario dir;
  teste::Escrever("familia.txt",
                  "# two members\n--tarefas 40 --semente 1\n\n--tarefas 60   # and a comment\n");
  const std::string bin = fs::path(GERA).parent_path().string();
  const int status = std::system(
      (std::string(FAMILIA) + " " + bin + " familia.txt tabela < /dev/null 2> erros.txt").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LerArquivo("erros.txt");

  std::stringstream csv(LerArquivo("tabela/familia.csv"));
  std::string linha;
  ASSERT_TRUE(std::getline(csv, linha));
  const std::vector<std::string> cabecalho = Campos(linha);
  ASSERT_EQ(cabecalho.size(), 24u);
  const auto coluna = [&cabecalho](const std::string& nome) {
    return static_cast<size_t>(std::find(cabecalho.begin(), cabecalho.end(), nome) -
                               cabecalho.begin());
  };
  std::vector<std::string> membros;
  while (std::getline(csv, linha)) {
    const std::vector<std::string> c = Campos(linha);
    ASSERT_EQ(c.size(), cabecalho.size()) << linha;
    membros.push_back(c[0]);
    const auto ficha = nlohmann::json::parse(LerArquivo("tabela/" + c[0] + ".ficha.json"));
    const auto r = nlohmann::json::parse(LerArquivo("tabela/" + c[0] + ".json"));
    EXPECT_EQ(c[coluna("tarefas")], std::to_string(ficha["parametros"]["tarefas"].get<int>()));
    EXPECT_EQ(c[coluna("semente")], std::to_string(ficha["parametros"]["semente"].get<int>()));
    EXPECT_EQ(c[coluna("colunas")], std::to_string(r["colunas"].get<int64_t>()));
    EXPECT_EQ(c[coluna("bytes")], std::to_string(ficha["bytes"].get<int64_t>()));
    EXPECT_EQ(r["modelo"], "cobertura");
    EXPECT_EQ(c[coluna("resposta")], "otimo");
    EXPECT_EQ(c[coluna("otimo")], std::to_string(r["custo"].get<int64_t>()));
    EXPECT_EQ(c[coluna("diferenca")], "0");
    EXPECT_EQ(c[coluna("memoria_pico")], std::to_string(r["memoria_pico"].get<int64_t>()));
    EXPECT_NEAR(std::stod(c[coluna("tempo_total")]), r["tempos"]["total"].get<double>(), 1e-6);
  }
  EXPECT_EQ(membros, (std::vector<std::string>{"t40_l10_g3_a100_min2_max13_s1",
                                               "t60_l10_g3_a100_min2_max13_s0"}));
  // The instances go once solved; only the table, the plots and each member's two files stay.
  size_t arquivos = 0;
  for (const auto& e : fs::directory_iterator("tabela")) {
    ++arquivos;
    EXPECT_EQ(e.path().extension() == ".txt", false) << e.path();
  }
  if (!Tem("gnuplot")) {
    EXPECT_EQ(arquivos, 5u);
    GTEST_SKIP() << "sem gnuplot: os graficos nao foram desenhados";
  }
  EXPECT_EQ(arquivos, 7u);
  for (const char* grafico : {"tabela/tempo.svg", "tabela/memoria.svg"}) {
    const std::string svg = LerArquivo(grafico);
    EXPECT_NE(svg.find("<svg"), std::string::npos) << grafico;
    EXPECT_NE(svg.find("colunas"), std::string::npos) << grafico;
  }
}

}  // namespace
}  // namespace vorel
