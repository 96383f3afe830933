#pragma once
// The packed 32-bit real of older documents: bit 31 sign, bits 24..30 an
// exponent e, bits 0..23 an unsigned integer m; value = m * 2^(e - 87).
#include <cstdint>

namespace vel {

double UnpackReal32(uint32_t word);
// Rounds to the nearest packable value; magnitudes of 2^64 and more (and
// infinities) saturate to 0x7FFFFFFF or 0xFFFFFFFF; NaN packs as 0.
uint32_t PackReal32(double x);

}  // namespace vel
