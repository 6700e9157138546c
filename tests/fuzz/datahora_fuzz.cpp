// Arbitrary bytes through the date and time readers: either a value or the conversion error
// with its exact message, never anything else; and every valid "DD/MM/YYYY HH:mm" text formats
// back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/datahora.h"
#include "common/erro.h"

namespace {

bool Digitos(std::string_view t, size_t de, size_t n) {
  for (size_t i = de; i < de + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

int Numero(std::string_view t, size_t de, size_t n) {
  int v = 0;
  for (size_t i = de; i < de + n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

bool Bissexto(int a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

// "DD/MM/YYYY HH:mm" naming a real instant, checked without the code under test.
bool Canonica(std::string_view t) {
  if (t.size() != 16 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':') return false;
  if (!Digitos(t, 0, 2) || !Digitos(t, 3, 2) || !Digitos(t, 6, 4) || !Digitos(t, 11, 2) ||
      !Digitos(t, 14, 2))
    return false;
  const int dia = Numero(t, 0, 2), mes = Numero(t, 3, 2), ano = Numero(t, 6, 4);
  const int hora = Numero(t, 11, 2), minuto = Numero(t, 14, 2);
  static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (ano < 1 || mes < 1 || mes > 12 || dia < 1) return false;
  if (dia > (mes == 2 && Bissexto(ano) ? 29 : dias[mes - 1])) return false;
  return hora <= 23 && minuto <= 59;
}

template <typename Leitor>
bool Ler(Leitor ler, std::string_view texto, const char* tipo, double& valor) {
  try {
    valor = ler(texto);
    return true;
  } catch (const vorel::EConversao& e) {
    std::string esperado = "'" + std::string(texto) + "' is not a valid " + tipo;
    // what() is a C string: a text with a NUL byte shows up to that byte.
    esperado = esperado.substr(0, esperado.find('\0'));
    if (e.what() != esperado) std::abort();
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  double valor = 0;
  const bool data =
      Ler([](std::string_view t) { return vorel::LerDataHora(t); }, texto, "date and time", valor);
  if (data) {
    const std::string formatado = vorel::FormatarDataHora(valor, "DD/MM/YYYY HH:mm");
    if (Canonica(texto) && formatado != texto) std::abort();
  } else if (Canonica(texto)) {
    std::abort();  // a valid text was refused
  }
  if (Ler([](std::string_view t) { return vorel::LerHora(t); }, texto, "time", valor)) {
    if (valor < 0 || valor >= 1) std::abort();
    vorel::FormatarDataHora(valor, "HH:mm");
  }
  return 0;
}
