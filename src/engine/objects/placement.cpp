/*
 * Picks the top-left screen position for a new object from its class's placement kind. The kind
 * selects a record of offsets and box size, and the sketch's object list is walked from the back
 * for a visible object of that kind to start below. Fits then slides the box down and across
 * columns until nothing blocks it. If that fails, a second search starts at the canvas corner,
 * whose start point is the last resort even when occupied.
 */
#include "engine/objects/placement.h"

#include "engine/services/view_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr PlacementRecord kTextLike{10, 5, 1, 60, 15};
constexpr PlacementRecord kButtonLike{10, 5, 3, 50, 15};

// An object without a class counts as kind 3, which Fits does not treat as an obstacle.
int32_t PlacementKindOf(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls ? cls->placementKind : 3;
}

int16_t Clamp16(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Moves the candidate until its box clears every shown non-geometric object.
bool Fits(const Sketch& sketch, const ShortRect& canvas, const PlacementRecord& p, int32_t* x,
          int32_t* y) {
  for (int guard = 0; guard < 100000; ++guard) {
    // With a canvas from 0,0 to 500,300 and the text record, x 10 and y 290 give 305 > 300, so the
    // box moves to x 110, y 5.
    if (*y + p.height > canvas.bottom) {
      *x += (canvas.right - canvas.left) / 5;
      *y = canvas.top + p.firstY;
      if (*x + p.width > canvas.right) return false;
    }
    ShortRect box{Clamp16(*x), Clamp16(*y), Clamp16(*x + p.width), Clamp16(*y + p.height)};
    const GObj* blocker = nullptr;
    for (const GObj* at = sketch.At(sketch.lastObject); at != nullptr; at = sketch.At(at->prev)) {
      if (at->hidden == 0 && PlacementKindOf(at) != 3 && ShortRect::Overlaps(at->screenRect, box)) {
        blocker = at;
        break;
      }
    }
    // Otherwise the box drops below the blocker and is tested again from the start, since the new
    // place may hit another object.
    if (blocker == nullptr) return true;
    *x = *x > blocker->screenRect.left ? *x : blocker->screenRect.left;
    *y = blocker->screenRect.bottom + p.gap;
  }
  return false;
}

}  // namespace

const PlacementRecord& PlacementFor(int32_t placementKind) {
  return placementKind == 1 ? kButtonLike : kTextLike;
}

ScreenPoint ChooseNewObjectPosition(Sketch& sketch, ObjectClass objectClass) {
  const GObjClass* cls = GetClass(objectClass);
  const int32_t kind = cls ? cls->placementKind : 0;
  const PlacementRecord& p = PlacementFor(kind);
  ScreenPoint answer{static_cast<int16_t>(p.firstX), static_cast<int16_t>(p.firstY)};
  if (sketch.document == nullptr || !ViewSvc().UpdateSketchVisibleRect(sketch)) return answer;
  EnsureScreenGeometry(sketch);
  // The drawable area is what the view shows; a new document has no canvas
  // from a file, and placing against an empty one puts objects out of sight.
  const ShortRect canvas = sketch.visibleRect.IsEmpty() ? sketch.canvas : sketch.visibleRect;
  for (const GObj* at = sketch.At(sketch.lastObject); at != nullptr; at = sketch.At(at->prev)) {
    const ConstraintDesc* desc = GetConstraint(at->row);
    if (PlacementKindOf(at) != kind || at->hidden != 0 || !at->defined ||
        !ShortRect::Overlaps(at->screenRect, canvas) ||
        (desc != nullptr && (desc->rowFlags & kRowTextBelow) != 0)) {
      continue;
    }
    int32_t x = at->screenRect.left;
    int32_t y = at->screenRect.bottom + p.gap;
    if (Fits(sketch, canvas, p, &x, &y)) return {Clamp16(x), Clamp16(y)};
    // Only the nearest match from the list's end is tried; older ones are not.
    break;
  }
  int32_t x = canvas.left + p.firstX;
  int32_t y = canvas.top + p.firstY;
  // Fits changes x and y even when it fails, so the start is kept for the fallback.
  const int32_t originX = x;
  const int32_t originY = y;
  if (Fits(sketch, canvas, p, &x, &y)) return {Clamp16(x), Clamp16(y)};
  return {Clamp16(originX), Clamp16(originY)};
}

ScreenPoint FirstNewObjectPosition(ObjectClass objectClass) {
  const GObjClass* cls = GetClass(objectClass);
  const PlacementRecord& p = PlacementFor(cls ? cls->placementKind : 0);
  return {static_cast<int16_t>(p.firstX), static_cast<int16_t>(p.firstY)};
}

}  // namespace vel
