// Arbitrary bytes through the solution and certificate readers: either a value or the reader's
// error naming the file and a line, never anything else; and whatever is accepted is written
// back byte for byte, so the readers take exactly what the writers produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/erro.h"
#include "proof/provas.h"

namespace {

const std::string Nome = "prova.txt";

void ExigirErroComLinha(const vorel::EVorel& e) {
  if (std::string(e.what()).rfind(Nome + ", linha ", 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  try {
    std::istringstream entrada(texto);
    const vorel::TSolucao s = vorel::LerSolucao(entrada, Nome);
    if (vorel::TextoDaSolucao(s) != texto) std::abort();
  } catch (const vorel::EVorel& e) {
    ExigirErroComLinha(e);
  }
  try {
    std::istringstream entrada(texto);
    const vorel::TCertificado c = vorel::LerCertificado(entrada, Nome);
    if (vorel::TextoDoCertificado(c) != texto) std::abort();
    if (c.Prova == vorel::TProva::Arvore) {
      // A tree read back has a shape verdict and, when sound, a bound or none; never a crash.
      if (!vorel::ConferirFormaDaArvore(c)) try {
          (void)vorel::LimiteDaArvore(c);
        } catch (const vorel::EVorel&) {
        }
      return 0;
    }
    std::vector<int32_t> todas;
    for (size_t t = 1; t <= c.Pesos.size(); ++t) todas.push_back(static_cast<int32_t>(t));
    vorel::TSomaExata total = 0;
    for (const int64_t p : c.Pesos) total += p;
    if (vorel::SomaDosPesos(c, todas) != total) std::abort();
    const vorel::TSomaExata limite = vorel::LimiteExato(c);
    // The bound is the least whole number at or above total / D.
    if (limite * c.Denominador < total || (limite - 1) * c.Denominador >= total) std::abort();
    try {
      if (vorel::LimiteProvado(c) != limite) std::abort();
    } catch (const vorel::EVorel&) {
      if (limite == static_cast<int64_t>(limite)) std::abort();
    }
  } catch (const vorel::EVorel& e) {
    ExigirErroComLinha(e);
  }
  return 0;
}
