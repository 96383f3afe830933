#pragma once
// Packs 32-bit pixels into a bottom-up DIB of a chosen bit count.
#include <cstdint>
#include <vector>

#include "document/dib_header.h"

namespace vel {

// Pixels as 0xAARRGGBB, the top row first; `rowPixels` is the distance
// between rows in pixels.
struct BitmapPixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowPixels = 0;
  const uint32_t* pixels = nullptr;
};

// The default palette of the display: its twenty fixed colours (0xRRGGBB).
const std::vector<uint32_t>& DefaultPalette();

// A packed DIB of the bitmap: header (40 bytes, height positive), colour
// table and rows. Bit count 0 keeps the bitmap's 32 bits. At 8 bits or fewer
// the table holds the first 2^bits colours of the palette (the default one
// when null; entries beyond it are zero) and each pixel takes the nearest of
// them; 16 bits are 5-5-5. `headerSize`, when given, receives the bytes before
// the rows. Throws OsError (87) for an unusable bitmap or bit count.
DibBlock CreateDibFromBitmap(const BitmapPixels& bitmap, int32_t bitCount,
                             const std::vector<uint32_t>* palette, int32_t* headerSize);

}  // namespace vel
