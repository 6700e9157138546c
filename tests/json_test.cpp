// The JSON results as a script reads them: vorel-resolve's answer of each kind and
// vorel-verifica's summary, read back and checked against the text the same run prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::json;
using teste::Executar;
using teste::TSaida;
using teste::Arquivos;
using teste::LerArquivo;
using teste::TDiretorioTemporario;


// 60 tasks: task 34 left out, a covering optimum found at once, a partition the three-task
// argument refutes.
void Instancia() {
  ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --tarefas 60 --saida c.txt").status, 0);
}

// The first match of `padrao`'s group 1 in the text, or "".
std::string Achar(const std::string& texto, const std::string& padrao) {
  std::smatch m;
  return std::regex_search(texto, m, std::regex(padrao)) ? m[1].str() : "";
}

// What every answer's object holds, whatever the answer.
void ConferirComum(const TJson& j, const TSaida& r, const char* modelo) {
  EXPECT_EQ(j["programa"], "vorel-resolve");
  EXPECT_TRUE(j["versao"].is_string());
  EXPECT_EQ(j["arquivo"], "c.txt");
  EXPECT_EQ(j["modelo"], modelo);
  EXPECT_EQ(j["linhas"], 59);
  EXPECT_EQ(j["colunas"], 1529);
  EXPECT_GT(j["memoria_pico"].get<int64_t>(), 1 << 20);
  EXPECT_EQ(j["arquivos"]["json"], "r.json");
  const TJson& t = j["tempos"];
  const double fases = t["carga"].get<double>() + t["limite"].get<double>() +
                       t["busca"].get<double>() + t["escrita"].get<double>();
  EXPECT_LE(fases, t["total"].get<double>() + 1e-9);
  EXPECT_NEAR(t["total"].get<double>(), std::stod(Achar(r.saida, "\ntempo: ([0-9.]+) s\n")),
              0.006);
  EXPECT_NE(r.saida.find("resposta em JSON escrita em r.json\n"), std::string::npos);
}

TEST(JsonResolve, ProvenOptimumMatchesTheText) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(RESOLVE) +
                            " --cobertura --silencioso --solucao s.txt --json r.json c.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TJson j = TJson::parse(LerArquivo("r.json"));
  ConferirComum(j, r, "cobertura");
  EXPECT_EQ(j["resposta"], "otimo");
  EXPECT_EQ(j["custo"], std::stoll(Achar(r.saida, "^otimo ([0-9]+)\n")));
  EXPECT_TRUE(j["motivo"].is_null());
  EXPECT_TRUE(j["prova"].is_null());
  EXPECT_EQ(j["limite"], j["custo"]);
  EXPECT_EQ(j["diferenca"], 0);
  EXPECT_EQ(j["diferenca_relativa"], 0.0);
  EXPECT_NEAR(j["limite_linear"].get<double>(),
              std::stod(Achar(r.saida, "\nlimite da relaxacao linear: ([0-9.]+) ")), 1e-6);
  // The line is there only when an integer step ran.
  const std::string busca = Achar(r.saida, "\ncolunas no passo inteiro: ([0-9]+) de 1529\n");
  EXPECT_EQ(j["colunas_busca"], busca.empty() ? 0 : std::stoll(busca));
  // The columns chosen are those of the solution file, in its order.
  const std::string solucao = LerArquivo("s.txt");
  std::string esperadas;
  for (const TJson& c : j["escolhidas"]) esperadas += std::to_string(c.get<int64_t>()) + "\n";
  EXPECT_EQ(solucao.substr(solucao.size() - esperadas.size()), esperadas);
  EXPECT_EQ(j["escolhidas"].size(),
            std::stoul(Achar(r.saida, "\ncolunas escolhidas: ([0-9]+)\n")));
  EXPECT_EQ(j["arquivos"]["solucao"], "s.txt");
  EXPECT_TRUE(j["arquivos"]["certificado"].is_null());
  // The card's parameters, as the card has them.
  EXPECT_EQ(j["ficha"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
}

TEST(JsonResolve, InfeasiblePartitionGivesItsReason) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(RESOLVE) +
                            " --silencioso --certificado k.txt --json r.json c.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TJson j = TJson::parse(LerArquivo("r.json"));
  ConferirComum(j, r, "particao");
  EXPECT_EQ(j["resposta"], "inviavel");
  EXPECT_EQ(j["prova"], Achar(r.saida, "\nprova: ([^\n]+)\n"));
  for (const char* nulo : {"custo", "limite", "diferenca", "diferenca_relativa", "motivo"})
    EXPECT_TRUE(j[nulo].is_null()) << nulo;
  EXPECT_TRUE(j["escolhidas"].empty());
  EXPECT_EQ(j["arquivos"]["certificado"], "k.txt");
  EXPECT_TRUE(j["arquivos"]["solucao"].is_null());
}

TEST(JsonResolve, AStatementUnderATinyTimeLimit) {
  // The shortest limit stops before any bound; the longer ones may stop anywhere on the way.
  for (const char* tempo : {"0.000001", "0.001", "0.002", "0.004"}) {
    SCOPED_TRACE(std::string("--tempo ") + tempo);
    TDiretorioTemporario dir;
    Instancia();
    // Without its card the object says so.
    fs::remove("c.txt.json");
    const TSaida r = Executar(std::string(RESOLVE) + " --cobertura --silencioso --tempo " + tempo +
                              " --json r.json c.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    const TJson j = TJson::parse(LerArquivo("r.json"));
    ConferirComum(j, r, "cobertura");
    EXPECT_TRUE(j["ficha"].is_null());
    const std::string primeira = r.saida.substr(0, r.saida.find('\n'));
    const std::string palavra = j["resposta"];
    // The word is the first line's kind, the reason the one in its parentheses.
    if (palavra == "otimo") {
      EXPECT_EQ(primeira, "otimo " + std::to_string(j["custo"].get<int64_t>()));
    } else if (palavra == "sem_resposta") {
      EXPECT_EQ(primeira, "sem resposta (" + j["motivo"].get<std::string>() + ")");
      EXPECT_TRUE(j["limite"].is_null());
    } else if (palavra == "sem_solucao") {
      EXPECT_EQ(primeira, "sem solucao conhecida (" + j["motivo"].get<std::string>() +
                              "): limite " + std::to_string(j["limite"].get<int64_t>()));
      EXPECT_TRUE(j["custo"].is_null());
    } else {
      ASSERT_EQ(palavra, "sem_prova") << primeira;
      // The first line gives the rounded linear bound; a search that proved more says so below,
      // and the object takes the better one.
      const std::string busca = Achar(r.saida, "\nlimite provado pela busca inteira: ([0-9]+)\n");
      const std::string linear = Achar(primeira, ", limite ([0-9]+), ");
      const int64_t limite = std::stoll(busca.empty() ? linear : busca);
      EXPECT_EQ(primeira.rfind("sem prova de otimo (" + j["motivo"].get<std::string>() +
                                   "): melhor custo " + std::to_string(j["custo"].get<int64_t>()) +
                                   ", limite " + linear + ", ",
                               0),
                0u);
      EXPECT_EQ(j["limite"], limite);
      EXPECT_EQ(j["diferenca"], j["custo"].get<int64_t>() - limite);
    }
  }
}

TEST(JsonResolve, BadCallsAndUnwritableFiles) {
  TDiretorioTemporario dir;
  Instancia();
  const std::string resolve = std::string(RESOLVE) + " --cobertura --silencioso ";
  TSaida r = Executar(resolve + "--solucao r.json --json r.json c.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.erros,
            "vorel-resolve: --solucao e --json pedem o mesmo arquivo\n"
            "(vorel-resolve --help mostra o uso)\n");
  r = Executar(resolve + "--json= c.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.erros.rfind("vorel-resolve: --json espera um nome de arquivo\n", 0), 0u);
  r = Executar(resolve + "--json nao/r.json c.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.erros.find("'nao/r.json'"), std::string::npos) << r.erros;
  // A card that cannot be read stops the run before the solve.
  teste::Escrever("c.txt.json", "{");
  r = Executar(resolve + "--json r.json c.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.erros.find("c.txt.json"), std::string::npos) << r.erros;
  EXPECT_EQ(r.saida, "");
  EXPECT_FALSE(fs::exists("r.json"));
}

TEST(JsonVerifica, TheSummaryMatchesTheText) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(VERIFICA) + " --resumo --json v.json c.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TJson j = TJson::parse(LerArquivo("v.json"));
  EXPECT_EQ(j["programa"], "vorel-verifica");
  EXPECT_EQ(j["ficha"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
  EXPECT_EQ(j["parametros"], j["ficha"]);
  EXPECT_EQ(j["valido"], true);
  EXPECT_EQ(j["violacoes"], 0);
  EXPECT_EQ(j["fora_das_colunas"], TJson::parse("[34]"));
  EXPECT_NE(r.saida.find("Fora das colunas (nenhuma cadeia pode cobri-las): tarefa 34\n"),
            std::string::npos);
  EXPECT_NE(r.saida.find(std::to_string(j["colunas_verificadas"].get<int64_t>()) +
                         " colunas verificadas, " +
                         std::to_string(j["tarefas_cobertas"].get<int>()) + " tarefas cobertas"),
            std::string::npos);
  const TJson& s = j["resumo"];
  EXPECT_EQ(s["linhas"], std::stoi(Achar(r.saida, "\n  linhas +([0-9]+)\n")));
  EXPECT_EQ(s["colunas"], std::stoll(Achar(r.saida, "\n  colunas +([0-9]+)\n")));
  EXPECT_EQ(s["nao_nulos"], std::stoll(Achar(r.saida, "\n  nao nulos +([0-9]+)\n")));
  EXPECT_NEAR(100 * s["densidade"].get<double>(),
              std::stod(Achar(r.saida, "\n  densidade +([0-9.]+) %\n")), 5e-5);
  EXPECT_EQ(s["colunas_por_tarefa"]["minimo"],
            std::stoll(Achar(r.saida, "colunas por tarefa +minimo ([0-9]+),")));
  EXPECT_EQ(s["custo"]["maximo"], std::stoi(Achar(r.saida, "custo +de [0-9]+ a ([0-9]+)\n")));
  int64_t por_tamanho = 0;
  for (const auto& [tamanho, colunas] : s["colunas_por_tamanho"].items()) {
    EXPECT_EQ(colunas, std::stoll(Achar(r.saida, "colunas de " + tamanho + " tarefas: ([0-9]+)")));
    por_tamanho += colunas.get<int64_t>();
  }
  EXPECT_EQ(por_tamanho, s["colunas"]);
  // Not with the model checks, which regenerate nothing.
  const TSaida e = Executar(std::string(VERIFICA) + " --json v2.json --solucao s.txt c.txt");
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.erros.find("--json: opcao que nao vale com --solucao ou --certificado"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("v2.json"));
}

}  // namespace
}  // namespace vorel
