// Moving points and pictures for redefinition, and the merge animation.
#include <algorithm>

#include "engine/objects/redefine.h"
#include "engine/objects/redefine_internal.h"
#include "engine/runtime/waits.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// Esc ends the animation early, as it ends the timed undo.
constexpr int32_t kInterruptKinds = kInterruptEscape;

}  // namespace

// A hook in the returned table may be null, so callers test the one they need before calling it.
const PictureRedefineHooks& GetPictureRedefineHooks(const Sketch& sketch) {
  return sketch.modules.Hooks<PictureRedefineHooks>().Get();
}

// Fails on null, on a picture without an origin hook and on classes other than point and picture.
// AnimateToPosition takes false to mean there is nothing to move and returns before its first
// step.
bool ObjectPosition(const Sketch& sketch, const GObj* obj, PointD* out) {
  if (obj == nullptr) return false;
  if (ClassOf(obj) == ObjectClass::Picture) {
    const PictureRedefineHooks& picture = GetPictureRedefineHooks(sketch);
    return picture.origin != nullptr && picture.origin(obj, out);
  }
  return ClassOf(obj) == ObjectClass::Point && ReadPointPosition(obj, out);
}

void PlaceObject(Sketch& sketch, GObj* obj, PointD position) {
  if (obj == nullptr) return;
  // Marks the area the object is leaving; the second call, after the move, marks the area it now
  // covers. Without this one the old image could stay on screen.
  InvalidateObject(sketch, obj);
  if (ClassOf(obj) == ObjectClass::Picture) {
    const PictureRedefineHooks& picture = GetPictureRedefineHooks(sketch);
    if (picture.moveOrigin != nullptr) picture.moveOrigin(obj, position);
  } else if (WritePointPosition(obj, position)) {
    // The point class brings its screen copy (and a point on a path its
    // parameter) up to date.
    if (GetUndoHooks(sketch).placeAtOwnPosition != nullptr)
      GetUndoHooks(sketch).placeAtOwnPosition(sketch, obj);
  }
  InvalidateObject(sketch, obj);
}

void RecomputeWithDependents(Sketch& sketch, const std::vector<GObj*>& objects) {
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (GObj* obj : objects) {
    if (obj == nullptr || !GObj::IsLinked(obj)) continue;
    bool listed = false;
    // A repeated object must not be appended again: with {A, B, A} the third turn would clear A's
    // link and drop B from the chain.
    for (GObj* at = head; at != nullptr && !listed; at = sketch.At(at->nextInChain)) {
      listed = at == obj;
    }
    if (listed) continue;
    obj->nextInChain = kNoObject;
    if (tail == nullptr) {
      head = obj;
    } else {
      tail->nextInChain = obj->self;
    }
    tail = obj;
  }
  if (head == nullptr) return;
  CollectDependents(sketch, &head, false);
  RecomputeObjectList(sketch, head);
  // The next link is read before it is cleared, and clearing leaves no stale chain behind for the
  // next pass that uses nextInChain.
  for (GObj* at = head; at != nullptr;) {
    GObj* next = sketch.At(at->nextInChain);
    at->nextInChain = kNoObject;
    at = next;
  }
}

void AnimateToPosition(Sketch& sketch, GObj* obj, double x, double y) {
  PointD from{};
  if (!ObjectPosition(sketch, obj, &from)) return;
  const PointD step{(x - from.x) / kAnimationSteps, (y - from.y) / kAnimationSteps};
  int32_t lag = 0;
  for (int32_t k = 1; k <= kAnimationSteps; ++k) {
    TimeValue deadline = TimeNow();
    TimeAddMilliseconds(&deadline, kAnimationStepMilliseconds * (1 + lag));
    // The last step takes x and y as given, so rounding in the steps cannot leave the object
    // beside its goal.
    const PointD at =
        k == kAnimationSteps ? PointD{x, y} : PointD{from.x + step.x * k, from.y + step.y * k};
    PlaceObject(sketch, obj, at);
    GObj::RecomputeDependents(sketch, obj);
    RunTimersAdaptive();
    if (!sketch.pendingRedraw.IsEmpty()) ShellSvc().FlushAllViewRedraws(sketch.document);
    if (k == kAnimationSteps) break;
    if (ShellSvc().UserInterrupted(kInterruptKinds)) {
      k = kAnimationSteps - 1;  // the next step lands
      continue;
    }
    // A step that overran its deadline slows the rest and skips ahead.
    if (TimeReached(deadline)) {
      ++lag;
    } else {
      EngineWaits().UntilAnimationFrame(deadline);
    }
    // With no lag k is unchanged. If the first overrun comes at step 3, lag becomes 1, k becomes 4
    // and the loop goes on with step 5, its time allowance doubled. The cap keeps the final step
    // from being skipped.
    k = std::min(k + lag, kAnimationSteps - 1);
  }
}

}  // namespace vel
