#pragma once
// Enhanced metafiles written record by record, for tests and the fuzz
// seeds. The reference device is 1000 × 1000 pixels over 254 × 254 mm:
// 100 device pixels an inch, so a frame of 2540 hundredths of a millimetre
// is 100 device pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/little_endian.h"

namespace vel::test {

class EmfWriter {
 public:
  // frame: left, top, right, bottom in hundredths of a millimetre.
  EmfWriter(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t handles = 8) {
    Begin(1);
    for (int32_t v : {0, 0, 0, 0}) I32(v);  // bounds
    for (int32_t v : {left, top, right, bottom}) I32(v);
    U32(0x464D4520);  // " EMF"
    U32(0x10000);
    U32(0);  // bytes, patched
    U32(0);  // records, patched
    U32(handles);
    U32(0);  // description
    U32(0);
    U32(0);  // palette entries
    I32(1000);
    I32(1000);
    I32(254);
    I32(254);
    End();
  }

  EmfWriter& Record(uint32_t type, const std::vector<int32_t>& fields) {
    Begin(type);
    for (int32_t v : fields) I32(v);
    End();
    return *this;
  }

  EmfWriter& Poly(uint32_t type, const std::vector<int32_t>& xy, bool small) {
    Begin(type);
    for (int i = 0; i < 4; ++i) I32(0);
    U32(static_cast<uint32_t>(xy.size() / 2));
    for (int32_t v : xy) {
      if (small) {
        U16(static_cast<uint16_t>(v));
      } else {
        I32(v);
      }
    }
    Pad();
    End();
    return *this;
  }

  // ExtTextOutW at (x, y) of an ASCII text.
  EmfWriter& Text(int32_t x, int32_t y, const std::string& text) {
    Begin(84);
    for (int i = 0; i < 4; ++i) I32(0);
    U32(1);  // graphics mode
    U32(0);  // scales
    U32(0);
    I32(x);
    I32(y);
    U32(static_cast<uint32_t>(text.size()));
    U32(76);  // the string follows the fixed part
    U32(0);   // options
    for (int i = 0; i < 4; ++i) I32(0);
    U32(0);  // no spacing array
    for (const char c : text) U16(static_cast<uint16_t>(c));
    Pad();
    End();
    return *this;
  }

  EmfWriter& Font(uint32_t slot, int32_t height, const std::string& face) {
    Begin(82);
    U32(slot);
    I32(height);
    for (int i = 0; i < 3; ++i) I32(0);  // width, escapement, orientation
    I32(400);
    U32(0);  // italic, underline, strike-out, charset
    U32(0);  // precisions, quality, pitch
    for (size_t i = 0; i < 32; ++i) U16(i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
    End();
    return *this;
  }

  // StretchDIBits of a bottom-up 24-bit DIB (0xRRGGBB pixels, top row first).
  EmfWriter& Dib(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t w, int32_t h,
                 const std::vector<uint32_t>& pixels) {
    Begin(81);
    for (int i = 0; i < 4; ++i) I32(0);
    for (int32_t v : {x, y, 0, 0, w, h}) I32(v);
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    U32(80);
    U32(40);
    U32(120);
    U32(stride * static_cast<uint32_t>(h));
    U32(0);           // DIB_RGB_COLORS
    U32(0x00CC0020);  // SRCCOPY
    I32(cx);
    I32(cy);
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) U32(v);
    U16(1);
    U16(24);
    for (int i = 0; i < 6; ++i) U32(0);
    for (int32_t row = h - 1; row >= 0; --row) {
      for (int32_t col = 0; col < w; ++col) {
        const uint32_t p = pixels[static_cast<size_t>(row * w + col)];
        for (int s : {0, 8, 16}) bytes_.push_back(static_cast<uint8_t>(p >> s));
      }
      for (uint32_t k = static_cast<uint32_t>(w) * 3; k < stride; ++k) bytes_.push_back(0);
    }
    End();
    return *this;
  }

  // Appends EOF and patches the header's byte and record counts.
  std::vector<uint8_t> Finish() {
    Record(14, {0, 16, 20});
    le::Put32(bytes_.data() + 48, static_cast<uint32_t>(bytes_.size()));
    le::Put32(bytes_.data() + 52, records_);
    return bytes_;
  }

  // Without EOF: what a cut-off file looks like.
  std::vector<uint8_t> Unfinished() const { return bytes_; }

 private:
  void Begin(uint32_t type) {
    start_ = bytes_.size();
    U32(type);
    U32(0);
  }
  void End() {
    le::Put32(bytes_.data() + start_ + 4, static_cast<uint32_t>(bytes_.size() - start_));
    ++records_;
  }
  void Pad() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  void U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }

  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
  uint32_t records_ = 0;
};

}  // namespace vel::test
