#pragma once
// A premultiplied 32-bit bitmap over pixel bytes the program owns, so that
// the vector form can draw into it and byte arithmetic can scroll and fade
// it in place. Bytes are B, G, R, A per pixel, rows top-down.
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class BitmapWithPixels {
 public:
  // A zero-filled (transparent) bitmap; null when the size is not positive,
  // too large or cannot be allocated.
  static std::unique_ptr<BitmapWithPixels> Create(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return width_ * 4; }
  uint8_t* Bits() { return pixels_.data(); }
  const uint8_t* Bits() const { return pixels_.data(); }
  // The image view over the same bytes.
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  BitmapWithPixels() = default;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;
  QImage image_;
};

// An image over memory the caller owns (read-back buffers); null image when
// the arguments do not describe a buffer.
QImage BitmapFromScan0(uint8_t* pixels, QImage::Format format, int32_t width, int32_t height,
                       int32_t stride);

}  // namespace vel
