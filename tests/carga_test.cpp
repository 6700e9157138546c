// The solver's store of a columns file: the compact and the wide form hold the same columns
// and give the same bound and certificate; the loader's messages are the line reader's.
#include "solver/carga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "columns/colunas.h"
#include "common/erro.h"
#include "driver/instancia.h"
#include "reader/leitura.h"
#include "solver/certificado.h"
#include "solver/controle.h"
#include "solver/memoria.h"
#include "solver/mestre.h"
#include "solver/fonte.h"
#include "tests/apoio.h"
#include "tests/geracao.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using teste::Escrever;
using teste::TDiretorioTemporario;

using teste::GerarColunas;

struct TColunaEsperada {
  int32_t custo;
  std::vector<int32_t> tarefas;  // ascending
};

// The file as the line reader gives it.
std::vector<TColunaEsperada> Ler(const std::string& nome) {
  std::vector<TColunaEsperada> r;
  TLeitorColunas leitor(nome);
  for (TColunaLida c; leitor.Proxima(c);) {
    std::sort(c.Tarefas.begin(), c.Tarefas.end());
    r.push_back({c.Custo, c.Tarefas});
  }
  return r;
}

// Every column of `c` against the file's: in order, backwards and at random, from rows and
// from task numbers.
void Conferir(const TColunasCompactas& c, const std::vector<TColunaEsperada>& e) {
  ASSERT_EQ(c.NumColunas(), static_cast<int64_t>(e.size()));
  std::vector<int64_t> ordem(e.size());
  for (size_t j = 0; j < ordem.size(); ++j) ordem[j] = static_cast<int64_t>(j);
  std::vector<int64_t> visitas = ordem;
  visitas.insert(visitas.end(), ordem.rbegin(), ordem.rend());
  std::shuffle(ordem.begin(), ordem.end(), std::mt19937(7));
  visitas.insert(visitas.end(), ordem.begin(), ordem.end());
  std::vector<uint16_t> espaco;
  std::vector<int32_t> tarefas, pelas_linhas;
  for (const int64_t j : visitas) {
    const TColunaEsperada& x = e[static_cast<size_t>(j)];
    ASSERT_EQ(c.CustoDa(j), x.custo) << j;
    pelas_linhas.clear();
    for (const uint16_t l : c.LinhasDa(j, espaco)) pelas_linhas.push_back(c.TarefaDaLinha[l]);
    ASSERT_EQ(pelas_linhas, x.tarefas) << j;
    c.TarefasDa(j, tarefas);
    ASSERT_EQ(tarefas, x.tarefas) << j;
  }
  // The store's own scan, over the whole file and over stretches that start and end anywhere.
  const int64_t n = c.NumColunas();
  std::mt19937 sorteio(11);
  std::vector<std::pair<int64_t, int64_t>> faixas = {{0, n}};
  for (int k = 0; k < 20 && n > 0; ++k) {
    const int64_t a = std::uniform_int_distribution<int64_t>(0, n)(sorteio);
    faixas.emplace_back(a, std::uniform_int_distribution<int64_t>(a, n)(sorteio));
  }
  for (const auto& [de, ate] : faixas) {
    int64_t proxima = de;
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> linhas) {
      ASSERT_EQ(j, proxima++);
      const TColunaEsperada& x = e[static_cast<size_t>(j)];
      ASSERT_EQ(custo, x.custo) << j;
      pelas_linhas.clear();
      for (const uint16_t l : linhas) pelas_linhas.push_back(c.TarefaDaLinha[l]);
      ASSERT_EQ(pelas_linhas, x.tarefas) << j;
    });
    ASSERT_EQ(proxima, ate) << de;
  }
}

TEST(CarregarColunas, BothFormsHoldTheFileAndGiveTheSameCertificate) {
  struct Caso {
    int32_t tarefas, aceite, semente;
  };
  // Some of these leave tasks out of every column: rows are then not task indices.
  const Caso casos[] = {{40, 100, 1}, {60, 20, 0}, {70, 50, 2}, {80, 100, 4}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(
        Formatar("%d tarefas, aceite %d, semente %d", caso.tarefas, caso.aceite, caso.semente));
    TDiretorioTemporario dir;
    GerarColunas(caso.tarefas, caso.aceite, caso.semente);
    const std::vector<TColunaEsperada> esperadas = Ler("colunas.txt");
    const TColunasCompactas compacta = CarregarColunas("colunas.txt", 3);
    const TColunasCompactas larga = CarregarColunas("colunas.txt", 3, TFormaColunas::Larga);
    ASSERT_EQ(compacta.Forma(), TFormaColunas::Compacta);
    ASSERT_EQ(larga.Forma(), TFormaColunas::Larga);
    EXPECT_EQ(compacta.TarefaDaLinha, larga.TarefaDaLinha);
    Conferir(compacta, esperadas);
    Conferir(larga, esperadas);
    // The chains the generator writes take a few bytes each.
    EXPECT_LE(compacta.Bytes(), 8 * compacta.NumColunas()) << compacta.Bytes();

    // Every scan sees the same columns in both forms: the same columns of least reduced cost,
    // ties by number, and the same least of all.
    std::vector<double> y(static_cast<size_t>(compacta.NumLinhas()));
    for (size_t l = 0; l < y.size(); ++l) y[l] = 300.0 + 37.0 * static_cast<double>(l % 11);
    for (const bool fase1 : {false, true}) {
      TPedidoDeColunas p;
      p.Pesos = y;
      p.Farkas = fase1;
      p.Limite = -1e-7;
      p.Quantas = 200;
      const TColunasAchadas a = PrecificarTodas(compacta, p, 3), b = PrecificarTodas(larga, p, 3);
      ASSERT_EQ(a.Colunas.size(), b.Colunas.size());
      for (size_t k = 0; k < a.Colunas.size(); ++k) {
        EXPECT_EQ(a.Colunas[k].J, b.Colunas[k].J);
        EXPECT_EQ(a.Colunas[k].Rc, b.Colunas[k].Rc);
        EXPECT_EQ(a.Colunas[k].Linhas, b.Colunas[k].Linhas);
      }
      EXPECT_EQ(a.Menor, b.Menor);
    }
  }
}

TEST(CarregarColunas, WhatTheCompactFormCannotCodeLoadsWide) {
  const std::string cabecalho = "300\n4         \n1 1 1.000000\n";
  struct Caso {
    const char* nome;
    std::string colunas;
    TFormaColunas forma;
  };
  const Caso casos[] = {
      // Steps above a byte, a column of one task, an empty one: still compact.
      {"passos longos",
       cabecalho + "1 5 1 60 3 1 290 300\n2 7 1 60 1 300\n3 9 1 60 0\n"
                   "4 3 1 60 2 1 290\n",
       TFormaColunas::Compacta},
      {"tarefas em ordem decrescente",
       cabecalho + "1 5 1 60 3 1 2 3\n2 7 1 60 3 300 2 1\n3 9 1 60 1 2\n4 3 1 60 2 3 300\n",
       TFormaColunas::Larga},
      {"custos distantes",
       cabecalho + "1 5 1 60 3 1 2 3\n2 70000 1 60 2 1 2\n3 -9 1 60 1 2\n4 3 1 60 1 300\n",
       TFormaColunas::Larga},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", c.colunas);
    const TColunasCompactas colunas = CarregarColunas("colunas.txt", 2);
    EXPECT_EQ(colunas.Forma(), c.forma);
    Conferir(colunas, Ler("colunas.txt"));
  }
  // A column longer than the header byte holds, after a long one it keeps most of.
  TDiretorioTemporario dir;
  std::string tarefas;
  for (int t = 1; t <= 40; ++t) tarefas += Formatar(" %d", t * 7);
  Escrever("colunas.txt", "300\n2         \n1 1 1.000000\n1 5 1 60 40" + tarefas + "\n2 6 1 60 41" +
                              tarefas + " 299\n");
  Conferir(CarregarColunas("colunas.txt", 1), Ler("colunas.txt"));
}

// Seeded random files of rising columns, each a random set or the one before with a few rows
// cut off and others added, as chains are extended and cut back: the compact form holds each
// column as the line reader reads it. Task counts up to 3000 give steps beyond a byte, and
// long columns counts beyond the record's first byte.
TEST(CarregarColunas, RandomRisingFilesAreHeldExactly) {
  for (uint32_t semente = 1; semente <= 21; ++semente) {
    SCOPED_TRACE(Formatar("semente %u", semente));
    std::mt19937 sorteio(semente);
    const auto ate = [&](int32_t n) {
      return std::uniform_int_distribution<int32_t>(0, n - 1)(sorteio);
    };
    // The last file spans two stretches of the loader (4 MiB each at least).
    const int32_t m = 1 + ate(semente % 2 == 0 ? 3000 : 40),
                  colunas = semente == 21 ? 250'000 : 1 + ate(400);
    std::string texto = Formatar("%d\n%-10d\n1 1 1.000000\n", m, colunas);
    std::vector<int32_t> coluna;
    for (int32_t j = 1; j <= colunas; ++j) {
      if (ate(3) == 0 || coluna.empty()) {
        coluna.clear();
        for (int32_t t = 1; t <= m; ++t)
          if (ate(m) < 1 + ate(40)) coluna.push_back(t);
      } else {
        coluna.resize(static_cast<size_t>(ate(static_cast<int32_t>(coluna.size()) + 1)));
        for (int32_t k = ate(4); k > 0; --k) {
          const int32_t de = coluna.empty() ? 0 : coluna.back();
          if (de < m) coluna.push_back(de + 1 + ate(m - de));
        }
      }
      texto += Formatar("%d %d 1 60 %zu", j, 900 + ate(60000), coluna.size());
      for (const int32_t t : coluna) texto += Formatar(" %d", t);
      texto += "\n";
    }
    TDiretorioTemporario dir;
    Escrever("colunas.txt", texto);
    const TColunasCompactas c = CarregarColunas("colunas.txt", 1 + ate(4));
    ASSERT_EQ(c.Forma(), TFormaColunas::Compacta);
    if (semente == 21) {
      ASSERT_GT(texto.size(), size_t{4} << 20);
    }
    Conferir(c, Ler("colunas.txt"));
  }
}

// Long columns listed falling: the estimate before reading takes them for chains, and the
// wide store they need is refused once read, within a budget between the two.
TEST(CarregarColunas, ABudgetTheStoreOutgrowsIsRefusedOnceRead) {
  TDiretorioTemporario dir;
  constexpr int32_t Colunas = 2000, Tarefas = 1000;
  std::string texto = Formatar("%d\n%-10d\n1 1 1.000000\n", Tarefas, Colunas);
  for (int32_t j = 1; j <= Colunas; ++j) {
    texto += Formatar("%d %d 1 60 %d", j, 1000 + j, Tarefas);
    for (int32_t t = Tarefas; t >= 1; --t) texto += Formatar(" %d", t);
    texto += "\n";
  }
  Escrever("colunas.txt", texto);
  const int64_t bytes = static_cast<int64_t>(texto.size());
  const TColunasCompactas larga = CarregarColunas("colunas.txt", 2);
  ASSERT_EQ(larga.Forma(), TFormaColunas::Larga);
  const int64_t antes = MemoriaNecessaria(Colunas, bytes, 2);
  const int64_t depois = MemoriaNecessaria(Colunas, bytes, 2, larga.Bytes());
  ASSERT_LT(antes + (int64_t{1} << 20), depois);
  try {
    CarregarColunas("colunas.txt", 2, TFormaColunas::Compacta, (antes + depois) / 2);
    ADD_FAILURE() << "aceito";
  } catch (const EVorel& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  Formatar("colunas.txt: memoria insuficiente: %d colunas "
                           "em %lld bytes pedem ao menos %lld MiB, e o "
                           "limite e ",
                           Colunas, static_cast<long long>(bytes),
                           static_cast<long long>((depois + (1 << 20) - 1) >> 20)),
                  0),
              0u)
        << e.what();
  }
}

// A broken line gives the loader the line reader's message, at the same line.
TEST(CarregarColunas, RefusesBrokenLinesAsTheLineReaderDoes) {
  const std::string cabecalho = "3\n2         \n1 1 1.000000\n1 900 1 60 2 1 2\n";
  const char* const linhas[] = {
      "2 900 1 60 3 2 3 2\n", "2 900 1 60 3 1 2\n",    "2 900 1 60 2 1 2 3\n", "2 9x0 1 60 1 1\n",
      "2  900 1 60 1 1\n",    "2 900 1 60 100001 1\n", "2 900 1 60 -1\n",      "2 900 1 60 2 1 2",
  };
  for (const char* linha : linhas) {
    SCOPED_TRACE(linha);
    TDiretorioTemporario dir;
    Escrever("colunas.txt", cabecalho + linha);
    std::string do_leitor;
    try {
      TLeitorColunas leitor("colunas.txt");
      for (TColunaLida c; leitor.Proxima(c);) {
      }
    } catch (const EVorel& e) {
      do_leitor = e.what();
    }
    ASSERT_NE(do_leitor, "");
    try {
      CarregarColunas("colunas.txt", 2);
      ADD_FAILURE() << "aceito";
    } catch (const EVorel& e) {
      EXPECT_EQ(std::string(e.what()), do_leitor);
    }
  }
}

}  // namespace
}  // namespace vorel
