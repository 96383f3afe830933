/*
 * Gathers the areas a sketch must repaint. Rectangles passed in by callers, and the pixels waiting
 * in pendingRedraw, grow both sketch.dirty and paintChanges.dirtied, whereas an object's bounds
 * grow just the rectangle it was given and the object itself is marked for the painter. All the
 * growing goes through UnionRect, so empty areas fall out in one place.
 */
#include "engine/sketch/dirty_rect.h"

#include <algorithm>

#include "engine/services/label_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {

void UnionRect(ShortRect* into, const ShortRect& add) {
  if (add.IsEmpty()) return;
  // An empty target is replaced, as its edges would otherwise stretch the result: an empty one at
  // 0 joined with 50 to 60 would cover 0 to 60.
  if (into->IsEmpty()) {
    *into = add;
    return;
  }
  into->left = std::min(into->left, add.left);
  into->top = std::min(into->top, add.top);
  into->right = std::max(into->right, add.right);
  into->bottom = std::max(into->bottom, add.bottom);
}

void AddDirtyRect(Sketch& sketch, const ShortRect* rect) {
  if (rect == nullptr) {
    sketch.dirty = kFullCanvas;
    MarkPaintWholesale(sketch);
    return;
  }
  UnionRect(&sketch.dirty, *rect);
  UnionRect(&sketch.paintChanges.dirtied, *rect);
}

void AddScreenBounds(Sketch& sketch, const GObj* obj, ShortRect* into) {
  // Taken before and after a change: the painter looks at the object again
  // even when it is hidden now (it may be shown next).
  if (obj != nullptr) MarkPaintChange(sketch, obj->self);
  if (obj == nullptr || into == nullptr || !obj->defined || obj->hidden != 0) return;
  // Has to come before screenRect is read below.
  EnsureScreenGeometry(sketch);
  UnionRect(into, obj->screenRect);
  ShortRect label;
  if (LabelSvc().GetLabelRect(&sketch, obj, &label)) UnionRect(into, label);
}

void InvalidateObject(Sketch& sketch, const GObj* obj) {
  AddScreenBounds(sketch, obj, &sketch.dirty);
}

void FlushPendingRedraw(Sketch* sketch) {
  if (sketch == nullptr) return;
  if (IsDisplayedSketch(sketch)) MarkCommandStateBits(kCommandStateRedrawFlushed);
  ShellSvc().DropViewBuffers(sketch->document);
  // Clips a copy to the canvas; pendingRedraw itself is emptied at the end, so a second flush adds
  // nothing.
  ShortRect pending = sketch->pendingRedraw;
  ShortRect::Intersect(sketch->canvas, &pending);
  UnionRect(&sketch->dirty, pending);
  UnionRect(&sketch->paintChanges.dirtied, pending);
  sketch->pendingRedraw = ShortRect::Empty();
}

}  // namespace vel
