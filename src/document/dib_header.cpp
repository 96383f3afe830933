/*
 * Converts BITMAPINFOHEADER fields to and from their little-endian bytes, derives row and table
 * sizes from them, and reads single pixels out of a packed DIB. DescribeDib is the gate: it checks
 * the header against the bytes present and fills a DibLayout with offsets, masks and stride.
 * DibRowOffset, DibPaletteColor and DibPixel then work from that layout and do not look at the
 * block's size again, so they need a layout that DescribeDib filled for the same bytes. Nothing
 * here keeps state between calls.
 */
#include "document/dib_header.h"

#include <bit>

#include "engine/base/little_endian.h"

namespace vel {
namespace {

uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// One channel of a bit-field pixel, scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // A zero mask has no lowest set bit, and max would be 0 in the division below.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint64_t max = mask >> shift;
  uint64_t value = (pixel & mask) >> shift;
  // Adding max / 2 rounds to nearest. For a 5-bit channel of 16 this is (16 * 255 + 15) / 31 =
  // 132, and 31 gives 255. The 64-bit operands keep a mask of many bits from overflowing the
  // product.
  return static_cast<uint32_t>((value * 255 + max / 2) / max);
}

}  // namespace

bool ReadDibHeader(const uint8_t* data, size_t size, BITMAPINFOHEADER* header) {
  // On false *header is left untouched.
  if (data == nullptr || size < static_cast<size_t>(kDibHeaderSize)) return false;
  header->biSize = le::Get32(data);
  header->biWidth = static_cast<int32_t>(le::Get32(data + 4));
  header->biHeight = static_cast<int32_t>(le::Get32(data + 8));
  header->biPlanes = le::Get16(data + 12);
  header->biBitCount = le::Get16(data + 14);
  header->biCompression = le::Get32(data + 16);
  header->biSizeImage = le::Get32(data + 20);
  header->biXPelsPerMeter = static_cast<int32_t>(le::Get32(data + 24));
  header->biYPelsPerMeter = static_cast<int32_t>(le::Get32(data + 28));
  header->biClrUsed = le::Get32(data + 32);
  header->biClrImportant = le::Get32(data + 36);
  return true;
}

void WriteDibHeader(const BITMAPINFOHEADER& h, uint8_t* out) {
  le::Put32(out, h.biSize);
  le::Put32(out + 4, static_cast<uint32_t>(h.biWidth));
  le::Put32(out + 8, static_cast<uint32_t>(h.biHeight));
  le::Put16(out + 12, h.biPlanes);
  le::Put16(out + 14, h.biBitCount);
  le::Put32(out + 16, h.biCompression);
  le::Put32(out + 20, h.biSizeImage);
  le::Put32(out + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  le::Put32(out + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  le::Put32(out + 32, h.biClrUsed);
  le::Put32(out + 36, h.biClrImportant);
}

int32_t DibWidth(const BITMAPINFOHEADER& header) {
  return header.biWidth;
}

int64_t DibHeight(const BITMAPINFOHEADER& header) {
  // Widened before the sign is changed, because the negation of the lowest int32_t does not fit in
  // 32 bits.
  int64_t h = header.biHeight;
  return h < 0 ? -h : h;
}

int64_t DibBitCount(const BITMAPINFOHEADER& header) {
  return int64_t{header.biBitCount} * header.biPlanes;
}

int64_t DibRowStride(const BITMAPINFOHEADER& header, int64_t bitCount) {
  int64_t bits;
  if (__builtin_mul_overflow(int64_t{header.biWidth}, bitCount, &bits)) return -1;
  // Rounds the bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  return (bits + 31) / 32 * 4;
}

int64_t DibPaletteEntries(int64_t bitCount) {
  return bitCount <= 8 && bitCount >= 0 ? int64_t{1} << bitCount : 0;
}

int64_t DibColorCount(const BITMAPINFOHEADER& header) {
  // A nonzero biClrUsed wins over the bit count, so a 4-bit picture may carry fewer than 16
  // entries.
  if (header.biClrUsed != 0) return header.biClrUsed;
  return DibPaletteEntries(DibBitCount(header));
}

int64_t DibSize(const BITMAPINFOHEADER& header) {
  int64_t stride = DibRowStride(header, DibBitCount(header));
  int64_t image;
  // The stride is tested first so that its -1 is not multiplied into a plausible size.
  if (stride < 0 || __builtin_mul_overflow(stride, DibHeight(header), &image)) return -1;
  return kDibHeaderSize + 4 * DibColorCount(header) + image;
}

Status DescribeDib(const uint8_t* data, size_t size, DibLayout* layout) {
  // Filled locally and copied out at the end, so a refused DIB leaves *layout as it was.
  DibLayout l;
  BITMAPINFOHEADER& h = l.header;
  if (!ReadDibHeader(data, size, &h)) return kStatusMalformed;
  // Later header versions (V4, V5) only add fields after the first 40 bytes.
  if (h.biSize < static_cast<uint32_t>(kDibHeaderSize) || h.biSize % 4 != 0 || h.biSize > size) {
    return kStatusMalformed;
  }
  if (h.biPlanes != 1) return kStatusMalformed;
  int32_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return kStatusMalformed;
  }
  bool bitFields = h.biCompression == kDibCompressionBitFields;
  if (h.biCompression != kDibCompressionRgb && !(bitFields && (bits == 16 || bits == 32))) {
    return kStatusMalformed;
  }
  int64_t height = DibHeight(h);
  // Each side is bounded first, then the area in 64 bits: 32767 x 2048 passes, 32767 x 2049 is
  // over the pixel limit.
  if (h.biWidth < 1 || h.biWidth > kMaxDibDimension || height < 1 || height > kMaxDibDimension ||
      int64_t{h.biWidth} * height > kMaxDibPixels) {
    return kStatusMalformed;
  }
  int64_t entries = DibPaletteEntries(bits);
  int64_t colors = DibColorCount(h);
  // Above 8 bits a table is optional; it never has more than 256 entries.
  if (colors > (entries > 0 ? entries : 256)) return kStatusMalformed;

  uint64_t offset = h.biSize;
  if (bitFields) {
    // A 40-byte header is followed by the three masks; later headers hold them.
    const uint8_t* m = data + kDibHeaderSize;
    bool masksAfter = h.biSize == static_cast<uint32_t>(kDibHeaderSize);
    // Either way the masks lie at bytes 40 to 51. After a 40-byte header they must be present in
    // the block and push the colour table to byte 52; a longer header must itself reach byte 52.
    if (masksAfter ? offset + 12 > size : h.biSize < kDibHeaderSize + 12u) return kStatusMalformed;
    for (int i = 0; i < 3; ++i) l.masks[i] = le::Get32(m + 4 * i);
    if (masksAfter) offset += 12;
  } else if (bits == 16) {
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else {
    l.masks[0] = 0xFF0000;
    l.masks[1] = 0xFF00;
    l.masks[2] = 0xFF;
  }
  l.paletteOffset = offset;
  offset += 4 * static_cast<uint64_t>(colors);
  l.bitsOffset = offset;
  // The width is known to be positive here, so the stride cannot be negative when it is cast to
  // unsigned.
  uint64_t stride = static_cast<uint64_t>(DibRowStride(h, bits));
  offset += stride * static_cast<uint64_t>(height);
  // The offset now stands after the last row, so this one test covers the colour table and all
  // rows. Bytes left over after the rows are accepted.
  if (offset > size) return kStatusMalformed;

  l.width = h.biWidth;
  l.height = static_cast<int32_t>(height);
  l.bitCount = bits;
  l.topDown = h.biHeight < 0;
  l.colorCount = static_cast<int32_t>(colors);
  l.stride = stride;
  l.totalSize = offset;
  *layout = l;
  return kStatusOk;
}

size_t DibRowOffset(const DibLayout& layout, int32_t y) {
  // Rows are stored bottom first unless topDown: with height 10, y = 0 is stored row 9.
  size_t row = static_cast<size_t>(layout.topDown ? y : layout.height - 1 - y);
  return layout.bitsOffset + row * layout.stride;
}

uint32_t DibPaletteColor(const uint8_t* data, const DibLayout& layout, int64_t index) {
  // Pixels can hold an index beyond a shortened table, such as 5 in a 4-bit picture with 2
  // colours.
  if (index < 0 || index >= layout.colorCount) return 0xFF000000u;
  // Table entries are stored blue, green, red; the fourth byte is ignored.
  const uint8_t* q = data + layout.paletteOffset + 4 * index;
  return Opaque(q[2], q[1], q[0]);
}

uint32_t DibPixel(const uint8_t* data, const DibLayout& layout, int32_t x, int32_t y) {
  if (x < 0 || x >= layout.width || y < 0 || y >= layout.height) return 0;
  const uint8_t* row = data + DibRowOffset(layout, y);
  switch (layout.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return DibPaletteColor(data, layout, (row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      // The even pixel of each pair sits in the high four bits.
      return DibPaletteColor(data, layout, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
    case 8:
      return DibPaletteColor(data, layout, row[x]);
    case 16: {
      uint32_t v = le::Get16(row + 2 * x);
      return Opaque(Channel(v, layout.masks[0]), Channel(v, layout.masks[1]),
                    Channel(v, layout.masks[2]));
    }
    case 24: {
      const uint8_t* p = row + 3 * x;
      return Opaque(p[2], p[1], p[0]);
    }
    // Only 32 bits remain, since DescribeDib lets no other count through. Bits outside the masks
    // are dropped and the result is opaque.
    default: {
      uint32_t v = le::Get32(row + 4 * x);
      return Opaque(Channel(v, layout.masks[0]), Channel(v, layout.masks[1]),
                    Channel(v, layout.masks[2]));
    }
  }
}

}  // namespace vel
