/*
 * Checks the conversions between text and date-times held as doubles, where the whole part counts
 * days from 30/12/1899 and the fraction is the time of day. Reading is compared exactly, with no
 * tolerance, and refusals by their full message. The later tests cover the way back, where values
 * are first rounded to whole milliseconds and then split, so that a time a hair below a minute or
 * midnight counts as having reached it.
 */
#include "common/datahora.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "common/erro.h"

namespace vorel {
namespace {

constexpr double Minuto = 1.0 / 1440;
constexpr double Ms = 1.0 / 86'400'000;

TEST(LerDataHora, ReadsDayBeforeMonthAndTimes) {
  struct Caso {
    const char* texto;
    double esperado;
  };
  // 04/01 is three days after 01/01, so the day is read first. Day 61 for 01/03/1900 holds only if
  // February 1900 has 28 days. A time without a date gives the bare fraction.
  const Caso casos[] = {
      {.texto = "01/01/2006 08:00", .esperado = 38718 + 8.0 / 24},
      {.texto = "04/01/2006 08:00", .esperado = 38721 + 8.0 / 24},
      {.texto = "13/01/2006 08:15", .esperado = 38730 + 495.0 / 1440},
      {.texto = "01/01/2006 08:0", .esperado = 38718 + 8.0 / 24},
      {.texto = "30/12/1899", .esperado = 0},
      {.texto = "29/02/2000 00:00", .esperado = 36585},
      {.texto = "01/03/1900", .esperado = 61},
      {.texto = "0:5", .esperado = 5.0 / 1440},
      {.texto = "2:29", .esperado = 149.0 / 1440},
      {.texto = "01/01/2006   23:59:59", .esperado = 38718 + 86399.0 / 86400},
  };
  for (const auto& c : casos) EXPECT_EQ(LerDataHora(c.texto), c.esperado) << c.texto;
}

TEST(LerDataHora, IgnoresTheLocale) {
  const char* antes = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the text behind the returned pointer, so it is copied
  // before the locale changes.
  const std::string salvo = antes ? antes : "C";
  // Where the Brazilian locale is not installed, the environment's own is used instead.
  if (std::setlocale(LC_ALL, "pt_BR.UTF-8") == nullptr) std::setlocale(LC_ALL, "");
  EXPECT_EQ(LerDataHora("04/01/2006 08:00"), 38721 + 8.0 / 24);
  EXPECT_EQ(FormatarDataHora(38721 + 8.0 / 24, "DD/MM/YYYY HH:mm"), "04/01/2006 08:00");
  // The locale belongs to the whole process and would otherwise leak into later tests.
  std::setlocale(LC_ALL, salvo.c_str());
}

TEST(LerHora, ReadsHoursMinutesSeconds) {
  EXPECT_EQ(LerHora("09:01"), 541.0 / 1440);
  EXPECT_EQ(LerHora("12:01"), 721.0 / 1440);
  EXPECT_EQ(LerHora("08:0"), LerHora("08:00"));
  EXPECT_EQ(LerHora("10:15:59"), (10 * 3600 + 15 * 60 + 59) / 86400.0);
}

TEST(Conversao, RejectsWithTheExactMessages) {
  struct Caso {
    const char* texto;
    bool data;
  };
  // The flag picks the reader and the wording. A date followed by a bare space is refused,
  // although several spaces before a time are accepted. LerHora needs at least hours and minutes
  // and takes neither a leading space nor a date.
  const Caso casos[] = {
      {"24:0", true},
      {"31/02/2006 08:00", true},
      {"01/13/2006", true},
      {"01/01/2006 08:60", true},
      {"01/01/2006 08:00x", true},
      {"01/01/2006 ", true},
      {"00/01/2006", true},
      {"01/01/10000", true},
      {"", true},
      {"1:2:3:4", true},
      {"99999999999999999999:0", true},
      {"24:00", false},
      {"12:60", false},
      {"12", false},
      {"12:00:60", false},
      {" 12:00", false},
      {"01/01/2006 08:00", false},
  };
  for (const auto& c : casos) {
    const std::string esperado =
        Formatar("'%s' is not a valid %s", c.texto, c.data ? "date and time" : "time");
    try {
      if (c.data)
        LerDataHora(c.texto);
      else
        LerHora(c.texto);
      ADD_FAILURE() << "aceitou " << c.texto;
    } catch (const EConversao& e) {
      EXPECT_EQ(e.what(), esperado);
    }
  }
}

TEST(Milissegundos, RoundsHalfwayToEven) {
  // Ties go to the even neighbour: 0.5 gives 0, and both 1.5 and 2.5 give 2, where rounding halves
  // up would give 1, 2 and 3.
  EXPECT_EQ(Milissegundos(0.5 * Ms), 0);
  EXPECT_EQ(Milissegundos(1.5 * Ms), 2);
  EXPECT_EQ(Milissegundos(2.5 * Ms), 2);
  EXPECT_EQ(Milissegundos(0.6 * Ms), 1);
  EXPECT_EQ(Milissegundos(38718 + 8.0 / 24), 38718LL * 86'400'000 + 8 * 3'600'000);
}

TEST(FormatarDataHora, UsesTheMillisecondGrid) {
  // 0.4 ms short of 08:45 (525 minutes) rounds up to it; cutting would show 08:44. The value
  // before midnight likewise moves on to the next date.
  const double quase_0845 = 38718 + 525 * Minuto - 0.4 * Ms;
  const double quase_meia_noite = 38719 - 0.4 * Ms;
  struct Caso {
    double valor;
    const char* padrao;
    const char* esperado;
  };
  const Caso casos[] = {
      {quase_0845, "HH:mm", "08:45"},
      {quase_0845, "DD/MM/YYYY HH:mm", "01/01/2006 08:45"},
      {quase_meia_noite, "DD/MM/YYYY HH:", "02/01/2006 00:"},
      {1.5 / 24 - 1e-12, "HH:mm", "01:30"},
      {25.0 / 24, "HH:mm", "01:00"},
      {0, "HH:mm", "00:00"},
      {38718 + 8.0 / 24, "dd/mm/yyyy hh:mm", "01/01/2006 08:00"},
      {LerDataHora("31/12/0001 23:59"), "DD/MM/YYYY HH:mm", "31/12/0001 23:59"},
      {LerDataHora("31/12/9999 23:59"), "DD/MM/YYYY HH:mm", "31/12/9999 23:59"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(FormatarDataHora(c.valor, c.padrao), c.esperado) << c.esperado;
}

TEST(DecodificarHora, TakesTheRoundedCount) {
  const auto h = DecodificarHora(38718 + 525 * Minuto - 0.4 * Ms);
  EXPECT_EQ(h.Hora, 8);
  EXPECT_EQ(h.Minuto, 45);
  const auto meia_noite = DecodificarHora(38719 - 0.4 * Ms);
  EXPECT_EQ(meia_noite.Hora, 0);
  EXPECT_EQ(meia_noite.Minuto, 0);
  // 25 hours are one day and one hour; the day is not part of the result.
  const auto vinte_e_cinco = DecodificarHora(25.0 / 24);
  EXPECT_EQ(vinte_e_cinco.Hora, 1);
  EXPECT_EQ(vinte_e_cinco.Minuto, 0);
}

TEST(MinutosDoIntervalo, CountsWholeDaysFromTheSameCount) {
  // Rounded to 86,400,000 ms this is one day and no minutes. Taking the day from the unrounded
  // double, and the time from the rounded count, would give 0.
  EXPECT_EQ(MinutosDoIntervalo(std::nextafter(1.0, 0.0)), 1440);
  EXPECT_EQ(MinutosDoIntervalo(1 + 90 * Minuto), 1530);
  EXPECT_EQ(MinutosDoIntervalo(630 * Minuto), 630);
  // Seconds are dropped, not rounded: 59.9 of them make no minute.
  EXPECT_EQ(MinutosDoIntervalo(59.9 / 86400), 0);
}

TEST(TextoDeInteiro, PlainDecimal) {
  EXPECT_EQ(TextoDeInteiro(0), "0");
  EXPECT_EQ(TextoDeInteiro(5), "5");
  EXPECT_EQ(TextoDeInteiro(45), "45");
  // The largest 32-bit signed value comes out whole, without grouping.
  EXPECT_EQ(TextoDeInteiro(2147483647), "2147483647");
}

}  // namespace
}  // namespace vorel
