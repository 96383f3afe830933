#pragma once
// Segments, rays and lines (ObjectClass::Straight): two defining points and their line
// record; screen endpoints and rectangles are derived by one refresh after
// every change. Axes share the layout, the refresh, the hit tests, the
// point map and the line path operations.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct Sketch;

struct TransferContext;

// Line kind of an axis; the others are kLineKindLine/Ray/Segment.
inline constexpr int32_t kLineKindAxis = 33;
// Lines and rays are clipped to this square before their screen copies are
// made, so that screen endpoints stay well inside the 16-bit range.
inline constexpr ShortRect kStraightClipRect{-20000, -20000, 20000, 20000};

struct Straight : GObj {
  LineGeometry line;
  ScreenPoint screenStart;
  ScreenPoint screenEnd;

  // The refresh after every change of the defining points: direction and
  // slope, then the screen copies (held back during a full recompute).
  static void UpdateGeometry(GObj* obj);
  // Screen endpoints, screenRect and extentRect from the line record: the
  // class's RefreshScreenCopies slot.
  static void RefreshScreenCopies(GObj* obj);
  // The slot form; the screen copies follow from the object alone.
  static void RefreshScreenCopies(Sketch&, GObj* obj) { RefreshScreenCopies(obj); }
  static void SetDefiningPoints(GObj* obj, PointD p0, PointD p1);

  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferState(TransferContext* context);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                               PointMapFn map);
  static int32_t GetDefaultColorSlot(const Sketch& sketch, GObj* obj);

  // Foot of the perpendicular from p, clamped to the object's extent;
  // answers the parameter.
  static double ProjectPoint(const GObj* obj, PointD p, PointD* foot);
};
static_assert(IsObjectRecord<Straight>());
static_assert(sizeof(Straight) >= sizeof(GObj) + 7 * sizeof(double) + 8,
              "the line record follows the header");

inline Straight* AsStraight(GObj* obj) {
  return static_cast<Straight*>(obj);
}
inline const Straight* AsStraight(const GObj* obj) {
  return static_cast<const Straight*>(obj);
}

// 12 line, 13 ray, 14 segment or 33 axis: the name genus of the object's genus.
// Inline, as the next one: intersections ask both of every straight parent.
inline int32_t StraightLineKind(const GObj* obj) {
  const GenusDesc* genus = obj != nullptr ? GetGenus(obj->genus) : nullptr;
  if (genus == nullptr) return kLineKindLine;
  const int32_t name = genus->nameGenus;
  if (name == kLineKindRay || name == kLineKindSegment || name == kLineKindAxis) return name;
  return kLineKindLine;
}
// Whether the object carries the straight layout (straights and axes).
inline bool HasStraightLayout(const GObj* obj) {
  return obj != nullptr &&
         (ClassOf(obj) == ObjectClass::Straight || ClassOf(obj) == ObjectClass::Axis) &&
         obj->allocatedSize >= sizeof(Straight);
}

// A segment between two screen endpoints drawn with line width w is hit at
// P within the pick radius plus half the width.
int32_t SegmentHitTest(int32_t lineWidth, ScreenPoint a, ScreenPoint b, ScreenPoint p);

// Parameter interval of the part of a ray or line inside a rectangle;
// false when none of it is.
bool VisibleRange(const GObj* obj, const ShortRect& rect, double* low, double* high);

// Evaluators of the straight rows.
void EvaluateTwoPointStraight(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluatePerpendicular(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateParallel(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateAngleBisector(Sketch& sketch, GObj* obj, GObj** parents);

// Class slots, evaluators, the line-record source and path rows 0-3.
void InstallStraightClass(Modules& modules);
void InstallStraightPathRows();

}  // namespace vel
