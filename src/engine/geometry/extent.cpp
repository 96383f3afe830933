/*
 * Works out the rectangle that covers a sketch's visible content and tells the shell when it
 * changes. The object walk collects bounds and labels, the update adds the editor and pending
 * pixels, and the notifying form compares the result with the stored extent. Screen geometry is
 * brought up to date before any rectangle is read.
 */
#include "engine/geometry/extent.h"

#include <cstddef>

#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// A locus this many times the size limit stretches the scroll range for
// nothing the user can look at.
constexpr int32_t kLargeLocusFactor = 7;

// Compares in 64 bits so that the multiplied limit cannot overflow. With a size limit of 1000, a
// locus is large once its width or height exceeds 7000.
bool IsLargeLocus(const GObj* obj) {
  if (ClassOf(obj) != ObjectClass::Locus || obj->screenRect.IsEmpty()) return false;
  const int64_t limit =
      static_cast<int64_t>(DocumentSvc().Preferences().locusSizeLimit) * kLargeLocusFactor;
  const int64_t width = static_cast<int64_t>(obj->screenRect.right) - obj->screenRect.left;
  const int64_t height = static_cast<int64_t>(obj->screenRect.bottom) - obj->screenRect.top;
  return width > limit || height > limit;
}

}  // namespace

void GetSketchExtent(Sketch& sketch, int32_t selectedOnly, int32_t useExtentRects,
                     int32_t clipLargeLoci, ShortRect* out) {
  if (out == nullptr) return;
  *out = ShortRect::Empty();
  EnsureScreenGeometry(sketch);
  ObjRef ref = sketch.firstObject;
  // The object count bounds the walk, so it ends even if the links form a loop.
  for (size_t n = sketch.objects.size(); ref > 0 && n > 0; --n) {
    const GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    // The link is taken before the tests below, since they skip with continue.
    ref = obj->next;
    if (!obj->defined || obj->hidden != 0) continue;
    // An unlinked selection link means the object is not selected.
    if (selectedOnly && obj->nextSelected == kUnlinked) continue;
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr) continue;
    ShortRect bounds = useExtentRects && cls->usesExtentRect ? obj->extentRect : obj->screenRect;
    // Only the object's own bounds are clipped; its label is added whole below.
    if (clipLargeLoci && IsLargeLocus(obj)) ShortRect::Intersect(sketch.canvas, &bounds);
    UnionRect(out, bounds);
    ShortRect label;
    if (LabelSvc().GetLabelRect(&sketch, obj, &label)) UnionRect(out, label);
  }
}

void UpdateSketchExtent(Sketch& sketch, int32_t clipLargeLoci) {
  GetSketchExtent(sketch, 0, 1, clipLargeLoci, &sketch.extent);
  ShortRect editor;
  if (EditorSvc().GetEditorRect(&sketch, &editor)) UnionRect(&sketch.extent, editor);
  if (!DrawSvc().OutputScalingInProgress() && !sketch.pendingRedraw.IsEmpty()) {
    // Clips a copy, so the sketch's own pending area stays as it is for the redraw.
    ShortRect pending = sketch.pendingRedraw;
    ShortRect::Intersect(sketch.canvas, &pending);
    UnionRect(&sketch.extent, pending);
  }
}

int32_t UpdateExtentAndNotify(Sketch& sketch) {
  const ShortRect before = sketch.extent;
  UpdateSketchExtent(sketch, 1);
  // An unchanged extent schedules nothing, which spares the views needless scroll updates.
  if (sketch.extent == before) return 0;
  ShellSvc().ScheduleScrollRangeUpdate(sketch.document);
  return 1;
}

}  // namespace vel
