// vorel-resolve as a user runs it: its optimum against cbc's on the model vorel-mps writes, its
// solution and certificate files through vorel-verifica, spoiled certificates refused, bad calls
// and files, and what a short time limit leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "columns/colunas.h"
#include "common/erro.h"
#include "driver/instancia.h"
#include "proof/provas.h"
#include "reader/leitura.h"
#include "tests/apoio.h"
#include "tests/geracao.h"

extern char** environ;

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Executar;
using teste::TSaida;
using teste::Escrever;
using teste::LerArquivo;
using teste::TDiretorioTemporario;
using teste::SemTrinca;
using teste::Trinca;


TSaida Resolver(const std::string& argumentos) {
  return Executar(std::string(RESOLVE) + " " + argumentos);
}
TSaida Verificar(const std::string& argumentos) {
  return Executar(std::string(VERIFICA) + " " + argumentos);
}

// The names in the working directory, less the console files Executar leaves.
std::set<std::string> Arquivos() {
  std::set<std::string> nomes = teste::Arquivos();
  for (const char* console : {"vazio", "saida.txt", "erros.txt"}) nomes.erase(console);
  return nomes;
}

// The rounded linear bound vorel-resolve reports, when it reports one.
std::optional<int64_t> Arredondado(const TSaida& r) {
  std::smatch m;
  if (!std::regex_search(r.saida, m,
                         std::regex("\n(?:limite da relaxacao linear|limite dos pesos da "
                                    "relaxacao linear nao terminada \\([^)]+\\)): [0-9.-]+ "
                                    "\\(arredondado: (-?[0-9]+)\\)\n")))
    return std::nullopt;
  return std::stoll(m[1]);
}

using teste::GerarColunas;

bool TemCbc() { return std::system("command -v cbc > /dev/null 2>&1") == 0; }

// cbc on the model vorel-mps writes of `colunas`: its status word and objective.
struct TCbc {
  std::string estado;
  double objetivo = 0;
};

TCbc Cbc(const std::string& colunas, bool cobertura) {
  const TSaida mps =
      Executar(std::string(MPS) + (cobertura ? " --cobertura " : " --particao ") + colunas + " modelo.mps");
  EXPECT_EQ(mps.status, 0) << mps.erros;
  const int status = std::system("cbc modelo.mps solve solu cbc.txt > cbc.log 2>&1");
  EXPECT_EQ(status, 0) << LerArquivo("cbc.log");
  const std::string linha = LerArquivo("cbc.txt");
  TCbc r;
  r.estado = linha.substr(0, linha.find(' '));
  if (const size_t valor = linha.find("objective value "); valor != std::string::npos)
    r.objetivo = std::stod(linha.substr(valor + 16));
  for (const char* nome : {"modelo.mps", "cbc.txt", "cbc.log"}) fs::remove(nome);
  return r;
}

// What vorel-verifica says of an optimum's certificate with its solution: above the rounded
// linear bound the certificate is a search tree, and it proves the optimum all the same.
std::string Otima(int64_t custo) {
  return Formatar("certificado valido: a solucao de custo %lld e otima\n",
                  static_cast<long long>(custo));
}

// The certificate line of an optimum: a search tree when above the rounded bound.
bool DizCertificado(const TSaida& r, bool arvore) {
  return std::regex_search(
      r.saida, std::regex(arvore ? "\ncertificado escrito em cert\\.txt \\(arvore de busca, "
                                   "[0-9]+ folhas\\)\n"
                                 : "\ncertificado escrito em cert\\.txt\n"));
}

// Solves `colunas` in both models and checks vorel-resolve against cbc, and its files through
// vorel-verifica. Counts the covering optima the certificate alone proves (`fechados`) and those
// above its rounded bound (`acima`).
void ConferirContraCbc(const std::string& colunas, int& fechados, int& acima) {
  const TCbc cobertura = Cbc(colunas, true);
  ASSERT_EQ(cobertura.estado, "Optimal");
  const int64_t otimo = std::llround(cobertura.objetivo);
  const TSaida r = Resolver("--cobertura --solucao sol.txt --certificado cert.txt " + colunas);
  ASSERT_EQ(r.status, 0) << r.erros;
  ASSERT_EQ(r.Primeira(), Formatar("otimo %lld", static_cast<long long>(otimo))) << r.saida;
  EXPECT_TRUE(r.Diz("solucao escrita em sol.txt\n")) << r.saida;
  const std::optional<int64_t> limite = Arredondado(r);
  ASSERT_TRUE(limite) << r.saida;
  EXPECT_LE(*limite, otimo);
  // Optimal by the search: the certificate is its tree.
  EXPECT_TRUE(DizCertificado(r, *limite != otimo)) << r.saida;
  ++(*limite == otimo ? fechados : acima);

  const TSaida s = Verificar("--cobertura --solucao sol.txt " + colunas);
  EXPECT_EQ(s.status, 0) << s.saida;
  EXPECT_NE(s.saida.find(Formatar(", custo %lld, cada tarefa coberta ao menos uma vez\n",
                                  static_cast<long long>(otimo))),
            std::string::npos)
      << s.saida;
  const TSaida k = Verificar("--cobertura --solucao sol.txt --certificado cert.txt " + colunas);
  EXPECT_EQ(k.status, 0) << k.saida;
  EXPECT_EQ(k.saida, Otima(otimo));

  // The partition: generated files seldom have one; either way both solvers agree.
  fs::remove("sol.txt");
  fs::remove("cert.txt");
  const TCbc particao = Cbc(colunas, false);
  const TSaida p = Resolver("--particao --solucao sol.txt --certificado cert.txt " + colunas);
  ASSERT_EQ(p.status, 0) << p.erros;
  if (particao.estado == "Infeasible") {
    EXPECT_EQ(p.Primeira(), "inviavel") << p.saida;
    EXPECT_FALSE(fs::exists("sol.txt"));
    EXPECT_EQ(Verificar("--certificado cert.txt " + colunas).saida,
              "certificado valido: nao existe particao\n");
  } else {
    ASSERT_EQ(particao.estado, "Optimal");
    EXPECT_EQ(p.Primeira(), Formatar("otimo %lld", std::llround(particao.objetivo)));
    EXPECT_EQ(Verificar("--solucao sol.txt --certificado cert.txt " + colunas).saida,
              Otima(std::llround(particao.objetivo)));
  }
}

TEST(ResolveContraCbc, CoveringOptimumOfGeneratedInstances) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  struct Caso {
    int32_t tarefas, aceite, semente;
  };
  // Sizes, acceptances and seeds picked so that the rounded linear bound is the optimum for
  // some and below it for others.
  const Caso casos[] = {{40, 100, 1}, {50, 50, 0}, {60, 20, 0}, {60, 100, 0},
                        {70, 20, 5},  {70, 50, 2}, {80, 100, 4}};
  int fechados = 0, acima = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(Formatar("%d tarefas, aceite %d, semente %d", c.tarefas, c.aceite, c.semente));
    TDiretorioTemporario dir;
    // More columns than tasks: a real choice, not a file the first cover solves.
    EXPECT_GT(GerarColunas(c.tarefas, c.aceite, c.semente), c.tarefas);
    ConferirContraCbc("colunas.txt", fechados, acima);
  }
  EXPECT_GT(fechados, 0);
  EXPECT_GT(acima, 0);
}

TEST(ResolveContraCbc, ASmallCoverWhoseRelaxationIsWhole) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  TDiretorioTemporario dir;
  EXPECT_EQ(GerarColunas(40, 20, 0), 14);
  int fechados = 0, acima = 0;
  ConferirContraCbc("colunas.txt", fechados, acima);
  EXPECT_EQ(fechados, 1);
}

// Hand-made files; the last task in each header is in no column, so no row.
// Partition {2,3} of cost 9; cover {1,2} of cost 8 (tasks 2 and 3 twice); both bounds whole.
const char* const Exata =
    "5\n5         \n1 1 1.000000\n"
    "1 4 1 60 3 1 2 3\n"
    "2 4 1 60 3 2 3 4\n"
    "3 5 1 60 1 1\n"
    "4 6 1 60 1 4\n"
    "5 1 1 60 2 2 3\n";
// Three pairs around a triangle and the triangle itself: the relaxation takes each pair at one
// half for 3, the only partition is column 4 at 4.
const char* const Triangulo =
    "4\n4         \n1 1 1.000000\n"
    "1 2 1 60 2 1 2\n"
    "2 2 1 60 2 2 3\n"
    "3 2 1 60 2 1 3\n"
    "4 4 1 60 3 1 2 3\n";

// SemTrinca's columns under a header that claims a hundred million.
const char* const Cem =
    "6\n100000000 \n1 1 1.000000\n"
    "1 10 1 60 2 1 4\n"
    "2 20 1 60 2 2 4\n"
    "3 30 1 60 2 2 5\n"
    "4 40 1 60 2 3 5\n"
    "5 50 1 60 2 4 5\n";

const std::string TresTriangulos = teste::Triangulos();

TEST(ResolveFeitosAMao, OptimumAsCbcFindsIt) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  struct Caso {
    const char* nome;
    const char* colunas;
    bool cobertura;
    int64_t otimo, limite;
    std::string solucao;  // the whole file, when the optimum is unique
  };
  const Caso casos[] = {
      {"particao", Exata, false, 9, 9,
       "vorel solucao\nmodelo particao\ncusto 9\ncolunas 2\n2\n3\n"},
      {"cobertura", Exata, true, 8, 8,
       "vorel solucao\nmodelo cobertura\ncusto 8\ncolunas 2\n1\n2\n"},
      {"acima da relaxacao", Triangulo, false, 4, 3,
       "vorel solucao\nmodelo particao\ncusto 4\ncolunas 1\n4\n"},
      {"cobertura sem particao", Trinca, true, 60, 60, ""},
      {"cobertura sem particao nem trinca", SemTrinca, true, 70, 70,
       "vorel solucao\nmodelo cobertura\ncusto 70\ncolunas 3\n1\n2\n4\n"},
      // The search over the whole file capped at the rounded bound finds nothing: that
      // proves only that nothing costs 5.
      {"tres triangulos", TresTriangulos.c_str(), false, 6, 5, ""},
      {"tres triangulos, cobertura", TresTriangulos.c_str(), true, 6, 5, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    const std::string modelo = c.cobertura ? "--cobertura " : "--particao ";
    const TCbc cbc = Cbc("colunas.txt", c.cobertura);
    ASSERT_EQ(cbc.estado, "Optimal");
    EXPECT_EQ(std::llround(cbc.objetivo), c.otimo);
    const TSaida r = Resolver(modelo + "--silencioso --solucao sol.txt --certificado cert.txt "
                                       "colunas.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.Primeira(), Formatar("otimo %lld", static_cast<long long>(c.otimo))) << r.saida;
    EXPECT_EQ(Arredondado(r), c.limite) << r.saida;
    if (!c.solucao.empty()) {
      EXPECT_EQ(LerArquivo("sol.txt"), c.solucao);
    }
    const TSaida s = Verificar(modelo + "--solucao sol.txt colunas.txt");
    EXPECT_EQ(s.status, 0) << s.saida;
    const TSaida k = Verificar(modelo + "--solucao sol.txt --certificado cert.txt colunas.txt");
    EXPECT_EQ(k.status, 0);
    EXPECT_EQ(k.saida, Otima(c.otimo));
    EXPECT_TRUE(DizCertificado(r, c.otimo != c.limite)) << r.saida;
  }
}

// A file no chain could be drawn for (vorel-gera --tarefas 3 writes one) has a model without
// rows: no column at all is the optimum, in both models, and zero weights prove it.
TEST(ResolveFeitosAMao, AModelWithoutRowsTakesNoColumn) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", "3\n0         \n3 1 0.400000 2 0.300000 3 0.300000\n");
  for (const std::string modelo : {"--particao ", "--cobertura "}) {
    const TSaida r = Resolver(modelo + "--silencioso --solucao sol.txt --certificado cert.txt "
                                       "colunas.txt");
    EXPECT_EQ(r.status, 0) << modelo << r.erros;
    EXPECT_EQ(r.Primeira(), "otimo 0") << modelo << r.saida;
    const TSaida k = Verificar(modelo + "--solucao sol.txt --certificado cert.txt colunas.txt");
    EXPECT_EQ(k.status, 0) << modelo << k.saida;
    EXPECT_EQ(k.saida, Otima(0)) << modelo;
  }
}

TEST(ResolveFeitosAMao, NoPartitionAsCbcFindsIt) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  struct Caso {
    const char* nome;
    const char* colunas;
    std::string prova;        // the whole line
    std::string certificado;  // the whole file, when known
  };
  const Caso casos[] = {
      {"trinca", Trinca,
       "prova: toda coluna com a tarefa 1 tem tambem a tarefa 3, toda coluna com a tarefa 4 tem "
       "tambem a tarefa 3, e nenhuma coluna tem as tarefas 1 e 4 juntas: cobrir 1 e 4 exige "
       "duas colunas com a tarefa 3, que so pode ser coberta uma vez",
       "vorel certificado\nmodelo particao\nprova inviavel\ntarefas 5\ndenominador 1\n"
       "1 1\n2 0\n3 -1\n4 1\n5 0\n"},
      {"relaxacao sem solucao", SemTrinca,
       "prova: pesos em 5 tarefas, com soma 1 > 0, e nenhuma coluna com soma acima de 0 (o "
       "certificado)",
       ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    EXPECT_EQ(Cbc("colunas.txt", false).estado, "Infeasible");
    const TSaida r =
        Resolver("--particao --silencioso --solucao sol.txt --certificado cert.txt colunas.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erros, "");
    EXPECT_EQ(r.saida.substr(0, r.saida.find("\n", r.saida.find('\n') + 1) + 1),
              "inviavel\n" + c.prova + "\n");
    EXPECT_TRUE(r.Diz("certificado escrito em cert.txt\n")) << r.saida;
    EXPECT_TRUE(r.Diz("nenhuma solucao: sol.txt nao foi escrito\n")) << r.saida;
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "cert.txt"}));
    if (!c.certificado.empty()) {
      EXPECT_EQ(LerArquivo("cert.txt"), c.certificado);
    }
    const TSaida k = Verificar("--certificado cert.txt colunas.txt");
    EXPECT_EQ(k.status, 0);
    EXPECT_EQ(k.saida, "certificado valido: nao existe particao\n");
  }
}

// One column of the file with the exact sum of its weights.
struct TColunaPesada {
  int64_t numero, linha;
  int32_t custo;
  std::vector<int32_t> tarefas;
  TSomaExata soma;
};

std::vector<TColunaPesada> Pesar(const std::string& colunas, const TCertificado& k) {
  std::vector<TColunaPesada> r;
  TLeitorColunas leitor(colunas);
  for (TColunaLida c; leitor.Proxima(c);)
    r.push_back({c.Numero, c.Linha, c.Custo, c.Tarefas, SomaDosPesos(k, c.Tarefas)});
  return r;
}

TEST(ResolveCertificados, SpoiledOnesAreRefused) {
  struct Caso {
    const char* nome;
    const char* colunas;  // nullptr: a generated file
    bool cobertura;
  };
  const Caso casos[] = {
      {"limite da cobertura", nullptr, true},  // its optimum is the rounded bound: no tree
      {"inviavel pela trinca", Trinca, false},
      {"inviavel pela relaxacao", SemTrinca, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    if (c.colunas != nullptr)
      Escrever("colunas.txt", c.colunas);
    else
      GerarColunas(40, 20, 0);
    const std::string modelo = c.cobertura ? "--cobertura " : "--particao ";
    ASSERT_EQ(Resolver(modelo + "--silencioso --certificado cert.txt colunas.txt").status, 0);
    const TCertificado valido = LerCertificado("cert.txt");
    ASSERT_EQ(Verificar(modelo + "--certificado cert.txt colunas.txt").status, 0);
    const bool inviavel = valido.Prova == TProva::Inviavel;
    ASSERT_EQ(inviavel, !c.cobertura);
    const auto folga = [&](const TColunaPesada& j) {
      return (inviavel ? 0 : static_cast<TSomaExata>(j.custo) * valido.Denominador) - j.soma;
    };

    // (a) One weight raised past the slack of the tightest column: that column, or an earlier
    // one holding the same task, now adds up above its bound.
    const std::vector<TColunaPesada> colunas = Pesar("colunas.txt", valido);
    const TColunaPesada* justa = &colunas[0];
    for (const auto& j : colunas)
      if (folga(j) < folga(*justa)) justa = &j;
    TCertificado alto = valido;
    const int32_t tarefa = justa->tarefas[0];
    alto.Pesos[static_cast<size_t>(tarefa - 1)] += static_cast<int64_t>(folga(*justa)) + 1;
    std::optional<TColunaPesada> primeira;
    for (const auto& j : Pesar("colunas.txt", alto)) {
      if ((inviavel ? 0 : static_cast<TSomaExata>(j.custo) * alto.Denominador) < j.soma) {
        primeira = j;
        break;
      }
    }
    ASSERT_TRUE(primeira);
    EscreverCertificado("alto.txt", alto);
    const TSaida a = Verificar(modelo + "--certificado alto.txt colunas.txt");
    EXPECT_EQ(a.status, 1);
    const std::string onde =
        Formatar("a coluna %lld (tarefas ", static_cast<long long>(primeira->numero));
    const std::string excesso = inviavel ? ", acima de 0\n"
                                         : Formatar(", acima do custo %d\n", primeira->custo);
    EXPECT_NE(a.saida.find(onde), std::string::npos) << a.saida;
    EXPECT_NE(a.saida.find(excesso), std::string::npos) << a.saida;

    // (b) An infeasibility certificate whose weights add up to no more than 0: a positive
    // weight lowered by the total, which keeps every column at or below 0.
    if (inviavel) {
      TCertificado nulo = valido;
      const auto positivo =
          std::find_if(nulo.Pesos.begin(), nulo.Pesos.end(), [](int64_t p) { return p > 0; });
      ASSERT_NE(positivo, nulo.Pesos.end());
      for (const int64_t p : valido.Pesos) *positivo -= p;
      EscreverCertificado("nulo.txt", nulo);
      const TSaida b = Verificar("--certificado nulo.txt colunas.txt");
      EXPECT_EQ(b.status, 1);
      EXPECT_NE(b.saida.find("os pesos somam 0, nao mais que 0: nada esta provado"),
                std::string::npos)
          << b.saida;
    }
  }
}

// Every column of a generated file written with its tasks falling: the solver holds that in
// its wide form, and must give the same answer and the same files as for the file itself.
TEST(ResolveFormas, FallingTasksGiveTheSameAnswerAndFiles) {
  TDiretorioTemporario dir;
  GerarColunas(60, 20, 0);
  {
    std::ifstream entrada("colunas.txt");
    std::ofstream saida("invertidas.txt");
    std::string linha;
    for (int n = 0; std::getline(entrada, linha); ++n) {
      if (n >= 3) {
        std::vector<std::string> campos;
        for (size_t i = 0, f = 0; f != std::string::npos; i = f + 1)
          campos.push_back(linha.substr(i, (f = linha.find(' ', i)) - i));
        std::reverse(campos.begin() + 5, campos.end());
        linha = campos[0];
        for (size_t i = 1; i < campos.size(); ++i) linha += " " + campos[i];
      }
      saida << linha << "\n";
    }
  }
  ASSERT_NE(LerArquivo("colunas.txt"), LerArquivo("invertidas.txt"));
  for (const char* modelo : {"--cobertura ", "--particao "}) {
    SCOPED_TRACE(modelo);
    const TSaida a =
        Resolver(std::string(modelo) + "--silencioso --solucao a.sol --certificado a.cert colunas.txt");
    const TSaida b = Resolver(std::string(modelo) +
                              "--silencioso --solucao b.sol --certificado b.cert invertidas.txt");
    ASSERT_EQ(a.status, 0) << a.erros;
    ASSERT_EQ(b.status, 0) << b.erros;
    EXPECT_EQ(a.Primeira(), b.Primeira());
    EXPECT_EQ(Arredondado(a), Arredondado(b));
    EXPECT_EQ(fs::exists("a.sol"), fs::exists("b.sol"));
    if (fs::exists("a.sol")) {
      EXPECT_EQ(LerArquivo("a.sol"), LerArquivo("b.sol"));
    }
    EXPECT_EQ(LerArquivo("a.cert"), LerArquivo("b.cert"));
    const TSaida k = Verificar(std::string(modelo) + "--certificado b.cert colunas.txt");
    EXPECT_EQ(k.status, 0) << k.saida;
    for (const char* nome : {"a.sol", "b.sol", "a.cert", "b.cert"}) fs::remove(nome);
  }
}

TEST(ResolveErros, BadCallsAndFilesLeaveNothing) {
  const auto Tempo = [](const std::string& v) {
    return "--tempo espera um numero de segundos acima de 0 e ate 1000000000, nao '" + v + "'";
  };
  const auto Memoria = [](const std::string& v) {
    return "--memoria espera um numero de GiB de 0.001 a 1000000, nao '" + v + "'";
  };
  const std::string garagens = "3 1 0.400000 2 0.300000 3 0.300000\n";
  const std::string uma = "3\n1         \n" + garagens;  // header of a one-column file
  const std::string dica = "\n(vorel-resolve --help mostra o uso)\n";
  const std::string saidas = " --solucao sol.txt --certificado cert.txt ";
  struct Caso {
    const char* nome;
    std::string colunas;  // colunas.txt, when given
    std::string argumentos;
    int status;
    std::string erro;  // the whole standard error less the program's name
  };
  const Caso casos[] = {
      {"linha cortada", uma + "1 900 1 60 3 1 2", saidas + "colunas.txt", 1,
       "colunas.txt, linha 4: arquivo truncado: a linha nao termina\n"},
      {"tarefa repetida",
       "3\n2         \n" + garagens + "1 900 1 60 2 1 2\n2 900 1 60 3 2 3 2\n",
       saidas + "colunas.txt", 1,
       "colunas.txt, linha 5: a coluna cita a tarefa 2 mais de uma vez\n"},
      {"tarefa alem do cabecalho", uma + "1 900 1 60 2 1 400\n", saidas + "colunas.txt", 1,
       "colunas.txt, linha 4: tarefa 400 fora de 1 a 3\n"},
      {"contagem em branco", "3\n          \n" + garagens + "1 900 1 60 3 1 2 3\n",
       saidas + "colunas.txt", 1,
       "colunas.txt: o numero de colunas esta em branco; o arquivo esta incompleto\n"},
      {"contagem errada", "3\n5         \n" + garagens + "1 900 1 60 3 1 2 3\n",
       saidas + "colunas.txt", 1, "colunas.txt: o cabecalho diz 5 colunas, o arquivo tem 1\n"},
      // The outputs are opened before the file is read: the output is what fails.
      {"saida que nao pode ser aberta, de um arquivo cortado", uma + "1 900 1 60 3 1 2",
       "--solucao nao/sol.txt colunas.txt", 1,
       "nao foi possivel abrir o arquivo 'nao/sol.txt': No such file or directory\n"},
      {"arquivo que falta", "", saidas + "nada.txt", 1,
       "nao foi possivel abrir o arquivo 'nada.txt': No such file or directory\n"},
      {"opcao desconhecida", SemTrinca, "--frobnicar colunas.txt", 2,
       "opcao desconhecida: --frobnicar" + dica},
      // Every number in the same words: the option, its range, the value as typed; the time
      // above its real limit too, and no hex, space, sign, NaN or infinity.
      {"tempo zero", SemTrinca, saidas + "--tempo 0 colunas.txt", 2, Tempo("0") + dica},
      {"tempo negativo", SemTrinca, saidas + "--tempo=-1 colunas.txt", 2, Tempo("-1") + dica},
      {"tempo com unidade", SemTrinca, saidas + "--tempo 2s colunas.txt", 2, Tempo("2s") + dica},
      {"tempo nan", SemTrinca, saidas + "--tempo nan colunas.txt", 2, Tempo("nan") + dica},
      {"tempo infinito", SemTrinca, saidas + "--tempo inf colunas.txt", 2, Tempo("inf") + dica},
      {"tempo hexadecimal", SemTrinca, saidas + "--tempo 0x10 colunas.txt", 2,
       Tempo("0x10") + dica},
      {"tempo com espaco", SemTrinca, saidas + "'--tempo= 5' colunas.txt", 2, Tempo(" 5") + dica},
      {"tempo com sinal", SemTrinca, saidas + "--tempo +5 colunas.txt", 2, Tempo("+5") + dica},
      {"tempo alem do limite", SemTrinca, saidas + "--tempo 1e10 colunas.txt", 2,
       Tempo("1e10") + dica},
      {"tempo que arredonda para 0", SemTrinca, saidas + "--tempo 1e-400 colunas.txt", 2,
       Tempo("1e-400") + dica},
      {"tempo sem valor", SemTrinca, saidas + "colunas.txt --tempo", 2,
       "--tempo espera um valor" + dica},
      {"fios hexadecimais", SemTrinca, saidas + "--fios 0x10 colunas.txt", 2,
       "--fios espera um numero inteiro, nao '0x10'" + dica},
      {"fios demais", SemTrinca, saidas + "--fios 257 colunas.txt", 2,
       "--fios espera um numero inteiro de 0 a 256, nao '257'" + dica},
      {"max-colunas com sinal", SemTrinca, saidas + "--max-colunas +5 colunas.txt", 2,
       "--max-colunas espera um numero inteiro, nao '+5'" + dica},
      {"max-colunas zero", SemTrinca, saidas + "--max-colunas 0 colunas.txt", 2,
       "--max-colunas espera um numero inteiro a partir de 1, nao '0'" + dica},
      {"sem arquivo", SemTrinca, saidas, 2, "falta o arquivo de colunas" + dica},
      // The floor is the least a solve needs, 128 MiB and a little for five columns.
      {"memoria abaixo do minimo", SemTrinca, saidas + "--memoria 0.001 colunas.txt", 1,
       Formatar("colunas.txt: memoria insuficiente: 5 colunas em %zu bytes pedem ao menos 129 "
                "MiB, e o limite e 1 MiB\n",
                std::strlen(SemTrinca))},
      // Below 0.001 GiB the figure rounded to 0 bytes, no limit at all; above 1e6 it was
      // refused as not above 0.
      {"memoria que seria nenhum limite", SemTrinca, saidas + "--memoria 1e-10 colunas.txt", 2,
       Memoria("1e-10") + dica},
      {"memoria alem do limite", SemTrinca, saidas + "--memoria 1e7 colunas.txt", 2,
       Memoria("1e7") + dica},
      // A header claiming a hundred million columns: the floor in memory is far beyond 1 GiB,
      // the floor of the passes over the file (a pool of a million columns, a bit a column,
      // 160 MiB) within it, and above 0.1 GiB; both refused before a line is read, the
      // second by the count once the passes begin.
      {"memoria abaixo do fluxo", Cem, saidas + "--memoria 0.1 colunas.txt", 1,
       Formatar("colunas.txt: memoria insuficiente: 100000000 colunas em %zu bytes pedem ao "
                "menos %zu MiB (ou %zu MiB lidas do arquivo em passagens), e o limite e 102 MiB\n",
                std::strlen(Cem), (1484217728 + std::strlen(Cem) + (1 << 20) - 1) >> 20,
                (206272160 + std::strlen(Cem) + (1 << 20) - 1) >> 20)},
      {"fluxo de um arquivo menor que o cabecalho", Cem,
       saidas + "--silencioso --memoria 1 colunas.txt", 1,
       "colunas.txt: o cabecalho diz 100000000 colunas, o arquivo tem 5\n"},
      {"memoria zero", SemTrinca, saidas + "--memoria 0 colunas.txt", 2, Memoria("0") + dica},
      {"o mesmo arquivo duas vezes", SemTrinca,
       "--solucao r.txt --certificado r.txt colunas.txt", 2,
       "--solucao e --certificado pedem o mesmo arquivo" + dica},
      // From the parameters: the generators' refusals in vorel-gera's words, before anything
      // is written.
      {"garagens que o gerador recusa", "", saidas + "--json r.json --tarefas 20 --garagens 1", 1,
       "--garagens deve estar entre 2 e 10, o numero de locais (recebido 1).\n"},
      {"arquivo e parametros", SemTrinca, saidas + "--tarefas 20 colunas.txt", 2,
       "o arquivo de colunas ou as opcoes da instancia, nao ambos" + dica},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    std::set<std::string> entradas;
    if (!c.colunas.empty()) {
      Escrever("colunas.txt", c.colunas);
      entradas.insert("colunas.txt");
    }
    const TSaida r = Resolver(c.argumentos);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(r.erros, "vorel-resolve: " + c.erro);
    EXPECT_EQ(Arquivos(), entradas);
  }
}

TEST(ResolveErros, AnOutputThatCannotBeWrittenFails) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", SemTrinca);
  const TSaida r =
      Resolver("--cobertura --silencioso --solucao nao/sol.txt --certificado cert.txt colunas.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erros,
            "vorel-resolve: nao foi possivel abrir o arquivo 'nao/sol.txt': No such file or "
            "directory\n");
  EXPECT_EQ(Arquivos(), std::set<std::string>{"colunas.txt"});
}

// A run's three outputs, as the tests below ask for them.
const std::string Saidas = "--solucao s.txt --certificado k.txt --json j.json ";

// The files of an earlier run, each holding a line that names it.
void Anteriores() {
  for (const char* nome : {"s.txt", "k.txt", "j.json"}) Escrever(nome, std::string("antigo ") + nome);
}

// A file vorel-resolve wrote in this run, not one left by Anteriores.
bool DestaExecucao(const std::string& nome) {
  return fs::exists(nome) && LerArquivo(nome).rfind("antigo ", 0) != 0;
}

// An output that fails late (a full disk, the file size limit) costs neither the answer nor the
// other outputs: each is written, the answer printed, and the failure named with status 1. The
// earlier run's file under the lost one's name goes, not to sit beside this run's.
TEST(ResolveSaidas, AnOutputLostLateCostsNeitherTheAnswerNorTheOthers) {
  struct TCaso {
    const char* nome;
    std::string certificado;  // where it goes
    bool limite;              // a file size limit the JSON passes
    std::string falha;
    std::set<std::string> escritos, ausentes;
  };
  const TCaso casos[] = {
      {.nome = "certificado num dispositivo cheio",
       .certificado = "/dev/full",
       .limite = false,
       .falha = "nao foi possivel escrever no arquivo '/dev/full': No space left on device",
       .escritos = {"s.txt", "j.json"},
       .ausentes = {}},
      {.nome = "json alem do limite de tamanho",
       .certificado = "k.txt",
       .limite = true,
       .falha = "nao foi possivel escrever no arquivo 'j.json': File too large",
       .escritos = {"s.txt", "k.txt"},
       .ausentes = {"j.json"}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", SemTrinca);
    ASSERT_EQ(Resolver("--cobertura --silencioso " + Saidas + "colunas.txt").status, 0);
    // Halfway between the proofs' sizes and the JSON's, which varies with the run's times.
    const uint64_t maior = std::max(fs::file_size("s.txt"), fs::file_size("k.txt"));
    ASSERT_LT(maior + 200, fs::file_size("j.json"));
    const uint64_t meio = (maior + fs::file_size("j.json")) / 2;
    Anteriores();
    const teste::TResultadoDoPrograma r = teste::RodarComLimiteDeTamanho(
        {RESOLVE, "--cobertura", "--silencioso", "--solucao", "s.txt", "--certificado",
         c.certificado, "--json", "j.json", "colunas.txt"},
        ".", c.limite ? meio : 1 << 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.saida.substr(0, r.saida.find('\n')), "otimo 70") << r.saida;
    EXPECT_EQ(r.erros, "vorel-resolve: " + c.falha + "\n");
    for (const std::string& nome : c.escritos) EXPECT_TRUE(DestaExecucao(nome)) << nome;
    for (const std::string& nome : c.ausentes) EXPECT_FALSE(fs::exists(nome)) << nome;
    EXPECT_EQ(Verificar("--cobertura --solucao s.txt colunas.txt").status, 0);
    // What the text says was written is what is there.
    const TSaida texto{.status = r.status, .saida = r.saida, .erros = r.erros};
    EXPECT_EQ(texto.Diz("certificado escrito em k.txt"), DestaExecucao("k.txt")) << r.saida;
    EXPECT_EQ(texto.Diz("resposta em JSON escrita em j.json"), DestaExecucao("j.json"))
        << r.saida;
  }
}

// A run that writes fewer files than an earlier one (no solution found before the time ran
// out, here) removes the earlier ones: none of them sits beside this run's JSON.
TEST(ResolveSaidas, ARunThatWritesFewerFilesRemovesTheEarlierOnes) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", SemTrinca);
  Anteriores();
  const TSaida r =
      Resolver("--cobertura --silencioso --tempo 0.000000001 " + Saidas + "colunas.txt");
  EXPECT_EQ(r.status, 0) << r.erros;
  ASSERT_EQ(r.Primeira(), "sem resposta (tempo esgotado)") << r.saida;
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "j.json"}));
  EXPECT_TRUE(DestaExecucao("j.json"));
}

// While a run holds its outputs, a second run that would write any of them is refused at once,
// naming the first; the first, interrupted, leaves the earlier run's files as they were.
TEST(ResolveSaidas, ASecondRunIsRefusedAndAnInterruptedOneLeavesTheEarlierFiles) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", SemTrinca);
  Anteriores();
  // The first run opens its outputs and then waits for its columns from a pipe.
  ASSERT_EQ(mkfifo("fila", 0600), 0);
  const char* args[] = {RESOLVE, "--cobertura", "--silencioso", "--solucao", "s.txt",
                        "--certificado", "k.txt", "--json", "j.json", "fila", nullptr};
  pid_t primeira = 0;
  ASSERT_EQ(posix_spawn(&primeira, RESOLVE, nullptr, nullptr, const_cast<char**>(args), environ),
            0);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto temporarios = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator("."))
      n += e.path().filename().string().rfind("vorel.parcial.", 0) == 0;
    return n;
  };
  while (temporarios() < 3 && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(temporarios(), 3);
  // Any output in common: the first of them named.
  for (const auto& [outras, nome] : {std::pair{"--solucao s.txt", "s.txt"},
                                     {"--json j.json --solucao outra.txt", "j.json"}}) {
    const TSaida r = Resolver(std::string("--cobertura --silencioso ") + outras + " colunas.txt");
    EXPECT_EQ(r.status, 1) << outras;
    EXPECT_EQ(r.saida, "") << outras;
    EXPECT_EQ(r.erros, Formatar("vorel-resolve: '%s' ja esta sendo escrito por outra execucao do "
                                "vorel (processo %ld)\n",
                                nome, static_cast<long>(primeira)))
        << outras;
  }
  kill(primeira, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(primeira, &status, 0), primeira);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  for (const char* nome : {"s.txt", "k.txt", "j.json"})
    EXPECT_EQ(LerArquivo(nome), std::string("antigo ") + nome) << nome;
  EXPECT_EQ(Arquivos(), (std::set<std::string>{"colunas.txt", "fila", "s.txt", "k.txt", "j.json"}));
}

TEST(ResolveTempo, AShortLimitClaimsOnlyWhatItProves) {
  // The optimum, with no limit.
  int64_t otimo = 0;
  {
    TDiretorioTemporario dir;
    GerarColunas(80, 100, 4);
    const TSaida r = Resolver("--cobertura --silencioso --solucao sol.txt colunas.txt");
    ASSERT_EQ(r.status, 0);
    std::smatch m;
    const std::string primeira = r.Primeira();
    ASSERT_TRUE(std::regex_match(primeira, m, std::regex("otimo ([0-9]+)"))) << r.saida;
    otimo = std::stoll(m[1]);
    ASSERT_EQ(Verificar("--cobertura --solucao sol.txt colunas.txt").status, 0);
  }
  for (const char* tempo : {"0.000001", "0.005", "0.02", "0.05", "0.2"}) {
    SCOPED_TRACE(std::string("--tempo ") + tempo);
    TDiretorioTemporario dir;
    GerarColunas(80, 100, 4);
    const TSaida r = Resolver(std::string("--cobertura --silencioso --tempo ") + tempo +
                              " --solucao sol.txt --certificado cert.txt colunas.txt");
    ASSERT_EQ(r.status, 0) << r.erros;
    EXPECT_EQ(r.erros, "");
    const std::string primeira = r.Primeira();
    std::smatch m;
    std::optional<int64_t> custo, limite;
    if (std::regex_match(primeira, m, std::regex("otimo ([0-9]+)"))) {
      custo = std::stoll(m[1]);
      EXPECT_EQ(*custo, otimo);
    } else if (std::regex_match(primeira, m,
                                std::regex("sem prova de otimo \\([^)]+\\): melhor custo "
                                           "([0-9]+), limite ([0-9]+), diferenca ([0-9]+)"))) {
      custo = std::stoll(m[1]);
      limite = std::stoll(m[2]);
      EXPECT_GE(*custo, otimo);
      EXPECT_LE(*limite, otimo);
      EXPECT_EQ(std::stoll(m[3]), *custo - *limite);
    } else if (std::regex_match(primeira, m,
                                std::regex("sem solucao conhecida \\([^)]+\\): limite ([0-9]+)"))) {
      limite = std::stoll(m[1]);
      EXPECT_LE(*limite, otimo);
    } else {
      EXPECT_TRUE(std::regex_match(primeira, std::regex("sem resposta \\([^)]+\\)")))
          << r.saida;
    }

    // What it says it wrote is there, checks, and proves no more than it says.
    EXPECT_EQ(fs::exists("sol.txt"), custo.has_value()) << r.saida;
    EXPECT_EQ(r.Diz("solucao escrita em sol.txt\n"), custo.has_value()) << r.saida;
    EXPECT_EQ(r.Diz("certificado escrito em cert.txt"), fs::exists("cert.txt")) << r.saida;
    if (custo) {
      const TSaida s = Verificar("--cobertura --solucao sol.txt colunas.txt");
      EXPECT_EQ(s.status, 0) << s.saida;
      EXPECT_NE(s.saida.find(Formatar(", custo %lld, ", static_cast<long long>(*custo))),
                std::string::npos)
          << s.saida;
    }
    if (limite || custo) {
      ASSERT_TRUE(fs::exists("cert.txt")) << r.saida;
    }
    if (fs::exists("cert.txt")) {
      const std::optional<int64_t> arredondado = Arredondado(r);
      ASSERT_TRUE(arredondado) << r.saida;
      EXPECT_LE(*arredondado, limite.value_or(otimo));
      // An optimum above the rounded bound comes with a tree that proves it.
      const bool arvore = r.Diz("certificado escrito em cert.txt (arvore de busca, ");
      EXPECT_EQ(arvore, !limite && *arredondado < otimo) << r.saida;
      const TSaida k = Verificar("--cobertura --certificado cert.txt colunas.txt");
      EXPECT_EQ(k.status, 0);
      EXPECT_EQ(k.saida, Formatar("certificado valido: nenhuma solucao custa menos que %lld\n",
                                  static_cast<long long>(arvore ? otimo : *arredondado)));
    }
  }
}

// Ctrl-C during the branch and cut ends the solve with what it knows: the search puts its own
// SIGINT handler in place while it runs, and ours must still be heard.
TEST(ResolveInterrupcao, CtrlCDuringTheIntegerStepEndsWithAStatement) {
  TDiretorioTemporario dir;
  // The dive stops above the rounded bound 63604 and the branch and cut takes seconds to
  // reach it.
  ASSERT_EQ(GerarColunas(150, 20, 7), 107373);
  Escrever("vazio", "");
  int erros[2];
  ASSERT_EQ(pipe(erros), 0);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    dup2(open("vazio", O_RDONLY), 0);
    dup2(open("saida.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(erros[1], 2);
    close(erros[0]);
    execl(RESOLVE, RESOLVE, "--cobertura", "--solucao", "sol.txt", "--certificado", "cert.txt",
          "colunas.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(erros[1]);
  std::string registro;
  char bloco[4096];
  ssize_t n = 0;
  while (registro.find("passo inteiro: ") == std::string::npos &&
         (n = read(erros[0], bloco, sizeof bloco)) > 0)
    registro.append(bloco, static_cast<size_t>(n));
  const bool no_passo_inteiro = registro.find("passo inteiro: ") != std::string::npos;
  // Well into the search, where its own handler is in place.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(filho, SIGINT);
  while ((n = read(erros[0], bloco, sizeof bloco)) > 0) registro.append(bloco, static_cast<size_t>(n));
  close(erros[0]);
  int status = 0;
  ASSERT_EQ(waitpid(filho, &status, 0), filho);
  ASSERT_TRUE(no_passo_inteiro) << registro;
  ASSERT_TRUE(WIFEXITED(status)) << registro;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string saida = LerArquivo("saida.txt");
  ASSERT_TRUE(std::regex_search(saida,
                                std::regex("^sem prova de otimo \\(interrompido\\): melhor custo "
                                           "[0-9]+, limite 63604, diferenca [0-9]+\n")))
      << saida << registro;
  EXPECT_EQ(Verificar("--cobertura --solucao sol.txt colunas.txt").status, 0);
  EXPECT_EQ(Verificar("--cobertura --certificado cert.txt colunas.txt").saida,
            "certificado valido: nenhuma solucao custa menos que 63604\n");
}

}  // namespace
}  // namespace vorel
