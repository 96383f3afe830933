#pragma once
// Where the pixel rows of a packed device-independent bitmap start: after
// its header, its colour table and, for bit-field bitmaps, the three
// colour masks.
#include <cstddef>
#include <cstdint>

namespace vel {

// The byte offset of the pixel bits within the packed bitmap, or -1 when
// the header cannot be read or the offset lies beyond `size`.
int64_t DibBitsOffset(const uint8_t* dib, size_t size);
// The address of the pixel bits, or null (as DibBitsOffset).
const uint8_t* GetDibBits(const uint8_t* dib, size_t size);

}  // namespace vel
