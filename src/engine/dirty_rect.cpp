/*
 * Grows the current sketch's dirty rectangle to cover added areas; empty rectangles add nothing,
 * and without a current sketch the call does nothing.
 */
#include "engine/dirty_rect.h"

#include <algorithm>

#include "engine/class_table.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"

namespace vel {

void UnionRect(ShortRect* into, const ShortRect& add) {
  if (add.IsEmpty()) return;
  if (into->IsEmpty()) {
    *into = add;
    return;
  }
  into->left = std::min(into->left, add.left);
  into->top = std::min(into->top, add.top);
  into->right = std::max(into->right, add.right);
  into->bottom = std::max(into->bottom, add.bottom);
}

void AddDirtyRect(const ShortRect& rect) {
  if (Sketch* sketch = CurrentSketch()) UnionRect(&sketch->dirty, rect);
}

void InvalidateObject(const GObj* obj) {
  if (obj == nullptr) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  // Classes that use an extent rectangle report that one; the others, and an unknown class, fall
  // back to the screen rectangle.
  AddDirtyRect(cls != nullptr && cls->usesExtentRect ? obj->extentRect : obj->screenRect);
}

}  // namespace vel
