#pragma once
// Paint overlays: transient feedback (previews, flashing marks, stepping
// arrows) painted after the objects. The list is engine-wide, newest first;
// each owner pushes its own record and removes it again.
#include "engine/base/geometry_types.h"

namespace vel {

struct DrawContext;
struct Sketch;
struct PaintOverlay;

using PaintOverlayFn = void (*)(PaintOverlay* overlay, const ShortRect& rect, DrawContext* dc);

struct PaintOverlay {
  PaintOverlayFn callback = nullptr;
  PaintOverlay* next = nullptr;
  Sketch* sketch = nullptr;  // null: painted over every sketch
};

// Pushes a record at the head (nothing when it is already listed).
void PushPaintOverlay(PaintOverlay* overlay);
// Unlinks a record; nothing when it is not listed.
void RemovePaintOverlay(PaintOverlay* overlay);
PaintOverlay* PaintOverlayList();
// Calls the overlays of the sketch (and those of no sketch), the oldest
// first; a callback may remove its own record.
void PaintOverlays(const Sketch* sketch, const ShortRect& rect, DrawContext* dc);

}  // namespace vel
