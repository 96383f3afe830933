#pragma once
// A transparent overlay of a view in logical coordinates (traces, marker
// strokes): an area, the dirty part that holds drawing, and the bitmap.
#include <QRect>
#include <memory>

#include "render/graphics.h"
#include "render/pixel_buffer.h"

namespace vel {

struct LayerBuffer {
  QRect area;
  QRect dirty;
  QRect wanted;
  std::unique_ptr<BitmapWithPixels> bitmap;

  void Init();
  // Transparent black, nothing dirty.
  void Clear();
  // An empty rectangle is ignored; an empty dirty rectangle is replaced.
  void AddDirty(const QRect& rect);
  // Grows or moves the buffer so that it covers the rectangle, keeping the
  // drawing that still falls inside; unchanged when no bitmap can be made.
  void EnsureCovers(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The rectangle the buffer must cover once it holds a bitmap: most
  // sketches never trace, so the bitmap is made when drawing first needs it.
  void Want(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Makes the bitmap over the wanted rectangle when there is none; false
  // when none can be made.
  bool EnsureBitmap();
  // Each non-zero byte of the dirty part becomes b × trunc(factor × 256) / 256.
  void Fade(double factor);
  // A graphics over the bitmap whose logical coordinates land in the
  // buffer; null without a bitmap.
  std::unique_ptr<Graphics> CreateGraphics();
  // Draws the part inside both the clip and the dirty rectangle.
  void DrawInto(Graphics* graphics, const QRect& clip) const;
};

// Moves the buffer's origin by (dx, dy) and its pixels by (−dx, −dy), so
// that drawing keeps its logical position; uncovered pixels become
// transparent. A scroll of a full width or height or more moves only the
// origin.
void ScrollViewBackground(LayerBuffer* buffer, int32_t dx, int32_t dy);

}  // namespace vel
