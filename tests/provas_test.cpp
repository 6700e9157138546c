// Solution and certificate files: writing and reading them, and checking them exactly against
// small columns files made by hand, through the library and through vorel-verifica.
#include "proof/provas.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "common/erro.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Escrever;
using teste::LerArquivo;
using teste::TDiretorioTemporario;
using teste::Triangulos;

std::string Solucao(const char* modelo, long long custo, std::initializer_list<int> colunas) {
  std::string t = std::string("vorel solucao\nmodelo ") + modelo + "\ncusto " +
                  std::to_string(custo) + "\ncolunas " + std::to_string(colunas.size()) + "\n";
  for (const int j : colunas) t += std::to_string(j) + "\n";
  return t;
}

std::string Certificado(const char* modelo, const char* prova, long long denominador,
                        std::initializer_list<long long> pesos) {
  std::string t = std::string("vorel certificado\nmodelo ") + modelo + "\nprova " + prova +
                  "\ntarefas " + std::to_string(pesos.size()) + "\ndenominador " +
                  std::to_string(denominador) + "\n";
  // Tasks count from 1 in the file: the increment comes before the number is written, so weights
  // {8, 10} become the lines "1 8" and "2 10".
  int tarefa = 0;
  for (const long long p : pesos) t += std::to_string(++tarefa) + " " + std::to_string(p) + "\n";
  return t;
}

// Every column holding task 2 or task 3 holds task 1, and none holds both 2 and 3: covering 2
// and 3 takes task 1 twice, so there is no partition. Task 4 is in no column.
const char* const Tres =
    "4\n3         \n1 1 1.000000\n"
    "1 10 1 60 1 1\n"
    "2 20 1 60 2 1 2\n"
    "3 30 1 60 2 1 3\n";

// Two partitions, {1,3}+{2,4} of cost 17 (columns 3 and 4) and {1,2}+{3,4} of cost 22 (columns
// 1 and 2); task 5 is in no column.
const char* const Quatro =
    "5\n5         \n1 1 1.000000\n"
    "1 10 1 60 2 1 2\n"
    "2 12 1 60 2 3 4\n"
    "3 8 1 60 2 1 3\n"
    "4 9 1 60 2 2 4\n"
    "5 7 1 60 1 1\n";

// Checks the exact bytes written before reading them back, since a writer and a reader sharing the
// same mistake would pass a round trip alone. The relative file names land in the temporary
// directory, and the count at the end depends on that.
TEST(ArquivosDeProva, WriteAndReadBack) {
  TDiretorioTemporario dir;
  // A negative cost is legal, and the last column number, 3000000000, does not fit in 32 bits:
  // column numbers have to stay 64-bit through writing and reading.
  const TSolucao s{TModelo::Cobertura, -12, {1, 7, 3'000'000'000}};
  EscreverSolucao("sol.txt", s);
  EXPECT_EQ(LerArquivo("sol.txt"),
            "vorel solucao\nmodelo cobertura\ncusto -12\ncolunas 3\n1\n7\n3000000000\n");
  const TSolucao s2 = LerSolucao("sol.txt");
  EXPECT_EQ(s2.Modelo, s.Modelo);
  EXPECT_EQ(s2.Custo, s.Custo);
  EXPECT_EQ(s2.Colunas, s.Colunas);

  const int64_t maior = std::numeric_limits<int64_t>::max();
  // The weights run to both ends of the 64-bit range. The lowest is written as -maior - 1 because
  // 9223372036854775808 is not a signed 64-bit value that could then be negated.
  const TCertificado c{TModelo::Particao, TProva::Inviavel, maior, {-1, 0, maior, -maior - 1}};
  EscreverCertificado("cert.txt", c);
  EXPECT_EQ(LerArquivo("cert.txt"),
            "vorel certificado\nmodelo particao\nprova inviavel\ntarefas 4\n"
            "denominador 9223372036854775807\n1 -1\n2 0\n3 9223372036854775807\n"
            "4 -9223372036854775808\n");
  const TCertificado c2 = LerCertificado("cert.txt");
  EXPECT_EQ(c2.Modelo, c.Modelo);
  EXPECT_EQ(c2.Prova, c.Prova);
  EXPECT_EQ(c2.Denominador, c.Denominador);
  EXPECT_EQ(c2.Pesos, c.Pesos);

  // The instancia line, when there is one, right after the model.
  TSolucao nomeada = s;
  // Option values may be negative, as the seed here. The certificate below receives the same
  // instance, so one expected value serves both readers in the loop.
  nomeada.Instancia = TInstanciaDaProva{"t4.txt", {{"--tarefas", 4}, {"--semente", -1}}};
  TCertificado nomeado = c;
  nomeado.Instancia = nomeada.Instancia;
  EXPECT_EQ(TextoDaSolucao(nomeada),
            "vorel solucao\nmodelo cobertura\ninstancia t4.txt --tarefas 4 --semente -1\n"
            "custo -12\ncolunas 3\n1\n7\n3000000000\n");
  EXPECT_TRUE(TextoDoCertificado(nomeado).starts_with(
      "vorel certificado\nmodelo particao\ninstancia t4.txt --tarefas 4 --semente -1\nprova "));
  // Reads from a stream, where "n.txt" is just the name given for messages and no such file is
  // created. The first line of the text decides which of the two readers gets it.
  for (const std::string& texto : {TextoDaSolucao(nomeada), TextoDoCertificado(nomeado)}) {
    std::istringstream entrada(texto);
    const std::optional<TInstanciaDaProva> lida =
        texto.starts_with("vorel solucao") ? LerSolucao(entrada, "n.txt").Instancia
                                           : LerCertificado(entrada, "n.txt").Instancia;
    EXPECT_EQ(lida, nomeada.Instancia) << texto;
  }
  // The instance line is optional: a file written without it reads back as having no instance,
  // which is different from an instance with an empty name.
  EXPECT_EQ(LerSolucao("sol.txt").Instancia, std::nullopt);
  // The line is split at spaces and options are told apart by their leading "--", so these five
  // could not be read back as they were written: an empty name, a name with a space, a name that
  // looks like an option, an option without its dashes, and an option with a space. The writer
  // throws instead of producing them.
  for (const TInstanciaDaProva& ruim :
       {TInstanciaDaProva{"", {}}, TInstanciaDaProva{"t 4.txt", {}},
        TInstanciaDaProva{"--t.txt", {}}, TInstanciaDaProva{"t.txt", {{"tarefas", 4}}},
        TInstanciaDaProva{"t.txt", {{"--ta refas", 4}}}}) {
    nomeada.Instancia = ruim;
    EXPECT_THROW(TextoDaSolucao(nomeada), EVorel) << ruim.Nome;
  }

  // A solution with no columns is well formed as a file: "colunas 0" with nothing after it.
  // Whether it covers the tasks is for the verification to say.
  const TSolucao vazia{TModelo::Particao, 0, {}};
  EscreverSolucao("vazia.txt", vazia);
  EXPECT_TRUE(LerSolucao("vazia.txt").Colunas.empty());

  // What the readers would refuse is never written, and nothing is left behind.
  EXPECT_THROW(EscreverSolucao("ruim.txt", {TModelo::Particao, 0, {2, 2}}), EVorel);
  // Columns count from 1, so 0 is refused, as the repeated column above is; the next call is
  // refused for its denominator of 0, which must be at least 1.
  EXPECT_THROW(EscreverSolucao("ruim.txt", {TModelo::Particao, 0, {0}}), EVorel);
  EXPECT_THROW(EscreverCertificado("ruim.txt", {TModelo::Particao, TProva::Limite, 0, {1}}),
               EVorel);
  EXPECT_THROW(EscreverSolucao("nao/existe/sol.txt", s), EVorel);
  // The three files are sol.txt, cert.txt and vazia.txt. A partial or temporary file left by one
  // of the refused writes would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Caminho()), fs::directory_iterator()), 3);
}

// Feeds one malformed text per case to the reader and looks for the file name, the line and the
// reason in the error. Each text is correct up to the fault, so the line named is where the fault
// sits; for a text that ends too soon it is the line that was still awaited.
TEST(ArquivosDeProva, ReportBrokenFilesWithTheLine) {
  struct Caso {
    const char* nome;
    // False unless a case sets it, so the solution cases leave it out; it selects which reader
    // gets the text.
    bool certificado = false;
    std::string texto;
    // Sought right after "prova.txt, " as a part of the message, so a case may give just its
    // beginning, as "linha 2:" does.
    const char* erro;
  };
  const std::string sol = Solucao("particao", 17, {3, 4});
  // Seven lines, the last being "2 2\n". Cutting its four characters leaves one weight where two
  // were declared; adding "3 1\n" makes an eighth line that the declared count does not allow.
  const std::string cert = Certificado("cobertura", "limite", 2, {1, 2});
  // The numbers have one accepted spelling: no plus sign, no leading zero, no "-0", no extra space
  // and no fraction. The cases that declare a count of 1000000000000 and give one entry must end
  // in a truncation error at the next line: a reader that set aside 8 bytes per declared entry up
  // front would ask for 8 terabytes before finding that out.
  const Caso casos[] = {
      {.nome = "solucao vazia", .texto = "", .erro = "linha 1: arquivo vazio"},
      {.nome = "outro tipo", .texto = cert, .erro = "linha 1: esperava 'vorel solucao'"},
      {.nome = "sem modelo", .texto = "vorel solucao\n", .erro = "linha 2: arquivo truncado"},
      {.nome = "modelo estranho", .texto = "vorel solucao\nmodelo misto\n", .erro = "linha 2:"},
      {.nome = "custo com mais",
       .texto = "vorel solucao\nmodelo particao\ncusto +17\n",
       .erro = "linha 3: custo: numero malformado"},
      {.nome = "custo com espaco",
       .texto = "vorel solucao\nmodelo particao\ncusto  17\n",
       .erro = "linha 3: custo: numero malformado"},
      {.nome = "custo fracionario",
       .texto = "vorel solucao\nmodelo particao\ncusto 17.5\n",
       .erro = "linha 3: custo: numero malformado"},
      {.nome = "custo enorme",
       .texto = "vorel solucao\nmodelo particao\ncusto 9223372036854775808\n",
       .erro = "linha 3: custo: numero fora do intervalo"},
      {.nome = "zero a esquerda",
       .texto = "vorel solucao\nmodelo particao\ncusto 017\n",
       .erro = "linha 3: custo: numero com zero a esquerda"},
      {.nome = "contagem negativa",
       .texto = "vorel solucao\nmodelo particao\ncusto 1\ncolunas -1\n",
       .erro = "linha 4: colunas deve ser ao menos 0"},
      {.nome = "contagem em branco",
       .texto = "vorel solucao\nmodelo particao\ncusto 1\ncolunas \n",
       .erro = "linha 4: colunas: esperava um numero"},
      {.nome = "coluna zero",
       .texto = Solucao("particao", 1, {0}),
       .erro = "linha 5: coluna 0: as colunas contam de 1"},
      {.nome = "fora de ordem",
       .texto = Solucao("particao", 1, {4, 3}),
       .erro = "linha 6: coluna 3 depois da 4"},
      {.nome = "repetida",
       .texto = Solucao("particao", 1, {4, 4}),
       .erro = "linha 6: coluna 4 depois da 4"},
      {.nome = "colunas a menos",
       .texto = sol.substr(0, sol.size() - 2),
       .erro = "linha 6: arquivo truncado; esperava a coluna 2 de 2"},
      {.nome = "contagem enorme",
       .texto = "vorel solucao\nmodelo particao\ncusto 1\ncolunas 1000000000000\n1\n",
       .erro = "linha 6: arquivo truncado; esperava a coluna 2 de 1000000000000"},
      {.nome = "colunas a mais",
       .texto = sol + "5\n",
       .erro = "linha 7: mais linhas do que as colunas declaradas (2)"},
      {.nome = "linha em branco no fim", .texto = sol + "\n", .erro = "linha 7: mais linhas"},
      {.nome = "sem fim de linha",
       .texto = sol.substr(0, sol.size() - 1),
       .erro = "linha 6: arquivo truncado: a linha nao termina"},
      {.nome = "fim de linha windows",
       .texto = "vorel solucao\r\n",
       .erro = "linha 1: esperava 'vorel solucao'"},
      {.nome = "linha longa",
       .texto = "vorel solucao\nmodelo particao\ncusto " + std::string(500, '1') + "\n",
       .erro = "linha 3: linha longa demais"},

      {.nome = "instancia sem nome",
       .texto = "vorel solucao\nmodelo particao\ninstancia \ncusto 1\n",
       .erro = "linha 3: esperava 'instancia NOME --opcao valor ...'"},
      {.nome = "instancia sem valor",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt --tarefas\n",
       .erro = "linha 3: esperava 'instancia NOME --opcao valor ...'"},
      {.nome = "instancia com opcao sem tracos",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt tarefas 4\n",
       .erro = "linha 3: instancia: 'tarefas': as opcoes comecam com '--'"},
      {.nome = "instancia com nome de opcao",
       .texto = "vorel solucao\nmodelo particao\ninstancia --t.txt --tarefas 4\n",
       .erro = "linha 3: instancia: '--t.txt': o nome vem antes das opcoes"},
      {.nome = "instancia com caractere invisivel",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt --tare\tfas 4\n",
       .erro = "linha 3: instancia: '--tare\tfas': so caracteres visiveis, sem espacos"},
      {.nome = "instancia com valor ruim",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt --tarefas 4.5\n",
       .erro = "linha 3: instancia: numero malformado"},
      {.nome = "instancia acima de 32 bits",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt --semente 2147483648\n",
       .erro = "linha 3: instancia: numero fora do intervalo de 32 bits"},
      {.nome = "instancia duas vezes",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt\ninstancia t.txt\n",
       .erro = "linha 4: esperava 'custo ...'"},
      {.nome = "instancia sem o resto",
       .texto = "vorel solucao\nmodelo particao\ninstancia t.txt\n",
       .erro = "linha 4: arquivo truncado; esperava a linha do custo"},

      {.nome = "certificado vazio",
       .certificado = true,
       .texto = "",
       .erro = "linha 1: arquivo vazio"},
      {.nome = "instancia depois da prova",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ninstancia t.txt\n",
       .erro = "linha 4: esperava 'tarefas ...'"},
      {.nome = "prova estranha",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova quase\n",
       .erro = "linha 3: esperava 'prova inviavel', 'prova limite' ou 'prova arvore'"},
      {.nome = "denominador zero",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 0\ndenominador 0\n",
       .erro = "linha 5: denominador deve ser ao menos 1"},
      {.nome = "denominador negativo",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 0\ndenominador -2\n",
       .erro = "linha 5: denominador deve ser ao menos 1"},
      {.nome = "tarefa fora de ordem",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 2\ndenominador "
                "1\n2 1\n1 1\n",
       .erro = "linha 6: esperava a tarefa 1, achei 2"},
      {.nome = "peso fracionario",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 1\ndenominador "
                "1\n1 0.5\n",
       .erro = "linha 6: peso: numero malformado"},
      {.nome = "menos zero",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 1\ndenominador "
                "1\n1 -0\n",
       .erro = "linha 6: peso: numero com zero a esquerda"},
      {.nome = "sem peso",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 1\ndenominador 1\n1\n",
       .erro = "linha 6: esperava a tarefa e o seu peso"},
      {.nome = "dois espacos",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas 1\ndenominador "
                "1\n1  3\n",
       .erro = "linha 6: peso: numero malformado"},
      {.nome = "pesos a menos",
       .certificado = true,
       .texto = cert.substr(0, cert.size() - 4),
       .erro = "linha 7: arquivo truncado; esperava o peso da tarefa 2 de 2"},
      {.nome = "pesos a mais",
       .certificado = true,
       .texto = cert + "3 1\n",
       .erro = "linha 8: mais linhas do que as tarefas declaradas (2)"},
      {.nome = "tarefas enormes",
       .certificado = true,
       .texto = "vorel certificado\nmodelo particao\nprova limite\ntarefas "
                "1000000000000\ndenominador 1\n1 0\n",
       .erro = "linha 7: arquivo truncado; esperava o peso da tarefa 2 de 1000000000000"},
  };
  for (const auto& c : casos) {
    // A fresh directory per case, so a file from an earlier case cannot be read by mistake.
    TDiretorioTemporario dir;
    Escrever("prova.txt", c.texto);
    try {
      if (c.certificado)
        LerCertificado("prova.txt");
      else
        LerSolucao("prova.txt");
      // Reached when the reader accepted the text. ADD_FAILURE records the failure without
      // throwing EVorel, so the handler below does not take it for a refusal.
      ADD_FAILURE() << c.nome << ": aceito";
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("prova.txt, ") + c.erro), std::string::npos)
          << c.nome << ": " << e.what();
    }
  }
  EXPECT_THROW(LerSolucao("nao/existe.txt"), EVorel);
  EXPECT_THROW(LerCertificado("nao/existe.txt"), EVorel);
  // A folder, plain or named as gzip, is refused with its name and the system's reason.
  TDiretorioTemporario dir;
  // On Linux a folder can be opened for reading and the error comes at the first read, so without
  // a check for it a folder could pass for an empty file. The name ending in .gz takes the
  // compressed route, which has to give the same message.
  for (const char* pasta : {"pasta", "pasta.gz"}) {
    fs::create_directory(pasta);
    for (const bool certificado : {false, true}) {
      try {
        if (certificado)
          LerCertificado(pasta);
        else
          LerSolucao(pasta);
        ADD_FAILURE() << pasta << ": aceita";
      } catch (const EVorel& e) {
        // Compared whole and not by a part, so the message has to carry the system's own text for
        // EISDIR and no line number.
        EXPECT_EQ(std::string(e.what()),
                  Formatar("nao foi possivel ler o arquivo '%s': %s", pasta, std::strerror(EISDIR)))
            << pasta;
      }
    }
  }
}

// The proven bound is the sum of the weights over the denominator, rounded up, since costs are
// integers: 7/2 proves 4. C++ division drops the fraction towards zero, which already rounds a
// negative quotient up, so the two signs need different treatment: -7/2 must give -3 and -1/3 must
// give 0.
TEST(SomaExata, BoundRoundsUpWithoutOverflow) {
  const int64_t maior = std::numeric_limits<int64_t>::max();
  struct Caso {
    const char* nome;
    std::vector<int64_t> pesos;
    int64_t denominador;
    int64_t limite;
  };
  // In the last case the sum is 2 * maior + 1, beyond 64 bits, while the bound is small: divided
  // by maior it is just above 2 and rounds up to 3. The sum therefore has to be kept in a wider
  // type until after the division.
  const Caso casos[] = {
      {.nome = "inteiro", .pesos = {3, 4}, .denominador = 1, .limite = 7},
      {.nome = "meio", .pesos = {3, 4}, .denominador = 2, .limite = 4},
      {.nome = "exato", .pesos = {3, 3}, .denominador = 3, .limite = 2},
      {.nome = "negativo", .pesos = {-3, -4}, .denominador = 2, .limite = -3},
      {.nome = "negativo exato", .pesos = {-4, -4}, .denominador = 2, .limite = -4},
      {.nome = "quase zero", .pesos = {-1}, .denominador = 3, .limite = 0},
      {.nome = "nada", .pesos = {}, .denominador = 5, .limite = 0},
      {.nome = "soma acima de 64 bits",
       .pesos = {maior, maior, 1},
       .denominador = maior,
       .limite = 3},
  };
  for (const auto& c : casos) {
    const TCertificado cert{TModelo::Particao, TProva::Limite, c.denominador, c.pesos};
    EXPECT_EQ(LimiteProvado(cert), c.limite) << c.nome;
  }
  // With denominator 1 the bound itself, 2 * maior, does not fit in 64 bits. LimiteProvado returns
  // 64 bits and throws instead of wrapping round, while LimiteExato returns the wide value.
  const TCertificado enorme{TModelo::Particao, TProva::Limite, 1, {maior, maior}};
  EXPECT_THROW(LimiteProvado(enorme), EVorel);
  EXPECT_TRUE(LimiteExato(enorme) == static_cast<TSomaExata>(maior) * 2);

  // The tasks of one column, counted from 1. The column respects the weights when their sum is at
  // most its cost times the denominator, compared without dividing, so that nothing is lost to
  // rounding.
  const std::vector<int32_t> ambas = {1, 2};
  EXPECT_TRUE(SomaDosPesos(enorme, ambas) == static_cast<TSomaExata>(maior) * 2);
  EXPECT_FALSE(ColunaRespeita(enorme, ambas, maior));
  // Both sides of the comparison pass 64 bits here. The weights sum to 2 * maior; a cost of 2
  // gives 2 * maior on the other side and the column just holds, while a cost of 1 gives maior and
  // it does not.
  const TCertificado meio{TModelo::Particao, TProva::Limite, maior, {maior, maior}};
  EXPECT_TRUE(ColunaRespeita(meio, ambas, 2));
  EXPECT_FALSE(ColunaRespeita(meio, ambas, 1));
  // For an infeasibility proof the limit is 0 and the cost plays no part: tasks 1 and 2 sum to 0
  // and pass even with cost -5, while task 2 alone weighs 1 and fails even with cost 100.
  const TCertificado raio{TModelo::Particao, TProva::Inviavel, 1, {-1, 1}};
  EXPECT_TRUE(ColunaRespeita(raio, ambas, -5));
  EXPECT_FALSE(ColunaRespeita(raio, std::vector<int32_t>{2}, 100));
  // The certificate has two weights, so a column naming task 3 throws instead of reading past the
  // end of the weights.
  EXPECT_THROW(SomaDosPesos(raio, std::vector<int32_t>{3}), EVorel);
}

// One answer checked against one of the hand-made files.
struct TCasoVerificacao {
  const char* nome;
  const char* colunas;
  // At least one of the two is given in each case. With both, the certificate is checked and the
  // solution is compared with the bound it proves.
  std::string solucao = {}, certificado = {};  // empty: not given
  // The model the check is asked for, which may differ from the one written in the answer; the
  // case "modelo trocado" depends on the two disagreeing.
  bool cobertura = false;
  bool valido = false;
  // A part of the verdict's text, looked for both in the library's result and in what
  // vorel-verifica prints, so the two have to word it alike.
  const char* mensagem;
};

// One table for the library test and the command-line test. It is built at the first call and
// lives until the program ends, so the reference stays valid for both.
const std::vector<TCasoVerificacao>& CasosVerificacao() {
  // The bound 17 on Quatro comes from weights 8, 10, 8, 7 and 0 over 2: they sum to 33/2, rounded
  // up to 17. Column 3 holds tasks 1 and 3 and weighs 16/2, exactly its cost of 8. With 9 in place
  // of the first 8 it would weigh 17/2 and break the proof. Task 5 is in no column: a solution
  // need not cover it, and a weight on it other than 0 is refused, because it would raise the
  // bound for nothing.
  static const std::vector<TCasoVerificacao> casos = {
      {.nome = "particao valida",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4}),
       .valido = true,
       .mensagem = "solucao valida: 2 colunas, custo 17, cada tarefa coberta exatamente uma vez"},
      {.nome = "tarefa duas vezes",
       .colunas = Quatro,
       .solucao = Solucao("particao", 27, {1, 3, 4}),
       .mensagem = "a coluna 3 cobre de novo a tarefa 1, ja coberta pela coluna 1"},
      {.nome = "tarefa faltando",
       .colunas = Quatro,
       .solucao = Solucao("particao", 8, {3}),
       .mensagem = "a tarefa 2 nao e coberta por coluna alguma da solucao"},
      {.nome = "custo errado",
       .colunas = Quatro,
       .solucao = Solucao("particao", 16, {3, 4}),
       .mensagem = "o custo declarado 16 difere da soma dos custos das colunas escolhidas, 17"},
      {.nome = "coluna que nao existe",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4, 9}),
       .mensagem = "a coluna 9 da solucao nao existe: a instancia tem 5 colunas"},
      {.nome = "cobertura com sobra",
       .colunas = Quatro,
       .solucao = Solucao("cobertura", 27, {1, 3, 4}),
       .cobertura = true,
       .valido = true,
       .mensagem = "solucao valida: 3 colunas, custo 27, cada tarefa coberta ao menos uma vez"},
      {.nome = "modelo trocado",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4}),
       .cobertura = true,
       .mensagem = "a solucao e do modelo particao, a verificacao pedida e do modelo cobertura"},
      {.nome = "limite",
       .colunas = Quatro,
       .certificado = Certificado("particao", "limite", 2, {8, 10, 8, 7, 0}),
       .valido = true,
       .mensagem = "certificado valido: nenhuma solucao custa menos que 17"},
      {.nome = "otimo provado",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4}),
       .certificado = Certificado("particao", "limite", 2, {8, 10, 8, 7, 0}),
       .valido = true,
       .mensagem = "certificado valido: a solucao de custo 17 e otima"},
      {.nome = "limite abaixo da solucao",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4}),
       .certificado = Certificado("particao", "limite", 1, {4, 5, 4, 3, 0}),
       .valido = true,
       .mensagem = "certificado valido: nenhuma solucao custa menos que 16; a solucao custa 17 "
                   "(diferenca 1)"},
      {.nome = "coluna acima do custo",
       .colunas = Quatro,
       .solucao = Solucao("particao", 17, {3, 4}),
       .certificado = Certificado("particao", "limite", 2, {9, 10, 8, 8, 0}),
       .mensagem = "a coluna 3 (tarefas 1 3) quebra os pesos: eles somam 17/2, acima do custo 8"},
      {.nome = "peso negativo na particao",
       .colunas = Quatro,
       .certificado = Certificado("particao", "limite", 2, {8, 10, 8, -1, 0}),
       .valido = true,
       .mensagem = "certificado valido: nenhuma solucao custa menos que 13"},
      {.nome = "peso negativo na cobertura",
       .colunas = Quatro,
       .certificado = Certificado("cobertura", "limite", 2, {8, 10, 8, -1, 0}),
       .cobertura = true,
       .mensagem = "a tarefa 4 pesa -1/2: no modelo de cobertura nenhum peso fica abaixo de 0"},
      {.nome = "peso em tarefa sem coluna",
       .colunas = Quatro,
       .certificado = Certificado("particao", "limite", 2, {8, 10, 8, 7, 2}),
       .mensagem = "a tarefa 5 nao esta em coluna alguma e deve pesar 0; pesa 1"},
      {.nome = "pesos a menos",
       .colunas = Quatro,
       .certificado = Certificado("particao", "limite", 2, {8, 10, 8, 7}),
       .mensagem = "o certificado tem 4 pesos, mas a instancia tem 5 tarefas"},
      {.nome = "inviavel",
       .colunas = Tres,
       .certificado = Certificado("particao", "inviavel", 1, {-1, 1, 1, 0}),
       .valido = true,
       .mensagem = "certificado valido: nao existe particao"},
      {.nome = "inviavel com uma solucao",
       .colunas = Tres,
       .solucao = Solucao("particao", 50, {2, 3}),
       .certificado = Certificado("particao", "inviavel", 1, {-1, 1, 1, 0}),
       .mensagem = "o certificado confere, mas a solucao nao: a coluna 3 cobre de novo a tarefa "
                   "1, ja coberta pela coluna 2"},
      {.nome = "inviavel com coluna acima de 0",
       .colunas = Tres,
       .certificado = Certificado("particao", "inviavel", 1, {-1, 2, 1, 0}),
       .mensagem = "a coluna 2 (tarefas 1 2) quebra os pesos: eles somam 1, acima de 0"},
      {.nome = "inviavel sem soma acima de 0",
       .colunas = Tres,
       .certificado = Certificado("particao", "inviavel", 1, {-1, 1, 0, 0}),
       .mensagem = "os pesos somam 0, nao mais que 0: nada esta provado"},
      {.nome = "inviavel na cobertura",
       .colunas = Tres,
       .certificado = Certificado("cobertura", "inviavel", 1, {-1, 1, 1, 0}),
       .cobertura = true,
       .mensagem = "um certificado de inviabilidade nao vale no modelo de cobertura"},
      {.nome = "otimo da cobertura",
       .colunas = Tres,
       .solucao = Solucao("cobertura", 50, {2, 3}),
       .certificado = Certificado("cobertura", "limite", 1, {0, 20, 30, 0}),
       .cobertura = true,
       .valido = true,
       .mensagem = "certificado valido: a solucao de custo 50 e otima"},
      {.nome = "cobertura com coluna acima do custo",
       .colunas = Tres,
       .certificado = Certificado("cobertura", "limite", 1, {0, 21, 30, 0}),
       .cobertura = true,
       .mensagem = "a coluna 2 (tarefas 1 2) quebra os pesos: eles somam 21, acima do custo 20"},
  };
  return casos;
}

TEST(Verificacao, ChecksAnswersExactly) {
  for (const auto& c : CasosVerificacao()) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    // Written even when the case gives no solution, which is harmless: the empty file is not read
    // then. Reading it would throw, since an empty file is malformed and does not mean "no
    // solution".
    Escrever("sol.txt", c.solucao);
    Escrever("cert.txt", c.certificado);
    TVeredito r;
    const TSolucao s = c.solucao.empty() ? TSolucao{} : LerSolucao("sol.txt");
    // Without a certificate the solution is judged alone: coverage and declared cost. With one, a
    // null pointer tells the certificate check that there is no solution to compare with the
    // bound.
    if (c.certificado.empty())
      r = VerificarSolucao("colunas.txt", s, c.cobertura);
    else
      r = VerificarCertificado("colunas.txt", LerCertificado("cert.txt"), c.cobertura,
                               c.solucao.empty() ? nullptr : &s);
    EXPECT_EQ(r.Valido, c.valido) << c.nome << ": " << r.Mensagem;
    EXPECT_NE(r.Mensagem.find(c.mensagem), std::string::npos) << c.nome << ": " << r.Mensagem;
  }
}

TEST(Verificacao, ReportsTheProvenBound) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Quatro);
  const TCertificado c{TModelo::Particao, TProva::Limite, 2, {8, 10, 8, 7, 0}};
  const TVeredito r = VerificarCertificado("colunas.txt", c, false);
  EXPECT_TRUE(r.Valido) << r.Mensagem;
  // The bound is also returned as a number, so a caller need not take it from the message: (8 + 10
  // + 8 + 7 + 0) / 2 = 16.5, rounded up to 17.
  EXPECT_EQ(r.Limite, 17);
}

// A columns file that is itself faulty gives no verdict on the answer: the check throws, where a
// wrong answer would return a verdict that is not valid. Callers have to handle both.
TEST(Verificacao, RefusesColumnsFilesItCannotTrust) {
  struct Caso {
    const char* nome;
    std::string colunas;
    const char* erro;
  };
  const std::string colunas = Quatro;
  const Caso casos[] = {
      {.nome = "contagem em branco",
       .colunas = "5\n          \n" + colunas.substr(colunas.find("1 1 1")),
       .erro = "o numero de colunas esta em branco"},
      {.nome = "contagem errada",
       .colunas = "5\n6" + colunas.substr(3),
       .erro = "o cabecalho diz 6 colunas, o arquivo tem 5"},
      {.nome = "tarefa fora",
       .colunas = colunas + "6 7 1 60 1 6\n",
       .erro = "linha 9: tarefa 6 fora de 1 a 5"},
      {.nome = "linha cortada",
       .colunas = colunas.substr(0, colunas.size() - 1),
       .erro = "linha 8: arquivo truncado"},
  };
  // The solution and the certificate are both right for the unspoiled file, so a refusal can come
  // from nothing but the columns file.
  const TSolucao s{TModelo::Particao, 17, {3, 4}};
  const TCertificado cert{TModelo::Particao, TProva::Limite, 2, {8, 10, 8, 7, 0}};
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    for (const bool com_certificado : {false, true}) {
      try {
        if (com_certificado)
          VerificarCertificado("colunas.txt", cert, false, &s);
        else
          VerificarSolucao("colunas.txt", s, false);
        ADD_FAILURE() << c.nome << ": aceito";
      } catch (const EVorel& e) {
        EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos)
            << c.nome << ": " << e.what();
      }
    }
  }
}

using teste::TSaida;

// Inside this namespace the unqualified name runs vorel-verifica; the tests that need another tool
// call teste::Executar with that tool's path.
TSaida Executar(const std::string& argumentos) {
  return teste::Executar(std::string(VERIFICA) + " " + argumentos);
}

// The same cases as the library test, through the program. Status 0 means a valid answer and 1 an
// invalid one. An invalid answer is still a verdict and not an error of the program, so it goes to
// the standard output as one line and the error output stays empty.
TEST(VerificaRespostas, SaysWhatEachAnswerProves) {
  for (const auto& c : CasosVerificacao()) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    std::string argumentos;
    if (!c.solucao.empty()) {
      Escrever("sol.txt", c.solucao);
      // The two options are passed in different forms, the value after a space here and after an
      // equals sign for the certificate, so both spellings are exercised.
      argumentos += " --solucao sol.txt";
    }
    if (!c.certificado.empty()) {
      Escrever("cert.txt", c.certificado);
      argumentos += " --certificado=cert.txt";
    }
    if (c.cobertura) argumentos += " --cobertura";
    const TSaida r = Executar(argumentos + " colunas.txt");
    EXPECT_EQ(r.status, c.valido ? 0 : 1) << c.nome << ": " << r.saida << r.erros;
    EXPECT_NE(r.saida.find(c.mensagem), std::string::npos) << c.nome << ": " << r.saida;
    EXPECT_EQ(std::count(r.saida.begin(), r.saida.end(), '\n'), 1) << c.nome << ": " << r.saida;
    EXPECT_EQ(r.erros, "") << c.nome;
  }
}

// Status 2 is for a call that is wrong in itself, found from the arguments, and status 1 for files
// that are missing or malformed. Help gives 0 even when the rest of the call is incomplete, as
// here, where the columns file is not named.
TEST(VerificaRespostas, RefusesBadCallsAndFiles) {
  struct Caso {
    const char* nome;
    std::string argumentos;
    int status;
    const char* erro;
  };
  const Caso casos[] = {
      {.nome = "ajuda",
       .argumentos = "--solucao sol.txt --help",
       .status = 0,
       .erro = "--certificado ARQ"},
      {.nome = "cobertura sozinha",
       .argumentos = "--cobertura colunas.txt",
       .status = 2,
       .erro = "--cobertura vale apenas com --solucao ou --certificado\n(vorel-verifica --help"},
      {.nome = "sem valor",
       .argumentos = "colunas.txt --solucao",
       .status = 2,
       .erro = "--solucao espera um valor"},
      {.nome = "sem arquivo de colunas",
       .argumentos = "--solucao sol.txt",
       .status = 2,
       .erro = "falta o arquivo de colunas"},
      {.nome = "com regeneracao",
       .argumentos = "--solucao sol.txt --tarefas 5 colunas.txt",
       .status = 2,
       .erro = "--tarefas: opcao que nao vale com --solucao ou --certificado"},
      {.nome = "solucao que falta",
       .argumentos = "--solucao nada.txt colunas.txt",
       .status = 1,
       .erro = "nao foi possivel abrir o arquivo 'nada.txt'"},
      {.nome = "solucao quebrada",
       .argumentos = "--solucao quebrada.txt colunas.txt",
       .status = 1,
       .erro = "quebrada.txt, linha 5: coluna: numero malformado"},
      {.nome = "certificado quebrado",
       .argumentos = "--solucao sol.txt --certificado quebrada.txt colunas.txt",
       .status = 1,
       .erro = "quebrada.txt, linha 1: esperava 'vorel certificado'"},
      {.nome = "colunas incompletas",
       .argumentos = "--solucao sol.txt incompleto.txt",
       .status = 1,
       .erro = "incompleto.txt: o numero de colunas esta em branco"},
  };
  const std::string colunas = Quatro;
  for (const auto& c : casos) {
    TDiretorioTemporario dir;
    Escrever("colunas.txt", colunas);
    Escrever("incompleto.txt", "5\n          \n" + colunas.substr(colunas.find("1 1 1")));
    Escrever("sol.txt", Solucao("particao", 17, {3, 4}));
    Escrever("quebrada.txt", "vorel solucao\nmodelo particao\ncusto 17\ncolunas 1\nC3\n");
    const TSaida r = Executar(c.argumentos);
    EXPECT_EQ(r.status, c.status) << c.nome << ": " << r.erros;
    // Both outputs are searched together because help is an answer and the other texts are
    // complaints. The check below then makes sure that a refused call wrote nothing to the
    // standard output, where a script would look for a verdict.
    EXPECT_NE((r.saida + r.erros).find(c.erro), std::string::npos)
        << c.nome << ": " << r.saida << r.erros;
    if (c.status != 0) {
      EXPECT_EQ(r.saida, "") << c.nome;
    }
  }
}

// The tree that proves 6: decide "2 right after 1", then "5 right after 4" (and with three,
// "8 right after 7"). In every leaf a decided triangle weighs 2 and an undecided one 3/2: 11/2
// with two, rounded up 6.
TCertificado ArvoreDosTriangulos(TModelo modelo, int decididos = 2) {
  const bool cobertura = modelo == TModelo::Cobertura;
  TCertificado c;
  c.Modelo = modelo;
  c.Prova = TProva::Arvore;
  // A plain tree has no root weights from which the number of tasks could be counted, so it is set
  // apart.
  c.Tarefas = 9;
  // One leaf for each combination of sides. The leaves come in the order of a walk through the
  // tree, with neighbours sharing their first decisions: for two decisions the sides are 1 1, 1 0,
  // 0 1 and 0 0.
  for (int folha = 0; folha < (1 << decididos); ++folha) {
    TFolha f;
    f.Denominador = 2;
    f.Pesos.assign(9, 1);
    for (int d = 0; d < decididos; ++d) {
      // The first decision takes the highest bit, and a bit of 0 means side 1. With two decisions,
      // folha 1 is binary 01: the first decision is on side 1 and the second on side 0.
      const bool lado = ((folha >> (decididos - 1 - d)) & 1) == 0;  // side 1 first
      // Where the triangle's weights start, counted from 0. Tasks count from 1, so its tasks are b
      // + 1 to b + 3: for d = 1 they are 4, 5 and 6.
      const int b = 3 * d;
      // In the covering model side 1 says that the pair is used at least once but forbids no other
      // column, so the decision carries a weight of its own, which counts in the bound and against
      // the columns that it names. Side 0 has no weight in either model; the writer refuses one.
      f.Ramos.push_back({TRamo::TTipo::Seguida, b + 1, b + 2, lado, lado && cobertura ? 2 : 0});
      // Side 1: the pair {1,2} and the single {3}; side 0: the pairs with 3 and the singles.
      using P = std::array<int64_t, 3>;
      // Over the denominator 2, each choice gives the triangle 4/2. In the partition's side 1,
      // {1,2} and {3} weigh 2/2, their cost; {1,3} would weigh 4/2 but that side excludes it.
      // Covering does not exclude it, so task 1 weighs 0 there and the decision's own weight makes
      // up the difference. On side 0 the pair {1,2} would weigh 4/2 and is excluded in both
      // models.
      const P pesos = !lado ? P{2, 2, 0} : cobertura ? P{0, 0, 2} : P{2, 0, 2};
      std::copy(pesos.begin(), pesos.end(), f.Pesos.begin() + b);
    }
    c.Folhas.push_back(f);
  }
  return c;
}

// Each triangle has six columns of cost 1, and the solution takes its first pair and the single
// that is left: columns 1 and 6 hold {1,2} and {3}. Three triangles at cost 2 make 6, and since no
// task is covered twice the same columns serve both models.
const TSolucao SolucaoDosTriangulos(TModelo modelo) { return {modelo, 6, {1, 6, 7, 12, 13, 18}}; }

// The linear optimum's weights (1/2 each) as the root's, and the cut at 6; it leaves out no
// column (each single's slack, 1/2, is all a solution of cost 5 may have).
TCertificado ComCorte(TCertificado c) {
  // The tree comes in by value, so the caller's copy stays without a root. Nine weights of 1/2 sum
  // to 9/2, which alone would prove no more than 5; a pair weighs exactly its cost of 1.
  c.Denominador = 2;
  c.Pesos.assign(9, 1);
  c.Corte = 6;
  return c;
}

// The bound must come out of the reread tree as 6: in each of the four leaves two decided
// triangles give 4 and the undecided one 3/2, and 11/2 rounds up. An empty result from
// ConferirFormaDaArvore means that no fault was found in the tree's shape.
TEST(Arvores, WriteAndReadBack) {
  for (const TModelo m : {TModelo::Particao, TModelo::Cobertura}) {
    const TCertificado c = ArvoreDosTriangulos(m);
    const std::string texto = TextoDoCertificado(c);
    // The text sought ends in a space because side 1 is followed by its weight, 0 or 2 depending
    // on the model. Side 0 ends the line at once, as the next check on leaf 4 shows.
    EXPECT_NE(texto.find("prova arvore\ntarefas 9\nfolhas 4\nfolha 1\nramos 2\nseguida 1 2 1 "),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("folha 4\nramos 2\nseguida 1 2 0\nseguida 4 5 0\nprova limite\n"
                         "denominador 2\n1 2\n"),
              std::string::npos)
        << texto;
    std::istringstream entrada(texto);
    const TCertificado lido = LerCertificado(entrada, "arvore.txt");
    // Writing the reread certificate again and comparing the texts covers whatever the format
    // holds, in the leaves too, without naming the fields one by one.
    EXPECT_EQ(TextoDoCertificado(lido), texto);
    ASSERT_EQ(lido.Folhas.size(), 4u);
    EXPECT_EQ(lido.Folhas[0].Ramos, c.Folhas[0].Ramos);
    EXPECT_EQ(LimiteDaArvore(lido), 6);
    EXPECT_EQ(ConferirFormaDaArvore(lido), std::nullopt);
  }
  TCertificado c = ArvoreDosTriangulos(TModelo::Particao);
  // The last leaf has both decisions on side 0. The format has no place for a weight there, so
  // writing the tree would lose it silently if the writer did not throw.
  c.Folhas[3].Ramos[1].Peso = 1;  // a weight on side 0
  EXPECT_THROW(TextoDoCertificado(c), EVorel);

  // With the root's weights and a cut, between the task count and the leaves.
  TCertificado corte = ComCorte(ArvoreDosTriangulos(TModelo::Cobertura));
  const std::string texto = TextoDoCertificado(corte);
  EXPECT_NE(texto.find("tarefas 9\nraiz 6\ndenominador 2\n1 1\n2 1\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("9 1\nfolhas 4\nfolha 1\n"), std::string::npos) << texto;
  std::istringstream entrada(texto);
  const TCertificado lido = LerCertificado(entrada, "arvore.txt");
  EXPECT_EQ(TextoDoCertificado(lido), texto);
  EXPECT_EQ(lido.Corte, 6);
  EXPECT_EQ(lido.Pesos, corte.Pesos);
  EXPECT_EQ(ConferirFormaDaArvore(lido), std::nullopt);
  // The root needs one weight per task: with eight left for nine tasks the writer refuses, as a
  // reader would take the line after the eighth for the missing ninth.
  corte.Pesos.pop_back();
  EXPECT_THROW(TextoDoCertificado(corte), EVorel);
}

TEST(Arvores, ReadersRefuseMalformedLeavesWithTheLine) {
  const std::string inicio = "vorel certificado\nmodelo particao\nprova arvore\ntarefas 1\n";
  struct Caso {
    std::string texto, mensagem;
  };
  // The side decides how many fields a decision's line has: side 1 must be followed by a weight
  // and side 0 must not. After the tasks come either the root or the leaves, and after a root just
  // the leaves, so a second root is refused where "folhas" was awaited.
  const std::vector<Caso> casos = {
      {inicio + "folhas 0\n", "linha 5: folhas deve ser ao menos 1"},
      {inicio + "folhas 1\nfolha 2\n", "linha 6: esperava 'folha 1'"},
      {inicio + "folhas 1\nfolha 1\nramos 1\nseguida 1 2 1\n", "linha 8: esperava 'seguida A B 1 W'"},
      {inicio + "folhas 1\nfolha 1\nramos 1\nseguida 1 2 0 5\n", "linha 8: esperava 'seguida"},
      {inicio + "folhas 1\nfolha 1\nramos 1\ncoluna 3 2\n", "linha 8: esperava 'coluna J 1 W'"},
      {inicio + "folhas 1\nfolha 1\nramos 1\njunto 1 2 1 0\n", "linha 8: esperava 'seguida A B 1 W',"},
      {inicio + "folhas 1\nfolha 1\nramos 0\nprova arvore\n", "linha 8: esperava 'prova inviavel'"},
      {inicio + "folhas 1\nfolha 1\nramos 0\nprova limite\ndenominador 1\n1 0\nfolha 2\n",
       "linha 11: mais linhas do que as folhas declaradas (1)"},
      {inicio + "folhas 2\nfolha 1\nramos 0\nprova limite\ndenominador 1\n1 0\n",
       "linha 11: arquivo truncado; esperava a folha 2 de 2"},
      {inicio, "linha 5: arquivo truncado; esperava a linha 'raiz' ou 'folhas'"},
      {inicio + "raiz 6\ndenominador 0\n", "linha 6: denominador deve ser ao menos 1"},
      {inicio + "raiz 6\ndenominador 1\n2 0\n", "linha 7: esperava a tarefa 1, achei 2"},
      {inicio + "raiz 6\ndenominador 1\n1 0\n", "linha 8: arquivo truncado; esperava a linha 'folhas'"},
      {inicio + "raiz 6\ndenominador 1\n1 0\nraiz 7\n", "linha 8: esperava 'folhas ...'"},
  };
  for (const Caso& c : casos) {
    std::istringstream entrada(c.texto);
    try {
      LerCertificado(entrada, "arvore.txt");
      ADD_FAILURE() << c.texto;
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find("arvore.txt, " + c.mensagem), std::string::npos)
          << e.what() << "\n" << c.texto;
    }
  }
}

// With two decisions (4 leaves, checked inline) and three (8 leaves, checked on threads).
TEST(Arvores, ProveTheTrianglesOptimumInBothModels) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  for (const int decididos : {2, 3})
    for (const TModelo m : {TModelo::Particao, TModelo::Cobertura}) {
      const bool cobertura = m == TModelo::Cobertura;
      const TSolucao s = SolucaoDosTriangulos(m);
      TCertificado k = ArvoreDosTriangulos(m, decididos);
      // Both tree sizes have to give the same verdict. Three decisions leave no triangle
      // undecided, so each leaf weighs exactly 6 and nothing is rounded, while with two it is 11/2
      // rounded up.
      const TVeredito r = VerificarCertificado("colunas.txt", k, cobertura, &s);
      EXPECT_TRUE(r.Valido) << NomeDoModelo(m) << " " << decididos << ": " << r.Mensagem;
      EXPECT_EQ(r.Mensagem, "certificado valido: a solucao de custo 6 e otima");
      EXPECT_EQ(r.Limite, 6);
      // Two faults: the first in the file is the one named.
      k.Folhas.back().Pesos[8] = 3;  // column 18, the single {9}
      // The last leaf has its decisions on side 0, so the heavier task 1 does not count against
      // column 1, the excluded pair {1,2}. Column 2 is the first to break: 3 + 0 over 2 is 3/2
      // against a cost of 1. It comes before the fault in task 9 although both are in the same
      // leaf, and the message must not depend on how the work was shared between threads.
      k.Folhas.back().Pesos[0] = 3;  // column 2, the pair {1,3}, and column 4, the single {1}
      const TVeredito v = VerificarCertificado("colunas.txt", k, cobertura, &s);
      EXPECT_FALSE(v.Valido);
      EXPECT_EQ(v.Mensagem, Formatar("folha %d: a coluna 2 (tarefas 1 3) quebra os pesos: eles "
                                     "somam 3/2, acima do custo 1",
                                     1 << decididos));
    }
}

// Every way of spoiling the tree is refused, with the fault in words.
TEST(Arvores, RefuseSpoiledTrees) {
  struct Caso {
    const char* nome;
    TModelo modelo;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // It changes a fresh tree in place.
    void (*estragar)(TCertificado&);
    const char* mensagem;
  };
  // The first cases break the tree's shape: each decision needs leaves on both sides, the leaves
  // meeting at a node must decide the same thing there, and none may end where others go on.
  // Without that some solutions would fall outside the leaves and the bound would not hold for
  // them. The others keep the shape and break a weight, so the message names the leaf or the root
  // and the column or task at fault.
  const Caso casos[] = {
      {"a leaf removed", TModelo::Particao,
       [](TCertificado& c) { c.Folhas.erase(c.Folhas.begin() + 1); },
       "falta o lado 0 de 'seguida 4 5' no ramo 2"},
      {"a leaf removed, covering", TModelo::Cobertura,
       [](TCertificado& c) { c.Folhas.pop_back(); }, "falta o lado 0 de 'seguida 4 5'"},
      {"a leaf twice", TModelo::Particao,
       [](TCertificado& c) { c.Folhas.push_back(c.Folhas.back()); },
       "termina num no de onde saem outras folhas"},
      {"a weight above a column the leaf allows", TModelo::Particao,
       [](TCertificado& c) { c.Folhas[0].Pesos[2] = 3; },
       "folha 1: a coluna 6 (tarefas 3) quebra os pesos: eles somam 3/2, acima do custo 1"},
      {"a side-1 weight above a column it names", TModelo::Cobertura,
       [](TCertificado& c) { c.Folhas[0].Ramos[0].Peso = 3; },
       "folha 1: a coluna 1 (tarefas 1 2) quebra os pesos: eles somam 3/2"},
      {"a decision altered", TModelo::Particao,
       [](TCertificado& c) { c.Folhas[3].Ramos[0].B = 3; },
       "decidem coisas diferentes no mesmo no (seguida 1 2, seguida 1 3)"},
      {"a side altered", TModelo::Cobertura,
       [](TCertificado& c) { c.Folhas[1].Ramos[1].Lado = true; }, "falta o lado 0"},
      {"a negative covering side-1 weight", TModelo::Cobertura,
       [](TCertificado& c) { c.Folhas[0].Ramos[0].Peso = -1; }, "fica abaixo de 0"},
      {"a negative covering task weight", TModelo::Cobertura,
       [](TCertificado& c) { c.Folhas[2].Pesos[8] = -1; }, "a tarefa 9 pesa -1/2 na folha 3"},
      {"an infeasible leaf that proves nothing", TModelo::Particao,
       [](TCertificado& c) { c.Folhas[0].Prova = TProva::Inviavel; },
       "folha 1: a coluna 1 (tarefas 1 2) quebra os pesos: eles somam 1, acima de 0"},
      {"a decision on tasks the other way round", TModelo::Particao,
       [](TCertificado& c) {
         // Swapped in each leaf, so the leaves still agree with one another and what remains wrong
         // is the order of the two tasks.
         for (TFolha& f : c.Folhas) std::swap(f.Ramos[0].A, f.Ramos[0].B);
       },
       "precisa de 1 <= A < B <= 9"},
      {"a root weight above a column", TModelo::Cobertura,
       [](TCertificado& c) {
         // The plain tree has no root weights, so they have to be added before one can be changed;
         // indexing the empty list would be undefined. In this case task 1 then weighs 2 and task
         // 2 weighs 1, and column 1 sums to 3/2 against a cost of 1.
         c = ComCorte(c);
         c.Pesos[0] = 2;
       },
       "raiz: a coluna 1 (tarefas 1 2) quebra os pesos: eles somam 3/2, acima do custo 1"},
      {"a negative covering root weight", TModelo::Cobertura,
       [](TCertificado& c) {
         c = ComCorte(c);
         c.Pesos[4] = -1;
       },
       "a tarefa 5 pesa -1/2 na raiz"},
      {"root weights for too few tasks", TModelo::Particao,
       [](TCertificado& c) {
         c = ComCorte(c);
         c.Pesos.pop_back();
       },
       "a raiz tem 8 pesos"},
  };
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  for (const Caso& c : casos) {
    // Built anew for each case, so the spoils do not pile up. The columns file is not changed by
    // them and is written once.
    TCertificado k = ArvoreDosTriangulos(c.modelo);
    c.estragar(k);
    const TSolucao s = SolucaoDosTriangulos(c.modelo);
    // The tree goes to the check in memory and not through a file, because the writer would refuse
    // some of the spoiled trees, such as the one whose root has eight weights. The check cannot
    // count on its input having passed a reader.
    const TVeredito r =
        VerificarCertificado("colunas.txt", k, c.modelo == TModelo::Cobertura, &s);
    EXPECT_FALSE(r.Valido) << c.nome;
    EXPECT_NE(r.Mensagem.find(c.mensagem), std::string::npos) << c.nome << ": " << r.Mensagem;
  }
}

// A tree whose leaves prove less than the solution's cost says so; one whose every leaf is
// infeasible proves that nothing exists.
TEST(Arvores, SayWhatTheyProve) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  TCertificado fraca = ArvoreDosTriangulos(TModelo::Particao);
  // Sets tasks 7 to 9, the triangle that no leaf decides, to 0. Lowering weights from 1 to 0
  // cannot push a column above its cost, so the proof still holds but is weaker: each leaf keeps 2
  // + 2 = 4, two below the solution's 6. A weak bound is a valid certificate, not a failed one.
  for (TFolha& f : fraca.Folhas) std::fill(f.Pesos.begin() + 6, f.Pesos.end(), 0);
  const TSolucao s = SolucaoDosTriangulos(TModelo::Particao);
  const TVeredito r = VerificarCertificado("colunas.txt", fraca, false, &s);
  EXPECT_TRUE(r.Valido) << r.Mensagem;
  EXPECT_EQ(r.Mensagem,
            "certificado valido: nenhuma solucao custa menos que 4; a solucao custa 6 "
            "(diferenca 2)");

  // Three tasks, each pair a column: the linear relaxation has a partition (every pair at 1/2),
  // the tree shows there is none. Deciding "2 right after 1": side 1 leaves only {1,2}, so task
  // 3 is bare; side 0 leaves {1,3} and {2,3}, which cover 3 twice to cover 1 and 2.
  Escrever("pares.txt", "3\n3         \n1 1 1.000000\n1 5 1 60 2 1 2\n2 5 1 60 2 2 3\n"
                        "3 5 1 60 2 1 3\n");
  TCertificado nada;
  nada.Modelo = TModelo::Particao;
  nada.Prova = TProva::Arvore;
  nada.Tarefas = 3;
  // Side 1 allows just {1,2}, which weighs 0 + 0, while the total is 1: no set of allowed columns
  // can cover task 3.
  nada.Folhas.push_back({{{TRamo::TTipo::Seguida, 1, 2, true, 0}}, TProva::Inviavel, 1, {0, 0, 1}});
  // Side 0 allows {1,3} and {2,3}, each weighing 1 - 1 = 0, while the total is 1. The pair {1,2}
  // would weigh 2, but this side excludes it, so it does not break the leaf.
  nada.Folhas.push_back(
      {{{TRamo::TTipo::Seguida, 1, 2, false, 0}}, TProva::Inviavel, 1, {1, 1, -1}});
  const TVeredito v = VerificarCertificado("pares.txt", nada, false);
  EXPECT_TRUE(v.Valido) << v.Mensagem;
  EXPECT_EQ(v.Mensagem, "certificado valido: nao existe particao");
  // A single broken leaf undoes the whole tree, even with the other still right: the solutions on
  // this side are no longer ruled out.
  nada.Folhas[1].Pesos = {1, 0, 0};  // {1,3} now sums 1
  EXPECT_FALSE(VerificarCertificado("pares.txt", nada, false).Valido);
}

// The leaves need hold only over columns a solution below the cut may hold. One task, two
// columns of costs 1 and 9, a single leaf weighing the task 9: the column of cost 1 breaks it.
// With the root's weights at 0, a solution below C holds only columns costing C - 1 or less.
TEST(Arvores, ACutExcusesTheLeavesOnlyFromColumnsAboveIt) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", "1\n2         \n1 1 1.000000\n1 1 1 60 1 1\n2 9 1 60 1 1\n");
  TCertificado k;
  k.Modelo = TModelo::Cobertura;
  k.Prova = TProva::Arvore;
  k.Tarefas = 1;
  // A leaf without decisions is a whole tree by itself, with nothing to check in its shape, so the
  // verdict rests on the weights and the cut alone.
  k.Folhas.push_back({{}, TProva::Limite, 1, {9}});
  struct Caso {
    int64_t corte;  // 0: no root weights
    bool valido;
    const char* mensagem;
  };
  // With cut 1, a solution below it could hold just columns costing 0 or less; there are none, so
  // the leaf has nothing to respect. What is proven is then the cut, 1, and not the leaf's 9. With
  // cut 2, the column of cost 1 counts again and breaks the leaf as it does without a cut.
  const Caso casos[] = {
      {0, false, "folha 1: a coluna 1 (tarefas 1) quebra os pesos: eles somam 9, acima do custo 1"},
      {1, true, "certificado valido: nenhuma solucao custa menos que 1"},
      {2, false, "folha 1: a coluna 1 (tarefas 1) quebra os pesos: eles somam 9"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.corte);
    // The root's weights and the cut go together: one weight of 0 for the one task when there is a
    // cut, and an empty list when there is none. Both are set in each round because the same
    // certificate is used again.
    k.Pesos.assign(c.corte > 0 ? 1 : 0, 0);
    k.Corte = c.corte;
    const TVeredito v = VerificarCertificado("colunas.txt", k, true);
    EXPECT_EQ(v.Valido, c.valido);
    EXPECT_NE(v.Mensagem.find(c.mensagem), std::string::npos) << v.Mensagem;
  }
  // The triangles' tree with the linear optimum's weights as its root proves 6 still.
  Escrever("triangulos.txt", Triangulos());
  for (const TModelo m : {TModelo::Particao, TModelo::Cobertura}) {
    const TSolucao s = SolucaoDosTriangulos(m);
    const TVeredito v = VerificarCertificado("triangulos.txt", ComCorte(ArvoreDosTriangulos(m)),
                                             m == TModelo::Cobertura, &s);
    EXPECT_TRUE(v.Valido) << v.Mensagem;
    EXPECT_EQ(v.Limite, 6);
  }
}

// The columns a verdict names, put aside: the file names the first column in its order that
// breaks the weights, the graph the one that breaks them the most.
std::string SemAColuna(std::string veredito) {
  // Cuts out the column and also drops the sums after "quebra os pesos", which differ with the
  // column chosen. What comes before, such as a leaf's number, stays. A verdict without both
  // phrases comes back whole, so "a coluna 111 da solucao nao existe" is still compared word for
  // word. When the first phrase is missing, the second search starts at npos and finds nothing.
  const size_t de = veredito.find("a coluna ");
  const size_t ate = veredito.find(" quebra os pesos", de);
  if (de == std::string::npos || ate == std::string::npos) return veredito;
  return veredito.substr(0, de) + "a coluna ... quebra os pesos";
}

// One answer of vorel-resolve spoiled many ways, each judged by vorel-verifica against the
// file and from the parameters: the same status and the same words. 40 tasks, seed 1: 110
// columns, tasks 25, 35 and 40 in none of them.
TEST(VerificaRespostas, BothRoutesGiveEverySpoilTheSameWords) {
  // Generates an instance, solves it, then spoils copies of the true answer. Starting from a
  // correct pair means that each verdict comes from the one change made.
  TDiretorioTemporario dir;
  const std::string instancia = "--tarefas 40 --semente 1";
  ASSERT_EQ(teste::Executar(std::string(GERA) + " --silencioso --saida colunas.txt " + instancia)
                .status,
            0);
  const TSaida r = teste::Executar(std::string(RESOLVE) +
                                   " --silencioso --cobertura --solucao sol.txt --certificado "
                                   "cert.txt colunas.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  const TSolucao solucao = LerSolucao("sol.txt");
  const TCertificado certificado = LerCertificado("cert.txt");
  // Solved from a file with its card, the files name the instance.
  const std::string nome = "t40_l10_g3_a100_min2_max13_s1.txt";
  // Asserted and not just expected, because the next line dereferences it, and so do the spoils
  // that change the instance.
  ASSERT_TRUE(solucao.Instancia);
  // The parameters that the call left out appear with their values: the line has to hold the full
  // set for the instance to be generated again from it.
  EXPECT_EQ(TextoDaInstancia(*solucao.Instancia),
            nome + " --tarefas 40 --locais 10 --garagens 3 --aceite 100 --min-tarefas 2 "
                   "--max-tarefas 13 --semente 1");
  EXPECT_EQ(certificado.Instancia, solucao.Instancia);
  struct Caso {
    const char* nome;
    // Takes both files, since some cases spoil the two together so that they agree with each other
    // and the check gets past that comparison. The result must still be something that the writers
    // accept, because it goes through them below.
    void (*estragar)(TSolucao&, TCertificado&);
    const char* mensagem;
    const char* opcoes = "";
  };
  // Column 111 is one past the last of the 110 and goes at the end, so the order stays ascending
  // and the file can be written. The index 24 is task 25, which is in no column. The high weight
  // is raised by 1000 times the denominator, which is 1000 in units of cost whatever the
  // denominator is. The seed is the last option in the instance's list, which is why the last
  // entry is the one changed.
  const Caso casos[] = {
      {"o modelo da solucao", [](TSolucao& s, TCertificado&) { s.Modelo = TModelo::Particao; },
       "a solucao e do modelo particao e o certificado do modelo cobertura\n"},
      {"o modelo do certificado",
       [](TSolucao&, TCertificado& k) { k.Modelo = TModelo::Particao; },
       "a solucao e do modelo cobertura e o certificado do modelo particao\n"},
      {"os dois modelos contra o pedido",
       [](TSolucao& s, TCertificado& k) { s.Modelo = k.Modelo = TModelo::Particao; },
       "a solucao e do modelo particao, a verificacao pedida e do modelo cobertura\n",
       "--cobertura"},
      {"o custo", [](TSolucao& s, TCertificado&) { s.Custo += 1; },
       "o certificado confere, mas a solucao nao: o custo declarado"},
      {"uma coluna alem", [](TSolucao& s, TCertificado&) { s.Colunas.push_back(111); },
       "o certificado confere, mas a solucao nao: a coluna 111 da solucao nao existe: a "
       "instancia tem 110 colunas\n"},
      {"uma coluna a menos",
       [](TSolucao& s, TCertificado&) { s.Colunas.erase(s.Colunas.begin()); },
       "o certificado confere, mas a solucao nao: "},
      {"um peso numa tarefa de fora", [](TSolucao&, TCertificado& k) { k.Pesos[24] = 1; },
       "a tarefa 25 nao esta em coluna alguma e deve pesar 0; pesa "},
      {"um peso abaixo de 0", [](TSolucao&, TCertificado& k) { k.Pesos[0] = -1; },
       ": no modelo de cobertura nenhum peso fica abaixo de 0\n"},
      {"um peso a menos", [](TSolucao&, TCertificado& k) { k.Pesos.pop_back(); },
       "o certificado tem 39 pesos, mas a instancia tem 40 tarefas\n"},
      {"um peso alto", [](TSolucao&, TCertificado& k) { k.Pesos[0] += 1000 * k.Denominador; },
       "quebra os pesos: eles somam "},
      {"inviavel na cobertura", [](TSolucao&, TCertificado& k) { k.Prova = TProva::Inviavel; },
       "um certificado de inviabilidade nao vale no modelo de cobertura"},
      {"a semente na instancia do certificado",
       [](TSolucao&, TCertificado& k) { k.Instancia->Opcoes.back().second = 2; },
       "--semente 1' e o certificado da instancia 't40_l10_g3_a100_min2_max13_s1.txt --tarefas 40 "
       "--locais 10 --garagens 3 --aceite 100 --min-tarefas 2 --max-tarefas 13 --semente 2'\n"},
      {"a instancia dos dois",
       [](TSolucao& s, TCertificado& k) {
         // Name and seed are changed together and copied to the certificate, so the two files
         // agree and the disagreement left is with the instance being checked.
         s.Instancia->Nome = "t40_l10_g3_a100_min2_max13_s2.txt";
         s.Instancia->Opcoes.back().second = 2;
         k.Instancia = s.Instancia;
       },
       "a solucao e da instancia t40_l10_g3_a100_min2_max13_s2.txt, a verificacao e da instancia "
       "t40_l10_g3_a100_min2_max13_s1.txt\n"},
  };
  for (const Caso& c : casos) {
    // Each case starts from untouched copies, so a spoil does not carry over into the next.
    TSolucao s = solucao;
    TCertificado k = certificado;
    c.estragar(s, k);
    EscreverSolucao("s.txt", s);
    EscreverCertificado("k.txt", k);
    const std::string resposta = std::string(c.opcoes) + " --solucao s.txt --certificado k.txt ";
    // The same answer by the two routes: here the columns are read from the file, and on the next
    // line the tool gets the parameters and no columns file.
    const TSaida arquivo = Executar(resposta + "colunas.txt");
    const TSaida grafo = Executar(resposta + instancia);
    EXPECT_EQ(arquivo.status, 1) << c.nome << ": " << arquivo.saida << arquivo.erros;
    EXPECT_EQ(grafo.status, 1) << c.nome << ": " << grafo.saida << grafo.erros;
    EXPECT_NE(arquivo.saida.find(c.mensagem), std::string::npos) << c.nome << ": " << arquivo.saida;
    // The file's verdict was already compared with the expected text, so equality with it checks
    // the other route too, apart from the column that each one names.
    EXPECT_EQ(SemAColuna(grafo.saida), SemAColuna(arquivo.saida)) << c.nome;
    EXPECT_EQ(arquivo.erros + grafo.erros, "") << c.nome;
  }
  // Files without the line, as written before it, hold both ways.
  TSolucao s = solucao;
  TCertificado k = certificado;
  // Without an instance there is nothing to compare, and the answer is judged by its columns and
  // weights alone. It is the unspoiled one, so both routes must find it optimal.
  s.Instancia = k.Instancia = std::nullopt;
  EscreverSolucao("s.txt", s);
  EscreverCertificado("k.txt", k);
  for (const std::string& onde : {std::string("colunas.txt"), instancia})
    EXPECT_EQ(Executar("--solucao s.txt --certificado k.txt " + onde).saida,
              Formatar("certificado valido: a solucao de custo %lld e otima\n",
                       static_cast<long long>(s.Custo)))
        << onde;
}

// vorel-resolve names the instance in its files when it knows it: from the parameters always,
// from a file only by its card.
TEST(VerificaRespostas, TheSolveNamesTheInstanceItKnows) {
  TDiretorioTemporario dir;
  // No output name is given, so the generator names the file after its parameters; the test relies
  // on that name below.
  ASSERT_EQ(teste::Executar(std::string(GERA) + " --silencioso --tarefas 30 --semente 4").status,
            0);
  const std::string arquivo = "t30_l10_g3_a100_min2_max13_s4.txt";
  const struct {
    std::string opcoes;
    bool nomeia;
  } casos[] = {{"--tarefas 30 --semente 4", true}, {arquivo, true}, {"copia.txt", false}};
  // The same columns under another name. The solver still solves it, but its files carry no
  // instance line.
  fs::copy_file(arquivo, "copia.txt");
  for (const auto& c : casos) {
    const TSaida r = teste::Executar(std::string(RESOLVE) +
                                     " --silencioso --solucao s.txt --certificado k.txt " + c.opcoes);
    ASSERT_EQ(r.status, 0) << c.opcoes << ": " << r.erros;
    // Includes the parameters left out of the call, so the three ways of solving are compared with
    // the same full line.
    const std::string linha =
        "instancia " + arquivo + " --tarefas 30 --locais 10 --garagens 3 --aceite 100 "
        "--min-tarefas 2 --max-tarefas 13 --semente 4\n";
    // The text sought begins with the model's line, so it checks the position as well as the
    // content. For the copy the search has to fail, and it must do so in both files.
    for (const char* nome : {"s.txt", "k.txt"})
      EXPECT_EQ(LerArquivo(nome).find("\nmodelo cobertura\n" + linha) != std::string::npos,
                c.nomeia)
          << c.opcoes << ": " << LerArquivo(nome).substr(0, 200);
  }
}

// A library whose solution says another model fails its check from the parameters, naming the
// member: the runner, as a user calls it, over a copy of F300-600.
TEST(VerificaRespostas, ALibraryWithASpoiledSolutionFailsItsCheck) {
  TDiretorioTemporario dir;
  // The test works on a copy because it overwrites one of the members.
  fs::copy(BIBLIOTECAS "/F300-600", "F300-600");
  const std::string membro = "t300_l10_g3_a100_min2_max13_s1";
  const std::string sol = "F300-600/" + membro + ".solucao.txt";
  std::string texto = LerArquivo(sol);
  // 16 is the length of "modelo cobertura", so exactly those words are replaced and the line's end
  // stays. If the file did not hold them, replace would throw and the test would fail instead of
  // passing on an unspoiled library.
  texto.replace(texto.find("modelo cobertura"), 16, "modelo particao");
  Escrever(sol, texto);
  const TSaida r = teste::Executar(std::string(FAMILIA) + " --conferir ./F300-600 --parametros");
  EXPECT_EQ(r.status, 1) << r.saida << r.erros;
  EXPECT_TRUE(r.Diz(membro + ": FALHOU: ")) << r.saida;
  EXPECT_NE(r.saida.find("a solucao e do modelo particao"), std::string::npos) << r.saida;
  // One failure does not stop the run: the summary still counts eleven members checked and none
  // skipped, while the exit status reports that something failed.
  EXPECT_TRUE(r.Diz("11 conferidos, 1 falharam, 0 pulados")) << r.saida;
}

TEST(VerificaRespostas, ChecksATreeCertificate) {
  TDiretorioTemporario dir;
  Escrever("colunas.txt", Triangulos());
  EscreverCertificado("arvore.txt", ArvoreDosTriangulos(TModelo::Cobertura));
  EscreverSolucao("sol.txt", SolucaoDosTriangulos(TModelo::Cobertura));
  // Takes the tree through the written files, so the writer, the reader and the check have to
  // agree on the format, where the tests above passed the tree in memory.
  const TSaida r = Executar("--cobertura --certificado arvore.txt --solucao sol.txt colunas.txt");
  EXPECT_EQ(r.status, 0) << r.saida << r.erros;
  EXPECT_EQ(r.saida, "certificado valido: a solucao de custo 6 e otima\n");
  // The model is the file's; an option that contradicts it is refused, naming both.
  const TSaida c = Executar("--certificado arvore.txt --solucao sol.txt colunas.txt");
  EXPECT_EQ(c.saida, r.saida) << c.erros;
  // The contradiction is a verdict with status 1 on the standard output and not a usage error with
  // status 2: it depends on what the file says, which the arguments alone do not show.
  const TSaida p = Executar("--particao --certificado arvore.txt colunas.txt");
  EXPECT_EQ(p.status, 1) << p.saida << p.erros;
  EXPECT_EQ(p.saida,
            "o certificado e do modelo cobertura, a verificacao pedida e do modelo particao\n");
}

}  // namespace
}  // namespace vorel

namespace vorel {
namespace {

// What gzip itself makes of a file, or "" when it refuses it.
std::string PeloGzip(const std::string& gz) {
  // Runs the system's gzip, so the compressed files are judged by a program other than the library
  // that wrote them. The output goes to one file in the current directory, overwritten by each
  // call. Its error text is dropped, because a refusal shows in the status and comes back as an
  // empty string.
  if (std::system(("gzip -dc " + gz + " > gunzip.txt 2> /dev/null").c_str()) != 0) return "";
  return LerArquivo("gunzip.txt");
}

TEST(ArquivosDeProva, CompressedWhenNamedGz) {
  TDiretorioTemporario dir;
  const TSolucao s{TModelo::Cobertura, 17, {3, 4}};
  const TCertificado k{TModelo::Particao, TProva::Limite, 2, {1, 0, 33}};
  // Writes both texts in one call, compressing by the ending of the name. Further down,
  // EscreverCertificado has to treat the same ending alike.
  GravarProvas({{"s.txt.gz", TextoDaSolucao(s)}, {"k.txt.gz", TextoDoCertificado(k)}});
  EXPECT_EQ(PeloGzip("s.txt.gz"), TextoDaSolucao(s));
  EXPECT_EQ(PeloGzip("k.txt.gz"), TextoDoCertificado(k));
  EXPECT_EQ(LerSolucao("s.txt.gz").Colunas, s.Colunas);
  EXPECT_EQ(LerCertificado("k.txt.gz").Pesos, k.Pesos);
  EscreverCertificado("k2.txt.gz", k);
  EXPECT_EQ(PeloGzip("k2.txt.gz"), TextoDoCertificado(k));

  // A stream cut short or spoiled names the file, never a line of a shorter text.
  const std::string inteiro = LerArquivo("k.txt.gz");
  std::string estragado = inteiro;
  // A gzip stream ends in 8 bytes, a 4-byte checksum and a 4-byte length, so the sixth byte from
  // the end lies in the checksum. The compressed text itself is whole and would decode to a
  // perfect certificate; just the comparison with the checksum shows the damage, so the reader has
  // to go to the stream's end before it accepts the text.
  estragado[estragado.size() - 6] ^= 0x5a;  // inside the stream's check
  const struct {
    const char* nome;
    std::string bytes;
  } casos[] = {{"cortado", inteiro.substr(0, inteiro.size() / 2)}, {"estragado", estragado}};
  for (const auto& c : casos) {
    Escrever("ruim.txt.gz", c.bytes);
    try {
      LerCertificado("ruim.txt.gz");
      ADD_FAILURE() << c.nome;
    } catch (const EVorel& e) {
      EXPECT_NE(std::string(e.what()).find("'ruim.txt.gz'"), std::string::npos)
          << c.nome << ": " << e.what();
      // A line number would mean that the reader had parsed what came out of the broken stream and
      // blamed the text, as if the certificate were just too short.
      EXPECT_EQ(std::string(e.what()).find("linha"), std::string::npos) << c.nome << ": " << e.what();
    }
  }
}

// vorel-resolve writes both files gzipped, and vorel-verifica reads them so.
TEST(VerificaRespostas, ReadsTheAnswerOfVorelResolveGzipped) {
  TDiretorioTemporario dir;
  Escrever("t.txt", Triangulos());
  const TSaida r = teste::Executar(
      std::string(RESOLVE) + " --particao --silencioso --solucao s.txt.gz --certificado k.txt.gz t.txt");
  ASSERT_EQ(r.status, 0) << r.erros;
  EXPECT_EQ(r.Primeira(), "otimo 6");
  // Searching backwards from position 0 tests whether the text starts this way. The cost comes
  // straight after the model, with no instance line, since the solver was given nothing that tells
  // it which instance t.txt holds.
  EXPECT_EQ(PeloGzip("s.txt.gz").rfind("vorel solucao\nmodelo particao\ncusto 6\n", 0), 0u);
  EXPECT_EQ(PeloGzip("k.txt.gz").rfind("vorel certificado\n", 0), 0u);
  const TSaida v = Executar("--solucao s.txt.gz --certificado k.txt.gz t.txt");
  EXPECT_EQ(v.status, 0) << v.erros;
  EXPECT_EQ(v.saida, "certificado valido: a solucao de custo 6 e otima\n");
}

}  // namespace
}  // namespace vorel
