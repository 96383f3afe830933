#pragma once
// What points, straights and circles need to know of classes that live
// elsewhere (values, coordinate systems, axes, polygons, arcs, iterated
// images) or of the view. Those classes install their readers at start-up;
// until then each reader answers "not available" and the construction that
// needs it stays undefined.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/geometry/intersections.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// What measurements read of an arc, sector or arc segment.
struct ArcMeasures {
  double radius = 0.0;
  double startAngle = 0.0;      // radians, counter-clockwise on the screen
  double endAngle = 0.0;        // radians
  double centralAngle = 0.0;    // signed, radians
  double arcLength = 0.0;       // as cached by the arc
  double boundaryLength = 0.0;  // interiors: arc plus radii or chord
  int32_t isArc = 1;            // 0 once three defining points are collinear
};

struct ClassAccess {
  // The value of a value object (measurement, calculation, parameter);
  // false when the object has none.
  bool (*readValue)(const GObj* obj, double* value) = nullptr;
  // A coordinate system's origin and its horizontal and vertical unit
  // lengths in pixels.
  bool (*coordSystemFrame)(const GObj* system, PointD* origin, double* unitX,
                           double* unitY) = nullptr;
  // An axis' origin, unit length in pixels and whether it is horizontal.
  bool (*axisFrame)(const GObj* axis, PointD* origin, double* unitLength,
                    int32_t* horizontal) = nullptr;
  // The four tick-label margins (left, top, right, bottom) of an axis.
  bool (*axisLabelMargins)(const GObj* axis, int16_t margins[4]) = nullptr;
  // A polygon's vertices and screen rectangle, brought up to date in the
  // sketch the polygon lives in.
  bool (*polygonView)(Sketch& sketch, const GObj* polygon, PolygonView* out) = nullptr;
  // An arc as the intersection routines read it.
  bool (*arcRecord)(const GObj* arc, CircleRecord* out) = nullptr;
  // The terminal point of an iterated image and whether it is defined.
  bool (*iterationTerminal)(const GObj* image, int32_t* defined, PointD* point) = nullptr;
  // Measures of an arc or arc interior.
  bool (*arcMeasures)(const GObj* arc, ArcMeasures* out) = nullptr;
  // The signed angle an angle marker holds, and whether its label needs
  // (or starts with) the angle sign.
  bool (*markerAngle)(const GObj* marker, double* angle) = nullptr;
  bool (*markerNeedsAngleSign)(const GObj* marker) = nullptr;
  // Whether a construction tool working on the sketch is still placing the
  // object.
  bool (*underConstruction)(const Sketch& sketch, const GObj* obj) = nullptr;
  // The plot form of a function (0 y = f(x), 1 x = f(y), 2 r = f(theta),
  // 3 theta = f(r)); false for anything that is not a function.
  bool (*functionPlotForm)(const GObj* function, int32_t* form) = nullptr;
  // A picture's size in pixels.
  bool (*pictureSize)(const GObj* picture, int32_t* width, int32_t* height) = nullptr;
};

// The readers the classes installed in the sketch's modules
// (Modules::Hooks<ClassAccess>, one field per class); read the record once
// per call where several are needed.
const ClassAccess& Access(const Sketch& sketch);

// Convenience forms that answer false when no reader is installed; the
// object is one of the sketch's.
bool ReadObjectValue(const Sketch& sketch, const GObj* obj, double* value);
bool IsUnderConstruction(const Sketch& sketch, const GObj* obj);
// The polygon view on the sketch; false without a reader or a polygon.
bool ReadPolygonView(Sketch& sketch, const GObj* polygon, PolygonView* out);
bool ReadFunctionPlotForm(const Sketch& sketch, const GObj* function, int32_t* form);
bool ReadPictureSize(const Sketch& sketch, const GObj* picture, int32_t* width, int32_t* height);

}  // namespace vel
