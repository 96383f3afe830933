#pragma once
// Which object lies under a sketch point: the paint layers from the top
// down, each from its most recently selected object, so that repeated
// clicks on a stack of objects reach each of them in turn.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Hit flags: what part of the found object lies under the point.
inline constexpr uint8_t kHitOnObject = 0x01;
inline constexpr uint8_t kHitIntersection = 0x02;
inline constexpr uint8_t kHitActionButton = 0x04;
inline constexpr uint8_t kHitLabel = 0x08;
inline constexpr uint8_t kHitPlotEndpoint = 0x10;
inline constexpr uint8_t kHitTickLabel = 0x20;

// Callbacks answer true to accept the candidate.
using HitCallback = bool (*)(GObj* obj, ScreenPoint point, void* datum);

struct HitFilter {
  HitCallback preFilter = nullptr;  // before the geometric tests
  HitCallback postCheck = nullptr;  // after the class test accepted
  void* datum = nullptr;
  int32_t genus = 0;  // 0 any; else the candidate must descend from it
};

// Questions the hit test asks of classes that live in other libraries,
// each field filled in the program's modules by its class; each answers
// false until then.
struct HitTestHooks {
  // A value box, button area or caption reference of the object is hit.
  bool (*referenceHit)(GObj* obj, ScreenPoint point) = nullptr;
  // A tick label of an axis is under the point.
  bool (*tickLabelHit)(const Sketch& sketch, GObj* axis, ScreenPoint point) = nullptr;
  // The point lies in an action button, or on a hit endpoint of a plot.
  bool (*buttonHit)(GObj* button, ScreenPoint point) = nullptr;
  bool (*plotEndpointHit)(GObj* plot, ScreenPoint point) = nullptr;
};
// The record of the program's modules.
const HitTestHooks& GetHitTestHooks();

// The pick radius with the mark margin: the half size of the pick square.
int32_t PickRadius();
// The pick square about a point.
ShortRect PickRect(ScreenPoint point);

// HitTestSketch: the object under the point or null. With selected given
// and a non-empty selection, *selected is the first selected object of the
// hit layer at or below the result (null when there is none). anyObject
// also offers objects that cannot be dragged. flags (or null) receives the
// hit flags of the result. No sketch: nothing is hit.
GObj* HitTestSketch(Sketch* sketch, ScreenPoint point, GObj** selected, bool anyObject,
                    uint8_t* flags, const HitFilter* filter);

// The hit flags of a found object.
uint8_t ClassifyHit(Sketch& sketch, ScreenPoint point, const ShortRect& pickRect, GObj* obj);

// The crossing of two paths nearest the pointer, ready for the press that
// creates the intersection point.
struct IntersectionCandidate {
  GObj* first = nullptr;
  GObj* second = nullptr;
  int32_t row = 0;  // 9, 11/12, 13/14 or 112: the row of the intersection point
  PointD point;
};

// Whether another visible path crosses the object inside the pick square;
// *out receives the pair (in construction order), the row and the point.
bool FindPathIntersectionNear(Sketch& sketch, const ShortRect& pickRect, ScreenPoint point,
                              GObj* obj, IntersectionCandidate* out);
// The candidate found by the last classification (first null when none).
const IntersectionCandidate& LastIntersectionCandidate();

// The fallbacks when no object is hit: an object whose shown label
// contains the point, and an axis whose tick label is under it.
GObj* HitTestLabels(Sketch& sketch, ScreenPoint point, const HitFilter* filter);
GObj* HitTestTickLabels(Sketch& sketch, ScreenPoint point, const HitFilter* filter);

}  // namespace vel
