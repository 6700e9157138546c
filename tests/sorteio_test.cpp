/*
 * Pins the random draws to the standard mt19937 stream, so that a seed gives the same values each
 * time. A short draw, a ranged draw and a fraction each take one generator output; a range of zero
 * takes none. The generator is shared state, so each test seeds it first.
 */
#include "common/sorteio.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vorel {
namespace {

TEST(Sorteio, DrawsFromTheShiftedMersenneTwister) {
  Semear(7);
  std::mt19937 referencia(7);
  EXPECT_EQ(SortearCurto(), static_cast<int32_t>(referencia() >> 17));
  EXPECT_EQ(Sortear(1400), static_cast<int32_t>((referencia() >> 1) % 1400));
  EXPECT_EQ(SortearFracao(), static_cast<double>(referencia() >> 17) / 32767);
}

TEST(Sorteio, ZeroRangeDrawsNothing) {
  Semear(3);
  const int32_t primeiro = Sortear(1000);
  Semear(3);
  EXPECT_EQ(Sortear(0), 0);
  EXPECT_EQ(Sortear(1000), primeiro);
}

TEST(Sorteio, ReseedingRepeatsTheInterleavedSequence) {
  const auto sequencia = [] {
    Semear(0);
    std::vector<double> v;
    for (int i = 0; i < 50; ++i) {
      v.push_back(SortearCurto());
      v.push_back(Sortear(100));
      v.push_back(SortearFracao());
    }
    return v;
  };
  EXPECT_EQ(sequencia(), sequencia());
}

TEST(Sorteio, NarrowDrawsSpanBothEnds) {
  Semear(0);
  bool zero = false, topo = false;
  // Each end has one chance in 32768 per draw, about 61 expected hits in two million.
  for (int i = 0; i < 2'000'000 && !(zero && topo); ++i) {
    const int32_t r = SortearCurto();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    zero = zero || r == 0;
    topo = topo || r == 32767;
  }
  EXPECT_TRUE(zero && topo);
}

TEST(Sorteio, FractionIsExactlyZeroAndOneAtTheEnds) {
  // Find where the stream gives 0 and 32767, then take those draws as fractions.
  for (const int32_t alvo : {0, 32767}) {
    Semear(0);
    int antes = 0;
    while (SortearCurto() != alvo) ++antes;
    // Reseeding and skipping antes draws makes the target output the next one taken.
    Semear(0);
    for (int i = 0; i < antes; ++i) SortearCurto();
    EXPECT_EQ(SortearFracao(), alvo == 0 ? 0.0 : 1.0);
  }
}

}  // namespace
}  // namespace vorel
