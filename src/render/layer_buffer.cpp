/*
 * Keeps a transparent bitmap over a rectangle of logical coordinates, along with the part of it
 * that holds drawing. Want records the rectangle, and EnsureBitmap allocates only when drawing
 * needs it. Callers paint through CreateGraphics and report the touched part with AddDirty, on
 * which Fade and DrawInto rely to limit their work. Pixel positions are logical positions minus
 * the origin of area, so the two must change together.
 */
#include "render/layer_buffer.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

namespace vel {
namespace {

// The common part, or nothing when either has no area: QRect's own answer
// for a rectangle of no width but some height is not empty.
QRect Common(const QRect& a, const QRect& b) {
  if (a.isEmpty() || b.isEmpty()) return QRect();
  return a.intersected(b);
}

}  // namespace

void LayerBuffer::Init() {
  area = QRect();
  dirty = QRect();
  wanted = QRect();
  bitmap.reset();
}

void LayerBuffer::Want(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  wanted = QRect(left, top, right - left, bottom - top);
  if (bitmap) EnsureCovers(left, top, right, bottom);
}

bool LayerBuffer::EnsureBitmap() {
  if (!bitmap && !wanted.isEmpty()) {
    // Adds the width to x because QRect::right() is one less than the exclusive edge expected
    // here.
    EnsureCovers(wanted.x(), wanted.y(), wanted.x() + wanted.width(), wanted.y() + wanted.height());
  }
  return bitmap != nullptr;
}

void LayerBuffer::Clear() {
  if (!bitmap) return;
  std::memset(bitmap->Bits(), 0, static_cast<size_t>(bitmap->Stride()) * bitmap->Height());
  dirty = QRect();
}

// The rectangle is not cut to the area here; Fade and DrawInto intersect the two themselves.
void LayerBuffer::AddDirty(const QRect& rect) {
  if (rect.isEmpty()) return;
  dirty = dirty.isEmpty() ? rect : dirty.united(rect);
}

void LayerBuffer::EnsureCovers(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const QRect wanted(left, top, right - left, bottom - top);
  if (wanted.isEmpty()) return;
  if (bitmap && !area.isEmpty() && area.contains(wanted)) return;
  QRect target = wanted;
  std::unique_ptr<BitmapWithPixels> fresh;
  if (bitmap && !area.isEmpty()) {
    const QRect both = wanted.united(area);
    // The union is used only if it is no larger than the bigger rectangle on each axis. An area of
    // 100 x 50 and a wanted 80 x 60 at the same corner give 100 x 60. A wanted 100 x 50 shifted by
    // 10 would need width 110, so the buffer moves instead and the drawing outside is dropped.
    if (both.width() <= std::max(wanted.width(), area.width()) &&
        both.height() <= std::max(wanted.height(), area.height())) {
      fresh = BitmapWithPixels::Create(both.width(), both.height());
      if (fresh) target = both;
    }
  }
  if (!fresh) fresh = BitmapWithPixels::Create(wanted.width(), wanted.height());
  // On failure the old bitmap and area stay as they were.
  if (!fresh) return;
  if (bitmap) {
    QPainter painter(&fresh->Image());
    // Source mode copies pixels with their alpha instead of blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(area.x() - target.x(), area.y() - target.y()), bitmap->Image());
  }
  bitmap = std::move(fresh);
  area = target;
}

void LayerBuffer::Fade(double factor) {
  if (!bitmap) return;
  const QRect part = Common(area, dirty);
  if (part.isEmpty()) return;
  // A factor of 0.5 gives 128 and turns a byte of 200 into 100. Truncation lets any factor below 1
  // bring every byte to 0 in the end. The factor must not exceed 1, or the result may not fit a
  // byte.
  const uint32_t f = factor > 0 ? static_cast<uint32_t>(factor * 256) : 0;
  const int32_t stride = bitmap->Stride();
  for (int32_t row = 0; row < part.height(); ++row) {
    uint8_t* p = bitmap->Bits() + static_cast<size_t>(part.y() - area.y() + row) * stride +
                 static_cast<size_t>(part.x() - area.x()) * 4;
    for (int32_t i = 0; i < part.width() * 4; ++i) {
      if (p[i] != 0) p[i] = static_cast<uint8_t>((p[i] * f) >> 8);
    }
  }
}

std::unique_ptr<Graphics> LayerBuffer::CreateGraphics() {
  if (!bitmap) return nullptr;
  auto graphics = Graphics::FromImage(&bitmap->Image());
  if (!graphics) return nullptr;
  graphics->TranslateTransform(-area.x(), -area.y());
  return graphics;
}

void LayerBuffer::DrawInto(Graphics* graphics, const QRect& clip) const {
  if (!bitmap || graphics == nullptr) return;
  const QRect part = Common(Common(area, clip), dirty);
  if (part.isEmpty()) return;
  graphics->DrawImage(bitmap->Image(), QRectF(part), QRectF(part.translated(-area.x(), -area.y())));
}

void ScrollViewBackground(LayerBuffer* buffer, int32_t dx, int32_t dy) {
  if (buffer == nullptr) return;
  BitmapWithPixels* bitmap = buffer->bitmap.get();
  if (bitmap && std::abs(dx) < bitmap->Width() && std::abs(dy) < bitmap->Height()) {
    const int32_t w = bitmap->Width();
    const int32_t h = bitmap->Height();
    const size_t stride = static_cast<size_t>(bitmap->Stride());
    uint8_t* bits = bitmap->Bits();
    // Pixel (x, y) takes the pixel from (x + dx, y + dy).
    const ptrdiff_t shift = static_cast<ptrdiff_t>(dy) * static_cast<ptrdiff_t>(stride) +
                            static_cast<ptrdiff_t>(dx) * 4;
    const size_t total = stride * static_cast<size_t>(h);
    // Source and destination overlap, hence memmove. With dx = 3 and dy = 0 the shift is 12 bytes,
    // and the last three columns are cleared below.
    if (shift > 0) {
      std::memmove(bits, bits + shift, total - static_cast<size_t>(shift));
    } else if (shift < 0) {
      std::memmove(bits - shift, bits, total - static_cast<size_t>(-shift));
    }
    // Rows and columns the move left uncovered (the block move also drags
    // row ends across; those columns are among the cleared ones).
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = bits + static_cast<size_t>(y) * stride;
      const bool rowUncovered = (dy > 0 && y >= h - dy) || (dy < 0 && y < -dy);
      if (rowUncovered) {
        std::memset(row, 0, stride);
      } else if (dx > 0) {
        std::memset(row + static_cast<size_t>(w - dx) * 4, 0, static_cast<size_t>(dx) * 4);
      } else if (dx < 0) {
        std::memset(row, 0, static_cast<size_t>(-dx) * 4);
      }
    }
  }
  // Runs even without a bitmap. The dirty rectangle is logical and the drawing keeps its logical
  // place, so it is not shifted.
  buffer->area.translate(dx, dy);
}

}  // namespace vel
