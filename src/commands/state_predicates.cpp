/*
 * Answers numbered yes-or-no questions about the selection for the state programs.
 * EvalStatePredicate fetches the selected objects, most recent first, and hands them to a helper
 * that tests their genera, rows or geometry; several helpers depend on that order. Collinearity
 * and path intersection counts are kept in the census, so repeated questions do not measure again.
 * Those kept results hold only until the summary is recomputed, which must therefore happen after
 * each change of the selection or its geometry.
 */
#include "commands/state_predicates.h"

#include <cmath>
#include <vector>

#include "commands/census_host.h"
#include "commands/command_host.h"
#include "commands/selection_census.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/mark_slots.h"
#include "engine/base/object_class.h"
#include "engine/geometry/general_intersection.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/line_geometry.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "values/table_entries.h"

namespace vel {
namespace {

constexpr int32_t kRecordLocus = 21;
constexpr int32_t kRecordDecreaseIterations = 135;
constexpr int32_t kMarkKindCoordSystem = 3;
constexpr double kOnCircleTolerance = 0.0008;
constexpr int32_t kMaxColorCopyDepth = 1000;

// The class test comes first because PositionOf reads the object as a Point.
bool IsPoint(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Point && GenusIsA(obj->genus, Genus::Point);
}

// Makes no check of its own; callers pass only objects that IsPoint has accepted.
PointD PositionOf(const GObj* obj) {
  return PointD{AsPoint(obj)->x, AsPoint(obj)->y};
}

// Keeps the selection order, so element 0 is the most recently selected object of that genus.
std::vector<GObj*> Of(Genus genus, const std::vector<GObj*>& selection) {
  std::vector<GObj*> out;
  for (GObj* obj : selection)
    if (GenusIsA(obj->genus, genus)) out.push_back(obj);
  return out;
}

// Three selected points: collinear, and the projection parameter of the
// first about the second (the vertex) along the third.
void Collinearity(const std::vector<GObj*>& selection, SelectionCensus& c) {
  if (c.collinear >= 0) return;
  // Stored before the checks, so a selection that is not three points is remembered as "not
  // collinear" and not examined again.
  c.collinear = 0;
  c.projectionNegative = false;
  if (selection.size() != 3) return;
  for (const GObj* obj : selection)
    if (!IsPoint(obj)) return;
  int32_t orientation = 1;
  double parameter = 0.0;
  VectorAngleAndProjection(PositionOf(selection[0]), PositionOf(selection[1]),
                           PositionOf(selection[2]), nullptr, nullptr, &orientation, &parameter,
                           nullptr);
  c.collinear = orientation == 0 ? 1 : 0;
  // With the first point at x = -1, the vertex at 0 and the third at 2, the first lies opposite
  // the third and the parameter is negative. Together with collinearity this means the vertex lies
  // between the other two.
  c.projectionNegative = parameter < 0.0;
}

bool OnCircle(PointD p, double cx, double cy, double radius) {
  const double dx = p.x - cx;
  const double dy = p.y - cy;
  // The difference of squares is about 2r times the distance from the circle, so scaling by r
  // accepts roughly 0.0004 at any radius. For r = 2 the limit is 0.0016: a distance of 2.0003
  // gives 0.0012 and passes, 2.0005 gives 0.0020 and fails. A radius of 0 never passes.
  return std::fabs(dx * dx + dy * dy - radius * radius) < kOnCircleTolerance * radius;
}

// With a circle selected, each selected point must lie on it; only the first circle found is used.
// Without one, the points themselves define the circle.
bool PointsOnCircle(const Sketch& sketch, const std::vector<GObj*>& selection) {
  std::vector<GObj*> points;
  const GObj* circle = nullptr;
  for (GObj* obj : selection) {
    if (IsPoint(obj))
      points.push_back(obj);
    else if (circle == nullptr && GenusIsA(obj->genus, Genus::Circle))
      circle = obj;
  }
  if (circle != nullptr) {
    CircleRecord rec;
    if (!GetCircleRecord(sketch, circle, &rec)) return false;
    for (const GObj* p : points)
      if (!OnCircle(PositionOf(p), rec.cx, rec.cy, rec.r)) return false;
    return true;
  }
  if (points.size() < 2) return false;
  // The list runs from newest to oldest, so the last element is the point selected first.
  // Selecting C, F, P gives the list P, F, C: C is the centre, the distance to F is the radius,
  // and P is tested. With just two points nothing is left to test and the answer is yes.
  const PointD centre = PositionOf(points.back());
  const PointD fix = PositionOf(points[points.size() - 2]);
  const double radius = std::hypot(fix.x - centre.x, fix.y - centre.y);
  for (size_t i = 0; i + 2 < points.size(); ++i)
    if (!OnCircle(PositionOf(points[i]), centre.x, centre.y, radius)) return false;
  return true;
}

// Uses the two most recently selected straight objects and ignores further ones.
bool StraightsIntersect(const std::vector<GObj*>& selection) {
  const std::vector<GObj*> straights = Of(Genus::Straight, selection);
  if (straights.size() < 2) return false;
  LineGeometry a;
  LineGeometry b;
  int32_t kindA = 0;
  int32_t kindB = 0;
  if (!GObj::GetLineGeometry(straights[0], &a, &kindA, nullptr) ||
      !GObj::GetLineGeometry(straights[1], &b, &kindB, nullptr))
    return false;
  PointD point;
  double ta = 0.0;
  double tb = 0.0;
  // The kinds are passed with the second line's first, as in CountCrossings.
  return IntersectLines(a, b, kindB, kindA, &point, &ta, &tb) != 0;
}

bool RayMeetsPolygon(Sketch* sketch, const std::vector<GObj*>& selection) {
  const std::vector<GObj*> rays = Of(Genus::Ray, selection);
  const std::vector<GObj*> polygons = Of(Genus::Polygon, selection);
  if (rays.empty() || polygons.empty() || sketch == nullptr) return false;
  LineGeometry line;
  PolygonView polygon;
  // A polygon without vertices is refused here, before the intersection routine sees it.
  if (!GObj::GetLineGeometry(rays[0], &line, nullptr, nullptr) ||
      !ReadPolygonView(*sketch, polygons[0], &polygon) || polygon.vertices == nullptr ||
      polygon.count <= 0)
    return false;
  PointD point;
  return IntersectLineWithPolygon(line, polygon, &point) != 0;
}

int32_t PathIntersections(const Sketch* sketch, const std::vector<GObj*>& selection,
                          SelectionCensus& c) {
  // The "not computed" mark is -2 because this function also treats negative counts as meaningful.
  if (c.pathIntersections != -2) return c.pathIntersections;
  // A selection without exactly two paths is thereby remembered as 0.
  c.pathIntersections = 0;
  const std::vector<GObj*> paths = Of(Genus::Path, selection);
  if (paths.size() != 2) return 0;
  // A negative answer means the host gave no count, which opens the way to the two fallbacks
  // below.
  int32_t n = CensusHostSvc().PathIntersectionCount(paths[0], paths[1]);
  // Pairs the numeric routine takes (a polygon, an interior, a plot) are
  // counted as Path Intersection will make their points.
  GObj* first = paths[0];
  // The ordering routine receives the addresses of these copies and can exchange them, while
  // `paths` keeps the selection order for the last fallback.
  GObj* second = paths[1];
  if (n < 0 && sketch != nullptr && OrderGeneralIntersectionPair(*sketch, &first, &second)) {
    n = CountGeneralIntersections(*sketch, first, second);
  }
  // Paths were selected, so there is a sketch.
  if (n < 0 && sketch != nullptr) n = CountCrossings(*sketch, paths[0], paths[1]);
  c.pathIntersections = n;
  return n;
}

// Needs exactly two straight objects. Anything else in the selection must be a point lying on
// their common endpoint, but such a point is not required.
bool SharedEndpoint(const std::vector<GObj*>& selection) {
  const std::vector<GObj*> straights = Of(Genus::Straight, selection);
  if (straights.size() != 2) return false;
  LineGeometry a;
  LineGeometry b;
  int32_t kindA = 0;
  int32_t kindB = 0;
  if (!GObj::GetLineGeometry(straights[0], &a, &kindA, nullptr) ||
      !GObj::GetLineGeometry(straights[1], &b, &kindB, nullptr))
    return false;
  PointD shared;
  if (!FindSharedEndpoint(a, kindA, b, kindB, &shared, nullptr, nullptr)) return false;
  for (const GObj* obj : selection) {
    if (obj == straights[0] || obj == straights[1]) continue;
    if (!IsPoint(obj) || !PointsEqual(PositionOf(obj), shared)) return false;
  }
  return true;
}

// The most recently selected object must be the measurement and all those selected before it free
// points or parameters. A measurement on its own passes.
bool ValueDrivingFreeObjects(const std::vector<GObj*>& selection) {
  if (selection.empty() || !GenusIsA(selection[0]->genus, Genus::MeasurementText)) return false;
  for (size_t i = 1; i < selection.size(); ++i)
    if (!IsFreePointObject(selection[i]) && !IsFreeParameterObject(selection[i])) return false;
  return true;
}

// Pairs are taken from the newest end: elements 0 and 1, then 2 and 3. Within a pair the value
// comes first in the list, so the user selected the parameter and then the value. An empty
// selection fails although its size is even.
bool PairsOfPointsOrValues(const std::vector<GObj*>& selection) {
  if (selection.empty() || selection.size() % 2 != 0) return false;
  for (size_t i = 0; i < selection.size(); i += 2) {
    const GObj* a = selection[i];
    const GObj* b = selection[i + 1];
    const bool points = GenusIsA(a->genus, Genus::Point) && GenusIsA(b->genus, Genus::Point);
    const bool valueParameter =
        GenusIsA(a->genus, Genus::MeasurementText) &&
        (GenusIsA(b->genus, Genus::Parameter) || GenusIsA(b->genus, Genus::DistanceParameter) ||
         GenusIsA(b->genus, Genus::AngleParameter));
    if (!points && !valueParameter) return false;
  }
  return true;
}

// Follows the first parent from colour copy to colour copy until another kind of object is
// reached. The depth limit ends a chain that loops; what is returned then is still a colour copy,
// so the row test in the caller fails. The result may be null.
const GObj* Uncolored(const Sketch& sketch, const GObj* obj) {
  for (int32_t depth = 0;
       obj != nullptr && RowOf(*obj) == ConstraintRow::DynamicColor && depth < kMaxColorCopyDepth;
       ++depth)
    obj = ParentAt(sketch, obj, 0);
  return obj;
}

bool TextEditActive(const Sketch* sketch) {
  return sketch != nullptr && sketch->editor != nullptr;
}

// An object as the crossing count sees it.
struct Figure {
  bool line = false;
  bool chord = false;
  LineGeometry geometry;
  int32_t kind = 0;
  CircleRecord circle;
};

// Line geometry is tried first, and only when there is none is the object read as a circle. `line`
// tells which of the two parts was filled; false means neither could be read.
bool ReadFigure(const Sketch& sketch, const GObj* obj, Figure* out) {
  int32_t isChord = 0;
  if (GObj::GetLineGeometry(obj, &out->geometry, &out->kind, &isChord)) {
    out->line = true;
    out->chord = isChord != 0;
    return true;
  }
  return GetCircleRecord(sketch, obj, &out->circle);
}

}  // namespace

// Gives 0 when either object is missing or is neither line nor circle, and at most 2 otherwise. A
// single crossing that involves a chord is reported as 2, so an arc pair answers "more than one"
// and not "exactly one".
int32_t CountCrossings(const Sketch& sketch, const GObj* first, const GObj* second) {
  if (first == nullptr || second == nullptr) return 0;
  Figure a;
  Figure b;
  if (!ReadFigure(sketch, first, &a) || !ReadFigure(sketch, second, &b)) return 0;
  PointD point;
  int32_t count = 0;
  if (a.line && b.line) {
    double ta = 0.0;
    double tb = 0.0;
    count = IntersectLines(a.geometry, b.geometry, b.kind, a.kind, &point, &ta, &tb) ? 1 : 0;
  } else if (a.line || b.line) {
    const Figure& line = a.line ? a : b;
    const Figure& round = a.line ? b : a;
    double t = 0.0;
    double angle = 0.0;
    // A line can meet a circle twice; 1 and -1 ask for the two candidates one at a time, and only
    // hits are counted.
    for (int32_t which : {1, -1})
      count +=
          IntersectLineWithCircle(line.geometry, round.circle, line.kind, which, &point, &t, &angle)
              ? 1
              : 0;
  } else {
    for (int32_t which : {1, -1})
      count += IntersectCircles(a.circle, b.circle, which, &point) ? 1 : 0;
  }
  // A chord stands for an arc that may cross where the chord does not.
  if (count == 1 && (a.chord || b.chord)) count = 2;
  return count;
}

int32_t CountSelectedCrossings(const Sketch* sketch) {
  const std::vector<GObj*> selection =
      (sketch != nullptr ? SelectedObjects(*sketch) : std::vector<GObj*>{});
  // A null sketch gives an empty list, so this test also protects the dereference below.
  if (selection.size() < 2) return 0;
  return CountCrossings(*sketch, selection[0], selection[1]);
}

// Returns 1 or 0, and 0 for an unknown number. Numbers 0 and 7 are requests to the host and always
// answer 1. The object list is fetched anew on each call, whereas the census is used as it stands.
int32_t EvalStatePredicate(Sketch* sketch, int32_t p, int32_t row, int32_t record) {
  SelectionCensus& c = MutableCensus();
  CensusHost& host = CensusHostSvc();
  const std::vector<GObj*> selection =
      (sketch != nullptr ? SelectedObjects(*sketch) : std::vector<GObj*>{});
  bool result = false;
  switch (p) {
    case 0:
      host.ArmDeferredCheck(sketch, row, record);
      result = true;
      break;
    case 1:
      Collinearity(selection, c);
      result = c.collinear == 1;
      break;
    case 2:
      result = sketch != nullptr && PointsOnCircle(*sketch, selection);
      break;
    case 3:
      Collinearity(selection, c);
      result = c.collinear == 1 && c.projectionNegative;
      break;
    case 4:
      result = StraightsIntersect(selection);
      break;
    case 5:
      result = !selection.empty() && (RowOf(*selection[0]) == ConstraintRow::PlotFixedXY ||
                                      RowOf(*selection[0]) == ConstraintRow::PlotFixedPolar);
      break;
    case 6:
      // Reads the census total, not the list fetched above; a total of 0 is even and passes.
      result = c.total % 2 == 0;
      break;
    case 7:
      host.RefreshMotionControllerControls();
      result = true;
      break;
    case 8:
      result = TextEditActive(sketch);
      break;
    case 9:
      // The order matters: the host is asked about the edited text only once an editor is known to
      // exist.
      result = TextEditActive(sketch) && host.TextEditAcceptsStyles(sketch);
      break;
    case 10:
      result = TextEditActive(sketch) && host.TextEditHasSelection(sketch);
      break;
    case 11: {
      if (sketch == nullptr) break;
      const MarkSlot& slot = sketch->markSlots[kMarkSlotCoordSystem];
      const GObj* system = slot.state == kMarkKindCoordSystem ? sketch->At(slot.object) : nullptr;
      result = system != nullptr && system->defined;
      break;
    }
    case 12:
      result = sketch != nullptr && !selection.empty() &&
               host.BelongsToCoordSystem(*sketch, selection[0]);
      break;
    case 13:
      // Starts true only for a non-empty selection; one object that fails the test then lowers it
      // for good.
      result = !selection.empty();
      for (const GObj* obj : selection)
        if (sketch == nullptr || !host.IsIterationImageOfFlaggedPoint(*sketch, obj)) result = false;
      break;
    case 14:
      result = host.SelectionHasIteration(sketch, record == kRecordDecreaseIterations);
      break;
    case 15:
      result = ValueDrivingFreeObjects(selection);
      break;
    case 16:
      // The entry count leaves out the two header rows; removal works from
      // the fourth row on.
      result = !selection.empty() && host.TableEntryCount(selection[0]) + 2 >= kTableRowsForRemoval;
      break;
    case 17:
    case 18: {
      // A non-empty selection implies a sketch, so the dereference is reached only with a valid
      // pointer.
      const GObj* base = selection.empty() ? nullptr : Uncolored(*sketch, selection[0]);
      // The locus record asks for a point on a path, the other records for a free object.
      const int32_t wanted = record == kRecordLocus ? ToIndex(ConstraintRow::PointOnPath)
                                                    : ToIndex(ConstraintRow::Free);
      result = base != nullptr && base->row == wanted;
      // The colour transformation it offers is made from a colour copy: a
      // plain point offers nothing there.
      if (p == 18 && record != kRecordLocus) {
        // For a free point P and a colour copy of it, 17 accepts both because it judges the object
        // under the copy, while 18 accepts only the copy.
        result = result && RowOf(*selection[0]) == ConstraintRow::DynamicColor;
      }
      break;
    }
    case 19:
      result = RayMeetsPolygon(sketch, selection);
      break;
    case 20:
      // This question and the next share one stored count, so whichever comes first does the
      // measuring. A negative count answers no to both.
      result = PathIntersections(sketch, selection, c) == 1;
      break;
    case 21:
      result = PathIntersections(sketch, selection, c) > 1;
      break;
    case 22:
      result = SharedEndpoint(selection);
      break;
    case 23:
      result = PairsOfPointsOrValues(selection);
      break;
    default:
      break;
  }
  return result ? 1 : 0;
}

}  // namespace vel
