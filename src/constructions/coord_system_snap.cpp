// Snapping to the grid: the nearest grid point of a coordinate system, and
// the snap of a dragged free point while its sketch snaps to the grid of
// its marked coordinate system.
#include <cmath>

#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr double kPi = 3.1415926535898;
constexpr double kSnapAngleStep = 15.0 * kPi / 180.0;
// A snap that would jump this far or farther is not taken.
constexpr double kMaxSnapJump = 100.0;

double Round(double t) {
  return std::floor(t + 0.5);
}

bool Usable(double unit) {
  return std::isfinite(unit) && unit > 0.0;
}

}  // namespace

namespace coord {

void SnapToGrid(const GObj* obj, PointD* point) {
  if (!IsCoordSystem(obj) || point == nullptr) return;
  const CoordSystem* cs = AsCoordSystem(obj);
  if (!Usable(cs->unitX) || !Usable(cs->unitY)) return;
  const double u = (point->x - cs->origin.x) / cs->unitX;
  const double v = (point->y - cs->origin.y) / cs->unitY;
  if (!std::isfinite(u) || !std::isfinite(v) || (u == 0.0 && v == 0.0)) return;
  if (cs->gridForm != kGridPolar) {
    point->x = cs->origin.x + Round(u) * cs->unitX;
    point->y = cs->origin.y + Round(v) * cs->unitY;
    return;
  }
  const double r = Round(std::sqrt(u * u + v * v));
  const double direction =
      r == 0.0 ? 0.0 : Round(std::atan2(-v, u) / kSnapAngleStep) * kSnapAngleStep;
  point->x = cs->origin.x + std::cos(direction) * cs->unitX * r;
  point->y = cs->origin.y - std::sin(direction) * cs->unitY * r;
}

}  // namespace coord

GObj* SnappingCoordSystem(const Sketch& sketch) {
  if (sketch.snapToGrid == 0) return nullptr;
  GObj* system = MarkedSlotObject(sketch, kSlotCoordSystem);
  return IsCoordSystem(system) && system->defined ? system : nullptr;
}

void Point::SnapToGrid(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point || RowOf(*obj) != ConstraintRow::Free)
    return;
  if (obj->genus < kFirstCompoundGenus && GenusIsA(obj->genus, Genus::UnitPoint)) return;
  const GObj* system = SnappingCoordSystem(sketch);
  if (system == nullptr) return;
  Point* p = AsPoint(obj);
  PointD snapped{p->x, p->y};
  coord::SnapToGrid(system, &snapped);
  if (std::fabs(snapped.x - p->x) < kMaxSnapJump && std::fabs(snapped.y - p->y) < kMaxSnapJump) {
    p->x = snapped.x;
    p->y = snapped.y;
    UpdateScreenPosition(obj);
  }
}

}  // namespace vel
