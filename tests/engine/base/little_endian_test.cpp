// The one little-endian reader and writer: known byte patterns, signed and
// floating values, unaligned places, and the same answers at compile time.
#include "engine/base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace vel {
namespace {

// Each byte equals its own index, so a value read at offset n names the bytes it took and their
// order. The ninth byte lets a 64-bit read start at offset 1.
constexpr std::array<uint8_t, 9> kBytes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(LittleEndian, ReadsTheLowByteFirstAtAnyOffset) {
  EXPECT_EQ(le::Get16(kBytes.data() + 1), 0x0201u);
  EXPECT_EQ(le::Get32(kBytes.data() + 1), 0x04030201u);
  EXPECT_EQ(le::Get64(kBytes.data() + 1), 0x0807060504030201u);
  // The first two bytes alone are 0xFFFE, which is -2 in 16 bits, so one array serves both widths.
  const uint8_t negative[] = {0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(le::GetI16(negative), -2);
  EXPECT_EQ(le::GetI32(negative), -2);
}

TEST(LittleEndian, WritesTheLowByteFirstAndTouchesNothingElse) {
  std::array<uint8_t, 12> out{};
  // The filler shows stray writes: eight bytes go to places 1 to 8, so places 0 and 9 to 11 must
  // still hold 0xAA.
  out.fill(0xAA);
  le::Put32(out.data() + 1, 0x04030201u);
  le::Put16(out.data() + 5, 0x0605u);
  le::PutI16(out.data() + 7, -2);
  const std::array<uint8_t, 12> expected = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05,
                                            0x06, 0xFE, 0xFF, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(out, expected);
}

TEST(LittleEndian, FloatingValuesTravelAsTheirIeeeBits) {
  // 1.0 and -2.5 as the bytes a file holds.
  const uint8_t one[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
  const uint8_t minusTwoAndAHalf[] = {0x00, 0x00, 0x20, 0xC0};
  EXPECT_EQ(le::GetDouble(one), 1.0);
  EXPECT_EQ(le::GetFloat(minusTwoAndAHalf), -2.5f);
  for (const double v : {0.0, -0.0, 3.1415926535898, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min()}) {
    uint8_t bytes[9] = {};
    le::PutDouble(bytes + 1, v);
    EXPECT_EQ(le::Get64(bytes + 1), std::bit_cast<uint64_t>(v)) << v;
    // Bits are compared because -0.0 == 0.0 holds, so comparing the values would miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(le::GetDouble(bytes + 1)), std::bit_cast<uint64_t>(v));
  }
  uint8_t f[4];
  le::PutFloat(f, -2.5f);
  EXPECT_EQ(le::Get32(f), le::Get32(minusTwoAndAHalf));
}

// Tables transcribed as bytes can be read while compiling.
constexpr uint32_t RoundTripAtCompileTime() {
  std::array<uint8_t, 8> b{};
  le::Put32(b.data(), 0xDEADBEEFu);
  // -300 is stored as 0xFED4. Read back with its sign it cancels the 300 and the XOR changes
  // nothing; read as unsigned 65236 it would leave 65536 and spoil the result.
  le::PutI16(b.data() + 4, -300);
  return le::Get32(b.data()) ^ static_cast<uint32_t>(le::GetI16(b.data() + 4) + 300);
}
static_assert(RoundTripAtCompileTime() == 0xDEADBEEFu);
static_assert(le::Get16(kBytes.data() + 2) == 0x0302u);
static_assert(le::GetDouble(std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}.data()) == 1.0);

}  // namespace
}  // namespace vel
