/*
 * Makes QImages that are views over plain memory: Create over a byte vector the object owns,
 * BitmapFromScan0 over the caller's buffer, which must outlive the image.
 */
#include "render/pixel_buffer.h"

#include <new>

namespace vel {
namespace {
// Guards the byte count against overflow and absurd requests.
constexpr int64_t kMaxPixels = int64_t{1} << 28;
}  // namespace

std::unique_ptr<BitmapWithPixels> BitmapWithPixels::Create(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  // With at most 2^28 pixels, width * 4 is at most 2^30 and fits an int32_t.
  if (int64_t{width} * height > kMaxPixels) return nullptr;
  std::unique_ptr<BitmapWithPixels> bitmap(new (std::nothrow) BitmapWithPixels());
  if (!bitmap) return nullptr;
  try {
    bitmap->pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  bitmap->width_ = width;
  bitmap->height_ = height;
  // The image points into pixels_, so the vector must not be resized after this.
  bitmap->image_ =
      QImage(bitmap->pixels_.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
  if (bitmap->image_.isNull()) return nullptr;
  return bitmap;
}

QImage BitmapFromScan0(uint8_t* pixels, QImage::Format format, int32_t width, int32_t height,
                       int32_t stride) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return QImage();
  return QImage(pixels, width, height, stride, format);
}

}  // namespace vel
