/*
 * Converts between double and a packed real whose top mantissa bit is stored, not implied. Packing
 * scales the magnitude into the range 1 to 2, peels off 24 bits and rounds on what remains.
 */
#include "engine/strings/packed_real.h"

#include <cmath>

namespace vel {
namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kMantissaMask = 0x00FFFFFFu;
constexpr uint32_t kMantissaTopBit = 0x00800000u;
constexpr uint32_t kLargestMagnitude = 0x7FFFFFFFu;
constexpr int32_t kExponentBias = 87;
constexpr uint32_t kMaxExponent = 127;

}  // namespace

double UnpackReal32(uint32_t word) {
  const auto exponent = static_cast<int32_t>((word >> 24) & 0x7Fu);
  const double value =
      std::ldexp(static_cast<double>(word & kMantissaMask), exponent - kExponentBias);
  return (word & kSignBit) ? -value : value;
}

uint32_t PackReal32(double x) {
  if (x == 0.0 || std::isnan(x)) return 0;
  const uint32_t sign = x < 0.0 ? kSignBit : 0u;
  // Exponent 64 belongs to magnitudes from 1 up to 2: 1.0 packs as 0x40800000, which unpacks as
  // 2^23 * 2^(64 - 87) = 1.
  uint32_t exponent = 64;
  double d = std::fabs(x);
  while (d >= 2.0) {
    if (exponent == kMaxExponent) return sign | kLargestMagnitude;
    d *= 0.5;
    ++exponent;
  }
  // Stopping at exponent 0 lets tiny values keep leading zero bits and fade to 0.
  while (d < 1.0 && exponent > 0) {
    d *= 2.0;
    --exponent;
  }
  uint32_t mantissa = 0;
  for (int bit = 0; bit < 24; ++bit) {
    mantissa <<= 1;
    if (d >= 1.0) {
      mantissa |= 1;
      d -= 1.0;
    }
    d *= 2.0;
  }
  uint32_t word = sign | (exponent << 24) | mantissa;
  // Round half up, except at the largest magnitude, where the carry would
  // run into the sign bit (or past it).
  if (d >= 1.0 && (word & ~kSignBit) != kLargestMagnitude) {
    ++word;
    // A mantissa of all ones has carried into the exponent and become 0; the top bit restores the
    // value.
    if ((word & kMantissaMask) == 0) word |= kMantissaTopBit;
  }
  return word;
}

}  // namespace vel
