#pragma once
// Enhanced-metafile records read within their bytes: nothing here trusts a
// size, count or offset that the bytes carry.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

inline constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr uint32_t kEmfHeaderSize = 88;
// A document's metafile stops being played after this many records.
inline constexpr uint32_t kMaxEmfRecords = 1u << 20;
// Object slots a metafile may ask for (its header's handle count).
inline constexpr uint32_t kMaxEmfObjects = 1u << 14;

struct EmfRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct EmfPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct EmfHeader {
  EmfRect bounds;  // device units, edges inclusive
  EmfRect frame;   // hundredths of a millimetre
  uint32_t handles = 0;
  int32_t devicePixels[2] = {0, 0};
  int32_t deviceMillimetres[2] = {0, 0};
};

// The header, checked: type 1, the signature, a size within the bytes.
bool ReadEmfHeader(const uint8_t* data, size_t size, EmfHeader* out);

// The pixel size of the frame at a resolution (pixels per inch); false when
// the frame is empty, inverted or too large for a picture.
bool MetafilePixelSize(const EmfHeader& header, double resolution, int32_t maxSide, int32_t* width,
                       int32_t* height);

// One record: its type and all its bytes (type and size fields included).
struct EmfRecord {
  uint32_t type = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;

  // Fields at byte offsets; false (and 0) past the record's end.
  bool U32(uint32_t offset, uint32_t* out) const;
  bool I32(uint32_t offset, int32_t* out) const;
  bool F32(uint32_t offset, float* out) const;
  bool Rect(uint32_t offset, EmfRect* out) const;
  bool Point(uint32_t offset, EmfPoint* out) const;
  // `count` points from `offset`, 16-bit or 32-bit pairs, all inside.
  bool Points(uint32_t offset, uint32_t count, bool small, std::vector<EmfPoint>* out) const;
  // The bytes [offset, offset + length) when they lie inside.
  const uint8_t* Bytes(uint32_t offset, uint32_t length) const;
};

// Walks the records after the header; stops at EOF, at the record cap, or
// at the first record whose size is malformed (then `Malformed()`).
class EmfRecordCursor {
 public:
  EmfRecordCursor(const uint8_t* data, size_t size);
  bool Next(EmfRecord* out);
  bool Malformed() const { return malformed_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  uint32_t count_ = 0;
  bool done_ = false;
  bool malformed_ = false;
};

// A poly record (polyline, polygon, bezier; 16- or 32-bit): its points.
bool ReadEmfPoly(const EmfRecord& record, bool small, std::vector<EmfPoint>* points);
// A poly-poly record: the points and each figure's count (they sum up).
bool ReadEmfPolyPoly(const EmfRecord& record, bool small, std::vector<EmfPoint>* points,
                     std::vector<uint32_t>* counts);

// ExtTextOutW: reference point, options, opaque rectangle, UTF-16 text.
struct EmfText {
  EmfPoint reference;
  uint32_t options = 0;
  EmfRect rect;
  std::vector<uint16_t> text;
};
bool ReadEmfTextOutW(const EmfRecord& record, EmfText* out);

// ExtCreateFontIndirectW's LOGFONTW.
struct EmfFont {
  uint32_t slot = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::vector<uint16_t> face;
};
bool ReadEmfFont(const EmfRecord& record, EmfFont* out);

// StretchDIBits with an uncompressed 24- or 32-bit DIB: destination,
// source rectangle and the pixels as 0xFFRRGGBB, top row first.
struct EmfBitmap {
  int32_t dest[4] = {0, 0, 0, 0};  // x, y, cx, cy
  int32_t source[4] = {0, 0, 0, 0};
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};
inline constexpr int64_t kMaxEmfBitmapPixels = int64_t{1} << 24;
bool ReadEmfStretchDib(const EmfRecord& record, EmfBitmap* out);

}  // namespace vel
