/*
 * Measures directions, snaps points to 15-degree steps and converts angles and lengths between
 * internal values and a sketch's units. Internally angles are radians and lengths pixels; the
 * sketch's defaults name the units, and the length factors come from the preferences.
 */
#include "engine/geometry/angles.h"

#include <cmath>
#include <cstdlib>

#include "engine/services/document_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943334;
constexpr double kRadiansToDegrees = 57.295779513082195;
constexpr double kFifteenDegrees = 0.26179938779915;

}  // namespace

// First finds t, from 0 at the horizontal axis to 2 at the vertical, from the absolute offsets,
// then places it in its quadrant. Offsets (1, 2) give t = 2 - 1/2 = 1.5; offsets (-1, 1) give t =
// 1 and the answer 4 - 1 = 3.
double PseudoAngle(PointD p, PointD c) {
  const double dx = p.x - c.x;
  const double dy = p.y - c.y;
  if (std::isnan(dx) || std::isnan(dy)) return std::nan("");
  const double ax = std::fabs(dx);
  const double ay = std::fabs(dy);
  double t;
  if (ay < ax) {
    t = ay / ax;
  } else if (ay == 0.0) {
    return 0.0;  // dx = dy = 0: the centre itself
  } else if (std::isinf(ax)) {
    t = 1.0;  // both infinite: the diagonal
  } else {
    t = 2.0 - ax / ay;
  }
  if (dx >= 0.0 && dy >= 0.0) return t;
  if (dx < 0.0 && dy > 0.0) return 4.0 - t;
  if (dx < 0.0 && dy <= 0.0) return 4.0 + t;
  return 8.0 - t;  // dx >= 0, dy < 0
}

int32_t SnapAngle15(PointD* p, PointD c) {
  if (p == nullptr || (p->x == c.x && p->y == c.y)) return 0;
  const double dx = p->x - c.x;
  const double dy = p->y - c.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  // The step number runs from -12 to 12: 40 degrees is 2.67 steps and rounds to 3, which is 45
  // degrees. Steps 6 and -6 are vertical; 0, 12 and -12 are horizontal.
  const int k = static_cast<int>(std::round(std::atan2(dy, dx) / kFifteenDegrees));
  if (k == 6 || k == -6) {
    p->x = c.x;
  } else if (k == 0 || k == 12 || k == -12) {
    p->y = c.y;
  } else {
    const double distance = std::sqrt(dx * dx + dy * dy);
    // The squares can overflow even for finite offsets, so this is tested before p is written.
    if (!std::isfinite(distance)) return 0;
    p->x = c.x + distance * std::cos(k * kFifteenDegrees);
    p->y = c.y + distance * std::sin(k * kFifteenDegrees);
  }
  return 1;
}

double AngleToRadians(int32_t unit, double value) {
  switch (unit) {
    case 0:
      return value;
    case 1:
    case 2:
      return value * kDegreesToRadians;
    default:
      return 0.0;
  }
}

namespace {

double AngleInUnit(int32_t unit, double value, int32_t directed) {
  // Adding +0 turns a computed -0 into +0.
  switch (unit) {
    case 0:
      return value + 0.0;
    case 1: {
      const double degrees = value * kRadiansToDegrees + 0.0;
      // Minus a quarter turn gives 90 here, but -90 when directed or in unit 2.
      return directed ? degrees : std::fabs(degrees);
    }
    case 2:
      return value * kRadiansToDegrees + 0.0;
    default:
      return 0.0;
  }
}

}  // namespace

double AngleFromRadians(const Sketch& sketch, double value, int32_t directed) {
  return AngleInUnit(sketch.defaults.angleUnit, value, directed);
}

double DistanceToSketchUnits(const Sketch& sketch, double value) {
  // The factor is always positive and finite, so the division cannot be by zero.
  return value / PixelsPerLengthUnit(sketch.defaults.lengthUnit);
}

double DistanceToPixels(const Sketch& sketch, double value) {
  return value * PixelsPerLengthUnit(sketch.defaults.lengthUnit);
}

double PixelsPerLengthUnit(int32_t unit) {
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
  const double factor = factors[static_cast<size_t>(unit)];
  // A broken preference must not turn every length into infinity or NaN.
  return factor > 0.0 && std::isfinite(factor) ? factor : 1.0;
}

double FractionalPart(double x) {
  const double f = x - std::floor(x);
  // A tiny negative x rounds to exactly 1; it is a whole turn, so 0.
  return f >= 1.0 ? 0.0 : f;
}

int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 0;
  // Negating as unsigned gives INT32_MIN its magnitude of 2147483648, which a signed negation
  // could not hold.
  uint32_t x = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  uint32_t y = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  // For 12 and 18 the remainders are 12, 6 and 0, leaving 6.
  while (y != 0) {
    const uint32_t r = x % y;
    x = y;
    y = r;
  }
  return x > static_cast<uint32_t>(INT32_MAX) ? 0 : static_cast<int32_t>(x);
}

}  // namespace vel
