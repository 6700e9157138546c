/*
 * Converts between text and day counts, with 30/12/1899 as day 0. Reading moves a TLeitor cursor
 * through the text, checks the ranges and joins the calendar day with the time as a fraction;
 * LerDataHora and LerHora turn a refusal into EConversao. Formatting and decoding round once to
 * whole milliseconds, split that count into day and time of day by floor division, and take the
 * fields from there.
 */
#include "common/datahora.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "common/erro.h"

namespace vorel {
namespace {

// Days from 1970-01-01 to 1899-12-30 reversed: day 0 of TDateTime is day -25569 of the epoch.
constexpr int64_t DiasAteEpoca = 25569;

// C++ division truncates toward zero; this rounds down, so -7 / 2 gives -4, not -3. Instants
// before day 0 need it to keep their time of day from going negative.
int64_t DividirPiso(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Gregorian calendar to days since 1970-01-01 and back (the classic era-based conversion).
int64_t DiasDoCivil(int64_t a, int64_t m, int64_t d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls last. For 1/1/1970: year 1969, era 4, year 369 of the era, day 306, day 135080 of
  // the era; 4 * 146097 + 135080 - 719468 = 0.
  a -= m <= 2;
  const int64_t era = DividirPiso(a, 400);
  const int64_t ano_da_era = a - era * 400;
  const int64_t dia_do_ano = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  return era * 146097 + dia_da_era - 719468;
}

struct TCivil {
  int64_t Ano, Mes, Dia;
};

// Undoes DiasDoCivil. For z = -25569: era 4, day 109511 of the era, year 299, day 304 counted from
// 1 March, mp 9, which is 30/12/1899.
TCivil CivilDosDias(int64_t z) {
  z += 719468;
  const int64_t era = DividirPiso(z, 146097);
  const int64_t dia_da_era = z - era * 146097;
  const int64_t ano_da_era =
      (dia_da_era - dia_da_era / 1460 + dia_da_era / 36524 - dia_da_era / 146096) / 365;
  const int64_t dia_do_ano = dia_da_era - (365 * ano_da_era + ano_da_era / 4 - ano_da_era / 100);
  const int64_t mp = (5 * dia_do_ano + 2) / 153;
  const int64_t dia = dia_do_ano - (153 * mp + 2) / 5 + 1;
  const int64_t mes = mp < 10 ? mp + 3 : mp - 9;
  return {ano_da_era + era * 400 + (mes <= 2), mes, dia};
}

bool AnoBissexto(int64_t a) { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

int64_t DiasDoMes(int64_t a, int64_t m) {
  static constexpr int64_t dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && AnoBissexto(a) ? 29 : dias[m - 1];
}

// A cursor over the text; numbers saturate so that long digit runs stay out of range, not wrap.
struct TLeitor {
  std::string_view texto;
  size_t pos = 0;

  bool Fim() const { return pos == texto.size(); }
  bool Consumir(char c) {
    if (pos < texto.size() && texto[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  std::optional<int64_t> Numero() {
    const size_t inicio = pos;
    int64_t valor = 0;
    while (pos < texto.size() && texto[pos] >= '0' && texto[pos] <= '9') {
      // Growth stops once the value reaches 1'000'000, so it stays below 10'000'000, while the
      // cursor still passes the whole run of digits.
      if (valor < 1'000'000) valor = valor * 10 + (texto[pos] - '0');
      ++pos;
    }
    if (pos == inicio) return std::nullopt;
    return valor;
  }
};

// The time from the cursor to the end of the text, or nothing.
std::optional<TDateTime> HoraAteOFim(TLeitor& leitor) {
  const auto h = leitor.Numero();
  if (!h || !leitor.Consumir(':')) return std::nullopt;
  const auto m = leitor.Numero();
  if (!m) return std::nullopt;
  int64_t s = 0;
  if (leitor.Consumir(':')) {
    const auto seg = leitor.Numero();
    if (!seg) return std::nullopt;
    s = *seg;
  }
  if (!leitor.Fim() || *h > 23 || *m > 59 || s > 59) return std::nullopt;
  const int64_t ms = *h * 3'600'000 + *m * 60'000 + s * 1'000;
  // Adding up whole milliseconds first leaves a single rounding: 6:00 is 21600000 / 86400000 =
  // 0.25.
  return static_cast<double>(ms) / static_cast<double>(MilissegundosPorDia);
}

std::optional<TDateTime> DataHora(std::string_view texto) {
  TLeitor leitor{texto};
  const auto dia = leitor.Numero();
  if (!dia || !leitor.Consumir('/')) {
    // No date at the start: a fresh cursor rereads the text as a time, since the first one has
    // already passed the 8 of '8:30'.
    TLeitor hora{texto};
    return HoraAteOFim(hora);
  }
  const auto mes = leitor.Numero();
  if (!mes || !leitor.Consumir('/')) {
    TLeitor hora{texto};
    return HoraAteOFim(hora);
  }
  const auto ano = leitor.Numero();
  if (!ano) {
    TLeitor hora{texto};
    return HoraAteOFim(hora);
  }
  // The month is checked before DiasDoMes, which indexes its table by it.
  if (*ano < 1 || *ano > 9999 || *mes < 1 || *mes > 12 || *dia < 1 || *dia > DiasDoMes(*ano, *mes))
    return std::nullopt;
  const double dias = static_cast<double>(DiasDoCivil(*ano, *mes, *dia) + DiasAteEpoca);
  if (leitor.Fim()) return dias;
  if (!leitor.Consumir(' ')) return std::nullopt;
  while (leitor.Consumir(' ')) {
  }
  const auto hora = HoraAteOFim(leitor);
  if (!hora) return std::nullopt;
  // Added also before day 0: 29/12/1899 06:00 is -1 + 0.25 = -0.75, which FormatarDataHora and
  // DecodificarHora bring back to 06:00.
  return dias + *hora;
}

void DoisDigitos(std::string& saida, int64_t n) {
  saida += static_cast<char>('0' + n / 10 % 10);
  saida += static_cast<char>('0' + n % 10);
}

char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Case is folded in padrao alone, so campo must be given in capitals.
bool Campo(std::string_view padrao, size_t i, std::string_view campo) {
  if (padrao.size() - i < campo.size()) return false;
  for (size_t k = 0; k < campo.size(); ++k)
    if (Maiuscula(padrao[i + k]) != campo[k]) return false;
  return true;
}

}  // namespace

int64_t MilissegundosLento(double x) {
  double r = std::floor(x);
  const double resto = x - r;
  // Ties go to the even neighbour: 2.5 stays 2, 3.5 becomes 4, and -2.5, floored to -3, becomes
  // -2.
  if (resto > 0.5 || (resto == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return static_cast<int64_t>(r);
}

TDateTime LerDataHora(std::string_view texto) {
  if (const auto valor = DataHora(texto)) return *valor;
  throw EConversao("'" + std::string(texto) + "' is not a valid date and time");
}

TDateTime LerHora(std::string_view texto) {
  TLeitor leitor{texto};
  if (const auto valor = HoraAteOFim(leitor)) return *valor;
  throw EConversao("'" + std::string(texto) + "' is not a valid time");
}

std::string FormatarDataHora(TDateTime valor, std::string_view padrao) {
  const int64_t ms = Milissegundos(valor);
  const int64_t dia = DividirPiso(ms, MilissegundosPorDia);
  const int64_t hora_do_dia = ms - dia * MilissegundosPorDia;
  const TCivil civil = CivilDosDias(dia - DiasAteEpoca);

  std::string saida;
  bool apos_hora = false;
  for (size_t i = 0; i < padrao.size();) {
    if (Campo(padrao, i, "DD")) {
      DoisDigitos(saida, civil.Dia);
      apos_hora = false;
      i += 2;
    } else if (Campo(padrao, i, "MM")) {
      // Literal characters leave apos_hora set, so in 'HH:mm' the field after ':' is the minute;
      // without an HH just before, MM is the month.
      DoisDigitos(saida, apos_hora ? hora_do_dia / 60'000 % 60 : civil.Mes);
      apos_hora = false;
      i += 2;
    } else if (Campo(padrao, i, "YYYY")) {
      DoisDigitos(saida, civil.Ano / 100);
      DoisDigitos(saida, civil.Ano % 100);
      apos_hora = false;
      i += 4;
    } else if (Campo(padrao, i, "HH")) {
      DoisDigitos(saida, hora_do_dia / 3'600'000);
      apos_hora = true;
      i += 2;
    } else {
      saida += padrao[i];
      ++i;
    }
  }
  return saida;
}

THoraMinuto DecodificarHora(TDateTime valor) {
  const int64_t ms = Milissegundos(valor);
  const int64_t t = ms - DividirPiso(ms, MilissegundosPorDia) * MilissegundosPorDia;
  return {static_cast<uint16_t>(t / 3'600'000), static_cast<uint16_t>(t / 60'000 % 60)};
}

std::string TextoDeInteiro(int32_t n) {
  // The longest int32_t text has 11 characters, so to_chars has room.
  char texto[16];
  const auto fim = std::to_chars(texto, texto + sizeof texto, n).ptr;
  return std::string(texto, fim);
}

}  // namespace vorel
