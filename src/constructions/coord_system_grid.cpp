// The grid of a coordinate system: the spacing of its lines, stepped along
// the axes' tick progressions until the cells are neither too small nor too
// large, and the hit test of its intersections and polar grid points.
#include <algorithm>
#include <cmath>
#include <span>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/tick_progression.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Enough steps to cross the whole double range through the slowest
// progression; a spacing that needs more is left where it stands.
constexpr int32_t kMaxSpacingSteps = 4096;
// Rings of the polar grid farther out than this are never hit.
constexpr double kMaxPolarRing = 1e7;
constexpr double kPi = 3.1415926535898;
constexpr double kHitTolerance = 2.0;
constexpr double kCrossingReach = 4.0;

bool Usable(double spacing) {
  return std::isfinite(spacing) && spacing > 0.0;
}

size_t Next(size_t i, size_t n) {
  return (i + 1) % n;
}
size_t Previous(size_t i, size_t n) {
  return (i + n - 1) % n;
}

// Up while below low, down while above high, from the progression's first
// entry.
double StepIntoRange(double spacing, std::span<const TickProgressionRow> rows, double low,
                     double high) {
  if (!Usable(spacing) || rows.empty()) return spacing;
  size_t i = 0;
  int32_t steps = 0;
  while (spacing < low && steps++ < kMaxSpacingSteps) {
    spacing *= rows[i].up;
    i = Next(i, rows.size());
  }
  while (spacing > high && steps++ < kMaxSpacingSteps) {
    spacing /= rows[i].down;
    i = Previous(i, rows.size());
  }
  return spacing;
}

void AdjustPolar(CoordSystem* cs, bool trig, const GridMetrics& m) {
  const std::span<const TickProgressionRow> rows = TickProgressionFor(true, trig);
  const double base = TickBase(trig);
  double gx = cs->unitX * base;
  double gy = cs->unitY * base;
  cs->gridX = gx;
  cs->gridY = gy;
  if (!Usable(gx) || !Usable(gy)) return;
  size_t i = 0;
  int32_t steps = 0;
  while (gx * gy > m.polarCellArea && steps++ < kMaxSpacingSteps) {
    gx /= rows[i].down;
    gy /= rows[i].down;
    i = Previous(i, rows.size());
  }
  while ((gx * gy < m.polarCellArea || gx < m.minPolarSpacing || gy < m.minPolarSpacing) &&
         steps++ < kMaxSpacingSteps) {
    gx *= rows[i].up;
    gy *= rows[i].up;
    i = Next(i, rows.size());
  }
  cs->gridX = gx;
  cs->gridY = gy;
}

// Within reach of a grid line at a multiple of the spacing: a - 2 reduced
// by the spacing until it is at most 0 must end at -4 or above.
bool NearLine(double a, double spacing) {
  double t = a - kHitTolerance;
  if (t > 0.0) {
    const double r = std::fmod(t, spacing);
    t = r == 0.0 ? 0.0 : r - spacing;
  }
  return t >= -kCrossingReach;
}

double Square(double v) {
  return v * v;
}

int32_t HitPolar(double a, double b, double gx, double gy) {
  const double ratio = gy / gx;
  double e = kHitTolerance;
  if (gx != gy) {
    // Horizontal distances in vertical grid units.
    e = kHitTolerance * ratio;
    a *= ratio;
  }
  const double f = std::max(kHitTolerance, e);
  const double g = a * a + b * b;
  if (!std::isfinite(g) || !std::isfinite(f)) return 0;
  // The innermost ring that reaches the point.
  double n = 0.0;
  if (Square(f) < g) {
    n = std::ceil((std::sqrt(g) - f) / gy);
    if (!(n <= kMaxPolarRing)) return 0;
    n = std::max(n, 0.0);
    while (n > 0.0 && Square(f + (n - 1.0) * gy) >= g) n -= 1.0;
    while (Square(f + n * gy) < g) n += 1.0;
  }
  if (Square(n * gy - f) > g) return 0;
  const double ring = n * gy;
  const bool aShort = a < b;
  const double s = aShort ? a : b;
  const double l = aShort ? b : a;
  const double sTolerance = aShort ? e : kHitTolerance;
  const double lTolerance = aShort ? kHitTolerance : e;
  for (int32_t k = 0; k < 4; ++k) {
    const double angle = k * 15.0 * kPi / 180.0;
    if (std::fabs(s - ring * std::sin(angle)) <= sTolerance &&
        std::fabs(l - ring * std::cos(angle)) <= lTolerance) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

namespace coord {

void AdjustGridSpacing(const Sketch& sketch, GObj* obj) {
  if (!IsCoordSystem(obj)) return;
  CoordSystem* cs = AsCoordSystem(obj);
  GObj* h = nullptr;
  GObj* v = nullptr;
  bool trigX = false;
  bool trigY = false;
  if (AxesOf(sketch, obj, &h, &v)) {
    axis::EnsureTicksCurrent(h);
    axis::EnsureTicksCurrent(v);
    trigX = AsAxis(h)->trig != 0;
    trigY = AsAxis(v)->trig != 0;
  }
  const GridMetrics& m = CurrentGridMetrics();
  if (cs->gridForm == kGridPolar) {
    AdjustPolar(cs, trigX, m);
    return;
  }
  const double low = m.minGridSpacing;
  const double high = 2.5 * m.minGridSpacing;
  cs->gridX =
      StepIntoRange(cs->unitX * TickBase(trigX), TickProgressionFor(true, trigX), low, high);
  cs->gridY =
      StepIntoRange(cs->unitY * TickBase(trigY), TickProgressionFor(false, trigY), low, high);
}

int32_t HitTest(Sketch&, ScreenPoint p, GObj* obj) {
  if (!IsCoordSystem(obj)) return 0;
  const CoordSystem* cs = AsCoordSystem(obj);
  if (!Usable(cs->gridX) || !Usable(cs->gridY)) return 0;
  const double a = std::fabs(p.x - cs->origin.x);
  const double b = std::fabs(p.y - cs->origin.y);
  if (!std::isfinite(a) || !std::isfinite(b)) return 0;
  if (cs->gridForm == kGridPolar) return HitPolar(a, b, cs->gridX, cs->gridY);
  return NearLine(a, cs->gridX) && NearLine(b, cs->gridY) ? 1 : 0;
}

}  // namespace coord
}  // namespace vel
