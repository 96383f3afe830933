#pragma once
// Byte-to-UTF-16 tables of the 8-bit Mac code pages that ICU lacks.
#include <cstdint>

namespace vel {

// The 128 characters of bytes 0x80-0xFF, or null when the code page has no
// table here. Bytes below 0x80 are ASCII.
const char16_t* MacCodePageHighHalf(uint32_t codePage);

}  // namespace vel
