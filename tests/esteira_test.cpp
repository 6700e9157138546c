/*
 * Exercises TEsteira as a pipe of bytes: the producer reserves room, writes into it and advances
 * by what it wrote, and the consumer receives blocks. Concluir hands over the last partial block,
 * so the tests compare the full text after it.
 */
#include "esteira.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace vorel {
namespace {

TEST(Esteira, ConsumesEveryByteInOrderAcrossBlocks) {
  std::string consumido;
  TEsteira esteira(64, [&](std::string_view bloco) { consumido += bloco; });
  std::string esperado;
  for (int i = 0; i < 5000; ++i) {
    const std::string parte = std::to_string(i) + ",";
    parte.copy(esteira.Reservar(parte.size()), parte.size());
    esteira.Avancar(parte.size());
    esperado += parte;
  }
  esteira.Concluir();
  EXPECT_EQ(consumido, esperado);
}

TEST(Esteira, FailureOfTheConsumerReachesTheProducer) {
  int blocos = 0;
  TEsteira esteira(16, [&](std::string_view) {
    if (++blocos == 2) throw std::runtime_error("disco cheio");
  });
  // The producer sends 800 bytes, but the consumer throws on its second block of 16. Whichever
  // call rethrows, the lambda covers it.
  const auto encher = [&] {
    for (int i = 0; i < 100; ++i) {
      std::memset(esteira.Reservar(8), 'x', 8);
      esteira.Avancar(8);
    }
    esteira.Concluir();
  };
  EXPECT_THROW(encher(), std::runtime_error);
  EXPECT_THROW(esteira.Concluir(), std::runtime_error) << "the failure stays";
}

TEST(Esteira, WithoutWorkerConsumesOnTheCaller) {
  std::string consumido;
  TEsteira esteira(8, [&](std::string_view bloco) { consumido += bloco; }, false);
  // 6 + 6 bytes exceed the block of 8, so the second reservation must flush the first six.
  std::memcpy(esteira.Reservar(6), "abcdef", 6);
  esteira.Avancar(6);
  std::memcpy(esteira.Reservar(6), "ghijkl", 6);  // hands the first block over
  esteira.Avancar(6);
  EXPECT_EQ(consumido, "abcdef");
  esteira.Concluir();
  EXPECT_EQ(consumido, "abcdefghijkl");
}

}  // namespace
}  // namespace vorel
