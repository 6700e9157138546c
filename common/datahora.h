// Date-time values and their text forms. A TDateTime counts days from 30/12/1899 (day 0); its
// fraction is the time of day. Durations use the same scale. Reading and formatting never look
// at the locale: day before month, '/' in dates, ':' in times, four-digit years.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorel {

using TDateTime = double;

// The double nearest to 1/24; adding it moves an instant one hour on.
inline constexpr TDateTime UmaHora = 0.041666666666666664;

inline constexpr int64_t MilissegundosPorDia = 86'400'000;

struct THoraMinuto {
  uint16_t Hora;
  uint16_t Minuto;
};

// Milissegundos for negative or huge counts (x is already in milliseconds).
int64_t MilissegundosLento(double x);

// The value on the millisecond grid: valor * 86 400 000 rounded to nearest, ties to even.
// Decoding and formatting both start from this count, so a value a hair below a minute, an
// hour or midnight reads as the following one everywhere alike.
inline int64_t Milissegundos(TDateTime valor) {
  const double x = valor * static_cast<double>(MilissegundosPorDia);
  // Below 2^52, adding 2^52 leaves no fraction bits, so the sum is x rounded to nearest with
  // ties to even (the default rounding mode, never changed here) and the difference is exact.
  // Columns price millions of spans: this stays inline and free of library calls.
  constexpr double DoisA52 = 4'503'599'627'370'496.0;
  if (x >= 0 && x < DoisA52) return static_cast<int64_t>((x + DoisA52) - DoisA52);
  return MilissegundosLento(x);
}

// "D/M/Y" optionally followed by blanks and a time, or a time alone.
// Throws EConversao "'<texto>' is not a valid date and time".
TDateTime LerDataHora(std::string_view texto);

// "H:M" or "H:M:S" (hours 0-23, minutes and seconds 0-59), as a fraction of a day.
// Throws EConversao "'<texto>' is not a valid time".
TDateTime LerHora(std::string_view texto);

// Fields DD, MM (month, or minute right after HH), YYYY and HH, case-insensitive; any other
// character is written as it stands. Supports the patterns "HH:mm", "DD/MM/YYYY HH:mm" and
// "DD/MM/YYYY HH:".
std::string FormatarDataHora(TDateTime valor, std::string_view padrao);

// Hour and minute of the time of day; whole days are dropped (25 hours decode as 01:00).
THoraMinuto DecodificarHora(TDateTime valor);

// Whole minutes of a span: whole days, hours and minutes all taken from one rounded count, so
// a span a hair below a whole number of days counts those days in full.
inline int32_t MinutosDoIntervalo(TDateTime intervalo) {
  const int64_t ms = Milissegundos(intervalo);
  // 1440 per day + 60 per hour + the minute is the floor of the count in minutes.
  return static_cast<int32_t>(ms >= 0 ? ms / 60'000 : -((-ms + 59'999) / 60'000));
}

// Decimal digits of n (n >= 0), no sign, no leading zeros.
std::string TextoDeInteiro(int32_t n);

}  // namespace vorel
