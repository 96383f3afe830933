#pragma once
// Packed device-independent bitmaps: a BITMAPINFOHEADER (40 bytes, little-
// endian), its colour table and the pixel rows, each row padded to 4 bytes.
// A positive height stores the bottom row first, a negative one the top row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/status.h"

namespace vel {

// A packed DIB in one block of memory; empty means no block.
using DibBlock = std::vector<uint8_t>;

inline constexpr int32_t kDibHeaderSize = 40;
inline constexpr uint32_t kDibCompressionRgb = 0;
inline constexpr uint32_t kDibCompressionBitFields = 3;
// Pictures larger than this are refused: they could never be shown, and a
// few bytes of a 1-bit DIB must not turn into gigabytes of pixels.
inline constexpr int32_t kMaxDibDimension = 32767;
inline constexpr int64_t kMaxDibPixels = int64_t{1} << 26;

struct BITMAPINFOHEADER {
  uint32_t biSize = kDibHeaderSize;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = kDibCompressionRgb;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// False when fewer than 40 bytes are given.
bool ReadDibHeader(const uint8_t* data, size_t size, BITMAPINFOHEADER* header);
// Writes the 40 header bytes.
void WriteDibHeader(const BITMAPINFOHEADER& header, uint8_t* out);

// The header arithmetic. Results are 64-bit so that no header can overflow
// them; -1 stands for a value too large to mean anything.
int32_t DibWidth(const BITMAPINFOHEADER& header);
int64_t DibHeight(const BITMAPINFOHEADER& header);
int64_t DibBitCount(const BITMAPINFOHEADER& header);
int64_t DibRowStride(const BITMAPINFOHEADER& header, int64_t bitCount);
int64_t DibPaletteEntries(int64_t bitCount);
int64_t DibColorCount(const BITMAPINFOHEADER& header);
int64_t DibSize(const BITMAPINFOHEADER& header);

// Where everything lies in a packed DIB that passed DescribeDib.
struct DibLayout {
  BITMAPINFOHEADER header;
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  int32_t bitCount = 0;
  bool topDown = false;
  int32_t colorCount = 0;         // colour table entries
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue of 16- and 32-bit pixels
  size_t paletteOffset = 0;
  size_t bitsOffset = 0;  // first stored row
  size_t stride = 0;
  size_t totalSize = 0;  // header, masks, table and rows
};

// Checks a packed DIB against the bytes present: header size, planes, bit
// count (1, 4, 8, 16, 24, 32), compression (none, or bit fields for 16 and
// 32 bits), dimensions, colour table and rows. 0, or kStatusMalformed.
Status DescribeDib(const uint8_t* data, size_t size, DibLayout* layout);
inline Status DescribeDib(const DibBlock& block, DibLayout* layout) {
  return DescribeDib(block.data(), block.size(), layout);
}

// Byte offset of row y, counted from the top of the picture.
size_t DibRowOffset(const DibLayout& layout, int32_t y);
// Colour table entry as 0xFFRRGGBB; opaque black beyond the table.
uint32_t DibPaletteColor(const uint8_t* data, const DibLayout& layout, int64_t index);
// Pixel (x, y from the top left) as 0xFFRRGGBB; 0 outside the picture.
uint32_t DibPixel(const uint8_t* data, const DibLayout& layout, int32_t x, int32_t y);

}  // namespace vel
