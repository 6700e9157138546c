#include "trips/viagens.h"

#include <cmath>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/sorteio.h"

namespace vorel {

uint32_t MinutosDeViagem(uint32_t distancia, int32_t r) {
  // f > 0.5 exactly when 2r > 32767; the double product would lose a minute where the exact
  // one is whole (755 with r = 23870 is exactly 55).
  if (2 * r > 32767)
    return static_cast<uint32_t>(uint64_t{distancia} * static_cast<uint64_t>(r) / (10 * 32767));
  return distancia / 20;
}

int32_t CustoDaViagem(uint32_t distancia, double fator) {
  const double d = distancia;
  double t = std::trunc(d * fator);
  // The rounded product can reach a whole number the exact one stays short of; the fused
  // residual has the sign of the exact difference.
  const double resto = std::fma(d, fator, -t);
  if (t > 0 && resto < 0) t -= 1;
  if (t < 0 && resto > 0) t += 1;
  return static_cast<int32_t>(t);
}

void TViagens::Gerar(bool gravar, bool exibir) {
  if (NumLocais < 0)
    throw EVorel(Formatar("NumLocais nao pode ser negativo (recebido %d).", NumLocais));
  if (DistanciaMax < DistanciaMin)
    throw EVorel(Formatar("DistanciaMax (%d) nao pode ser menor que DistanciaMin (%d).",
                          DistanciaMax, DistanciaMin));

  Semear(Semente);
  TArquivo arquivo;
  if (gravar) {
    arquivo.Abrir("arquivos/viagens.txt", "w");
    arquivo.Escrever(Formatar("%d\n", NumLocais));
  }

  const auto n = static_cast<size_t>(NumLocais);
  Matriz.resize(n);
  for (size_t a = 0; a < n; ++a) {
    const std::string numero = Formatar("%d", static_cast<int>(a + 1));
    if (gravar) arquivo.Escrever(numero);
    if (exibir) Console.Exibir(numero);
    Matriz[a].resize(n);
    for (size_t b = 0; b < n; ++b) {
      TViagem& v = Matriz[a][b];
      if (b == a) {
        v = TViagem{};
      } else if (b < a) {
        v = Matriz[b][a];
      } else {
        v.Distancia = static_cast<uint32_t>(DistanciaMin + Sortear(DistanciaMax - DistanciaMin));
        v.Custo = CustoDaViagem(v.Distancia, FatorCusto);
        const uint32_t m = MinutosDeViagem(v.Distancia, SortearCurto());
        v.Tempo = LerDataHora(TextoDeInteiro(static_cast<int32_t>(m / 60)) + ":" +
                              TextoDeInteiro(static_cast<int32_t>(m % 60)));
      }
      const std::string celula =
          Formatar(" %u %d %s", v.Distancia, v.Custo, FormatarDataHora(v.Tempo, "HH:mm").c_str());
      if (gravar) arquivo.Escrever(celula);
      if (exibir) Console.Exibir(celula);
    }
    if (gravar) arquivo.Escrever("\n");
    if (exibir) Console.Exibir("\n");
  }
  if (exibir) Console.Exibir("\n\n");
  // Closed before the success line, so that a write that fails late is never reported as done.
  if (gravar) arquivo.Fechar();
  Console.Exibir(Formatar("   %d viagens geradas com sucesso.\n", NumLocais));
  Console.Exibir("   Pressione ENTER para continuar!\n\n\n");
}

}  // namespace vorel
