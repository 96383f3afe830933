/*
 * Reads the header fields of a packed bitmap to add up what precedes the pixel rows, branching on
 * the header's own size field. The pointer form rests wholly on the offset form, so both refuse
 * the same input.
 */
#include "engine/platform/dib_bits.h"

#include "engine/base/little_endian.h"

namespace vel {

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderMinSize = 40;
constexpr uint32_t kBitFields = 3;

}  // namespace

int64_t DibBitsOffset(const uint8_t* dib, size_t size) {
  if (dib == nullptr || size < 4) return -1;
  const uint32_t headerSize = le::Get32(dib);
  int64_t offset = 0;
  if (headerSize == kCoreHeaderSize) {
    if (size < kCoreHeaderSize) return -1;
    const uint32_t bitCount = le::Get16(dib + 10);
    // Depths above 8 bits carry no table here. At 4 bits the offset is 12 + 3 * 16 = 60, as this
    // header's entries take three bytes.
    const int64_t colors = bitCount <= 8 ? (int64_t{1} << bitCount) : 0;
    offset = kCoreHeaderSize + 3 * colors;
  } else {
    if (headerSize < kInfoHeaderMinSize || size < kInfoHeaderMinSize) return -1;
    const uint32_t planes = le::Get16(dib + 12);
    const uint32_t bitCount = le::Get16(dib + 14);
    const uint32_t compression = le::Get32(dib + 16);
    const uint32_t used = le::Get32(dib + 32);
    int64_t colors = used;
    // A zero count means the full table for the depth: one plane of 8 bits gives 256 entries, so
    // 40 + 4 * 256 = 1064. The sums are 64-bit, so a huge stored count fails the size check below
    // instead of wrapping.
    if (colors == 0) {
      const uint64_t product = uint64_t{planes} * bitCount;
      colors = product <= 8 ? (int64_t{1} << product) : 0;
    }
    offset = int64_t{headerSize} + 4 * colors;
    if (compression == kBitFields) offset += 12;
  }
  // A header whose table runs past the block would hand out an address
  // outside it.
  if (offset > static_cast<int64_t>(size)) return -1;
  // An offset equal to the size is accepted: the header and table fit, with no pixel bytes after
  // them.
  return offset;
}

const uint8_t* GetDibBits(const uint8_t* dib, size_t size) {
  const int64_t offset = DibBitsOffset(dib, size);
  return offset < 0 ? nullptr : dib + offset;
}

}  // namespace vel
