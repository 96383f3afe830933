#pragma once
// Coordinate systems built the way the Graph commands build them: an origin,
// a unit point or unit length per axis, two axes and the system on top,
// each object created through its row and evaluated in the sketch given.
// Needs the real constructions installed (construction_fixture.h).
#include <gtest/gtest.h>

#include <initializer_list>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "placed_point.h"

namespace vel::testing {

struct BuiltSystem {
  GObj* origin = nullptr;
  GObj* xUnit = nullptr;  // unit point or unit length of the x axis
  GObj* xAxis = nullptr;
  GObj* yUnit = nullptr;
  GObj* yAxis = nullptr;
  GObj* system = nullptr;
};

inline HeapHandle HandleBlock(Sketch& sketch, std::initializer_list<GObj*> objects) {
  HeapHandle h = 0;
  for (GObj* obj : objects) {
    EXPECT_EQ(sketch.heap.AppendPointer(&h, static_cast<uint32_t>(obj->self)), 1);
  }
  return h;
}

inline HeapHandle DoubleBlock(Sketch& sketch, double value) {
  SketchHeap& heap = sketch.heap;
  HeapHandle h = 0;
  EXPECT_EQ(heap.AllocCounted(2, &h, 2), 1);
  uint32_t count = 0;
  StoreParameterDouble(heap.GetBlockData(h, &count), value);
  return h;
}

inline GObj* MakeRow(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents,
                     int32_t hidden = kShown, void* init = nullptr, HeapHandle params = 0) {
  GObj* obj = CreateObjectWithDefaults(sketch, ToIndex(row), HandleBlock(sketch, parents), hidden,
                                       init, params, true, false, nullptr);
  EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

inline GObj* MakeAxisOf(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents,
                        bool horizontal) {
  AxisSettings axisSettings{horizontal ? 1 : 0, 0};
  return MakeRow(sketch, row, parents, kShown, &axisSettings);
}

inline GObj* MakeSystemOf(Sketch& sketch, GObj* first, GObj* second, int32_t form,
                          int32_t style = kGridLines) {
  CoordSystemSettings systemSettings{form, style};
  return MakeRow(sketch, ConstraintRow::CoordinateSystem, {first, second}, kShown, &systemSettings);
}

// Origin and unit points: x unit of row UnitPointX; y unit of row
// UnitPointSquare (square and polar, hidden) or UnitPointRect (rectangular,
// shown) on the x unit point.
inline BuiltSystem BuildUnitPointSystem(Sketch& sketch, double ox, double oy, double ux, double uy,
                                        int32_t form) {
  BuiltSystem s;
  s.origin = fakes::CreatePlacedPoint(sketch, ox, oy);
  s.xUnit = MakeRow(sketch, ConstraintRow::UnitPointX, {s.origin}, kShown, nullptr,
                    DoubleBlock(sketch, ux));
  s.xAxis = MakeAxisOf(sketch, ConstraintRow::Axis, {s.origin, s.xUnit}, true);
  const bool rect = form == kGridRectangular;
  s.yUnit =
      MakeRow(sketch, rect ? ConstraintRow::UnitPointRect : ConstraintRow::UnitPointSquare,
              {s.xUnit}, rect ? kShown : kHiddenUnderNewObject, nullptr, DoubleBlock(sketch, uy));
  s.yAxis = MakeAxisOf(sketch, ConstraintRow::Axis, {s.origin, s.yUnit}, false);
  s.system = MakeSystemOf(sketch, s.xAxis, s.yAxis, form);
  return s;
}

// The x axis from a segment's length; the y axis through a unit point of
// row UnitPointSquare2 or UnitPointRect2 on the x axis, or (yLength) from a second segment.
inline BuiltSystem BuildLengthSystem(Sketch& sketch, double ox, double oy, double ux, double uy,
                                     int32_t form, bool yLength) {
  BuiltSystem s;
  s.origin = fakes::CreatePlacedPoint(sketch, ox, oy);
  GObj* a = fakes::CreatePlacedPoint(sketch, 0, 500);
  GObj* b = fakes::CreatePlacedPoint(sketch, ux, 500);
  s.xUnit = MakeRow(sketch, ConstraintRow::Segment, {a, b});  // a segment
  s.xAxis = MakeAxisOf(sketch, ConstraintRow::AxisUnitLength, {s.origin, s.xUnit}, true);
  if (yLength) {
    GObj* c = fakes::CreatePlacedPoint(sketch, 0, 550);
    GObj* d = fakes::CreatePlacedPoint(sketch, uy, 550);
    s.yUnit = MakeRow(sketch, ConstraintRow::Segment, {c, d});
    s.yAxis = MakeAxisOf(sketch, ConstraintRow::AxisUnitLength, {s.origin, s.yUnit}, false);
  } else {
    const bool rect = form == kGridRectangular;
    s.yUnit =
        MakeRow(sketch, rect ? ConstraintRow::UnitPointRect2 : ConstraintRow::UnitPointSquare2,
                {s.xAxis}, rect ? kShown : kHiddenUnderNewObject, nullptr, DoubleBlock(sketch, uy));
    s.yAxis = MakeAxisOf(sketch, ConstraintRow::Axis, {s.origin, s.yUnit}, false);
  }
  s.system = MakeSystemOf(sketch, s.xAxis, s.yAxis, form);
  return s;
}

// Both axes on a circle (centre and radius).
inline BuiltSystem BuildUnitCircleSystem(Sketch& sketch, double cx, double cy, double radius,
                                         int32_t form) {
  BuiltSystem s;
  s.origin = fakes::CreatePlacedPoint(sketch, cx, cy);
  GObj* rim = fakes::CreatePlacedPoint(sketch, cx + radius, cy);
  s.xUnit = MakeRow(sketch, ConstraintRow::CircleCenterPoint,
                    {s.origin, rim});  // circle by centre and point
  s.yUnit = s.xUnit;
  s.xAxis = MakeAxisOf(sketch, ConstraintRow::UnitCircleAxis, {s.xUnit}, true);
  s.yAxis = MakeAxisOf(sketch, ConstraintRow::UnitCircleAxis, {s.xUnit}, false);
  s.system = MakeSystemOf(sketch, s.xAxis, s.yAxis, form);
  return s;
}

}  // namespace vel::testing
