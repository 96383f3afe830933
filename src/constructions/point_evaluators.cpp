// Evaluators of the point rows: each places the point from its parents or
// leaves it undefined, never reporting an error.
#include <cmath>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Squared distance below which an existing point is the intersection asked for.
constexpr double kSameIntersection = 1e-8;

// A parent's line record and kind. A straight's record is read where it
// lies: copying it whole would load it in wider pieces than its evaluator
// just stored it in, and such loads wait for the stores to retire.
struct LineOf {
  // Leaves computed.record unset, so declaring a LineOf costs almost nothing until GetLine fills
  // it.
  LineOf() {}
  // Not copyable, because line may point at this object's own computed.record; a copy would still
  // point into the source.
  LineOf(const LineOf&) = delete;
  LineOf& operator=(const LineOf&) = delete;

  // Borrowed: points into the parent's own record or at computed.record, so it is good only after
  // GetLine returned true and while both the parent and this LineOf live.
  const LineGeometry* line = nullptr;
  int32_t kind = kLineKindLine;
  // The record of an object that computes it rather than keeps it.
  union Computed {
    Computed() {}
    LineGeometry record;
  } computed;
};

// Gives out the line and kind of obj, or false when obj has no line record. After false, out may
// have been changed and must not be used.
bool GetLine(const GObj* obj, LineOf* out) {
  // Straights and axes read their own record, as their line source does,
  // without the class dispatch: most intersections are of straights.
  if (HasStraightLayout(obj)) {
    out->line = &AsStraight(obj)->line;
    out->kind = StraightLineKind(obj);
    return true;
  }
  // GetLineGeometry fills this too, but no evaluator here needs it.
  int32_t chord = 0;
  // The union's constructor leaves the record unset, so it is cleared before it is handed on to be
  // filled.
  out->computed.record = LineGeometry{};
  out->line = &out->computed.record;
  return GObj::GetLineGeometry(obj, &out->computed.record, &out->kind, &chord) != 0;
}

// A parent of a circle row that is not a full circle but has a line record
// (a degenerate arc) counts as straight.
bool StraightStandIn(const GObj* obj, LineOf* out) {
  // The null and class tests come before GetLine, so a full circle never counts as straight and
  // out stays untouched for it.
  return obj != nullptr && ClassOf(obj) != ObjectClass::Circle && GetLine(obj, out);
}

// Tests for null and for the class only, not the defined flag; on false *p keeps its old value.
bool PositionOf(const GObj* obj, PointD* p) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return false;
  *p = PointD{AsPoint(obj)->x, AsPoint(obj)->y};
  return true;
}

// Must run before parents[] is indexed. It undefines the point itself when parents are lacking, so
// a caller can simply return.
bool EnoughParents(const Sketch& sketch, GObj* obj, int32_t count) {
  if (ParentCount(sketch, obj) >= count) return true;
  obj->defined = 0;
  return false;
}

// The last step of most evaluators. It can clear the defined flag but does not set it; a point
// that is not found keeps its former coordinates.
void Place(GObj* obj, bool found, PointD p) {
  if (!found) {
    obj->defined = 0;
    return;
  }
  // The coordinates go in first, because UpdateScreenPosition reads them back from the object.
  AsPoint(obj)->x = p.x;
  AsPoint(obj)->y = p.y;
  Point::UpdateScreenPosition(obj);
}

// Gives +1 for the two rows ending in 1 and -1 for any other row, so it means something only for
// the four circle rows. Two points on the same parents thus ask for opposite crossings.
int32_t SelectorOf(int32_t row) {
  return row == ToIndex(ConstraintRow::IntersectLineCircle1) ||
                 row == ToIndex(ConstraintRow::IntersectCircles1)
             ? 1
             : -1;
}

bool IntersectTwoLines(const LineOf& a, const LineOf& b, PointD* p) {
  return IntersectLines(*a.line, *b.line, b.kind, a.kind, p, nullptr, nullptr) != 0;
}

// Rows IntersectLineCircle1 and 2; secondTry gives the other crossing when the chosen one
// does not exist.
bool LineCircle(const Sketch& sketch, const GObj* straight, const GObj* round, int32_t selector,
                bool secondTry, PointD* p) {
  LineOf line;
  if (!GetLine(straight, &line)) return false;
  LineOf chord;
  // Tried before the circle record, so that a degenerate arc is crossed as a line. The selector
  // plays no part then, as two lines have a single crossing.
  if (StraightStandIn(round, &chord)) {
    // Overrides the kind GetLine reported, so that the crossing has to lie on the chord itself.
    chord.kind = kLineKindSegment;
    return IntersectTwoLines(line, chord, p);
  }
  CircleRecord circle;
  if (!GetCircleRecord(sketch, round, &circle)) return false;
  if (IntersectLineWithCircle(*line.line, circle, line.kind, selector, p, nullptr, nullptr)) {
    return true;
  }
  // With selector +1 this asks for -1. When only one crossing exists, the points of both rows
  // therefore land on it together.
  return secondTry &&
         IntersectLineWithCircle(*line.line, circle, line.kind, -selector, p, nullptr, nullptr);
}

// Rows IntersectCircles1 and 2; secondTry as for a line and a circle.
bool CircleCircle(const Sketch& sketch, const GObj* first, const GObj* second, int32_t selector,
                  bool secondTry, PointD* p) {
  LineOf line0;
  LineOf line1;
  const bool straight0 = StraightStandIn(first, &line0);
  const bool straight1 = StraightStandIn(second, &line1);
  if (straight0 && straight1) return IntersectTwoLines(line0, line1, p);
  // Just one parent is straight: it is crossed as a segment with the circle of the other.
  if (straight0 || straight1) {
    const LineOf& line = straight0 ? line0 : line1;
    CircleRecord circle;
    if (!GetCircleRecord(sketch, straight0 ? second : first, &circle)) return false;
    // The line is always passed first, whichever parent it came from, so the selector changes sign
    // when the parents trade places: +1 stays +1 if the first parent is the straight one and
    // becomes -1 if the second is.
    const int32_t s = straight0 ? selector : -selector;
    return IntersectLineWithCircle(*line.line, circle, kLineKindSegment, s, p, nullptr, nullptr) ||
           (secondTry &&
            IntersectLineWithCircle(*line.line, circle, kLineKindSegment, -s, p, nullptr, nullptr));
  }
  CircleRecord a;
  CircleRecord b;
  if (!GetCircleRecord(sketch, first, &a) || !GetCircleRecord(sketch, second, &b)) return false;
  return IntersectCircles(a, b, selector, p) || (secondTry && IntersectCircles(a, b, -selector, p));
}

// A value parent counts when it is defined and has a value that is not
// infinite (NaN does not count either).
bool ValueOf(const Sketch& sketch, const GObj* obj, double* v) {
  // The order matters: the value is read only from a defined object, and the finite test looks at
  // what the read just stored. On false, *v may hold an unusable number.
  return obj != nullptr && obj->defined && ReadObjectValue(sketch, obj, v) && std::isfinite(*v);
}

bool AxisFrame(const Sketch& sketch, const GObj* axis, PointD* origin, double* unit,
               int32_t* horizontal) {
  // The reader is a hook that may be absent; then there is no frame and the outputs stay as they
  // were.
  const auto read = Access(sketch).axisFrame;
  return axis != nullptr && read != nullptr && read(axis, origin, unit, horizontal);
}

}  // namespace

void EvaluateMidpoint(Sketch& sketch, GObj* obj, GObj** parents) {
  LineOf segment;
  if (!EnoughParents(sketch, obj, 1) || !GetLine(parents[0], &segment)) {
    obj->defined = 0;
    return;
  }
  // Ends (0, 0) and (4, 2) give (2, 1). Any parent with a line record will do, not just a
  // straight.
  Place(
      obj, true,
      PointD{(segment.line->x0 + segment.line->x1) / 2, (segment.line->y0 + segment.line->y1) / 2});
}

void EvaluateIntersectStraights(Sketch& sketch, GObj* obj, GObj** parents) {
  LineOf a;
  LineOf b;
  PointD p{};
  // The chain stops at the first failure, so parents[1] is not touched when it is lacking, and the
  // lines are not crossed until both are filled.
  const bool found = EnoughParents(sketch, obj, 2) && GetLine(parents[0], &a) &&
                     GetLine(parents[1], &b) && IntersectTwoLines(a, b, &p);
  Place(obj, found, p);
}

void EvaluateIntersectLineCircle(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p{};
  // With the second try on, the point stays defined as long as either crossing exists.
  const bool found = EnoughParents(sketch, obj, 2) &&
                     LineCircle(sketch, parents[0], parents[1], SelectorOf(obj->row), true, &p);
  Place(obj, found, p);
}

// Both objects must have the same parents in the same order, since a single parents array serves
// them. The results follow the same rule as EvaluateIntersectLineCircle, including the fallback to
// the other crossing.
void EvaluateLineCirclePair(Sketch& sketch, GObj* first, GObj* second, GObj** parents) {
  LineOf line;
  LineOf chord;
  CircleRecord circle;
  if (ParentCount(sketch, first) < 2 || ParentCount(sketch, second) < 2 ||
      !GetLine(parents[0], &line) || StraightStandIn(parents[1], &chord) ||
      !GetCircleRecord(sketch, parents[1], &circle)) {
    // Nothing to share: each on its own.
    EvaluateIntersectLineCircle(sketch, first, parents);
    EvaluateIntersectLineCircle(sketch, second, parents);
    return;
  }
  // [0] the crossing of selector +1, [1] that of -1; each object takes its
  // own, or the other when its own does not exist.
  PointD points[2] = {};
  int32_t found[2] = {0, 0};
  IntersectLineWithCircleBoth(*line.line, circle, line.kind, points, found);
  for (GObj* obj : {first, second}) {
    const int32_t own = SelectorOf(obj->row) > 0 ? 0 : 1;
    // For a row 1 object with found = {0, 1}, own is 0 and taken becomes 1, so it gets points[1].
    // With neither crossing found, the one taken is missing too and Place undefines the object.
    const int32_t taken = found[own] ? own : 1 - own;
    Place(obj, found[taken] != 0, points[taken]);
  }
}

void EvaluateIntersectCircles(Sketch& sketch, GObj* obj, GObj** parents) {
  PointD p{};
  // The order of the parents counts: exchanging them can exchange the crossings of the two rows.
  const bool found = EnoughParents(sketch, obj, 2) &&
                     CircleCircle(sketch, parents[0], parents[1], SelectorOf(obj->row), true, &p);
  Place(obj, found, p);
}

void EvaluatePointOnPath(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!EnoughParents(sketch, obj, 1)) return;
  GObj* path = parents[0];
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->PlacePointOnPath == nullptr) {
    obj->defined = 0;
    return;
  }
  // Set before the call, because the path's slot works on the point directly and the flag is read
  // afterwards to learn whether it was placed.
  obj->defined = 1;
  row->PlacePointOnPath(sketch, path, obj);
  if (obj->defined) Point::UpdateScreenPosition(obj);
}

void EvaluateIterationTerminalPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  int32_t defined = 0;
  PointD p{};
  const auto terminal = Access(sketch).iterationTerminal;
  if (!EnoughParents(sketch, obj, 1) || terminal == nullptr ||
      !terminal(parents[0], &defined, &p)) {
    obj->defined = 0;
    return;
  }
  // The flag is taken over from the hook as it is; only the value 1 brings a position with it,
  // otherwise the old coordinates remain.
  obj->defined = defined;
  if (defined == 1) Place(obj, true, p);
}

void EvaluateUnitPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!EnoughParents(sketch, obj, 1)) return;
  const GObj* parent = parents[0];
  const uint32_t* stored = nullptr;
  uint32_t count = 0;
  stored = sketch.heap.GetBlockData(obj->params, &count);
  // A stored double takes two words of the parameter block, hence the count of 2.
  const bool hasOwn = stored != nullptr && count >= 2;
  const double u = hasOwn ? LoadParameterDouble(stored) : 0.0;
  PointD o{};
  PointD p{};
  bool found = false;
  switch (RowOf(*obj)) {
    case ConstraintRow::UnitPointX:
    case ConstraintRow::UnitPointY:
      found = hasOwn && PositionOf(parent, &o);
      // Screen y grows downward, so a positive distance goes up. From a parent at (100, 100) with
      // u = 50, the X row gives (150, 100) and the Y row (100, 50). If found is false, p is
      // meaningless and Place ignores it.
      p = RowOf(*obj) == ConstraintRow::UnitPointX ? PointD{o.x + u, o.y} : PointD{o.x, o.y - u};
      break;
    case ConstraintRow::UnitPointSquare:
    case ConstraintRow::UnitPointRect: {
      PointD unit{};
      // The parent is itself a unit point, and the origin is the parent's own first parent.
      // Testing the parent first keeps ParentAt from being called with null.
      found = PositionOf(parent, &unit) && PositionOf(ParentAt(sketch, parent, 0), &o);
      // On the other axis at the parent's own distance or at this point's.
      const bool onX = parent != nullptr && RowOf(*parent) == ConstraintRow::UnitPointY;
      // Origin (100, 100) and a parent at (150, 100) on the x axis give d = 50 and a point at
      // (100, 50). A UnitPointY parent at (100, 60) gives d = 40 and (140, 100).
      double d = onX ? o.y - unit.y : unit.x - o.x;
      if (RowOf(*obj) == ConstraintRow::UnitPointRect) {
        found = found && hasOwn;
        d = u;
      }
      p = onX ? PointD{o.x + d, o.y} : PointD{o.x, o.y - d};
      break;
    }
    case ConstraintRow::UnitPointSquare2:
    case ConstraintRow::UnitPointRect2: {
      double length = 0.0;
      int32_t horizontal = 0;
      // Here the parent is an axis, which supplies both the origin and the unit length; the Rect2
      // row replaces that length with its own stored one.
      found = AxisFrame(sketch, parent, &o, &length, &horizontal);
      if (RowOf(*obj) == ConstraintRow::UnitPointRect2) {
        found = found && hasOwn;
        length = u;
      }
      // The point goes on the axis the parent is not: a horizontal parent puts it above the
      // origin, otherwise it lies to the right.
      p = horizontal ? PointD{o.x, o.y - length} : PointD{o.x + length, o.y};
      break;
    }
    default:
      break;
  }
  // Infinities must be refused here, since UpdateScreenPosition undefines a point only for NaN.
  Place(obj, found && std::isfinite(p.x) && std::isfinite(p.y), p);
}

void EvaluatePlottedPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  const ConstraintRow row = RowOf(*obj);
  const bool fixedFirst =
      row == ConstraintRow::PlotFixedXY || row == ConstraintRow::PlotFixedXValueY ||
      row == ConstraintRow::PlotFixedPolar || row == ConstraintRow::PlotFixedRValueTheta;
  const bool fixedSecond =
      row == ConstraintRow::PlotFixedXY || row == ConstraintRow::PlotValueXFixedY ||
      row == ConstraintRow::PlotFixedPolar || row == ConstraintRow::PlotValueRFixedTheta;
  // Relies on the polar rows standing together in the enum, from PlotFixedPolar to PlotPolar.
  const bool polar = row >= ConstraintRow::PlotFixedPolar && row <= ConstraintRow::PlotPolar;
  // Each coordinate is either stored in the parameter block or read from a value parent.
  // PlotFixedXValueY, for one, needs one value parent plus the coordinate system, and one stored
  // double of two words.
  const int32_t valueParents = (fixedFirst ? 0 : 1) + (fixedSecond ? 0 : 1);
  const uint32_t fixedCount = (fixedFirst ? 1u : 0u) + (fixedSecond ? 1u : 0u);
  if (!EnoughParents(sketch, obj, valueParents + 1)) return;
  uint32_t count = 0;
  const uint32_t* stored = sketch.heap.GetBlockData(obj->params, &count);
  if (fixedCount > 0 && (stored == nullptr || count < 2 * fixedCount)) {
    obj->defined = 0;
    return;
  }
  // Two separate cursors: value parents and stored numbers are each used up in order, so the first
  // coordinate must be read before the second.
  int32_t nextValue = 0;
  uint32_t nextFixed = 0;
  auto read = [&](bool fixed, double* v) {
    if (fixed) {
      *v = LoadParameterDouble(stored + 2 * nextFixed++);
      return true;
    }
    return ValueOf(sketch, parents[nextValue++], v);
  };
  double a = 0.0;
  double b = 0.0;
  const bool firstCounts = read(fixedFirst, &a);
  if (!read(fixedSecond, &b) || !firstCounts) {
    obj->defined = 0;
    return;
  }
  // Only an angle read from a value parent is in the sketch's angle unit. A stored angle goes to
  // cos and sin unconverted, so it has to be in radians already.
  if (polar && !fixedSecond) b = AngleToRadians(sketch.defaults.angleUnit, b);
  PointD origin{};
  double ux = 0.0;
  double uy = 0.0;
  // The coordinate system is the last parent, after any value parents.
  const GObj* system = parents[ParentCount(sketch, obj) - 1];
  const auto frame = Access(sketch).coordSystemFrame;
  if (frame == nullptr || !frame(system, &origin, &ux, &uy)) {
    obj->defined = 0;
    return;
  }
  // With origin (200, 200) and ux = uy = 50, the pair (2, 1) gives (300, 150); polar r = 2 at
  // angle 0 gives (300, 200). The y term is subtracted because screen y grows downward.
  const PointD p = polar ? PointD{origin.x + std::cos(b) * a * ux, origin.y - std::sin(b) * a * uy}
                         : PointD{origin.x + a * ux, origin.y - b * uy};
  Place(obj, std::isfinite(p.x) && std::isfinite(p.y), p);
}

void EvaluateFirstBoundaryIntersection(Sketch& sketch, GObj* obj, GObj** parents) {
  LineOf ray;
  PolygonView polygon;
  PointD p{};
  // Parent 0 is the line and parent 1 the polygon. Only the line's record is passed on, not its
  // kind.
  const bool found = EnoughParents(sketch, obj, 2) && GetLine(parents[0], &ray) &&
                     ReadPolygonView(sketch, parents[1], &polygon) &&
                     IntersectLineWithPolygon(*ray.line, polygon, &p);
  Place(obj, found, p);
}

void EvaluatePointAtValue(Sketch& sketch, GObj* obj, GObj** parents) {
  const bool byValue = RowOf(*obj) == ConstraintRow::PointAtValue;
  if (!EnoughParents(sketch, obj, byValue ? 2 : 1)) return;
  double v = 0.0;
  // PointAtValue has the value first and the path second; PointAtFixedValue has the path alone and
  // keeps its number in the parameter block.
  GObj* path = byValue ? parents[1] : parents[0];
  if (byValue) {
    if (!ValueOf(sketch, parents[0], &v)) {
      obj->defined = 0;
      return;
    }
  } else {
    uint32_t count = 0;
    const uint32_t* stored = sketch.heap.GetBlockData(obj->params, &count);
    if (stored == nullptr || count < 2) {
      obj->defined = 0;
      return;
    }
    v = LoadParameterDouble(stored);
  }
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->PointAtNormalized == nullptr) {
    obj->defined = 0;
    return;
  }
  // Starts as undefined, so the point is placed only if the path's slot reports success.
  int32_t status = kPathPointUndefined;
  PointD p{};
  row->PointAtNormalized(sketch, path, &v, &status, &p);
  Place(obj, status == kPathPointDefined, p);
}

// Mind the parameter order: second, existing, first. All three have the same type, so the compiler
// will not notice a mix-up.
bool MatchesIntersection(const Sketch& sketch, int32_t row, const GObj* second,
                         const GObj* existing, const GObj* first) {
  if (second == nullptr || existing == nullptr || first == nullptr || !second->defined ||
      !existing->defined || !first->defined || ClassOf(existing) != ObjectClass::Point) {
    return false;
  }
  PointD p{};
  LineOf unused;
  switch (static_cast<ConstraintRow>(row)) {
    case ConstraintRow::IntersectStraights:
      // Two straights cross in one point at most, so a defined point on the same parents matches
      // without comparing positions.
      return true;
    case ConstraintRow::IntersectLineCircle1:
    case ConstraintRow::IntersectLineCircle2:
      if (StraightStandIn(second, &unused)) return true;
      // No second try: a point standing on the other crossing must not pass for this one.
      if (!LineCircle(sketch, first, second, SelectorOf(row), false, &p)) return false;
      break;
    case ConstraintRow::IntersectCircles1:
    case ConstraintRow::IntersectCircles2: {
      LineOf other;
      if (StraightStandIn(first, &unused) && StraightStandIn(second, &other)) return true;
      if (!CircleCircle(sketch, first, second, SelectorOf(row), true, &p)) return false;
      break;
    }
    default:
      return false;
  }
  const double dx = AsPoint(existing)->x - p.x;
  const double dy = AsPoint(existing)->y - p.y;
  // Both sides are squared, so the limit is a distance of 0.0001: an offset of 0.00005 matches,
  // one of 0.001 does not.
  return dx * dx + dy * dy < kSameIntersection;
}

bool IntersectionRoot(const Sketch& sketch, int32_t row, const GObj* parent0, const GObj* parent1,
                      int32_t which, PointD* at) {
  if (parent0 == nullptr || parent1 == nullptr || !parent0->defined || !parent1->defined) {
    return false;
  }
  PointD p{};
  bool found = false;
  switch (static_cast<ConstraintRow>(row)) {
    case ConstraintRow::IntersectLineCircle1:
    case ConstraintRow::IntersectLineCircle2:
      // The caller's choice is passed on instead of SelectorOf(row), so the row merely picks the
      // solver: which = -1 on IntersectLineCircle1 finds the crossing that row 2 prefers.
      found = LineCircle(sketch, parent0, parent1, which, false, &p);
      break;
    case ConstraintRow::IntersectCircles1:
    case ConstraintRow::IntersectCircles2:
      found = CircleCircle(sketch, parent0, parent1, which, false, &p);
      break;
    default:
      break;
  }
  // A null at just asks whether the crossing exists; on failure *at is left alone.
  if (found && at != nullptr) *at = p;
  return found;
}

void InstallPointEvaluators() {
  struct Entry {
    ConstraintRow row;
    EvaluateFn fn;
  };
  const Entry entries[] = {
      {ConstraintRow::Midpoint, &EvaluateMidpoint},
      {ConstraintRow::IntersectStraights, &EvaluateIntersectStraights},
      {ConstraintRow::IntersectLineCircle1, &EvaluateIntersectLineCircle},
      {ConstraintRow::IntersectLineCircle2, &EvaluateIntersectLineCircle},
      {ConstraintRow::IntersectCircles1, &EvaluateIntersectCircles},
      {ConstraintRow::IntersectCircles2, &EvaluateIntersectCircles},
      {ConstraintRow::PointOnPath, &EvaluatePointOnPath},
      {ConstraintRow::IterationTerminalPoint, &EvaluateIterationTerminalPoint},
      {ConstraintRow::FirstBoundaryIntersection, &EvaluateFirstBoundaryIntersection},
      {ConstraintRow::PointAtValue, &EvaluatePointAtValue},
      {ConstraintRow::PointAtFixedValue, &EvaluatePointAtValue},
  };
  for (const Entry& e : entries) MutableConstraint(e.row)->Evaluate = e.fn;
  // Set in addition to Evaluate, which still serves each of these rows singly.
  MutableConstraint(ConstraintRow::IntersectLineCircle1)->EvaluatePair = &EvaluateLineCirclePair;
  MutableConstraint(ConstraintRow::IntersectLineCircle2)->EvaluatePair = &EvaluateLineCirclePair;
  // Counts on the unit point rows being consecutive in the enum. A row inserted between them would
  // get this evaluator too, and its points would stay undefined until the switch there handles it.
  for (int32_t row = ToIndex(ConstraintRow::UnitPointX);
       row <= ToIndex(ConstraintRow::UnitPointRect2); ++row) {
    MutableConstraint(row)->Evaluate = &EvaluateUnitPoint;
  }
  // The same holds for the plotted rows: their evaluator tells them apart by row, so a new one
  // also needs its place in the fixed and polar tests.
  for (int32_t row = ToIndex(ConstraintRow::PlotFixedXY); row <= ToIndex(ConstraintRow::PlotPolar);
       ++row) {
    MutableConstraint(row)->Evaluate = &EvaluatePlottedPoint;
  }
}

}  // namespace vel
