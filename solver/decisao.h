// A branching decision of the search, and everything it means, stated here once: which
// columns pricing may give, which the master holds at zero or at one, which rows of their own
// the master adds for it, and how a certificate writes it (TRamo, proof/provas.h). Every
// source prices through TRegrasDoNo; nothing else reads a decision.
//
// "seguida A B" is whether some chosen column has row B right after row A (its rows taken in
// ascending order); "coluna J" whether column J is chosen.
//   side 0 of either forbids the columns it names;
//   side 1 of "seguida" in the partition forbids every column that holds A or B without B
//     right after A; in the covering it is a row of its own (the columns with B right after A
//     add up to at least 1), whose dual weighs on that pair;
//   side 1 of "coluna J" is a row of its own (x_J at least 1) in both models.
// A dive (a heuristic, whose decisions no certificate carries) also fixes columns at 1: their
// rows are taken, and in the partition no other column may hold a taken row.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/provas.h"

namespace vorel {

struct TDecisao {
  enum class TTipo : uint8_t { Seguida, Coluna };
  TTipo Tipo = TTipo::Seguida;
  int32_t A = -1, B = -1;  // Seguida: rows, B right after A
  int64_t Numero = 0;      // Coluna: the column's number (from 1)
  bool Lado = false;
  friend bool operator==(const TDecisao&, const TDecisao&) = default;
};

// What a node's decisions (its path from the root, and a dive's fixed columns) allow.
class TRegrasDoNo {
 public:
  TRegrasDoNo() = default;
  TRegrasDoNo(int32_t linhas, TModelo modelo, std::span<const TDecisao> decisoes,
              std::span<const int64_t> fixadas = {}, std::span<const uint16_t> tomadas = {});

  TModelo Modelo() const { return modelo_; }
  bool Cobertura() const { return modelo_ == TModelo::Cobertura; }
  const std::vector<TDecisao>& Decisoes() const { return decisoes_; }
  bool Vazias() const { return decisoes_.empty() && tomada_.empty(); }

  // Whether the node allows column `numero` with `linhas` (ascending).
  bool Permite(int64_t numero, std::span<const uint16_t> linhas) const;

  // The side-1 decisions that are rows of their own in the master, in path order.
  const std::vector<TDecisao>& Extras() const { return extras_; }
  // Whether column `numero` with `linhas` counts in the extra row of decision `d`.
  static bool Nomeia(const TDecisao& d, int64_t numero, std::span<const uint16_t> linhas);

  // For pricing over a graph of rows: the pairs forbidden, the pairs forced (the partition's
  // side 1), the forced partner after and before each row (-1: none; a row with two forced
  // partners gets the row count, which no arc matches), the covering's weighted pairs (index
  // into Extras()), the columns excluded by number (ascending), and the rows no column may
  // hold (the partition's taken rows).
  const std::vector<std::pair<int32_t, int32_t>>& Proibidas() const { return proibidas_; }
  const std::vector<std::pair<int32_t, int32_t>>& Forcadas() const { return forcadas_; }
  const std::vector<int32_t>& Depois() const { return depois_; }
  const std::vector<int32_t>& Antes() const { return antes_; }
  const std::vector<size_t>& SeguidasComPeso() const { return com_peso_; }
  const std::vector<int64_t>& Excluidas() const { return fora_; }
  bool Tomada(uint16_t linha) const { return !tomada_.empty() && tomada_[linha] != 0; }
  // Columns a dive holds at 1, by number (ascending).
  const std::vector<int64_t>& Fixadas() const { return fixadas_; }

  // The node's decisions as a certificate's leaf writes them: task numbers for rows (by
  // `tarefa_da_linha`), and W, the numerator of each side-1 decision's weight, from
  // `pesos_extras` (by extra row; 0 for a decision that is no row).
  std::vector<TRamo> Ramos(const std::vector<int32_t>& tarefa_da_linha,
                           std::span<const int64_t> pesos_extras) const;

 private:
  TModelo modelo_ = TModelo::Particao;
  std::vector<TDecisao> decisoes_, extras_;
  std::vector<std::pair<int32_t, int32_t>> proibidas_;  // sorted
  std::vector<std::pair<int32_t, int32_t>> forcadas_;
  std::vector<int32_t> depois_, antes_;
  std::vector<size_t> com_peso_;
  std::vector<int64_t> fora_, fixadas_;
  std::vector<uint8_t> tomada_;  // by row, empty when none is taken
};

// A leaf's decisions read back from a certificate (task numbers to rows by
// `linha_da_tarefa`, -1 for a task no column holds); a decision on such a task allows or
// forbids nothing and is dropped.
std::vector<TDecisao> DecisoesDosRamos(std::span<const TRamo> ramos,
                                       const std::vector<int32_t>& linha_da_tarefa);

}  // namespace vorel
