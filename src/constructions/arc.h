#pragma once
// Arcs (ObjectClass::Arc) and arc interiors, sectors and arc segments (ObjectClass::ArcInterior),
// sharing one record: centre, radius, the two end angles and the
// orientation of the user's direction, the endpoints with their rounded
// copies, pseudo-angles for range tests and the boundary measures of the
// path parametrisation. Three collinear defining points make an arc
// straight: the record then holds the segment between the outer points.
//
// Angles run in the screen's sense: theta grows clockwise as seen on the
// screen and the point at theta is (cx + r cos theta, cy + r sin theta).
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/geometry/intersections.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct TransferContext;

struct Arc : GObj {
  // Free state (48 bytes in memory, 42 in files). A straight arc keeps its
  // first point in (cx, cy) and its second in (radius, startAngle).
  double cx;
  double cy;
  double radius;
  double startAngle;
  double endAngle;
  int32_t orientation;  // +1, -1, or 0 for a straight arc
  int32_t statePad;
  // The arc runs from the first to the second endpoint with increasing angle.
  PointD first;
  PointD second;
  int16_t screenX;
  int16_t screenY;
  int16_t screenRadius;
  ScreenPoint screenFirst;
  ScreenPoint screenSecond;
  double startPseudo;
  double endPseudo;  // 8 added when below the start one
  // Boundary measures, valid while measuresStamp equals recomputeCount.
  uint32_t measuresStamp;
  double span;
  double arcLength;
  double pieceLength;
  double perimeter;
  double f1;
  double f2;

  bool IsStraight() const { return orientation == 0; }

  // Nothing for an undefined arc. Bounds the centre, radius and endpoints
  // (recomputed from the angles when asked), rounds the screen copies and
  // derives the pseudo-angles, the screen rectangle, span and arc length.
  static void UpdateScreenGeometry(GObj* obj, bool recomputeEndpoints);
  static void UpdateBoundaryLengths(GObj* obj);
  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferState(TransferContext* context);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                               PointMapFn map);
};
static_assert(IsObjectRecord<Arc>());

struct ArcInterior {
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  // Only the outline: the arc and its straight pieces.
  static int32_t HitTestBoundary(Sketch& sketch, ScreenPoint p, GObj* obj);
};

inline Arc* AsArc(GObj* obj) {
  return static_cast<Arc*>(obj);
}
inline const Arc* AsArc(const GObj* obj) {
  return static_cast<const Arc*>(obj);
}

// Arcs and arc interiors share the record.
bool HasArcLayout(const GObj* obj);
bool IsSector(const GObj* obj);
bool IsArcSegment(const GObj* obj);

// The boundary point at u in [0, 1] and, when asked, the derivative of
// the boundary by u there.
void ArcPointAt(GObj* obj, double u, PointD* point, PointD* direction);
// The boundary parameter of a crossing at counter-clockwise angle x.
double ArcParameterOfAngle(GObj* obj, double x);

// Marquee test of an arc, sector or arc segment on its screen copies.
int32_t ArcRectHitTest(const ShortRect& rect, const GObj* obj);

// Evaluators.
void EvaluateArcOnCircle(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateArcThreePoints(Sketch& sketch, GObj* obj, GObj** parents);
void EvaluateArcInterior(Sketch& sketch, GObj* obj, GObj** parents);

// Class slots of both classes, the evaluators, the line-record source of
// straight arcs, the arc readers and path row 7.
void InstallArcClasses(Modules& modules);
void InstallArcPathRow();

}  // namespace vel
