// The trip matrix: for every ordered pair of locations a distance, a cost and a travel time,
// symmetric, zero on the diagonal.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arquivo.h"
#include "common/datahora.h"

namespace vorel {

struct TViagem {
  uint32_t Distancia = 0;
  int32_t Custo = 0;
  TDateTime Tempo = 0;  // whole hours and minutes, below 24:00
};

class TViagens {
 public:
  int32_t NumLocais = 15;
  int32_t DistanciaMin = 100;
  int32_t DistanciaMax = 1500;  // exclusive
  uint32_t Semente = 0;
  double FatorCusto = 0.25;
  // Matriz[a][b] is the trip from location a + 1 to location b + 1.
  std::vector<std::vector<TViagem>> Matriz;
  TConsole Console;  // the listing's echo and the closing lines

  // Reseeds, then redraws the whole NumLocais x NumLocais matrix, cells above the diagonal in
  // row order; lists it to "arquivos/viagens.txt" (gravar) and Console (exibir) and prints
  // the two closing lines there. Throws EVorel on forbidden parameters (before drawing or opening)
  // and on a listing file that cannot be opened or written.
  void Gerar(bool gravar, bool exibir);
};

// Travel minutes for a distance and a narrow draw r: floor(distancia * 0.1 * f), f = r / 32767
// or 0.5 when that is not above 0.5, computed exactly in integers.
uint32_t MinutosDeViagem(uint32_t distancia, int32_t r);

// distancia * fator, the product taken exactly and truncated toward zero.
int32_t CustoDaViagem(uint32_t distancia, double fator);

}  // namespace vorel
