/*
 * Turns the geometry of a measurement's parents into its number. Measurement::Compute looks up the
 * object's kind, takes the matching row of a constant table and calls that row's function. The
 * function reads its parents through small helpers that report failure, then ends by storing a
 * value or by clearing the value's defined flag, with one case that clears the object itself.
 * Geometry is in screen pixels with y downward, so lengths are divided by the unit factor, and
 * slopes, ordinates and angles have their sign turned. After the calculation the text is either
 * rebuilt at once or noted as pending.
 */
#include "values/measurement.h"

#include <array>
#include <cmath>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "engine/base/constants.h"
#include "engine/base/genus.h"
#include "engine/geometry/line_geometry.h"
#include "engine/objects/placement.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace {

// Compared with squared pixel lengths and with dot and cross products, not with an angle: as a
// squared length, 0.0004 is an arm of 0.02 pixels.
constexpr double kAngleTolerance = 0.0004;
constexpr double kDegreesPerRadianExact = 57.295779513082195;

// Pixels per unit of the sketch's length unit; 1 for pixels or a broken
// preference.
double LengthFactor(const Sketch& sketch) {
  const int32_t unit = sketch.defaults.lengthUnit;
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
  const double f = factors[static_cast<size_t>(unit)];
  // Callers divide by this factor, so a zero, negative, infinite or NaN preference must not get
  // through.
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

ValueObject* V(GObj* obj) {
  return AsValueObject(obj);
}

void Set(GObj* obj, double value) {
  V(obj)->valueDefined = 1;
  V(obj)->value = value + 0.0;  // a computed -0 is stored as +0
}

// Only the flag is cleared; the old number stays in value, so readers must test valueDefined
// first.
void Undefined(GObj* obj) {
  V(obj)->valueDefined = 0;
}

// Accepts a null object, so the measuring functions can pass a parent entry without testing it
// first.
bool PointOf(const GObj* obj, PointD* out) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point && ReadPointPosition(obj, out);
}

bool LineOf(const GObj* obj, LineGeometry* out) {
  int32_t kind = 0;
  int32_t chord = 0;
  return obj != nullptr && GObj::GetLineGeometry(obj, out, &kind, &chord) != 0;
}

// The frame comes through a function pointer that may be unset; that counts as having no frame.
// Callers divide pixel differences by sx and sy to get coordinates.
bool FrameOf(const Sketch& sketch, const GObj* system, PointD* origin, double* sx, double* sy) {
  const auto frame = Access(sketch).coordSystemFrame;
  return system != nullptr && frame != nullptr && frame(system, origin, sx, sy);
}

bool ArcOf(const Sketch& sketch, const GObj* obj, ArcMeasures* out) {
  if (obj == nullptr ||
      (ClassOf(obj) != ObjectClass::Arc && ClassOf(obj) != ObjectClass::ArcInterior)) {
    return false;
  }
  const auto measures = Access(sketch).arcMeasures;
  return measures != nullptr && measures(obj, out);
}

// Succeeds only with a vertex array and at least one vertex, which the loops that wrap round with
// a modulo by count rely on.
bool PolygonOf(Sketch& sketch, const GObj* obj, PolygonView* out) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Polygon) return false;
  return ReadPolygonView(sketch, obj, out) && out->vertices != nullptr && out->count > 0;
}

int32_t Parents(const Sketch& sketch, const GObj* obj) {
  return ParentCount(sketch, obj);
}

// The point and the coordinate system of the coordinate kinds (the system
// is the last parent).
bool PointInFrame(const Sketch& sketch, GObj* obj, GObj** parents, PointD* p, PointD* origin,
                  double* sx, double* sy) {
  const int32_t n = Parents(sketch, obj);
  return n >= 2 && PointOf(parents[0], p) && FrameOf(sketch, parents[n - 1], origin, sx, sy);
}

// The position in this table is the kind number, so rows must stay in the order of the kind
// constants. The first column is 1 for lengths in the sketch's unit, 2 for the area and 0
// otherwise; the second is 1 for angles. A null function makes Compute leave the value alone.
constexpr std::array<MeasurementKind, kMeasureKindCount> kKinds = {{
    {1, 0, 0, &MeasureSegmentLength},
    {1, 0, 1, &MeasureDistance},
    {1, 0, 2, &MeasureDistance},
    {1, 0, 3, &MeasurePerimeter},
    {1, 0, 4, &MeasureCircumference},
    {0, 1, 5, &MeasureAngle},
    {2, 0, 7, &MeasureArea},
    {0, 1, 34, &MeasureArcAngle},
    {1, 0, 34, &MeasureArcLength},
    {0, 0, 14, &MeasureSlope},
    {1, 0, 15, &MeasureRadius},
    {0, 0, 34, &MeasureRatio},
    {0, 0, 32, &Calculation::Evaluate},
    {0, 0, 28, &MeasureAbscissa},
    {0, 0, 29, &MeasureOrdinate},
    {0, 0, 30, &MeasurePolarDistance},
    {0, 1, 31, &MeasurePolarAngle},
    {0, 0, 35, nullptr},
    {0, 0, 1, &MeasureCoordinateDistance},
    {0, 0, 14, &MeasureCoordinateSlope},
    {0, 0, 33, &MeasurePointValue},
    {0, 1, 6, &MeasureMarkedAngle},
}};

// Exceptions looked up by constraint row and number of parents together: row 51 with 3 parents
// gives 9, while row 51 with 2 parents has no entry and falls back to kTemplateByParents.
constexpr std::array<MeasurementTemplateChoice, 8> kTemplateChoices = {{
    {51, 1, 8},
    {51, 3, 9},
    {51, 4, 10},
    {52, 1, 11},
    {52, 3, 12},
    {52, 4, 13},
    {55, 2, 16},
    {55, 3, 17},
}};

}  // namespace

const MeasurementKind* GetMeasurementKind(int32_t kind) {
  if (kind < 0 || kind >= kMeasureKindCount) return nullptr;
  return &kKinds[static_cast<size_t>(kind)];
}

int32_t ChooseMeasurementTemplate(int32_t row, int32_t parentCount) {
  for (const MeasurementTemplateChoice& c : kTemplateChoices) {
    if (c.row == row && c.parentCount == parentCount) return c.templateIndex;
  }
  return kTemplateByParents;
}

// Most rows name their kind directly. A free row does not, so the object decides: its expression
// source separates a calculation from a parameter. The class is tested before AsCalculation is
// used, and another class on such a row has no kind.
int32_t MeasurementKindOf(const GObj* obj) {
  if (obj == nullptr) return kMeasureNone;
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (desc == nullptr) return kMeasureNone;
  int32_t kind = desc->measureKind;
  if (kind == kMeasureFreeRow) {
    if (ClassOf(obj) != ObjectClass::Calculation) return kMeasureNone;
    kind = AsCalculation(obj)->source.kind == kExprCalculation ? kMeasureCalculation
                                                               : kMeasureParameter;
  }
  return kind;
}

// Unit 0 keeps signed radians, unit 1 gives degrees without sign and unit 2 signed degrees: -pi/2
// becomes about -1.5708, 90 or -90. Another unit yields 0.
double ConvertMeasuredAngle(const Sketch& sketch, double radians) {
  switch (sketch.defaults.angleUnit) {
    case 0:
      return radians + 0.0;
    case 1:
      return std::fabs(radians * kDegreesPerRadianExact);
    case 2:
      return radians * kDegreesPerRadianExact + 0.0;
    default:
      return 0.0;
  }
}

// An area must be divided by the factor twice: with 50 pixels per unit, 100 pixels of length are 2
// units, but 100 square pixels are 100 / 2500 = 0.04.
double ConvertMeasuredLength(const Sketch& sketch, double pixels, int32_t power) {
  double f = LengthFactor(sketch);
  if (power == 2) f *= f;
  return pixels / f;
}

// Signed angle at pv from the arm to pa round to the arm to pb, in radians. With pv (0,0), pa
// (10,0) and pb (0,-10), d is 0 and c is -100, so t is -pi/2 and the final sign change gives
// +pi/2. The projection is the foot of pb along the first arm, 0 at pv and 1 at pa. On failure
// neither output is written.
bool VertexAngle(PointD pa, PointD pv, PointD pb, double* angle, double* projection) {
  const double ax = pa.x - pv.x;
  const double ay = pa.y - pv.y;
  const double bx = pb.x - pv.x;
  const double by = pb.y - pv.y;
  const double a2 = ax * ax + ay * ay;
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(a2 >= kAngleTolerance)) return false;
  const double d = ax * bx + ay * by;
  const double c = ax * by - ay * bx;
  if (!std::isfinite(d) || !std::isfinite(c)) return false;
  double t = 0.0;
  if (std::fabs(d) < kAngleTolerance) {
    // The second arm has no length test of its own; if it is zero, both products vanish and it is
    // refused here.
    if (std::fabs(c) < kAngleTolerance) return false;
    t = c > 0 ? kHalfPi : -kHalfPi;
  } else if (std::fabs(c) < kAngleTolerance) {
    t = d > 0 ? 0.0 : kPi;
  } else {
    t = std::atan(c / d);
    // atan covers only the right half-plane, so a negative d needs half a turn more: d = c = -100
    // gives pi/4 - pi = -3pi/4, which becomes 3pi/4 once the sign is turned.
    if (d < 0) t += c >= 0 ? kPi : -kPi;
  }
  // Counter-clockwise on the screen (y down) is positive.
  if (std::fabs(c) >= kAngleTolerance) t = -t;
  if (angle != nullptr) *angle = t + 0.0;
  if (projection != nullptr) *projection = d / a2;
  return true;
}

// Parents are a circle, a start point and one or two more points. With three parents the result is
// the signed angle from start to the last point, at most half a turn. With four, the third parent
// is a point the arc must pass and the fourth is its end, so the result can approach a full turn
// either way.
int32_t ArcAngleFromPoints(const Sketch& sketch, GObj** parents, int32_t count, double* angle) {
  if (count < 3) return 0;
  CircleRecord circle;
  PointD p1;
  PointD p2;
  if (!GetCircleRecord(sketch, parents[0], &circle) || !PointOf(parents[1], &p1) ||
      !PointOf(parents[2], &p2)) {
    return 0;
  }
  const PointD centre{circle.cx, circle.cy};
  double t1 = 0.0;
  if (!VertexAngle(p1, centre, p2, &t1, nullptr)) return 0;
  if (count == 3) {
    *angle = t1;
    return 1;
  }
  PointD p3;
  double t2 = 0.0;
  if (!PointOf(parents[3], &p3) || !VertexAngle(p1, centre, p3, &t2, nullptr)) return 0;
  // Picks the direction that meets the middle point before the end. With t1 = -1 and t2 = -2 the
  // end lies beyond the middle, so -2 stands; with t1 = -2 and t2 = -1 it would come first, so the
  // arc runs the other way, 2pi - 1, about 5.28. With opposite signs, t1 = 1 and t2 = -1 also give
  // 5.28.
  if (t1 < 0 && t2 < 0) {
    *angle = t2 < t1 ? t2 : t2 + kTwoPi;
  } else if (t1 > 0 && t2 > 0) {
    *angle = t2 > t1 ? t2 : t2 - kTwoPi;
  } else {
    *angle = t2 < 0 ? t2 + kTwoPi : t2 - kTwoPi;
  }
  return 1;
}

void MeasureSegmentLength(Sketch& sketch, GObj* obj, GObj** parents) {
  V(obj)->valueDefined = 1;
  GObj* segment = Parents(sketch, obj) >= 1 ? parents[0] : nullptr;
  LineGeometry line;
  if (segment == nullptr || !segment->defined) {
    // Coincident endpoints leave a segment undefined, yet its length is 0.
    GObj* a = segment != nullptr ? ParentAt(sketch, segment, 0) : nullptr;
    GObj* b = segment != nullptr ? ParentAt(sketch, segment, 1) : nullptr;
    if (segment != nullptr && RowOf(*segment) == ConstraintRow::Segment && a != nullptr &&
        b != nullptr && a->defined && b->defined) {
      Set(obj, 0.0);
    } else {
      // Here the measurement itself becomes undefined, not just its value: the segment is missing,
      // or is undefined for a reason other than two defined endpoints that coincide.
      obj->defined = 0;
    }
    return;
  }
  if (!LineOf(segment, &line)) {
    Undefined(obj);
    return;
  }
  Set(obj, ConvertMeasuredLength(sketch, std::sqrt(line.dx * line.dx + line.dy * line.dy), 1));
}

// Distance between two points, or from a point to the whole line that carries the second parent;
// the foot need not lie within a segment.
void MeasureDistance(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  if (Parents(sketch, obj) < 2 || !PointOf(parents[0], &p)) {
    Undefined(obj);
    return;
  }
  PointD q;
  LineGeometry line;
  if (PointOf(parents[1], &q)) {
    Set(obj, ConvertMeasuredLength(sketch, std::hypot(p.x - q.x, p.y - q.y), 1));
  } else if (LineOf(parents[1], &line)) {
    double d = 0.0;
    // A vertical line has no finite slope, so the horizontal gap is taken. Otherwise, for a line
    // through (0,0) with slope 1 and the point (10,0), the result is 10 / sqrt(2), about 7.07.
    if (line.dx == 0) {
      d = std::fabs(p.x - line.x0);
    } else {
      const double m = line.slope;
      d = std::fabs((p.x - line.x0) * m + (line.y0 - p.y)) / std::sqrt(m * m + 1.0);
    }
    Set(obj, ConvertMeasuredLength(sketch, d, 1));
  } else {
    Undefined(obj);
  }
}

void MeasurePerimeter(Sketch& sketch, GObj* obj, GObj** parents) {
  PolygonView polygon;
  ArcMeasures arc;
  GObj* parent = Parents(sketch, obj) >= 1 ? parents[0] : nullptr;
  if (PolygonOf(sketch, parent, &polygon)) {
    double sum = 0.0;
    for (int32_t i = 0; i < polygon.count; ++i) {
      const PointD& a = polygon.vertices[i];
      // The modulo joins the last vertex to the first, which adds the closing side.
      const PointD& b = polygon.vertices[(i + 1) % polygon.count];
      sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    Set(obj, ConvertMeasuredLength(sketch, sum, 1));
  } else if (parent != nullptr && ClassOf(parent) == ObjectClass::ArcInterior &&
             ArcOf(sketch, parent, &arc)) {
    Set(obj, ConvertMeasuredLength(sketch, arc.boundaryLength, 1));
  } else {
    Undefined(obj);
  }
}

void MeasureCircumference(Sketch& sketch, GObj* obj, GObj** parents) {
  CircleRecord circle;
  if (Parents(sketch, obj) < 1 || !HasCircleLayout(parents[0]) ||
      !GetCircleRecord(sketch, parents[0], &circle)) {
    Undefined(obj);
    return;
  }
  Set(obj, ConvertMeasuredLength(sketch, kTwoPi * circle.r, 1));
}

void MeasureAngle(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p0;
  PointD p1;
  PointD p2;
  double t = 0.0;
  if (Parents(sketch, obj) < 3 || !PointOf(parents[0], &p0) || !PointOf(parents[1], &p1) ||
      !PointOf(parents[2], &p2) || !VertexAngle(p0, p1, p2, &t, nullptr)) {
    Undefined(obj);
    return;
  }
  Set(obj, ConvertMeasuredAngle(sketch, t));
}

void MeasureMarkedAngle(Sketch& sketch, GObj* obj, GObj** parents) {
  double t = 0.0;
  const auto markerAngle = Access(sketch).markerAngle;
  if (Parents(sketch, obj) < 1 || parents[0] == nullptr || markerAngle == nullptr ||
      !markerAngle(parents[0], &t)) {
    Undefined(obj);
    return;
  }
  // The marker's angle has the opposite sign to the measured one, so it is turned before
  // conversion; in unit 1, which drops the sign, this makes no difference.
  Set(obj, ConvertMeasuredAngle(sketch, -t));
}

void MeasureArea(Sketch& sketch, GObj* obj, GObj** parents) {
  GObj* parent = Parents(sketch, obj) >= 1 ? parents[0] : nullptr;
  const double f = LengthFactor(sketch);
  CircleRecord circle;
  PolygonView polygon;
  ArcMeasures arc;
  if (parent != nullptr && HasCircleLayout(parent) && GetCircleRecord(sketch, parent, &circle)) {
    // The radius is scaled before it is squared, so the product needs no further unit conversion.
    const double r = circle.r / f;
    Set(obj, kPi * r * r);
  } else if (PolygonOf(sketch, parent, &polygon)) {
    double sum = 0.0;
    for (int32_t i = 0; i < polygon.count; ++i) {
      const PointD& a = polygon.vertices[i];
      const PointD& b = polygon.vertices[(i + 1) % polygon.count];
      // Shoelace sum, twice the signed area. Its sign depends on the vertex order, hence the
      // absolute value below; where a polygon crosses itself, parts of opposite turn cancel.
      sum += a.x * b.y - b.x * a.y;
    }
    Set(obj, std::fabs(sum) / 2.0 / (f * f));
  } else if (parent != nullptr && ClassOf(parent) == ObjectClass::ArcInterior &&
             ArcOf(sketch, parent, &arc)) {
    double t = arc.endAngle - arc.startAngle;
    // The end angle may be smaller than the start, so the sweep is brought round to a positive
    // one. With t = pi/2 and radius 2, the sector is about 3.14 and the segment, which loses the
    // triangle at the centre, about 1.14.
    if (t < 0) t += kTwoPi;
    const double r = arc.radius / f;
    const double r2 = r * r;
    Set(obj,
        GenusOf(parent) == Genus::ArcSegment ? (t * r2 - std::sin(t) * r2) / 2.0 : t * r2 / 2.0);
  } else {
    Undefined(obj);
  }
}

// A single parent must be an arc or arc interior; three or more are read as a circle with points
// on it. Two parents give no value.
void MeasureArcAngle(Sketch& sketch, GObj* obj, GObj** parents) {
  const int32_t n = Parents(sketch, obj);
  ArcMeasures arc;
  double t = 0.0;
  if (n == 1 && ArcOf(sketch, parents[0], &arc)) {
    Set(obj, ConvertMeasuredAngle(sketch, arc.centralAngle));
  } else if (n >= 3 && ArcAngleFromPoints(sketch, parents, n, &t)) {
    Set(obj, ConvertMeasuredAngle(sketch, t));
  } else {
    Undefined(obj);
  }
}

void MeasureArcLength(Sketch& sketch, GObj* obj, GObj** parents) {
  const int32_t n = Parents(sketch, obj);
  ArcMeasures arc;
  CircleRecord circle;
  double t = 0.0;
  if (n == 1 && ArcOf(sketch, parents[0], &arc)) {
    Set(obj, ConvertMeasuredLength(sketch, arc.arcLength, 1));
  } else if (n >= 3 && ArcAngleFromPoints(sketch, parents, n, &t) &&
             GetCircleRecord(sketch, parents[0], &circle)) {
    // The angle must still be in radians here, so it is used without ConvertMeasuredAngle; the
    // absolute value drops the direction of the arc.
    Set(obj, ConvertMeasuredLength(sketch, std::fabs(circle.r * t), 1));
  } else {
    Undefined(obj);
  }
}

void MeasureSlope(Sketch& sketch, GObj* obj, GObj** parents) {
  LineGeometry line;
  if (Parents(sketch, obj) < 1 || !LineOf(parents[0], &line) || line.dx == 0) {
    Undefined(obj);
    return;
  }
  // Screen y grows downward, so a line with dx 10 and dy -5 rises and has slope 0.5.
  Set(obj, -(line.dy / line.dx));
}

void MeasureRadius(Sketch& sketch, GObj* obj, GObj** parents) {
  GObj* parent = Parents(sketch, obj) >= 1 ? parents[0] : nullptr;
  CircleRecord circle;
  ArcMeasures arc;
  if (parent != nullptr && HasCircleLayout(parent) && GetCircleRecord(sketch, parent, &circle)) {
    Set(obj, ConvertMeasuredLength(sketch, circle.r, 1));
  } else if (ArcOf(sketch, parent, &arc)) {
    // When the record says it is not an arc, the radius is infinite but still counts as a defined
    // value.
    Set(obj, arc.isArc == 0 ? HUGE_VAL : ConvertMeasuredLength(sketch, arc.radius, 1));
  } else {
    Undefined(obj);
  }
}

// Two lines give the ratio of their lengths, where the unit cancels. Three points give a signed
// ratio along p0 to p1: with p0 (0,0), p1 (10,0) and p2 (25,5) it is 250 / 100 = 2.5, and it is
// negative when p2 lies behind p0.
void MeasureRatio(Sketch& sketch, GObj* obj, GObj** parents) {
  const int32_t n = Parents(sketch, obj);
  LineGeometry s0;
  LineGeometry s1;
  if (n == 2 && LineOf(parents[0], &s0) && LineOf(parents[1], &s1)) {
    const double l0 = s0.dx * s0.dx + s0.dy * s0.dy;
    const double l1 = s1.dx * s1.dx + s1.dy * s1.dy;
    if (l1 == 0) {
      if (l0 == 0) {
        Undefined(obj);
      } else {
        Set(obj, HUGE_VAL);
      }
      return;
    }
    Set(obj, std::sqrt(l0 / l1));
    return;
  }
  PointD p0;
  PointD p1;
  PointD p2;
  if (n != 3 || !PointOf(parents[0], &p0) || !PointOf(parents[1], &p1) ||
      !PointOf(parents[2], &p2)) {
    Undefined(obj);
    return;
  }
  const double ux = p1.x - p0.x;
  const double uy = p1.y - p0.y;
  const double d = ux * ux + uy * uy;
  // Must come before the tolerance test: coinciding p0 and p1 give infinity when p2 is elsewhere,
  // while the short base alone would leave the value undefined.
  if (PointsEqual(p0, p1) && !PointsEqual(p2, p1)) {
    Set(obj, HUGE_VAL);
  } else if (!(d >= kAngleTolerance)) {
    Undefined(obj);
  } else {
    Set(obj, ((p2.x - p0.x) * ux + (p2.y - p0.y) * uy) / d);
  }
}

void MeasureAbscissa(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (!PointInFrame(sketch, obj, parents, &p, &o, &sx, &sy)) return Undefined(obj);
  Set(obj, (p.x - o.x) / sx);
}

void MeasureOrdinate(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (!PointInFrame(sketch, obj, parents, &p, &o, &sx, &sy)) return Undefined(obj);
  Set(obj, -(p.y - o.y) / sy);
}

// The axes may have different scales, so each difference is divided by its own scale before they
// are combined.
void MeasurePolarDistance(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (!PointInFrame(sketch, obj, parents, &p, &o, &sx, &sy)) return Undefined(obj);
  const double y = (p.y - o.y) / sy;
  const double x = (p.x - o.x) / sx;
  Set(obj, std::sqrt(y * y + x * x));
}

void MeasurePolarAngle(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (!PointInFrame(sketch, obj, parents, &p, &o, &sx, &sy)) return Undefined(obj);
  const double t = std::atan2(-(p.y - o.y) / sy, (p.x - o.x) / sx);
  // Unlike ConvertMeasuredAngle, unit 1 keeps the sign here, so a point straight below the origin
  // reads -90 in both degree units.
  switch (sketch.defaults.angleUnit) {
    case 0:
      Set(obj, t);
      break;
    case 1:
    case 2:
      Set(obj, t * kDegreesPerRadianExact);
      break;
    default:
      Set(obj, 0.0);
      break;
  }
}

// The frame supplies only the scales; its origin cancels out of the differences.
void MeasureCoordinateDistance(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p0;
  PointD p1;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (Parents(sketch, obj) < 3 || !PointOf(parents[0], &p0) || !PointOf(parents[1], &p1) ||
      !FrameOf(sketch, parents[2], &o, &sx, &sy)) {
    return Undefined(obj);
  }
  const double y = (p0.y - p1.y) / sy;
  const double x = (p0.x - p1.x) / sx;
  Set(obj, std::sqrt(y * y + x * x));
}

void MeasureCoordinateSlope(Sketch& sketch, GObj* obj, GObj** parents) {
  LineGeometry line;
  PointD o;
  double sx = 0.0;
  double sy = 0.0;
  if (Parents(sketch, obj) < 2 || !LineOf(parents[0], &line) ||
      !FrameOf(sketch, parents[1], &o, &sx, &sy) || line.dx == 0) {
    return Undefined(obj);
  }
  // Rescales the pixel slope to the axes: dx 10 and dy -20 with sx 10 and sy 20 are one unit each
  // way, and 2 * 10 / 20 = 1.
  Set(obj, -(line.dy / line.dx) * sx / sy);
}

// The parameter comes from the path's own class, so a parent without that routine has no value; a
// NaN parameter is treated the same way.
void MeasurePointValue(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p;
  if (Parents(sketch, obj) < 2 || !PointOf(parents[0], &p) || parents[1] == nullptr) {
    return Undefined(obj);
  }
  const PathClass* path = PathClassOf(parents[1]);
  if (path == nullptr || path->NormalizedParameterOf == nullptr) {
    return Undefined(obj);
  }
  PointD nearest;
  double t = 0.0;
  path->NormalizedParameterOf(sketch, parents[1], p, &nearest, &t);
  if (std::isnan(t)) return Undefined(obj);
  Set(obj, t);
}

void Measurement::Compute(Sketch& sketch, GObj* obj, GObj** parents) {
  ValueObject* v = V(obj);
  // While the object is busy, neither its value nor its text is touched.
  if (v->busy) return;
  int32_t kind = MeasurementKindOf(obj);
  if (kind == kMeasureFreeRow) kind = kMeasureCalculation;
  const MeasurementKind* row = GetMeasurementKind(kind);
  if (row != nullptr && row->compute != nullptr) {
    v->valueDefined = 1;
    row->compute(sketch, obj, parents);
  }
  int32_t needed = 0;
  // The text is rebuilt only after the value is computed. Otherwise the reported bits are added to
  // those already pending, so earlier requests are kept.
  if (GObj::IsValueNeeded(sketch, obj, &needed) == 0) {
    ValueObject::RefreshValueText(sketch, obj);
  } else {
    v->refreshPending |= needed;
  }
}

}  // namespace vel
