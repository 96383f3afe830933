/*
 * Converts 32-bit pixels into a packed DIB: header, colour table for depths up to 8 bits, then the
 * rows from bottom to top. CreateDibFromBitmap checks its input and sizes the whole block first,
 * then fills it in place. Indexed depths map each pixel to the closest table entry through
 * NearestEntry, while the deeper ones store the colour channels directly. Invalid arguments end in
 * an OsError.
 */
#include "document/dib_from_bitmap.h"

#include <algorithm>

#include "document/byte_sink.h"
#include "engine/base/little_endian.h"

namespace vel {
namespace {

constexpr int32_t kOsErrorInvalidParameter = 87;

// Sum of the squared differences of the three colour bytes; the top byte is ignored. The largest
// result, 3 * 255 * 255 = 195075, fits easily.
int32_t Distance(uint32_t a, uint32_t b) {
  int32_t d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t c =
        static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
    d += c * c;
  }
  return d;
}

int32_t NearestEntry(uint32_t color, const std::vector<uint32_t>& table) {
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (size_t i = 0; i < table.size(); ++i) {
    int32_t d = Distance(color, table[i]);
    // The strict comparison lets the first of several equally close entries win.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

}  // namespace

const std::vector<uint32_t>& DefaultPalette() {
  // Order matters, because a smaller table takes only the first entries. With 16 of them pure
  // white is cut off, and white pixels map to 0xFFFBF0.
  static const std::vector<uint32_t> palette = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                                0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                                                0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                                0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  return palette;
}

DibBlock CreateDibFromBitmap(const BitmapPixels& bitmap, int32_t bitCount,
                             const std::vector<uint32_t>* palette, int32_t* headerSize) {
  if (bitCount == 0) bitCount = 32;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    ThrowOsError(kOsErrorInvalidParameter);
  }
  // The product is taken in 64 bits so that it cannot overflow before the limit is tested.
  if (bitmap.pixels == nullptr || bitmap.width < 1 || bitmap.height < 1 ||
      bitmap.width > kMaxDibDimension || bitmap.height > kMaxDibDimension ||
      int64_t{bitmap.width} * bitmap.height > kMaxDibPixels || bitmap.rowPixels < bitmap.width) {
    ThrowOsError(kOsErrorInvalidParameter);
  }

  BITMAPINFOHEADER header;
  header.biWidth = bitmap.width;
  header.biHeight = bitmap.height;
  header.biBitCount = static_cast<uint16_t>(bitCount);
  int32_t entries = static_cast<int32_t>(DibPaletteEntries(bitCount));
  if (bitCount > 8) entries = 0;
  size_t stride = static_cast<size_t>(DibRowStride(header, bitCount));
  size_t tableOffset = kDibHeaderSize;
  // Each table entry takes 4 bytes, so 256 entries put the pixels 1024 bytes behind the header.
  size_t bitsOffset = tableOffset + 4 * static_cast<size_t>(entries);
  if (headerSize != nullptr) *headerSize = static_cast<int32_t>(bitsOffset);

  // The zero fill is needed: it supplies row padding and unused table entries, and the indexed
  // depths OR their bits into the rows.
  DibBlock block(bitsOffset + stride * static_cast<size_t>(bitmap.height), 0);
  WriteDibHeader(header, block.data());

  std::vector<uint32_t> table;
  if (entries > 0) {
    const std::vector<uint32_t>& source = palette != nullptr ? *palette : DefaultPalette();
    // A longer palette is cut to the depth's entries; with a shorter one, pixels are matched
    // against the given colours only.
    size_t used = std::min(source.size(), static_cast<size_t>(entries));
    table.assign(source.begin(), source.begin() + static_cast<ptrdiff_t>(used));
    for (size_t i = 0; i < used; ++i) {
      le::Put32(block.data() + tableOffset + 4 * i, table[i] & 0xFFFFFFu);
    }
    // An empty palette leaves one black entry to map every pixel to.
    if (table.empty()) table.push_back(0);
  }

  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint32_t* src = bitmap.pixels + static_cast<size_t>(y) * bitmap.rowPixels;
    // The first source row goes last: with height 3, y = 0 lands in stored row 2.
    uint8_t* row = block.data() + bitsOffset + static_cast<size_t>(bitmap.height - 1 - y) * stride;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      uint32_t c = src[x];
      uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8),
              b = static_cast<uint8_t>(c);
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          uint32_t index = static_cast<uint32_t>(NearestEntry(c & 0xFFFFFF, table));
          int32_t perByte = 8 / bitCount;
          // The leftmost pixel takes the highest bits. At 1 bit, x = 10 goes to byte 1 with shift
          // 5; at 4 bits, even x takes the upper half.
          int32_t shift = (perByte - 1 - x % perByte) * bitCount;
          row[x / perByte] |= static_cast<uint8_t>(index << shift);
          break;
        }
        case 16: {
          // Five bits per channel with the top bit clear: 0xFF8040 gives 31, 16 and 8, stored as
          // 0x7E08.
          uint32_t v = ((r >> 3u) << 10) | ((g >> 3u) << 5) | (b >> 3u);
          le::Put16(row + 2 * x, static_cast<uint16_t>(v));
          break;
        }
        case 24:
          row[3 * x] = b;
          row[3 * x + 1] = g;
          row[3 * x + 2] = r;
          break;
        // At 32 bits the fourth byte stays 0, so the source's top byte is not carried over.
        default:
          row[4 * x] = b;
          row[4 * x + 1] = g;
          row[4 * x + 2] = r;
          break;
      }
    }
  }
  return block;
}

}  // namespace vel
