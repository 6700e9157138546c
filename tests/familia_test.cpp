// vorel-familia as a benchmark user runs it on small families (and bench/familia.sh, its
// former command line): one full CSV row per member, failed ones too, the plots, resuming,
// the disk budget, a cancelled run's scratch, and the library of optima checked again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // `command -v` exits with 0 when the shell finds the program, and its output is discarded.
  return std::system((std::string("command -v ") + programa + " > /dev/null 2>&1").c_str()) == 0;
}

// A CSV line's fields; a quoted field may hold commas.
std::vector<std::string> Campos(const std::string& linha) {
  // Starting with one empty field makes a trailing comma yield an empty last field. The line
  // a,"b,c", gives three fields: a, then b,c without its quotes, then an empty one.
  std::vector<std::string> campos(1);
  bool aspas = false;
  for (const char c : linha) {
    if (c == '"') {
      aspas = !aspas;
    } else if (c == ',' && !aspas) {
      campos.emplace_back();
    } else {
      campos.back() += c;
    }
  }
  return campos;
}

TEST(Familia, OneRowPerMemberFromItsCardAndAnswer) {
  teste::TDiretorioTemporario dir;
  teste::Escrever("familia.txt",
                  "# two members\n--tarefas 40 --semente 1\n\n--tarefas 60   # and a comment\n");
  const std::string bin = fs::path(GERA).parent_path().string();
  const int status =
      std::system((std::string(FAMILIA) + " " + bin +
                   " familia.txt tabela --cobertura --tempo 60 < /dev/null 2> erros.txt")
                      .c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << LerArquivo("erros.txt");

  std::stringstream csv(LerArquivo("tabela/familia.csv"));
  std::string linha;
  ASSERT_TRUE(std::getline(csv, linha));
  const std::vector<std::string> cabecalho = Campos(linha);
  ASSERT_EQ(cabecalho.size(), 29u);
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
    // The former command line's --tempo reaches each solve.
    EXPECT_EQ(r["opcoes"]["tempo"], 60);
    EXPECT_EQ(c[coluna("resposta")], "otimo");
    EXPECT_EQ(c[coluna("otimo")], std::to_string(r["custo"].get<int64_t>()));
    EXPECT_EQ(c[coluna("diferenca")], "0");
    EXPECT_EQ(c[coluna("memoria_pico")], std::to_string(r["memoria_pico"].get<int64_t>()));
    EXPECT_NEAR(std::stod(c[coluna("tempo_total")]), r["tempos"]["total"].get<double>(), 1e-6);
  }
  EXPECT_EQ(membros, (std::vector<std::string>{"t40_l10_g3_a100_min2_max13_s1",
                                               "t60_l10_g3_a100_min2_max13_s0"}));
  // The instances go once solved; only the table, the list of members, the plots and each
  // member's six small files stay (and the runner's own folder).
  size_t arquivos = 0;
  for (const auto& e : fs::directory_iterator("tabela")) {
    ++arquivos;
    const std::string nome = e.path().filename().string();
    EXPECT_TRUE(nome == "membros.txt" || nome.ends_with(".solucao.txt") ||
                nome.ends_with(".certificado.txt") || nome.ends_with(".gera.txt") ||
                e.path().extension() != ".txt")
        << e.path();
  }
  if (!Tem("gnuplot")) {
    EXPECT_EQ(arquivos, 15u);
    GTEST_SKIP() << "sem gnuplot: os graficos nao foram desenhados";
  }
  EXPECT_EQ(arquivos, 17u);
  for (const char* grafico : {"tabela/tempo.svg", "tabela/memoria.svg"}) {
    const std::string svg = LerArquivo(grafico);
    EXPECT_NE(svg.find("<svg"), std::string::npos) << grafico;
    EXPECT_NE(svg.find("colunas"), std::string::npos) << grafico;
  }
}

const std::string Ferramenta = (fs::path(GERA).parent_path() / "vorel-familia").string();

// The table as rows of fields, the header first.
std::vector<std::vector<std::string>> Tabela(const std::string& arquivo) {
  std::vector<std::vector<std::string>> linhas;
  std::stringstream csv(LerArquivo(arquivo));
  for (std::string linha; std::getline(csv, linha);) linhas.push_back(Campos(linha));
  return linhas;
}
std::string Campo(const std::vector<std::vector<std::string>>& t, size_t linha,
                  const std::string& nome) {
  const auto& c = t.at(0);
  const size_t i = static_cast<size_t>(std::find(c.begin(), c.end(), nome) - c.begin());
  // A missing column or a short row gives a marker with the column's name, so the comparison fails
  // with a readable value. A missing row throws from `at` instead.
  return i < t.at(linha).size() ? t.at(linha)[i] : "<sem " + nome + ">";
}

TEST(VorelFamilia, UsageErrorsExitTwoWithTheTwoLineMessage) {
  teste::TDiretorioTemporario dir;
  teste::Escrever("f.txt", "--tarefas 40\n");
  const struct {
    const char* argumentos;
    const char* mensagem;
  } casos[] = {
      {.argumentos = "", .mensagem = "espera FAMILIA e SAIDA"},
      {.argumentos = "f.txt", .mensagem = "espera FAMILIA e SAIDA"},
      {.argumentos = "--paralelo 0 f.txt s",
       .mensagem = "--paralelo espera um numero inteiro a partir de 1: '0'"},
      {.argumentos = "--paralelo", .mensagem = "--paralelo espera um valor"},
      {.argumentos = "--fios=x f.txt s",
       .mensagem = "--fios espera um numero inteiro a partir de 1: 'x'"},
      {.argumentos = "--disco 0 f.txt s",
       .mensagem = "--disco espera um numero de GB acima de 0: '0'"},
      {.argumentos = "--esperar f.txt s", .mensagem = "--esperar e do --slurm"},
      {.argumentos = "--sbatch=--hold f.txt s", .mensagem = "--sbatch e do --slurm"},
      {.argumentos = "--max-colunas 5 f.txt s", .mensagem = "--max-colunas e so do --conferir"},
      {.argumentos = "--juntar", .mensagem = "--juntar espera a pasta SAIDA"},
      {.argumentos = "--conferir",
       .mensagem = "--conferir espera o NOME ou a PASTA de uma biblioteca"},
      {.argumentos = "f.txt s --json r.json",
       .mensagem = "--json e do vorel-familia, nao cabe nas opcoes do vorel-resolve"},
      {.argumentos = "--nada f.txt s", .mensagem = "opcao desconhecida: --nada"},
  };
  for (const auto& caso : casos) {
    const teste::TSaida r = teste::Executar(Ferramenta + " " + caso.argumentos);
    EXPECT_EQ(r.status, 2) << caso.argumentos;
    EXPECT_EQ(r.erros, std::string("vorel-familia: ") + caso.mensagem +
                           "\n(vorel-familia --help mostra o uso)\n")
        << caso.argumentos;
    EXPECT_FALSE(fs::exists("s")) << caso.argumentos;
  }
  // The kit's one version, from the vorel-gera beside it.
  const teste::TSaida versao = teste::Executar(Ferramenta + " --version");
  const teste::TSaida gera = teste::Executar(std::string(GERA) + " --version");
  EXPECT_EQ(versao.status, 0);
  EXPECT_EQ(versao.saida, "vorel-familia" + gera.saida.substr(gera.saida.find(' ')));
  EXPECT_TRUE(versao.saida.starts_with("vorel-familia (vorel) ")) << versao.saida;
  const teste::TSaida ajuda = teste::Executar(Ferramenta + " --help");
  EXPECT_EQ(ajuda.status, 0);
  EXPECT_EQ(ajuda.Primeira(),
            "Uso: vorel-familia [opcoes] FAMILIA SAIDA [opcoes do vorel-resolve]");
}

// A member the generator refuses and one beyond the disk budget still get full rows, and the
// plots tell them from the proven; the next call runs only what has no answer.
TEST(VorelFamilia, FailedMembersGetFullRowsAndTheNextCallRunsOnlyWhatIsMissing) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("pequena.txt",
                  "--tarefas 40 --semente 1\n--locais 2 --garagens 3\n--tarefas=60\n"
                  "--tarefas 100 --semente 3\n");
  const std::string chamada =
      "TMPDIR=tmp " + Ferramenta + " --paralelo 2 --tempo 60 --disco 0.001 pequena.txt t";
  const teste::TSaida r = teste::Executar(chamada);
  ASSERT_EQ(r.status, 1) << r.erros;
  auto t = Tabela("t/familia.csv");
  ASSERT_EQ(t.size(), 5u);
  for (const auto& linha : t) EXPECT_EQ(linha.size(), t[0].size());
  const struct {
    size_t linha;
    const char *membro, *resposta, *motivo;
  } casos[] = {
      {.linha = 1, .membro = "t40_l10_g3_a100_min2_max13_s1", .resposta = "otimo", .motivo = ""},
      {.linha = 2,
       .membro = "t150_l2_g3_a100_min2_max13_s0",
       .resposta = "erro",
       .motivo = "a estimativa falhou: vorel-gera: --garagens deve estar entre 2 e 2, o numero "
                 "de locais (recebido 3)."},
      {.linha = 3, .membro = "t60_l10_g3_a100_min2_max13_s0", .resposta = "otimo", .motivo = ""},
      {.linha = 4,
       .membro = "t100_l10_g3_a100_min2_max13_s3",
       .resposta = "erro",
       .motivo = "recusado: o arquivo estimado (2884425 bytes) passa de --disco (1000000 bytes)"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Campo(t, caso.linha, "membro"), caso.membro);
    EXPECT_EQ(Campo(t, caso.linha, "resposta"), caso.resposta) << caso.membro;
    EXPECT_EQ(Campo(t, caso.linha, "motivo"), caso.motivo) << caso.membro;
    EXPECT_EQ(Campo(t, caso.linha, "modelo"), "cobertura") << caso.membro;
    const std::string falta = std::string("  sem resposta: ") + caso.membro + ": " + caso.motivo;
    EXPECT_EQ(r.erros.find(falta) != std::string::npos, caso.motivo[0] != '\0') << r.erros;
  }
  EXPECT_EQ(Campo(t, 2, "locais"), "2");
  EXPECT_EQ(Campo(t, 4, "tarefas"), "100");
  EXPECT_EQ(Campo(t, 4, "colunas"), "66628");
  EXPECT_EQ(Campo(t, 3, "linhas"), "59");
  EXPECT_EQ(Campo(t, 3, "nos"), "0");
  EXPECT_EQ(Campo(t, 3, "digesto").size(), 64u);
  EXPECT_NE(r.erros.find("tabela em "), std::string::npos);
  EXPECT_NE(r.erros.find("2 de 4 membros com resposta"), std::string::npos) << r.erros;
  EXPECT_TRUE(fs::is_empty("tmp"));
  if (Tem("gnuplot")) {
    const std::string svg = LerArquivo("t/tempo.svg");
    // Every point with its label, the failed ones too (the refused one at its estimated
    // count), and the plot's own title as the page's.
    for (const char* texto : {">pequena</text>", ">provado</tspan>", ">falhou</tspan>",
                              ">limite de tempo (60 s)</tspan>", "<title>pequena</title>",
                              ">t40 l10 s1</text>", ">t150 l2 s0</text>", ">t100 l10 s3</text>"})
      EXPECT_NE(svg.find(texto), std::string::npos) << texto;
  }

  // Only the two that failed run again, and a member whose answer went missing.
  fs::remove("t/t60_l10_g3_a100_min2_max13_s0.json");
  const teste::TSaida outra =
      teste::Executar("TMPDIR=tmp " + Ferramenta + " --paralelo 2 --tempo 60 pequena.txt t");
  ASSERT_EQ(outra.status, 1) << outra.erros;
  EXPECT_NE(outra.erros.find("t40_l10_g3_a100_min2_max13_s1: ja resolvido"), std::string::npos);
  EXPECT_EQ(outra.erros.find("t60_l10_g3_a100_min2_max13_s0: ja resolvido"), std::string::npos);
  EXPECT_NE(outra.erros.find("t60_l10_g3_a100_min2_max13_s0: otimo 30479"), std::string::npos)
      << outra.erros;
  EXPECT_NE(outra.erros.find("t100_l10_g3_a100_min2_max13_s3: otimo 43718"), std::string::npos)
      << outra.erros;
  t = Tabela("t/familia.csv");
  EXPECT_EQ(Campo(t, 4, "resposta"), "otimo");
  EXPECT_EQ(Campo(t, 2, "resposta"), "erro");
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// A member whose instance has no column at all: no share of the processors by columns, and
// nothing on the plots' log axes; the run still answers, with both plots.
TEST(VorelFamilia, AMemberWithoutColumnsIsSolvedAndPlotted) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("vazia.txt", "--tarefas 10 --max-tarefas 0\n");
  const teste::TSaida r = teste::Executar("TMPDIR=tmp " + Ferramenta + " vazia.txt t");
  // The run must end with 0: an instance with no columns counts as answered, not as failed.
  ASSERT_EQ(r.status, 0) << r.erros;
  const auto t = Tabela("t/familia.csv");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(Campo(t, 1, "colunas"), "0");
  EXPECT_EQ(Campo(t, 1, "resposta"), "otimo");
  // With no column there is nothing to choose, so the optimum is the empty choice at cost 0.
  EXPECT_EQ(Campo(t, 1, "custo"), "0");
  EXPECT_EQ(r.erros.find("falhou"), std::string::npos) << r.erros;
  if (Tem("gnuplot")) {
    EXPECT_TRUE(fs::exists("t/tempo.svg"));
    EXPECT_TRUE(fs::exists("t/memoria.svg"));
  }
}

// SIGTERM while a member runs: the run ends, the member's scratch goes with it, and the
// member is left to run again, with the reason.
// Members report from threads of their own: every line on standard error whole, none run into
// another's (print wrote a line's text and its end in two writes).
TEST(VorelFamilia, LinesFromMembersThreadsNeverRunTogether) {
  teste::TDiretorioTemporario dir;
  teste::Escrever("linhas.py",
                  "import sys, threading\n"
                  "sys.path.insert(0, sys.argv[1])\n"
                  "from familia import saidas\n"
                  "def falar(i):\n"
                  "    for _ in range(3000):\n"
                  "        saidas.avisar(f'membro {i}: cancelado (sinal)')\n"
                  "ts = [threading.Thread(target=falar, args=(i,)) for i in range(8)]\n"
                  "for t in ts: t.start()\n"
                  "for t in ts: t.join()\n");
  const std::string fonte = fs::path(FAMILIA).parent_path().parent_path().string();
  const teste::TSaida r =
      teste::Executar("python3 linhas.py '" + fonte + "' 2> erros < /dev/null; echo $?");
  ASSERT_EQ(r.saida, "0\n");
  std::stringstream erros(LerArquivo("erros"));
  size_t linhas = 0;
  for (std::string linha; std::getline(erros, linha); ++linhas) {
    ASSERT_TRUE(linha.size() == 42 && linha.starts_with("vorel-familia: membro ") &&
                linha.ends_with(": cancelado (sinal)"))
        << "linha " << linhas << ": " << linha;
  }
  EXPECT_EQ(linhas, 24000u);
}

// SIGTERM while a member runs: the run ends, the member's scratch goes with it, and the
// member is left to run again, with the reason.
TEST(VorelFamilia, ACancelledRunLeavesNoScratch) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  // The member must be large enough to be still running when the signal arrives.
  teste::Escrever("uma.txt", "--tarefas 175 --semente 1\n");
  // The shell starts the run in the background and waits until something appears in tmp, so the
  // signal arrives when there is scratch to remove. It then prints the status that `wait` returns,
  // which becomes the only standard output.
  const teste::TSaida r = teste::Executar(
      "(TMPDIR=tmp " + Ferramenta +
      " uma.txt t & p=$!; "
      "until [ -n \"$(ls tmp)\" ]; do sleep 0.02; done; kill -TERM $p; wait $p; echo $?)");
  // A process killed outright by SIGTERM would show as 128 + 15 = 143. The 130 means the program
  // caught the signal and ended by its own exit, after cleaning up.
  EXPECT_EQ(r.saida, "130\n") << r.erros;
  EXPECT_TRUE(fs::is_empty("tmp"));
  // The absence of an answer file lets the next call run this member again; the reason goes to a
  // file of its own.
  EXPECT_FALSE(fs::exists("t/t175_l10_g3_a100_min2_max13_s1.json"));
  EXPECT_EQ(LerArquivo("t/t175_l10_g3_a100_min2_max13_s1.erro"), "cancelado (sinal)\n");
}

// The library of optima as published from a run: each member regenerated, its digest, optimum,
// solution and certificate checked by the verifier; a wrong optimum is caught.
TEST(VorelFamilia, TheLibraryIsCheckedFromItsProofs) {
  teste::TDiretorioTemporario dir;
  teste::Escrever("b.txt", "--tarefas 40 --semente 1\n--tarefas 80 --semente 2\n");
  ASSERT_EQ(teste::Executar("TMPDIR=. " + Ferramenta + " b.txt t").status, 0);
  const teste::TSaida p = teste::Executar(Ferramenta + " --publicar t lib");
  ASSERT_EQ(p.status, 0) << p.erros;
  const std::string otimos = LerArquivo("lib/otimos.csv");
  EXPECT_EQ(otimos.substr(0, otimos.find('\n')),
            "membro,tarefas,locais,garagens,aceite,min_tarefas,max_tarefas,semente,modelo,"
            "colunas,otimo,limite,digesto,melhor,linhas,limite_linear,estado");
  EXPECT_NE(otimos.find("\nt80_l10_g3_a100_min2_max13_s2,80,10,3,100,2,13,2,cobertura,8438,39072,"
                        "39072,fd6f878d4178851a81add4966bafb029e0a5b9b4dac5ae4ad29a60d6af8fd62e,"
                        "39072,80,39071.5,otimo\n"),
            std::string::npos)
      << otimos;
  for (const char* f : {"lib/t40_l10_g3_a100_min2_max13_s1.solucao.txt",
                        "lib/t80_l10_g3_a100_min2_max13_s2.certificado.txt"})
    EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(LerArquivo("lib/familia.csv"), LerArquivo("t/familia.csv"));
  EXPECT_EQ(LerArquivo("lib/otimos.solu"),
            "=opt= t40_l10_g3_a100_min2_max13_s1 28267\n"
            "=opt= t80_l10_g3_a100_min2_max13_s2 39072\n");

  // A large proof is published gzipped; it is read as such.
  ASSERT_EQ(std::system("gzip lib/t40_l10_g3_a100_min2_max13_s1.certificado.txt"), 0);
  const teste::TSaida c = teste::Executar("TMPDIR=. " + Ferramenta + " --conferir ./lib");
  EXPECT_EQ(c.status, 0) << c.saida << c.erros;
  EXPECT_TRUE(c.Diz("t80_l10_g3_a100_min2_max13_s2: otimo 39072 conferido")) << c.saida;
  EXPECT_TRUE(c.Diz("2 conferidos, 0 falharam, 0 pulados")) << c.saida;
  const teste::TSaida pequenos =
      teste::Executar("TMPDIR=. " + Ferramenta + " --conferir ./lib --max-colunas 1000");
  EXPECT_EQ(pequenos.status, 0);
  EXPECT_TRUE(pequenos.Diz("t80_l10_g3_a100_min2_max13_s2: pulado (8438 colunas, mais que 1000)"));

  std::string errado = otimos;
  errado.replace(errado.find(",39072,39072,"), 13, ",39071,39072,");
  teste::Escrever("lib/otimos.csv", errado);
  const teste::TSaida e = teste::Executar("TMPDIR=. " + Ferramenta + " --conferir ./lib");
  EXPECT_EQ(e.status, 1);
  EXPECT_TRUE(
      e.Diz("t80_l10_g3_a100_min2_max13_s2: FALHOU: vorel-verifica disse 'certificado "
            "valido: a solucao de custo 39072 e otima' , nao 'certificado valido: a "
            "solucao de custo 39071 e otima'"))
      << e.saida;
  for (const auto& entrada : fs::directory_iterator("."))
    EXPECT_EQ(entrada.path().filename().string().rfind("vorel-familia.", 0), std::string::npos);
}

// From the parameters no columns file is written, and the table is the file route's: the same
// answers, optima and column counts (the count from the estimate), with no bytes, digest or
// generation time. An --aceite below 99 cannot be drawn from the graph, so that member keeps
// its file.
TEST(VorelFamilia, MembersFromTheirParametersGiveTheFileRoutesRows) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("f.txt",
                  "--tarefas 30 --semente 1\n--tarefas 50 --semente 2 --max-tarefas 6\n"
                  "--tarefas 80 --semente 3\n--tarefas 60 --aceite 50\n");
  const teste::TSaida a = teste::Executar("TMPDIR=tmp " + Ferramenta + " --paralelo 2 f.txt a");
  ASSERT_EQ(a.status, 0) << a.erros;
  // The former command line, one member at a time, takes the option too.
  const std::string bin = fs::path(GERA).parent_path().string();
  const teste::TSaida p =
      teste::Executar(std::string(FAMILIA) + " " + bin + " f.txt p --parametros --cobertura");
  ASSERT_EQ(p.status, 0) << p.erros;
  EXPECT_TRUE(fs::is_empty("tmp"));
  for (const auto& e : fs::directory_iterator("p"))
    EXPECT_EQ(e.path().filename().string().find("vorel-familia."), std::string::npos) << e.path();
  const auto ta = Tabela("a/familia.csv"), tp = Tabela("p/familia.csv");
  ASSERT_EQ(ta.size(), 5u);
  ASSERT_EQ(tp.size(), 5u);
  for (size_t l = 1; l < ta.size(); ++l) {
    for (const char* campo :
         {"membro", "tarefas", "max_tarefas", "aceite", "semente", "colunas", "modelo", "linhas",
          "limite_linear", "resposta", "otimo", "custo", "limite", "diferenca", "nos"})
      EXPECT_EQ(Campo(tp, l, campo), Campo(ta, l, campo)) << Campo(ta, l, "membro") << " " << campo;
    EXPECT_EQ(Campo(ta, l, "resposta"), "otimo") << Campo(ta, l, "membro");
    const bool arquivo = Campo(ta, l, "aceite") == "50";
    EXPECT_EQ(Campo(tp, l, "digesto").size(), arquivo ? 64u : 0u) << Campo(ta, l, "membro");
    EXPECT_EQ(Campo(tp, l, "bytes").empty(), !arquivo) << Campo(ta, l, "membro");
    EXPECT_EQ(Campo(tp, l, "segundos_gera").empty(), !arquivo) << Campo(ta, l, "membro");
    const auto r = nlohmann::json::parse(LerArquivo("p/" + Campo(tp, l, "membro") + ".json"));
    EXPECT_EQ(r["arquivo"].is_null(), !arquivo) << Campo(ta, l, "membro");
    if (!arquivo) {
      EXPECT_EQ(std::to_string(r["parametros"]["tarefas"].get<int>()), Campo(ta, l, "tarefas"));
    }
  }
  EXPECT_NE(p.erros.find("t80_l10_g3_a100_min2_max13_s3: otimo 40158 ("), std::string::npos);
  EXPECT_NE(p.erros.find(", pelos parametros)"), std::string::npos) << p.erros;

  // Done members are done whichever route asks again.
  const teste::TSaida outra = teste::Executar("TMPDIR=tmp " + Ferramenta + " --parametros f.txt a");
  EXPECT_EQ(outra.status, 0) << outra.erros;
  EXPECT_NE(outra.erros.find("t30_l10_g3_a100_min2_max13_s1: ja resolvido"), std::string::npos);
}

// A library published from the parameters has no digests and is checked from them, with no
// file; a file library is too when asked. A raised weight is refused, naming the chain.
TEST(VorelFamilia, TheLibraryIsCheckedFromTheParametersWithoutAFile) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("b.txt", "--tarefas 40 --semente 1\n--tarefas 70 --semente 2\n");
  ASSERT_EQ(teste::Executar("TMPDIR=tmp " + Ferramenta + " --parametros b.txt p").status, 0);
  ASSERT_EQ(teste::Executar(Ferramenta + " --publicar p lib").status, 0);
  const std::string otimos = LerArquivo("lib/otimos.csv");
  EXPECT_NE(otimos.find("\nt40_l10_g3_a100_min2_max13_s1,40,10,3,100,2,13,1,cobertura,110,28267,"
                        "28267,,28267,37,28267,otimo\n"),
            std::string::npos)
      << otimos;
  const std::string conferir = "TMPDIR=tmp " + Ferramenta + " --conferir ./lib";
  const teste::TSaida c = teste::Executar(conferir);
  EXPECT_EQ(c.status, 0) << c.saida << c.erros;
  EXPECT_TRUE(c.Diz("t40_l10_g3_a100_min2_max13_s1: otimo 28267 conferido pelos parametros"))
      << c.saida;
  EXPECT_TRUE(c.Diz("2 conferidos, 0 falharam, 0 pulados")) << c.saida;

  ASSERT_EQ(teste::Executar("TMPDIR=tmp " + Ferramenta + " b.txt a").status, 0);
  ASSERT_EQ(teste::Executar(Ferramenta + " --publicar a liba").status, 0);
  const teste::TSaida pa =
      teste::Executar("TMPDIR=tmp " + Ferramenta + " --conferir ./liba --parametros");
  EXPECT_EQ(pa.status, 0) << pa.saida << pa.erros;
  EXPECT_TRUE(pa.Diz("t40_l10_g3_a100_min2_max13_s1: otimo 28267 conferido pelos parametros"))
      << pa.saida;

  const std::string certificado = "lib/t40_l10_g3_a100_min2_max13_s1.certificado.txt";
  std::string pesos = LerArquivo(certificado);
  const size_t primeiro = pesos.find("\n1 ");
  ASSERT_NE(primeiro, std::string::npos) << pesos;
  teste::Escrever(certificado, pesos.substr(0, primeiro + 3) + "9" + pesos.substr(primeiro + 3));
  const teste::TSaida e = teste::Executar(conferir);
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.saida.find("t40_l10_g3_a100_min2_max13_s1: FALHOU: vorel-verifica disse 'a coluna "),
            std::string::npos)
      << e.saida;
  EXPECT_NE(e.saida.find("quebra os pesos"), std::string::npos) << e.saida;
  EXPECT_TRUE(e.Diz("1 conferidos, 1 falharam, 0 pulados")) << e.saida;
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// Two runners on one folder: the second is refused at once, naming the first, and the first's
// answer stands.
TEST(VorelFamilia, ASecondRunnerOnTheSameFolderIsRefused) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("f.txt", "--tarefas 175 --semente 1\n");
  const teste::TSaida r = teste::Executar("(TMPDIR=tmp " + Ferramenta +
                                          " f.txt c3 2> primeiro.txt & p=$!; "
                                          "until [ -n \"$(ls tmp)\" ]; do sleep 0.02; done; "
                                          "TMPDIR=tmp " +
                                          Ferramenta +
                                          " --tempo 8 f.txt c3; echo \"segundo $? $p\"; wait $p; "
                                          "echo \"primeiro $?\")");
  const std::string pid = r.saida.substr(r.saida.find("segundo 1 ") + 10,
                                         r.saida.find('\n') - r.saida.find("segundo 1 ") - 10);
  EXPECT_TRUE(r.Diz("segundo 1 " + pid)) << r.saida << r.erros;
  EXPECT_TRUE(r.Diz("primeiro 0")) << r.saida << LerArquivo("primeiro.txt");
  EXPECT_NE(r.erros.find("vorel-familia: a pasta '"), std::string::npos) << r.erros;
  EXPECT_NE(r.erros.find("c3' ja esta com outro vorel-familia (processo " + pid + " em "),
            std::string::npos)
      << r.erros;
  const auto resposta = nlohmann::json::parse(LerArquivo("c3/t175_l10_g3_a100_min2_max13_s1.json"));
  EXPECT_EQ(resposta["resposta"], "otimo");
  EXPECT_TRUE(fs::exists("c3/t175_l10_g3_a100_min2_max13_s1.solucao.txt"));
  EXPECT_EQ(resposta["opcoes"]["tempo"], nullptr);
}

// SIGKILL to the runner: its member's programs end with it and nothing is written into the
// folder after it is gone; the next runner takes the dead one's lock, removes its scratch and
// runs the member.
TEST(VorelFamilia, AKilledRunnersMemberEndsWithItAndItsLockIsTakenOver) {
  teste::TDiretorioTemporario dir;
  fs::create_directory("tmp");
  teste::Escrever("f.txt", "--tarefas 175 --semente 1\n");
  const teste::TSaida r = teste::Executar(
      "(TMPDIR=tmp " + Ferramenta +
      " f.txt t 2> /dev/null & p=$!; "
      "until [ -n \"$(ls tmp)\" ] && [ -n \"$(pgrep -P $p)\" ]; do sleep 0.02; done; "
      "filhos=$(pgrep -P $p); kill -KILL $p; wait $p; "
      "for i in $(seq 100); do vivos=; for f in $filhos; do kill -0 $f 2> /dev/null && "
      "vivos=\"$vivos $f\"; done; [ -z \"$vivos\" ] && break; sleep 0.1; done; "
      "echo \"vivos:$vivos\"; sleep 3; ls t)");
  EXPECT_TRUE(r.Diz("vivos:")) << r.saida;
  EXPECT_EQ(r.saida.find("t175_l10_g3_a100_min2_max13_s1.json"), std::string::npos) << r.saida;
  EXPECT_EQ(r.saida.find("t175_l10_g3_a100_min2_max13_s1.solucao.txt"), std::string::npos);

  const teste::TSaida outra = teste::Executar("TMPDIR=tmp " + Ferramenta + " f.txt t");
  EXPECT_EQ(outra.status, 0) << outra.erros;
  EXPECT_NE(outra.erros.find("t175_l10_g3_a100_min2_max13_s1: otimo 71952"), std::string::npos)
      << outra.erros;
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// A stand-in for vorel-resolve that answers what the test asks (RESPOSTA, CUSTO, LIMITE,
// MOTIVO), with its files.
void EscreverResolveFalso(const fs::path& pasta) {
  fs::create_directories(pasta);
  for (const char* p : {"vorel-gera", "vorel-verifica"})
    fs::create_symlink(fs::path(GERA).parent_path() / p, pasta / p);
  teste::Escrever(pasta / "vorel-resolve",
                  "#!/bin/sh\n"
                  "while [ $# -gt 0 ]; do case $1 in --json) j=$2; shift;; --solucao) s=$2; "
                  "shift;; --certificado) c=$2; shift;; esac; shift; done\n"
                  "printf 'vorel certificado\\nlimite %s\\n' \"$LIMITE\" > \"$c\"\n"
                  "sol=null; if [ \"$CUSTO\" != null ]; then sol=\"\\\"$s\\\"\"; "
                  "printf 'vorel solucao\\ncusto %s\\n' \"$CUSTO\" > \"$s\"; fi\n"
                  "printf '{\"arquivo\": \"x.txt\", \"resposta\": \"%s\", \"custo\": %s, "
                  "\"limite\": %s, \"motivo\": %s, \"arquivos\": {\"solucao\": %s, "
                  "\"certificado\": \"%s\", \"json\": \"%s\"}}\\n' \"$RESPOSTA\" \"$CUSTO\" "
                  "\"$LIMITE\" \"$MOTIVO\" \"$sol\" \"$c\" \"$j\" > \"$j\"\n"
                  "echo \"$RESPOSTA\"\n");
  fs::permissions(pasta / "vorel-resolve", fs::perms::owner_all);
}

// A member's answer is never replaced by a weaker one of the same member: the one stored
// here was cut short (so the member runs again), and the new answer replaces it only when it
// proves as much with a bound and a solution no worse, or more.
TEST(VorelFamilia, AnAnswerIsNeverReplacedByAWeakerOne) {
  teste::TDiretorioTemporario dir;
  EscreverResolveFalso("falso");
  teste::Escrever("f.txt", "--tarefas 40 --semente 1\n");
  const std::string guardada = "RESPOSTA=sem_prova CUSTO=100 LIMITE=90 MOTIVO='\"interrompido\"' ";
  const struct {
    const char *nova, *resposta;
    int custo;
    bool fica;
  } casos[] = {
      {.nova = "RESPOSTA=sem_solucao CUSTO=null LIMITE=95 MOTIVO=null",
       .resposta = "sem_prova",
       .custo = 100,
       .fica = true},
      {.nova = "RESPOSTA=sem_resposta CUSTO=null LIMITE=null MOTIVO=null",
       .resposta = "sem_prova",
       .custo = 100,
       .fica = true},
      {.nova = "RESPOSTA=sem_prova CUSTO=110 LIMITE=95 MOTIVO=null",
       .resposta = "sem_prova",
       .custo = 100,
       .fica = true},
      {.nova = "RESPOSTA=sem_prova CUSTO=100 LIMITE=95 MOTIVO=null",
       .resposta = "sem_prova",
       .custo = 100,
       .fica = false},
      {.nova = "RESPOSTA=otimo CUSTO=97 LIMITE=97 MOTIVO=null",
       .resposta = "otimo",
       .custo = 97,
       .fica = false},
  };
  for (const auto& c : casos) {
    fs::remove_all("t");
    ASSERT_EQ(teste::Executar(guardada + "TMPDIR=. " + Ferramenta + " --bin falso f.txt t").status,
              1);
    const teste::TSaida r =
        teste::Executar(std::string(c.nova) + " TMPDIR=. " + Ferramenta + " --bin falso f.txt t");
    const auto j = nlohmann::json::parse(LerArquivo("t/t40_l10_g3_a100_min2_max13_s1.json"));
    EXPECT_EQ(j["resposta"], c.resposta) << c.nova;
    EXPECT_EQ(j["custo"], c.custo) << c.nova;
    EXPECT_EQ(r.erros.find(": a resposta guardada (sem_prova, custo 100, limite 90) vale mais "
                           "que a nova") != std::string::npos,
              c.fica)
        << c.nova << "\n"
        << r.erros;
    EXPECT_EQ(LerArquivo("t/t40_l10_g3_a100_min2_max13_s1.solucao.txt"),
              "vorel solucao\ncusto " + std::to_string(c.custo) + "\n")
        << c.nova;
  }
}

// A full disk: SAIDA on a tmpfs of 512 kB in a private mount namespace, filled to leave from
// 0 to 200 kB, a run in each. Whatever the point where the space ends, every output is whole
// under its name or absent, no temporary stays, the failure names the file and the reason,
// the exit is 1, and the table is reported only when written.
TEST(VorelFamilia, AFullDiskLeavesOnlyWholeOutputsAndSaysWhichFile) {
  teste::TDiretorioTemporario dir;
  for (const char* d : {"tmp", "disco", "copias"}) fs::create_directory(d);
  teste::Escrever("fam.txt", "--tarefas 40 --semente 1\n--tarefas 60\n");
  teste::Escrever("roda.sh",
                  "mount -t tmpfs -o size=512k tmpfs disco || exit 77\n"
                  "for livre in $(seq 0 8 200); do\n"
                  "  rm -rf disco/*\n"
                  "  dd if=/dev/zero of=disco/cheio bs=1k count=$((512 - livre)) 2> /dev/null\n"
                  "  TMPDIR=$PWD/tmp " +
                      Ferramenta +
                      " --tempo 60 fam.txt disco/s < /dev/null "
                      "> /dev/null 2> copias/$livre.err\n"
                      "  echo $? > copias/$livre.status\n"
                      "  (cd disco && find s -printf '%p %s\\n') > copias/$livre.lista\n"
                      "  cp -r disco/s copias/$livre\n"
                      "done\n");
  // A private mount namespace: as root directly, else as root of a user namespace.
  const std::string unshare = geteuid() == 0 ? "unshare -m" : "unshare -rm";
  const teste::TSaida r = teste::Executar(unshare + " sh roda.sh");
  if (r.status != 0)
    GTEST_SKIP() << "sem um tmpfs num espaco de montagem proprio (" << unshare
                 << " e mount): " << r.erros;
  for (int livre = 0; livre <= 200; livre += 8) {
    const std::string caso = "copias/" + std::to_string(livre);
    const std::string erros = LerArquivo(caso + ".err");
    const int status = std::stoi(LerArquivo(caso + ".status"));
    EXPECT_EQ(erros.find("Traceback"), std::string::npos) << livre << " kB\n" << erros;
    std::stringstream lista(LerArquivo(caso + ".lista"));
    bool tabela = false;
    for (std::string arquivo, tamanho; lista >> arquivo >> tamanho;) {
      const fs::path p(arquivo);
      const std::string nome = p.filename().string();
      EXPECT_TRUE(nome[0] != '.' || nome == ".vorel-familia") << livre << " kB: " << arquivo;
      const std::string copia = caso + "/" + p.lexically_relative("s").string();
      if (fs::is_directory(copia)) continue;
      const bool trava = nome == "trava" || nome == "publicacao";
      EXPECT_TRUE(tamanho != "0" || trava) << livre << " kB: " << arquivo;
      const std::string texto = LerArquivo(copia);
      if (p.extension() == ".json") {
        EXPECT_TRUE(nlohmann::json::accept(texto)) << livre << " kB: " << arquivo;
      }
      if (p.extension() == ".svg") {
        EXPECT_NE(texto.find("</svg>"), std::string::npos) << livre << " kB: " << arquivo;
      }
      if (nome == "familia.csv") {
        tabela = true;
        std::stringstream linhas(texto);
        for (std::string l; std::getline(linhas, l);)
          EXPECT_EQ(Campos(l).size(), 29u) << livre << " kB: " << l;
        EXPECT_TRUE(texto.ends_with("\n")) << livre << " kB";
      }
    }
    EXPECT_EQ(erros.find("tabela em ") != std::string::npos, tabela) << livre << " kB\n" << erros;
    if (status == 0) {
      EXPECT_TRUE(tabela) << livre << " kB";
      continue;
    }
    EXPECT_EQ(status, 1) << livre << " kB\n" << erros;
    EXPECT_NE(erros.find("vorel-familia: nao consigo escrever '"), std::string::npos)
        << livre << " kB\n"
        << erros;
    EXPECT_NE(erros.find("': No space left on device\n"), std::string::npos) << livre << " kB\n"
                                                                             << erros;
  }
  // With room enough the same run succeeds, and no scratch is left either way.
  EXPECT_EQ(LerArquivo("copias/200.status"), "0\n");
  EXPECT_TRUE(fs::exists("copias/200/memoria.svg"));
  EXPECT_TRUE(fs::is_empty("tmp"));
}

// The figures the library adds (best value, rows, linear bound, status, otimos.solu) are
// checked against the proofs and the instance; a library of the former layout is still read.
TEST(VorelFamilia, TheLibrarysAddedFiguresAreCheckedAgainstItsProofs) {
  teste::TDiretorioTemporario dir;
  teste::Escrever("b.txt", "--tarefas 80 --semente 2\n");
  ASSERT_EQ(teste::Executar("TMPDIR=. " + Ferramenta + " b.txt t").status, 0);
  ASSERT_EQ(teste::Executar(Ferramenta + " --publicar t lib").status, 0);
  const std::string linha =
      "t80_l10_g3_a100_min2_max13_s2,80,10,3,100,2,13,2,cobertura,8438,39072,39072,"
      "fd6f878d4178851a81add4966bafb029e0a5b9b4dac5ae4ad29a60d6af8fd62e,";
  const std::string otimos = LerArquivo("lib/otimos.csv");
  const std::string solu = LerArquivo("lib/otimos.solu");
  ASSERT_NE(otimos.find(linha + "39072,80,39071.5,otimo\n"), std::string::npos) << otimos;
  const struct {
    const char *fim, *solu, *falha;
  } casos[] = {
      {.fim = "39072,80,39071.5,aberto",
       .solu = nullptr,
       .falha = "o estado aberto nao condiz com o otimo '39072'"},
      {.fim = "39073,80,39071.5,otimo",
       .solu = nullptr,
       .falha = "o melhor valor 39073 nao e o custo da solucao (39072)"},
      {.fim = "39072,80,39071,otimo",
       .solu = nullptr,
       .falha = "o limite linear 39071 nao e o do certificado (39071.5)"},
      {.fim = "39072,79,39071.5,otimo",
       .solu = nullptr,
       .falha = "as linhas 79 nao sao as da instancia (80)"},
      {.fim = "39072,80,39071.5,otimo",
       .solu = "=best= t80_l10_g3_a100_min2_max13_s2 39072\n",
       .falha = "otimos.solu nao diz '=opt= t80_l10_g3_a100_min2_max13_s2 39072'"},
  };
  const std::string cabecalho = otimos.substr(0, otimos.find('\n') + 1);
  for (const auto& c : casos) {
    teste::Escrever("lib/otimos.csv", cabecalho + linha + c.fim + "\n");
    teste::Escrever("lib/otimos.solu", c.solu ? c.solu : solu);
    const teste::TSaida r = teste::Executar("TMPDIR=. " + Ferramenta + " --conferir ./lib");
    EXPECT_EQ(r.status, 1) << c.fim;
    EXPECT_TRUE(r.Diz("t80_l10_g3_a100_min2_max13_s2: FALHOU: " + std::string(c.falha)))
        << c.fim << "\n"
        << r.saida;
  }
  // The former layout, without the added columns and otimos.solu.
  fs::remove("lib/otimos.solu");
  teste::Escrever("lib/otimos.csv",
                  "membro,tarefas,locais,garagens,aceite,min_tarefas,max_tarefas,semente,modelo,"
                  "colunas,otimo,limite,digesto\n" +
                      linha.substr(0, linha.size() - 1) + "\n");
  const teste::TSaida antiga = teste::Executar("TMPDIR=. " + Ferramenta + " --conferir ./lib");
  EXPECT_EQ(antiga.status, 0) << antiga.saida;
  EXPECT_TRUE(antiga.Diz("1 conferidos, 0 falharam, 0 pulados")) << antiga.saida;
  // Published again from itself, it has the added figures back.
  ASSERT_EQ(teste::Executar(Ferramenta + " --publicar lib lib").status, 0);
  EXPECT_EQ(LerArquivo("lib/otimos.csv"), otimos);
  EXPECT_EQ(LerArquivo("lib/otimos.solu"), solu);
}

}  // namespace
}  // namespace vorel
