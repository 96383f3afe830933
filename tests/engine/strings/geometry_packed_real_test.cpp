#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/strings/packed_real.h"

namespace vel {
namespace {

TEST(GeometryPackedReal, KnownWords) {
  struct Case {
    double value;
    uint32_t word;
  };
  const Case cases[] = {
      {1.0, 0x40800000u},
      {-1.0, 0xC0800000u},
      {2.0, 0x41800000u},
      {0.5, 0x3F800000u},
      {3.0, 0x41C00000u},
      {std::ldexp(1.0, 63), 0x7F800000u},   // exponent 127, still exact
      {std::ldexp(1.0, -87), 0x00000001u},  // smallest step
      {0.0, 0x00000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackReal32(c.value), c.word) << c.value;
    EXPECT_EQ(UnpackReal32(c.word), c.value) << std::hex << c.word;
  }
  EXPECT_EQ(PackReal32(-0.0), 0u);
}

TEST(GeometryPackedReal, LargeMagnitudesSaturate) {
  EXPECT_EQ((PackReal32(std::ldexp(1.0, 63)) >> 24) & 0x7F, 127u);
  EXPECT_EQ(PackReal32(std::ldexp(1.0, 64)), 0x7FFFFFFFu);
  EXPECT_EQ(PackReal32(-std::ldexp(1.0, 64)), 0xFFFFFFFFu);
  EXPECT_EQ(PackReal32(1e300), 0x7FFFFFFFu);
  EXPECT_EQ(PackReal32(HUGE_VAL), 0x7FFFFFFFu);
  EXPECT_EQ(PackReal32(-HUGE_VAL), 0xFFFFFFFFu);
  EXPECT_EQ(PackReal32(std::nan("")), 0u);
  // Just below 2^64 rounding would carry past the largest word; it stays
  // the largest word, for both signs.
  const double nearTop = std::ldexp(1.0, 64) - std::ldexp(1.0, 39);
  EXPECT_EQ(PackReal32(nearTop), 0x7FFFFFFFu);
  EXPECT_EQ(PackReal32(-nearTop), 0xFFFFFFFFu);
  EXPECT_EQ(UnpackReal32(0x7FFFFFFFu), std::ldexp(double(0xFFFFFF), 40));
}

TEST(GeometryPackedReal, RoundsHalfUpAndCarriesIntoTheExponent) {
  EXPECT_EQ(PackReal32(1.0 + std::ldexp(1.0, -24)), 0x40800001u);  // half a step: up
  EXPECT_EQ(PackReal32(1.0 + std::ldexp(1.0, -25)), 0x40800000u);  // a quarter: down
  EXPECT_EQ(PackReal32(2.0 - std::ldexp(1.0, -25)), 0x41800000u);  // carry makes 2
  EXPECT_EQ(PackReal32(-(2.0 - std::ldexp(1.0, -25))), 0xC1800000u);
  EXPECT_EQ(PackReal32(std::ldexp(1.0, -88)), 0x00000001u);  // rounds up to the step
  EXPECT_EQ(PackReal32(std::ldexp(1.0, -89)), 0x00000000u);
}

TEST(GeometryPackedReal, RoundTrips) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<uint32_t> mantissa(0x800000u, 0xFFFFFFu);
  std::uniform_int_distribution<uint32_t> exponent(1, 127);
  for (int i = 0; i < 2000; ++i) {
    // Every normalised word (top mantissa bit set) survives unpack + pack.
    const uint32_t word = (i & 1 ? 0x80000000u : 0u) | (exponent(random) << 24) | mantissa(random);
    EXPECT_EQ(PackReal32(UnpackReal32(word)), word) << std::hex << word;
  }
  for (uint32_t m : {1u, 2u, 0x123456u & 0x7FFFFFu, 0x7FFFFFu}) {
    EXPECT_EQ(PackReal32(UnpackReal32(m)), m);  // exponent 0: unnormalised
  }
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-60, 60);
  for (int i = 0; i < 2000; ++i) {
    // One draw after the other: the order of a call's arguments is the
    // compiler's choice, and the cases must not depend on it.
    const int power = scale(random);
    const double x = std::ldexp(unit(random), power);
    const double back = UnpackReal32(PackReal32(x));
    EXPECT_LE(std::fabs(back - x), std::fabs(x) * std::ldexp(1.0, -24)) << x;
  }
}

}  // namespace
}  // namespace vel
