// vorel-resolve against cbc on many small random files: 5 to 15 tasks, columns of 1 to 5 tasks
// with random costs, both models. Same verdict, same optimum, every solution and certificate
// accepted by vorel-verifica. Seeded: a failure names the seed that replays it
// (VOREL_SEMENTE=S runs only that file; VOREL_ARQUIVOS=N sets how many).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/erro.h"
#include "tests/apoio.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;

bool TemCbc() { return std::system("command -v cbc > /dev/null 2>&1") == 0; }

// A columns file of `semente`: tasks in ascending order within each column, as the generator
// writes them.
std::string Sortear(uint32_t semente) {
  std::mt19937 g(semente);
  const auto entre = [&](int de, int ate) {
    return std::uniform_int_distribution<int>(de, ate)(g);
  };
  const int tarefas = entre(5, 15);
  const int colunas = entre(tarefas, 4 * tarefas);
  const int maior_custo = entre(0, 1) == 0 ? 5 : 100;
  std::ostringstream s;
  s << tarefas << "\n"
    << colunas << std::string(10 - std::to_string(colunas).size(), ' ') << "\n1 1 1.000000\n";
  for (int j = 1; j <= colunas; ++j) {
    std::vector<int> t(static_cast<size_t>(tarefas));
    for (int i = 0; i < tarefas; ++i) t[static_cast<size_t>(i)] = i + 1;
    std::shuffle(t.begin(), t.end(), g);
    t.resize(static_cast<size_t>(entre(1, std::min(5, tarefas))));
    std::sort(t.begin(), t.end());
    s << j << " " << entre(1, maior_custo) << " 1 60 " << t.size();
    for (const int x : t) s << " " << x;
    s << "\n";
  }
  return s.str();
}

struct TRodada {
  int status = -1;
  std::string saida;
};

TRodada Rodar(const fs::path& dir, const std::string& comando) {
  // Under the sanitizers, a leak of the COIN-OR presolve is set aside (lsan_coin.supp).
  const std::string completo = "cd '" + dir.string() +
                               "' && LSAN_OPTIONS=suppressions=" + SUPRESSOES + " " + comando +
                               " < /dev/null > saida.txt 2> erros.txt";
  const int status = std::system(completo.c_str());
  TRodada r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.saida = teste::LerArquivo(dir / "saida.txt") + teste::LerArquivo(dir / "erros.txt");
  return r;
}

// What went wrong with one file in one model, or empty.
std::string Conferir(const fs::path& dir, bool cobertura, bool& inviavel) {
  const std::string modelo = cobertura ? "--cobertura " : "--particao ";
  for (const char* nome : {"sol.txt", "cert.txt", "cbc.txt"}) fs::remove(dir / nome);
  const TRodada mps = Rodar(dir, std::string(MPS) + " " + modelo + "colunas.txt modelo.mps");
  if (mps.status != 0) return "vorel-mps: " + mps.saida;
  const TRodada cbc = Rodar(dir, "cbc modelo.mps solve solu cbc.txt");
  const std::string linha = teste::LerArquivo(dir / "cbc.txt");
  const std::string estado = linha.substr(0, linha.find(' '));
  const TRodada r = Rodar(dir, std::string(RESOLVE) + " --silencioso " + modelo +
                                   "--solucao sol.txt --certificado cert.txt colunas.txt");
  if (r.status != 0) return "vorel-resolve saiu com " + std::to_string(r.status) + ": " + r.saida;
  const std::string primeira = r.saida.substr(0, r.saida.find('\n'));
  inviavel = primeira == "inviavel";
  // "Infeasible", or "Integer infeasible" when only the relaxation has a solution.
  if (estado == "Infeasible" || linha.rfind("Integer infeasible", 0) == 0) {
    if (primeira != "inviavel") return "cbc: sem solucao; vorel-resolve: " + r.saida;
    const TRodada k =
        Rodar(dir, std::string(VERIFICA) + " " + modelo + "--certificado cert.txt colunas.txt");
    if (k.status != 0 ||
        k.saida.find("certificado valido: nao existe particao") == std::string::npos)
      return "certificado de inviavel recusado: " + k.saida;
    return "";
  }
  if (estado != "Optimal") return "cbc: " + linha;
  const size_t valor = linha.find("objective value ");
  const long long otimo = std::llround(std::stod(linha.substr(valor + 16)));
  if (primeira != Formatar("otimo %lld", otimo))
    return Formatar("cbc: otimo %lld; vorel-resolve: ", otimo) + r.saida;
  const TRodada k = Rodar(dir, std::string(VERIFICA) + " " + modelo +
                                   "--solucao sol.txt --certificado cert.txt colunas.txt");
  if (k.status != 0 ||
      k.saida != Formatar("certificado valido: a solucao de custo %lld e otima\n", otimo))
    return "solucao ou certificado recusado: " + k.saida + "\n(vorel-resolve: " + r.saida + ")";
  return "";
}

TEST(ResolveDiferencial, RandomSmallFilesAgreeWithCbc) {
  if (!TemCbc()) GTEST_SKIP() << "cbc is not installed (Debian: coinor-cbc)";
  uint32_t base = 20261224;
  // A thousand in the plain build; the sanitizers' builds, where every process starts
  // slowly, take the first two hundred of the same files.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  int quantos = 200;
#else
  int quantos = 1000;
#endif
  if (const char* s = std::getenv("VOREL_SEMENTE")) {
    base = static_cast<uint32_t>(std::stoul(s));
    quantos = 1;
  }
  if (const char* n = std::getenv("VOREL_ARQUIVOS")) quantos = std::stoi(n);
  const teste::TDiretorioTemporario dir;
  std::atomic<int> proximo{0};
  std::mutex trava;
  std::vector<std::string> falhas;
  int sem_particao = 0;
  const unsigned fios = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> grupo;
  for (unsigned f = 0; f < fios; ++f)
    grupo.emplace_back([&, f] {
      const fs::path meu = dir.Caminho() / Formatar("f%u", f);
      fs::create_directory(meu);
      for (int i = proximo++; i < quantos; i = proximo++) {
        const uint32_t semente = base + static_cast<uint32_t>(i);
        const std::string texto = Sortear(semente);
        teste::Escrever(meu / "colunas.txt", texto);
        for (const bool cobertura : {false, true}) {
          bool inviavel = false;
          const std::string falha = Conferir(meu, cobertura, inviavel);
          const std::lock_guard<std::mutex> l(trava);
          if (!cobertura && inviavel) ++sem_particao;
          if (!falha.empty())
            falhas.push_back(
                Formatar("VOREL_SEMENTE=%u, %s: ", semente, cobertura ? "cobertura" : "particao") +
                falha + "\n" + texto);
        }
      }
    });
  for (std::thread& t : grupo) t.join();
  for (size_t i = 0; i < falhas.size() && i < 5; ++i) ADD_FAILURE() << falhas[i];
  EXPECT_TRUE(falhas.empty()) << falhas.size() << " falhas";
  // Both verdicts occur among the partitions.
  if (quantos >= 100) {
    EXPECT_GT(sem_particao, quantos / 20);
    EXPECT_LT(sem_particao, quantos - quantos / 20);
  }
}

}  // namespace
}  // namespace vorel
