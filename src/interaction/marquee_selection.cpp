/*
 * Saves a sketch's selection as a list of references and rebuilds it with the objects a rectangle
 * touches added. SelectByMarquee starts afresh from the saved list on each call, so an object the
 * rectangle no longer touches drops out again unless it was saved.
 */
#include "interaction/marquee_selection.h"

#include <algorithm>

#include "constructions/style_metrics.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

bool MarqueeShown(const GObj* obj) {
  return obj != nullptr && obj->defined != 0 && obj->hidden == 0 && GObj::IsLinked(obj);
}

bool AcceptsRect(Sketch& sketch, GObj* obj, const ShortRect& rect) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->HitTestRect != nullptr && cls->HitTestRect(sketch, &rect, obj) != 0;
}

}  // namespace

std::vector<ObjRef> SaveSelection(const Sketch& sketch) {
  std::vector<ObjRef> saved;
  // The list is ended by 0; the bound guards against a damaged list.
  size_t steps = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && steps-- > 0;
       obj = sketch.At(obj->nextSelected)) {
    saved.push_back(obj->self);
  }
  // The walk starts at the selection's head, the newest entry: C, B, A is saved as A, B, C.
  std::reverse(saved.begin(), saved.end());
  return saved;
}

void SelectByMarquee(Sketch& sketch, const ShortRect& rect, const std::vector<ObjRef>& saved) {
  ClearSelection(sketch);
  for (ObjRef ref : saved) {
    GObj* obj = sketch.At(ref);
    if (MarqueeShown(obj)) SelectObject(sketch, obj);
  }
  if (rect.IsEmpty()) return;
  ShortRect grown = rect;
  // The grown rectangle only sorts out distant objects by their bounds; the class is then asked
  // about the original one.
  ShortRect::InsetSaturating(&grown, -RedrawMargin(), -RedrawMargin());
  EnsureScreenGeometry(sketch);
  size_t steps = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr && steps-- > 0;
       obj = sketch.At(obj->next)) {
    // Saved objects are already selected and must not be added twice.
    if (!MarqueeShown(obj) || IsSelected(obj) || obj->unpickable != 0) continue;
    if (ShortRect::Overlaps(obj->screenRect, grown) == 0) continue;
    if (AcceptsRect(sketch, obj, rect)) SelectObject(sketch, obj);
  }
}

}  // namespace vel
