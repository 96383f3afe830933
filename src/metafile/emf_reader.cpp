/*
 * Decodes enhanced-metafile bytes into plain structs, checking each size, count and offset against
 * the buffer before using it. ReadEmfHeader judges the start of the buffer; EmfRecordCursor then
 * begins at the size the header states and hands out records one by one, and a ReadEmf function
 * for the matching record kind pulls out the fields. An EmfRecord is a view into the caller's
 * bytes, so the buffer must outlive the cursor and its records, while points, text and pixels are
 * copied out. A reader that returns false may already have written part of its output.
 */
#include "metafile/emf_reader.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/little_endian.h"

namespace vel {
namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
// Type and size take 8 bytes, the bounds 16 and the point count 4, so the points start at 28.
constexpr uint32_t kPolyPointsAt = 28;
// A second count, the total of points, sits at 28 here and pushes the per-figure counts to 32.
constexpr uint32_t kPolyPolyCountsAt = 32;

// Resizes rather than reserves, because the caller writes through indexes afterwards. The caller
// has already bounded count by the bytes of the record, which keeps a forged count from asking for
// gigabytes.
bool Reserve(std::vector<EmfPoint>* out, uint32_t count) {
  try {
    out->resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool EmfRecord::U32(uint32_t offset, uint32_t* out) const {
  *out = 0;
  // Subtracting after the first test avoids the wrap that offset + 4 would have near the top of 32
  // bits. With size 88, offset 84 passes and 86 fails, since only 2 bytes remain.
  if (offset > size || size - offset < 4) return false;
  *out = le::Get32(data + offset);
  return true;
}

bool EmfRecord::I32(uint32_t offset, int32_t* out) const {
  uint32_t v = 0;
  const bool ok = U32(offset, &v);
  *out = static_cast<int32_t>(v);
  return ok;
}

// NaN and infinity count as failures too and leave 0, so arithmetic on the result starts from a
// finite number.
bool EmfRecord::F32(uint32_t offset, float* out) const {
  uint32_t v = 0;
  const bool ok = U32(offset, &v);
  float f = 0;
  static_assert(sizeof f == sizeof v);
  std::memcpy(&f, &v, sizeof f);
  *out = std::isfinite(f) ? f : 0.0f;
  return ok && std::isfinite(f);
}

// Stops at the first edge that lies outside; the edges after it keep their former values.
bool EmfRecord::Rect(uint32_t offset, EmfRect* out) const {
  return I32(offset, &out->left) && I32(offset + 4, &out->top) && I32(offset + 8, &out->right) &&
         I32(offset + 12, &out->bottom);
}

bool EmfRecord::Point(uint32_t offset, EmfPoint* out) const {
  return I32(offset, &out->x) && I32(offset + 4, &out->y);
}

// A length of 0 at offset == size succeeds and gives a pointer one past the end, so null means out
// of range and not empty.
const uint8_t* EmfRecord::Bytes(uint32_t offset, uint32_t length) const {
  if (offset > size || size - offset < length) return nullptr;
  return data + offset;
}

bool EmfRecord::Points(uint32_t offset, uint32_t count, bool small,
                       std::vector<EmfPoint>* out) const {
  // The product needs 64 bits: 0x40000000 small points take 2^32 bytes, which would wrap to 0 in
  // 32 bits and pass the check. Testing it against size first also makes the cast below lossless.
  const uint64_t bytes = uint64_t{count} * (small ? 4u : 8u);
  if (bytes > size || Bytes(offset, static_cast<uint32_t>(bytes)) == nullptr) return false;
  if (!Reserve(out, count)) return false;
  const uint8_t* p = data + offset;
  for (uint32_t i = 0; i < count; ++i) {
    EmfPoint& pt = (*out)[i];
    if (small) {
      // The cast through int16_t keeps the sign: 0xFFFF becomes -1, not 65535.
      pt.x = static_cast<int16_t>(le::Get16(p));
      pt.y = static_cast<int16_t>(le::Get16(p + 2));
      p += 4;
    } else {
      pt.x = static_cast<int32_t>(le::Get32(p));
      pt.y = static_cast<int32_t>(le::Get32(p + 4));
      p += 8;
    }
  }
  return true;
}

bool ReadEmfHeader(const uint8_t* data, size_t size, EmfHeader* out) {
  if (data == nullptr || size < kEmfHeaderSize) return false;
  // This view spans the whole buffer, not just the header record, and its length is capped because
  // EmfRecord holds 32-bit sizes.
  EmfRecord r{le::Get32(data), data, static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size)};
  uint32_t recordSize = 0;
  uint32_t signature = 0;
  uint32_t handles = 0;
  if (r.type != kEmrHeader || !r.U32(4, &recordSize) || recordSize < kEmfHeaderSize ||
      recordSize > size || recordSize % 4 != 0 || !r.U32(40, &signature) ||
      signature != kEmfSignature || !r.U32(56, &handles)) {
    return false;
  }
  // The results need no test from here on: at least 88 bytes are present, and the last field read
  // ends at 84 + 4 = 88.
  r.Rect(8, &out->bounds);
  r.Rect(24, &out->frame);
  // The handle count is a 16-bit field; the upper half of the word is reserved.
  out->handles = handles & 0xFFFFu;
  r.I32(72, &out->devicePixels[0]);
  r.I32(76, &out->devicePixels[1]);
  r.I32(80, &out->deviceMillimetres[0]);
  r.I32(84, &out->deviceMillimetres[1]);
  return true;
}

bool MetafilePixelSize(const EmfHeader& header, double resolution, int32_t maxSide, int32_t* width,
                       int32_t* height) {
  const EmfRect& f = header.frame;
  // The frame is in hundredths of a millimetre.
  const double w = (static_cast<double>(f.right) - f.left) / 2540.0 * resolution;
  // An inch has 2540 hundredths of a millimetre, so a side of 25400 at 96 pixels per inch gives
  // 960 pixels. Converting to double before subtracting keeps extreme edges from overflowing.
  const double h = (static_cast<double>(f.bottom) - f.top) / 2540.0 * resolution;
  // Written as a negated conjunction so that a NaN resolution fails as well. The lower limit of
  // 0.5 is the smallest value that rounds to one pixel.
  if (!(w >= 0.5 && h >= 0.5 && w < maxSide && h < maxSide)) return false;
  *width = static_cast<int32_t>(w + 0.5);
  *height = static_cast<int32_t>(h + 0.5);
  return true;
}

EmfRecordCursor::EmfRecordCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {
  if (data_ == nullptr || size_ < kEmfHeaderSize) {
    done_ = malformed_ = true;
    return;
  }
  offset_ = le::Get32(data_ + 4);  // the header's size, checked by ReadEmfHeader
  // Next relies on offset_ <= size_, because size_ - offset_ is unsigned and would wrap otherwise.
  if (offset_ < kEmfHeaderSize || offset_ > size_) done_ = malformed_ = true;
}

bool EmfRecordCursor::Next(EmfRecord* out) {
  if (done_) return false;
  if (count_ >= kMaxEmfRecords || size_ - offset_ < 8) {
    // Bytes end without an EOF record: what was read stands.
    done_ = true;
    return false;
  }
  const uint8_t* p = data_ + offset_;
  const uint32_t type = le::Get32(p);
  const uint32_t size = le::Get32(p + 4);
  // The minimum of 8 covers the type and size fields and also guarantees that the cursor moves
  // forward; a size of 0 would return the same record again.
  if (size < 8 || size % 4 != 0 || size > size_ - offset_) {
    done_ = malformed_ = true;
    return false;
  }
  offset_ += size;
  ++count_;
  *out = EmfRecord{type, p, size};
  // The EOF record itself is still handed out; only the following call returns false.
  if (type == kEmrEof) done_ = true;
  return true;
}

bool ReadEmfPoly(const EmfRecord& record, bool small, std::vector<EmfPoint>* points) {
  uint32_t count = 0;
  return record.U32(24, &count) && record.Points(kPolyPointsAt, count, small, points);
}

bool ReadEmfPolyPoly(const EmfRecord& record, bool small, std::vector<EmfPoint>* points,
                     std::vector<uint32_t>* counts) {
  uint32_t figures = 0;
  uint32_t total = 0;
  if (!record.U32(24, &figures) || !record.U32(28, &total)) return false;
  const uint64_t countBytes = uint64_t{figures} * 4;
  // Checked before the resize, so the counts vector cannot grow beyond what the record's bytes
  // hold.
  if (countBytes > record.size ||
      record.Bytes(kPolyPolyCountsAt, static_cast<uint32_t>(countBytes)) == nullptr) {
    return false;
  }
  try {
    counts->resize(figures);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A 64-bit sum cannot wrap: two counts of 0x80000000 give 2^32, where 32 bits would give 0 and
  // match a total of 0.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < figures; ++i) {
    (*counts)[i] = le::Get32(record.data + kPolyPolyCountsAt + 4 * i);
    sum += (*counts)[i];
  }
  // With this equality a caller can walk the points figure by figure and end exactly at the last
  // one.
  if (sum != total) return false;
  return record.Points(kPolyPolyCountsAt + static_cast<uint32_t>(countBytes), total, small, points);
}

bool ReadEmfTextOutW(const EmfRecord& record, EmfText* out) {
  // EMRTEXT starts after bounds, graphics mode and the two scales.
  constexpr uint32_t kText = 36;
  uint32_t chars = 0;
  uint32_t offString = 0;
  if (!record.Point(kText, &out->reference) || !record.U32(kText + 8, &chars) ||
      !record.U32(kText + 12, &offString) || !record.U32(kText + 16, &out->options) ||
      !record.Rect(kText + 20, &out->rect)) {
    return false;
  }
  const uint64_t bytes = uint64_t{chars} * 2;
  if (bytes > record.size) return false;
  // The string offset counts from the start of the record, not from the text structure at 36.
  const uint8_t* p = record.Bytes(offString, static_cast<uint32_t>(bytes));
  if (p == nullptr) return false;
  try {
    out->text.resize(chars);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < chars; ++i) out->text[i] = le::Get16(p + 2 * i);
  return true;
}

bool ReadEmfFont(const EmfRecord& record, EmfFont* out) {
  // LOGFONTW follows type, size and slot. The orientation at +12 is passed over, and the face name
  // starts at +28.
  constexpr uint32_t kLog = 12;
  constexpr uint32_t kFaceChars = 32;
  uint32_t flags = 0;
  if (!record.U32(8, &out->slot) || !record.I32(kLog, &out->height) ||
      !record.I32(kLog + 4, &out->width) || !record.I32(kLog + 8, &out->escapement) ||
      !record.I32(kLog + 16, &out->weight) || !record.U32(kLog + 20, &flags)) {
    return false;
  }
  // Italic, underline and strike-out are single bytes read together as one little-endian word, so
  // the first byte is the lowest.
  out->italic = (flags & 0xFFu) != 0;
  out->underline = ((flags >> 8) & 0xFFu) != 0;
  out->strikeOut = ((flags >> 16) & 0xFFu) != 0;
  out->face.clear();
  // A record too short for the face name still succeeds, with an empty face. A name filling all 32
  // units needs no terminator.
  const uint8_t* face = record.Bytes(kLog + 28, kFaceChars * 2);
  if (face != nullptr) {
    for (uint32_t i = 0; i < kFaceChars; ++i) {
      const uint16_t c = le::Get16(face + 2 * i);
      if (c == 0) break;
      out->face.push_back(c);
    }
  }
  return true;
}

bool ReadEmfStretchDib(const EmfRecord& record, EmfBitmap* out) {
  uint32_t offBmi = 0;
  uint32_t cbBmi = 0;
  uint32_t offBits = 0;
  uint32_t cbBits = 0;
  if (!record.I32(24, &out->dest[0]) || !record.I32(28, &out->dest[1]) ||
      !record.I32(32, &out->source[0]) || !record.I32(36, &out->source[1]) ||
      !record.I32(40, &out->source[2]) || !record.I32(44, &out->source[3]) ||
      !record.U32(48, &offBmi) || !record.U32(52, &cbBmi) || !record.U32(56, &offBits) ||
      !record.U32(60, &cbBits) || !record.I32(72, &out->dest[2]) ||
      !record.I32(76, &out->dest[3])) {
    return false;
  }
  // BITMAPINFOHEADER: size, width, height, planes, bit count, compression.
  if (cbBmi < 40) return false;
  const uint8_t* bmi = record.Bytes(offBmi, 40);
  if (bmi == nullptr) return false;
  const auto width = static_cast<int32_t>(le::Get32(bmi + 4));
  const auto rawHeight = static_cast<int32_t>(le::Get32(bmi + 8));
  const uint16_t bits = le::Get16(bmi + 14);
  const uint32_t compression = le::Get32(bmi + 16);
  // INT32_MIN is refused because its negation below would overflow.
  if (compression != 0 || (bits != 24 && bits != 32) || width <= 0 || rawHeight == 0 ||
      rawHeight == INT32_MIN) {
    return false;
  }
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // Limits the pixel buffer before it is allocated: 2^24 pixels of 4 bytes are 64 MiB.
  if (int64_t{width} * height > kMaxEmfBitmapPixels) return false;
  // DIB rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, and the stride becomes 12.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits / 8 + 3) & ~uint64_t{3};
  const uint64_t need = stride * static_cast<uint64_t>(height);
  if (need > cbBits || need > record.size) return false;
  const uint8_t* pixels = record.Bytes(offBits, static_cast<uint32_t>(need));
  if (pixels == nullptr) return false;
  try {
    out->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  out->width = width;
  out->height = height;
  const uint32_t step = bits / 8;
  for (int32_t y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first: with height 4, output row 0 comes
    // from memory row 3.
    const int32_t memoryRow = topDown ? y : height - 1 - y;
    const uint8_t* row = pixels + stride * static_cast<uint64_t>(memoryRow);
    uint32_t* target = out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* px = row + static_cast<size_t>(x) * step;
      // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and alpha
      // is set opaque.
      target[x] = 0xFF000000u | uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0];
    }
  }
  return true;
}

}  // namespace vel
