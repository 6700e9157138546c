// The JSON results as a script reads them: vorel-resolve's answer of each kind and
// vorel-verifica's summary, read back and checked against the text the same run prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/versao.h"
#include "sidecar/ficha.h"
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

// Whether `arquivos` hold to docs/schemas/<esquema>.schema.json; skips without the validator.
void Validar(const std::string& esquema, const std::string& arquivos) {
  const TSaida v = Executar(std::string(VALIDAR_JSON) + " " + ESQUEMAS + "/" + esquema +
                            ".schema.json " + arquivos);
  if (v.status == 77) GTEST_SKIP() << v.erros;
  EXPECT_EQ(v.status, 0) << esquema << ": " << v.saida << v.erros;
}

// What every answer's object holds, whatever the answer.
void ConferirComum(const TJson& j, const TSaida& r, const char* modelo) {
  Validar("resolve", "r.json");
  EXPECT_EQ(j["formato"], FormatoJson);
  EXPECT_EQ(j["programa"], "vorel-resolve");
  EXPECT_EQ(j["versao"], VersaoDoVorel());
  EXPECT_EQ(j["commit"], CommitDoVorel());
  EXPECT_EQ(j["arquivo"], "c.txt");
  EXPECT_EQ(j["modelo"], modelo);
  EXPECT_EQ(j["linhas"], 59);
  EXPECT_EQ(j["colunas"], 1529);
  EXPECT_GT(j["memoria_pico"].get<int64_t>(), 1 << 20);
  EXPECT_EQ(j["arquivos"]["json"], "r.json");
  const TJson& t = j["tempos"];
  const double fases = t["carga"].get<double>() + t["limite"].get<double>() +
                       t["busca"].get<double>() + t["escrita"].get<double>();
  // Each figure is rounded to the microsecond on its own: five half-microseconds of slack.
  EXPECT_LE(fases, t["total"].get<double>() + 2.5e-6 + 1e-9);
  EXPECT_NEAR(t["total"].get<double>(), std::stod(Achar(r.saida, "\ntempo: ([0-9.]+) s\n")),
              0.006);
  EXPECT_NE(r.saida.find("resposta em JSON escrita em r.json\n"), std::string::npos);
}

TEST(JsonResolve, ProvenOptimumMatchesTheText) {
  TDiretorioTemporario dir;
  Instancia();
  // With its log, which times the search's solutions as it finds them.
  const TSaida r =
      Executar(std::string(RESOLVE) + " --cobertura --solucao s.txt --json r.json c.txt");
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
  EXPECT_EQ(j["parametros"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
  // Each chosen column's cost, as its line in the file gives it, adding up to the optimum.
  std::vector<std::string> linhas;
  std::istringstream colunas(LerArquivo("c.txt"));
  for (std::string linha; std::getline(colunas, linha);) linhas.push_back(linha);
  ASSERT_EQ(j["custos_escolhidas"].size(), j["escolhidas"].size());
  int64_t soma = 0;
  for (size_t k = 0; k < j["escolhidas"].size(); ++k) {
    const std::string& linha = linhas.at(2 + j["escolhidas"][k].get<size_t>());
    const std::string custo = Achar(linha, "^[0-9]+ (-?[0-9]+) ");
    EXPECT_EQ(j["custos_escolhidas"][k], std::stoll(custo)) << linha;
    soma += j["custos_escolhidas"][k].get<int64_t>();
  }
  EXPECT_EQ(soma, j["custo"]);
  EXPECT_EQ(j["relaxacao_completa"], true);
  EXPECT_EQ(j["limite_linear"], j["limite_pesos"]);
  EXPECT_LE(j["tempos"]["primeira_solucao"].get<double>(), j["tempos"]["total"].get<double>());
  // Not when the search handed it over, but when it found it (the log rounds to 10 ms).
  const std::string achada = Achar(r.erros, "\\[ *([0-9.]+) s\\] [a-z: ]*solucao de custo");
  ASSERT_FALSE(achada.empty()) << r.erros;
  EXPECT_LE(j["tempos"]["primeira_solucao"].get<double>(), std::stod(achada) + 0.005) << r.erros;
  EXPECT_EQ(j["opcoes"], TJson::parse(R"({"tempo": null, "fios": null, "memoria": null,
                                          "max_colunas": 400000, "max_nos": null})"));
}

// The options as given, and the times in whole microseconds.
TEST(JsonResolve, TheOptionsUsedAndTimesInMicroseconds) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(RESOLVE) +
                            " --silencioso --tempo 30 --fios 2 --memoria 1.5 --max-colunas 900 "
                            "--max-nos 50 --json r.json c.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TJson j = TJson::parse(LerArquivo("r.json"));
  // The memory in GiB, as --memoria takes it.
  EXPECT_EQ(j["opcoes"], TJson::parse(R"({"tempo": 30.0, "fios": 2, "memoria": 1.5,
                                          "max_colunas": 900, "max_nos": 50})"));
  for (const auto& [fase, segundos] : j["tempos"].items()) {
    if (segundos.is_null()) continue;
    const double micros = segundos.get<double>() * 1e6;
    EXPECT_NEAR(micros, std::round(micros), 1e-6) << fase;
    // No float noise in the text either: at most six decimals.
    EXPECT_LE(segundos.dump().size(), 12u) << fase << ": " << segundos.dump();
  }
}

TEST(JsonResolve, InfeasiblePartitionGivesItsReason) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(RESOLVE) +
                            " --particao --silencioso --certificado k.txt --json r.json c.txt");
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
    // Without its card the object knows no parameters.
    fs::remove("c.txt.json");
    const TSaida r = Executar(std::string(RESOLVE) + " --cobertura --silencioso --tempo " + tempo +
                              " --json r.json c.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    const TJson j = TJson::parse(LerArquivo("r.json"));
    ConferirComum(j, r, "cobertura");
    EXPECT_TRUE(j["parametros"].is_null());
    const std::string primeira = r.saida.substr(0, r.saida.find('\n'));
    const std::string palavra = j["resposta"];
    // The relaxation's value only when it ran to its end; its weights' bound in any case,
    // under a name that says which.
    if (j["limite_pesos"].is_null()) {
      EXPECT_TRUE(j["limite_linear"].is_null());
      EXPECT_EQ(r.saida.find("relaxacao linear"), std::string::npos) << r.saida;
    } else if (j["relaxacao_completa"] == true) {
      EXPECT_EQ(j["limite_linear"], j["limite_pesos"]);
      EXPECT_NEAR(j["limite_linear"].get<double>(),
                  std::stod(Achar(r.saida, "\nlimite da relaxacao linear: ([0-9.]+) ")), 1e-6);
    } else {
      EXPECT_TRUE(j["limite_linear"].is_null());
      EXPECT_NEAR(j["limite_pesos"].get<double>(),
                  std::stod(Achar(r.saida, "\nlimite dos pesos da relaxacao linear nao terminada \\(" +
                                               j["motivo"].get<std::string>() + "\\): ([0-9.]+) ")),
                  1e-6)
          << r.saida;
      EXPECT_EQ(r.saida.find("limite da relaxacao linear"), std::string::npos) << r.saida;
    }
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
      // The first line and the object give the best bound proven, the search's when above the
      // rounded linear one.
      const std::string busca = Achar(r.saida, "\nlimite provado pela busca inteira: ([0-9]+)\n");
      const std::string arredondado = Achar(r.saida, "\\(arredondado: ([0-9]+)\\)\n");
      const int64_t limite = std::stoll(busca.empty() ? arredondado : busca);
      EXPECT_EQ(primeira, "sem prova de otimo (" + j["motivo"].get<std::string>() +
                              "): melhor custo " + std::to_string(j["custo"].get<int64_t>()) +
                              ", limite " + std::to_string(limite) + ", diferenca " +
                              std::to_string(j["custo"].get<int64_t>() - limite));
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

// From the parameters there is no file to name: the object names the instance by its
// parameters, with the card's keys, as the file's run names it by its card's; its columns'
// costs are those of the file vorel-gera would write.
TEST(JsonResolve, ARunFromTheParametersNamesThem) {
  TDiretorioTemporario dir;
  const std::string instancia = " --tarefas 40 --semente 3 --max-tarefas 8 --locais 7";
  ASSERT_EQ(Executar(std::string(GERA) + " --silencioso --saida c.txt" + instancia).status, 0);
  const std::string resolve = std::string(RESOLVE) + " --cobertura --silencioso ";
  const TSaida r = Executar(resolve + "--json r.json" + instancia);
  ASSERT_EQ(r.status, 0) << r.erros;
  ASSERT_EQ(Executar(resolve + "--json a.json c.txt").status, 0);
  Validar("resolve", "r.json a.json");
  const TJson j = TJson::parse(LerArquivo("r.json")), a = TJson::parse(LerArquivo("a.json"));
  EXPECT_TRUE(j["arquivo"].is_null());
  EXPECT_EQ(j["parametros"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
  EXPECT_EQ(a["arquivo"], "c.txt");
  EXPECT_EQ(a["parametros"], j["parametros"]);
  for (const char* campo : {"modelo", "resposta", "custo", "limite", "linhas", "colunas"})
    EXPECT_EQ(j[campo], a[campo]) << campo;
  std::vector<std::string> linhas;
  std::istringstream colunas(LerArquivo("c.txt"));
  for (std::string linha; std::getline(colunas, linha);) linhas.push_back(linha);
  ASSERT_EQ(j["custos_escolhidas"].size(), j["escolhidas"].size());
  ASSERT_FALSE(j["escolhidas"].empty());
  for (size_t k = 0; k < j["escolhidas"].size(); ++k) {
    const std::string& linha = linhas.at(2 + j["escolhidas"][k].get<size_t>());
    EXPECT_EQ(j["custos_escolhidas"][k], std::stoll(Achar(linha, "^[0-9]+ (-?[0-9]+) "))) << linha;
  }
}

TEST(JsonVerifica, TheSummaryMatchesTheText) {
  TDiretorioTemporario dir;
  Instancia();
  const TSaida r = Executar(std::string(VERIFICA) + " --resumo --json v.json c.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TJson j = TJson::parse(LerArquivo("v.json"));
  EXPECT_EQ(j["formato"], FormatoJson);
  EXPECT_EQ(j["programa"], "vorel-verifica");
  EXPECT_EQ(j["commit"], CommitDoVorel());
  EXPECT_EQ(j["parametros"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
  EXPECT_GE(j["tempos"]["total"].get<double>(), 0.0);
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
  Validar("verifica", "v.json");
  Validar("ficha", "c.txt.json");
}

// With the model checks, the verdict on each file and on the two together, as the text says.
TEST(JsonVerifica, TheVerdictOnEachFile) {
  TDiretorioTemporario dir;
  Instancia();
  ASSERT_EQ(Executar(std::string(RESOLVE) +
                     " --cobertura --silencioso --solucao s.txt --certificado k.txt c.txt")
                .status,
            0);
  const int64_t custo = std::stoll(Achar(LerArquivo("s.txt"), "\ncusto ([0-9]+)\n"));
  // The same certificate with one weight raised by a million: some column breaks it.
  std::string estragado = LerArquivo("k.txt");
  const size_t fim = estragado.find('\n', estragado.find("\n1 ") + 1);
  estragado.insert(fim, "000000");
  teste::Escrever("ruim.txt", estragado);
  struct {
    const char* argumentos;
    int status;
    const char* solucao;      // the solution's own "valido", or "" without one
    const char* certificado;  // the certificate's, or ""
    const char* otima;        // "true", "false" or "null"
  } casos[] = {
      {"--solucao s.txt", 0, "true", "", "null"},
      {"--certificado k.txt", 0, "", "true", "null"},
      {"--solucao s.txt --certificado k.txt", 0, "true", "true", "true"},
      {"--solucao s.txt --certificado ruim.txt", 1, "true", "false", "false"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.argumentos);
    fs::remove("v.json");
    const TSaida r =
        Executar(std::string(VERIFICA) + " --cobertura --json v.json " + c.argumentos + " c.txt");
    EXPECT_EQ(r.status, c.status) << r.erros;
    ASSERT_TRUE(fs::exists("v.json")) << r.erros;
    Validar("conferencia", "v.json");
    const TJson j = TJson::parse(LerArquivo("v.json"));
    EXPECT_EQ(j["modelo"], "cobertura");
    EXPECT_EQ(j["arquivo"], "c.txt");
    EXPECT_TRUE(j["parametros"].is_null());
    EXPECT_EQ(j["valido"], c.status == 0);
    EXPECT_EQ(j["mensagem"].get<std::string>() + "\n", r.saida);
    EXPECT_EQ(j["otima"].dump(), c.otima);
    if (*c.solucao == 0) {
      EXPECT_TRUE(j["solucao"].is_null());
    } else {
      EXPECT_EQ(j["solucao"]["valido"].dump(), c.solucao);
      EXPECT_EQ(j["solucao"]["arquivo"], "s.txt");
      EXPECT_EQ(j["solucao"]["custo"], custo);
      // The columns it names, as the solution file lists them.
      const std::string s = LerArquivo("s.txt");
      std::string escolhidas;
      for (const TJson& c : j["solucao"]["escolhidas"])
        escolhidas += std::to_string(c.get<int64_t>()) + "\n";
      EXPECT_EQ(s.substr(s.size() - escolhidas.size()), escolhidas);
    }
    if (*c.certificado == 0) {
      EXPECT_TRUE(j["certificado"].is_null());
    } else {
      EXPECT_EQ(j["certificado"]["valido"].dump(), c.certificado);
      EXPECT_EQ(j["certificado"]["prova"], "limite");
      if (j["certificado"]["valido"] == true)
        EXPECT_EQ(j["certificado"]["limite"], custo);
      else
        EXPECT_TRUE(j["certificado"]["limite"].is_null());
    }
  }
}

// From the parameters, the same object as from the file, with the instance's parameters in
// place of the file: the same verdicts, each file's own, and the same bound.
TEST(JsonVerifica, FromTheParametersTheSameObjectAsFromTheFile) {
  TDiretorioTemporario dir;
  Instancia();
  ASSERT_EQ(Executar(std::string(RESOLVE) + " --silencioso --solucao s.txt --certificado k.txt c.txt")
                .status,
            0);
  const std::string resposta = " --solucao s.txt --certificado k.txt ";
  const TSaida a = Executar(std::string(VERIFICA) + " --json a.json" + resposta + "c.txt");
  const TSaida p = Executar(std::string(VERIFICA) + " --json p.json" + resposta + "--tarefas 60");
  ASSERT_EQ(a.status, 0) << a.erros;
  ASSERT_EQ(p.status, 0) << p.erros;
  EXPECT_EQ(p.saida, a.saida);
  Validar("conferencia", "a.json p.json");
  TJson arquivo = TJson::parse(LerArquivo("a.json"));
  TJson parametros = TJson::parse(LerArquivo("p.json"));
  EXPECT_EQ(arquivo["arquivo"], "c.txt");
  EXPECT_TRUE(arquivo["parametros"].is_null());
  EXPECT_TRUE(parametros["arquivo"].is_null());
  EXPECT_EQ(parametros["parametros"], TJson::parse(LerArquivo("c.txt.json"))["parametros"]);
  for (const char* proprio : {"arquivo", "parametros", "tempos", "memoria_pico"}) {
    arquivo.erase(proprio);
    parametros.erase(proprio);
  }
  EXPECT_EQ(parametros, arquivo);
  EXPECT_EQ(parametros["otima"], true);
}

// The card names its format, the program, its version and its commit apart, and the tasks left
// out as the results do; the cards written before each of those still read the same.
TEST(JsonFicha, NamesAsTheResultsAndOlderCardsStillRead) {
  TFicha f;
  f.Programa = "vorel-gera";
  f.Versao = "1.0.0";
  f.ForaDasColunas = {34};
  const TJson j = TJson::parse(TextoDaFicha(f));
  EXPECT_EQ(j["formato"], FormatoJson);
  EXPECT_EQ(j["programa"], "vorel-gera");
  EXPECT_EQ(j["versao"], "1.0.0");
  EXPECT_EQ(j["commit"], "");
  EXPECT_EQ(j["fora_das_colunas"], TJson::parse("[34]"));
  EXPECT_FALSE(j.contains("tarefas_fora_das_colunas"));
  // Format 1 with the version a field of its own, and before it, in "programa".
  TJson um = j;
  um.erase("formato");
  um.erase("commit");
  TJson antiga = um;
  antiga["programa"] = "vorel-gera 1.0.0";
  antiga.erase("versao");
  antiga["tarefas_fora_das_colunas"] = antiga["fora_das_colunas"];
  antiga.erase("fora_das_colunas");
  for (const TJson& velha : {um, antiga}) {
    const TFicha lida = LerTextoDaFicha(velha.dump(2), "antiga.json");
    EXPECT_EQ(lida.Programa, f.Programa) << velha;
    EXPECT_EQ(lida.Versao, f.Versao) << velha;
    EXPECT_EQ(lida.ForaDasColunas, f.ForaDasColunas) << velha;
    EXPECT_EQ(TextoDaFicha(lida), TextoDaFicha(f)) << velha;
  }
}

}  // namespace
}  // namespace vorel
