#pragma once
// Circles (ObjectClass::Circle) and the discs that belong to them (ObjectClass::CircleInterior): a
// centre, a radius and their rounded screen copies.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/geometry/intersections.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

struct TransferContext;
struct OutputRecord;

struct Circle : GObj {
  double cx;
  double cy;
  double radius;
  int16_t screenX;
  int16_t screenY;
  int16_t screenRadius;

  // A circle beyond the doubles becomes undefined; otherwise the screen
  // copies follow (held back during a full recompute).
  static void UpdateScreenGeometry(GObj* obj);
  // Rounded centre and radius and screenRect: the class's
  // RefreshScreenCopies slot.
  static void RefreshScreenCopies(GObj* obj);
  // The slot form; the screen copies follow from the object alone.
  static void RefreshScreenCopies(Sketch&, GObj* obj) { RefreshScreenCopies(obj); }
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferState(TransferContext* context);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                               PointMapFn map);
};
static_assert(IsObjectRecord<Circle>());

struct CircleInterior {
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
};

inline Circle* AsCircle(GObj* obj) {
  return static_cast<Circle*>(obj);
}
inline const Circle* AsCircle(const GObj* obj) {
  return static_cast<const Circle*>(obj);
}

// Circles and circle interiors share the record.
bool HasCircleLayout(const GObj* obj);

// A circle, circle interior or arc as the intersection routines read it;
// false for other objects (and for arcs until their class is installed).
bool GetCircleRecord(const Sketch& sketch, const GObj* obj, CircleRecord* out);

// Outline hit with line width w: within the pick radius plus half the
// width on either side of the screen radius R about the screen centre S.
int32_t HitTestCircleOutline(int32_t lineWidth, ScreenPoint p, ScreenPoint centre, int32_t radius);
// Marquee test of an open disc; with outline, a marquee that lies wholly
// inside the disc misses.
int32_t CircleRectHitTest(const ShortRect& rect, ScreenPoint centre, int32_t radius,
                          int32_t outline);

// Evaluators.
void EvaluateCircleCenterPoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateCircleCenterRadius(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateCircleInterior(Sketch& sketch, GObj* obj, GObj** parents);

// Class slots of both classes, evaluators and path row 5.
void InstallCircleClasses();
void InstallCirclePathRow();

}  // namespace vel
