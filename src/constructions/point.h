#pragma once
// Points (ObjectClass::Point): free points, midpoints, intersections, points on paths,
// unit points, plotted points and points placed by a value share one record
// and one class row; the constraint row's evaluator places them.
#include <cmath>
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/base/text_style.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/screen_geometry.h"

namespace vel {

class Modules;

struct Sketch;

struct TransferContext;
struct SketchDefaults;

// Unit points keep at least this distance from their origin.
inline constexpr double kMinimumUnitDistance = 0.1;

struct Point : GObj {
  double x;
  double y;

  // Rounds the position into the degenerate screen rectangle (px, py, px, py)
  // (held back during a full recompute); a NaN position undefines the point.
  static void UpdateScreenPosition(GObj* obj);
  // The rounding alone: the class's RefreshScreenCopies slot.
  static void RefreshScreenCopies(GObj* obj);
  // The slot form; the screen copies follow from the object alone.
  static void RefreshScreenCopies(Sketch&, GObj* obj) { RefreshScreenCopies(obj); }
  // The one entry by which other code places a point. pathParameter (or
  // null) is the parameter along the path of a point on a path.
  // The sketch is the one the point (and its path) live in.
  static void MoveTo(Sketch& sketch, GObj* obj, int32_t defined, const double* pathParameter,
                     bool updateLabel, double x, double y);
  // Derives the stored parameter of a point whose parameter follows its
  // position (points on paths, unit points).
  static void UpdateParameterFromPosition(const Sketch& sketch, GObj* obj);
  // A dragged free point (not a unit point) goes to the nearest grid point
  // of the sketch's marked coordinate system while the sketch snaps to its
  // grid, unless that is 100 pixels or more away.
  static void SnapToGrid(Sketch& sketch, GObj* obj);
  // For a free point: the other end of every shown straight through it,
  // when they all agree; null otherwise.
  static GObj* FindOtherEndpoint(const Sketch& sketch, GObj* obj);
  // Sentence of the undefined-object message of points placed by a value.
  static int32_t PathParameterStatus(const Sketch& sketch, const GObj* obj);

  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferState(TransferContext* context);
  static void CopyComputedState(Sketch& sketch, const GObj* source, GObj* destination);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                               PointMapFn map);
  static uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj);
  static int32_t GetDefaultColorSlot(const Sketch& sketch, GObj* obj);
};
static_assert(IsObjectRecord<Point>());
static_assert(sizeof(Point) == sizeof(GObj) + 2 * sizeof(double),
              "point coordinates follow the header directly");

inline Point* AsPoint(GObj* obj) {
  return static_cast<Point*>(obj);
}
inline const Point* AsPoint(const GObj* obj) {
  return static_cast<const Point*>(obj);
}

// Inline: every evaluator that places a point ends here.
inline void Point::UpdateScreenPosition(GObj* obj) {
  const Point* point = AsPoint(obj);
  // NaN has no place on the screen; infinities clamp to the screen limit.
  if (std::isnan(point->x) || std::isnan(point->y)) {
    obj->defined = 0;
    return;
  }
  if (!ScreenUpdateHeldBack(obj)) RefreshScreenCopies(obj);
}

// Whether an existing point of the same two parents already stands where a
// new intersection of the row would be.
bool MatchesIntersection(const Sketch& sketch, int32_t row, const GObj* second,
                         const GObj* existing, const GObj* first);

// One crossing of an intersection row's parents (rows IntersectLineCircle1 to IntersectCircles2) as
// the row's evaluator finds it, without falling back on the other crossing: which = +1 or -1 as the
// routines of intersections.h take it. False when that crossing does not exist.
bool IntersectionRoot(const Sketch& sketch, int32_t row, const GObj* parent0, const GObj* parent1,
                      int32_t which, PointD* at);

// Text-style defaults of text kind `kind` (0..5): the sketch's, or the
// application's without a sketch.
void GetTextStyle(const Sketch* sketch, TextStyle* style, int32_t kind);
// Resolves a style into the sketch's slot of that kind (when there is a
// sketch) and marks it set; also into `application` when given.
void SetDefaultTextStyle(Sketch* sketch, int32_t kind, const TextStyle& style,
                         SketchDefaults* application);

// Evaluators of the point rows.
void EvaluateMidpoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateIntersectStraights(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateIntersectLineCircle(Sketch& sketch, GObj* obj, GObj** parents);
// Both rows' objects on one line and one circle, the crossings solved once.
void EvaluateLineCirclePair(Sketch& sketch, GObj* first, GObj* second, GObj** parents);
void EvaluateIntersectCircles(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluatePointOnPath(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateIterationTerminalPoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateUnitPoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluatePlottedPoint(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateFirstBoundaryIntersection(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluatePointAtValue(Sketch& sketch, GObj* obj, GObj** parents);

// Class slots, evaluators and the engine hooks of the point class.
void InstallPointClass(Modules& modules);
void InstallPointEvaluators();

}  // namespace vel
