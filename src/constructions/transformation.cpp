/*
 * Builds images of objects under translation, rotation, dilation, reflection or plain copy, and
 * moves the fixed amounts of such constructions between memory and documents. A table gives each
 * transformation row a kind and flags; the flags, taken in one fixed order, say which parents and
 * which words of the parameter block are read. Evaluation gathers these into one parameter record
 * and hands it, with that kind's point map, to the image's class, while motion handling applies
 * the inverse of the same record. Transfer and comparison walk the same sub-blocks, so table, flag
 * order and block layouts must change together.
 */
#include "constructions/transformation.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// The two sizes are in 32-bit words: `words` is the block in memory, `legacy` the block in the
// legacy file form. Row 5 has 14 words in memory (8 for the angle, 6 for the distance) and 6 in
// the legacy form (4 and 2).
constexpr TransformationDesc T(uint32_t kind, uint32_t flags, uint16_t parents, uint16_t words,
                               uint16_t legacy) {
  return TransformationDesc{kind, flags, parents, words, legacy, 0};
}

// Polar rows reuse the horizontal-distance flags for the length of the shift, so a DX flag means a
// distance along a direction when kTfPolar is also set.
constexpr uint32_t kPolarFixedDistance = kTfPolar | kTfDxFixed;
constexpr uint32_t kPolarValueDistance = kTfPolar | kTfDxValue;

// Below this squared length two points count as one.
constexpr double kNearlyZero = 0.0004;

// The order in which flags take parents and parameter sub-blocks.
constexpr uint32_t kFlagOrder[] = {
    kTfQuarterTurn,   kTfCentre,           kTfMirror,     kTfAngleValue,
    kTfAngleMarker,   kTfAngleThreePoints, kTfRatioValue, kTfRatioThreePoints,
    kTfRatioSegments, kTfDxValue,          kTfDyValue,    kTfVector,
    kTfAngleFixed,    kTfRatioFixed,       kTfDxFixed,    kTfDyFixed,
};

// A zero, negative or non-finite preference falls back to 96, because the legacy distance
// conversion divides by this result.
double PixelsPerInch() {
  const double ppi = DocumentSvc().Preferences().unitFactors[2];
  return ppi > 0.0 && std::isfinite(ppi) ? ppi : 96.0;
}

// Succeeds for an existing point with finite coordinates. On a non-finite coordinate *p has
// already been written, so callers go by the result and not by the value.
bool ReadPoint(const GObj* obj, PointD* p) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point || !obj->defined) return false;
  *p = PointD{AsPoint(obj)->x, AsPoint(obj)->y};
  return std::isfinite(p->x) && std::isfinite(p->y);
}

// There is no class test here, unlike ReadPoint: GetLineGeometry decides whether the object has a
// line to give.
bool ReadLine(const GObj* obj, LineGeometry* line) {
  if (obj == nullptr || !obj->defined) return false;
  int32_t kind = 0;
  int32_t chord = 0;
  return GObj::GetLineGeometry(obj, line, &kind, &chord) != 0;
}

// Infinite and NaN values count as missing, which keeps them out of the sines, ratios and shifts
// computed from the value.
bool ReadValue(const Sketch& sketch, const GObj* obj, double* value) {
  return obj != nullptr && obj->defined && ReadObjectValue(sketch, obj, value) &&
         !std::isinf(*value) && !std::isnan(*value);
}

// A sub-block of the parameter block, or null when the block is too short.
const uint8_t* SubBlock(const uint32_t* items, uint32_t count, int32_t wordOffset, int32_t words) {
  // Offsets and lengths are in words, not bytes. With 8 words present, a distance sub-block of 6
  // words at offset 8 would end at word 14, so the result is null.
  if (items == nullptr || wordOffset + words > static_cast<int32_t>(count)) return nullptr;
  return reinterpret_cast<const uint8_t*>(items + wordOffset);
}

// The words are only known to be 4-byte aligned, so the double is copied out instead of being read
// through a cast pointer.
double ReadDouble(const uint8_t* at) {
  double v = 0.0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Brings an angle into (-π, π] by at most one turn, so the input must lie within one turn of that
// range. For example, 3.5 becomes about -2.78, and -π becomes π.
double Normalise(double angle) {
  if (angle > kPi) return angle - kTwoPi;
  if (angle <= -kPi) return angle + kTwoPi;
  return angle;
}

// The point maps share one signature with an untyped argument; it must point to a live
// TransformParams for the whole call.
const TransformParams& ParamsOf(void* argument) {
  return *static_cast<const TransformParams*>(argument);
}

// The signed screen angle of a rotation.
double RotationAngle(double s, double c) {
  // The exact quarter turns come first because the division below would have a zero cosine. The
  // arctangent covers just the half plane with positive cosine, so π is added for the other: s =
  // 0.6, c = -0.8 gives -0.6435 + π, about 2.498. The result can exceed π, and the caller
  // normalises the sum it goes into.
  if (s == 1.0) return kHalfPi;
  if (s == -1.0) return -kHalfPi;
  if (c == -1.0) return kPi;
  double a = std::atan(s / c);
  if (c < 0.0) a += kPi;
  return a;
}

}  // namespace

// clang-format off
const std::array<TransformationDesc, kTransformationCount> kTransformationTable = {{
    T(kTransformTranslate, kTfVector,                                  3,  0, 0),  // 0
    T(kTransformTranslate, kTfDxFixed | kTfDyFixed,                    1, 12, 4),  // 1
    T(kTransformTranslate, kTfDxFixed | kTfDyValue,                    2,  6, 2),  // 2
    T(kTransformTranslate, kTfDxValue | kTfDyFixed,                    2,  6, 2),  // 3
    T(kTransformTranslate, kTfDxValue | kTfDyValue,                    3,  0, 0),  // 4
    T(kTransformTranslate, kPolarFixedDistance | kTfAngleFixed,        1, 14, 6),  // 5
    T(kTransformTranslate, kPolarFixedDistance | kTfAngleThreePoints,  4,  6, 2),  // 6
    T(kTransformTranslate, kPolarFixedDistance,                        3,  6, 2),  // 7
    T(kTransformTranslate, kPolarFixedDistance | kTfAngleValue,        2,  6, 2),  // 8
    T(kTransformTranslate, kPolarFixedDistance | kTfAngleMarker,       2,  6, 2),  // 9
    T(kTransformTranslate, kPolarValueDistance | kTfAngleFixed,        2,  8, 4),  // 10
    T(kTransformTranslate, kPolarValueDistance | kTfAngleThreePoints,  5,  0, 0),  // 11
    T(kTransformTranslate, kPolarValueDistance,                        4,  0, 0),  // 12
    T(kTransformTranslate, kPolarValueDistance | kTfAngleValue,        3,  0, 0),  // 13
    T(kTransformTranslate, kPolarValueDistance | kTfAngleMarker,       3,  0, 0),  // 14
    T(kTransformRotate,    kTfCentre | kTfAngleFixed,                  2,  8, 4),  // 15
    T(kTransformRotate,    kTfCentre | kTfAngleThreePoints,            5,  0, 0),  // 16
    T(kTransformRotate,    kTfCentre,                                  4,  0, 0),  // 17
    T(kTransformRotate,    kTfCentre | kTfAngleValue,                  3,  0, 0),  // 18
    T(kTransformRotate,    kTfCentre | kTfAngleMarker,                 3,  0, 0),  // 19
    T(kTransformDilate,    kTfCentre | kTfRatioFixed,                  2,  2, 2),  // 20
    T(kTransformDilate,    kTfCentre | kTfRatioSegments,               4,  0, 0),  // 21
    T(kTransformDilate,    kTfCentre | kTfRatioThreePoints,            5,  0, 0),  // 22
    T(kTransformDilate,    kTfCentre | kTfRatioValue,                  3,  0, 0),  // 23
    T(kTransformReflect,   kTfMirror,                                  2,  0, 0),  // 24
    T(kTransformRotate,    kTfQuarterTurn,                             0,  2, 2),  // 25
    T(kTransformCopy,      0,                                          0,  0, 0),  // 26
}};
// clang-format on

const TransformationDesc* GetTransformation(int32_t transformRow) {
  // TransformRowOf answers kTransformationCount for a row it does not know, and that value fails
  // this range check, so the two calls can be chained without a test between them.
  if (transformRow < 0 || transformRow >= kTransformationCount) return nullptr;
  return &kTransformationTable[static_cast<size_t>(transformRow)];
}

int32_t TransformRowOf(int32_t constraintRow) {
  const ConstraintDesc* desc = GetConstraint(constraintRow);
  return desc != nullptr ? desc->transformKind : kTransformationCount;
}

// ---------------------------------------------------------------------------
// Point maps

int32_t TranslatePoints(const double* source, double* destination, int32_t count, void* params) {
  // The sign of count selects what the buffers hold, here and in the other maps: above zero, that
  // many x, y pairs; zero, a single length; below zero, a single angle in radians. A shift changes
  // neither lengths nor angles, so both are copied.
  const TransformParams& t = ParamsOf(params);
  if (count <= 0) {
    destination[0] = source[0];
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    destination[2 * i] = source[2 * i] + t.dx;
    destination[2 * i + 1] = source[2 * i + 1] + t.dy;
  }
  return 1;
}

// A length survives a turn unchanged, while an angle gains the turn. The sine and cosine are used
// as stored, with no check that they form a unit pair.
int32_t RotatePoints(const double* source, double* destination, int32_t count, void* params) {
  const TransformParams& t = ParamsOf(params);
  const double s = t.sine;
  const double c = t.cosine;
  if (count == 0) {
    destination[0] = source[0];
    return 1;
  }
  if (count < 0) {
    // A cosine of exactly 1 passes the angle through untouched, so it is not normalised on that
    // path.
    destination[0] = c == 1.0 ? source[0] : Normalise(source[0] + RotationAngle(s, c));
    return 1;
  }
  // Both coordinates are read before either is written, so source and destination may be the same
  // array.
  for (int32_t i = 0; i < count; ++i) {
    const double x = source[2 * i];
    const double y = source[2 * i + 1];
    double nx = x;
    double ny = y;
    // Exact quarter and half turns use sums and differences alone, which avoids the rounding of
    // the general products. Around (0, 0), a sine of 1 takes (10, 0) to (0, 10), and a sine of -1
    // takes it to (0, -10).
    if (c == 1.0) {
      // no turn
    } else if (s == 1.0) {
      nx = t.cx - (y - t.cy);
      ny = t.cy + (x - t.cx);
    } else if (s == -1.0) {
      nx = t.cx + (y - t.cy);
      ny = t.cy - (x - t.cx);
    } else if (c == -1.0) {
      nx = 2.0 * t.cx - x;
      ny = 2.0 * t.cy - y;
    } else {
      nx = t.cx + (x - t.cx) * c - (y - t.cy) * s;
      ny = t.cy + (y - t.cy) * c + (x - t.cx) * s;
    }
    destination[2 * i] = nx;
    destination[2 * i + 1] = ny;
  }
  return 1;
}

// Points move along their ray from the centre: with centre (10, 10) and ratio 2, the point (13,
// 14) goes to (16, 18). A length is multiplied by the ratio as it stands, and an angle is copied.
int32_t DilatePoints(const double* source, double* destination, int32_t count, void* params) {
  const TransformParams& t = ParamsOf(params);
  if (count == 0) {
    destination[0] = source[0] * t.ratio;
    return 1;
  }
  if (count < 0) {
    destination[0] = source[0];
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    destination[2 * i] = t.cx + t.ratio * (source[2 * i] - t.cx);
    destination[2 * i + 1] = t.cy + t.ratio * (source[2 * i + 1] - t.cy);
  }
  return 1;
}

int32_t ReflectPoints(const double* source, double* destination, int32_t count, void* params) {
  const TransformParams& t = ParamsOf(params);
  const double dx = t.m2x - t.m1x;
  const double dy = t.m2y - t.m1y;
  const double lengthSquared = dx * dx + dy * dy;
  if (count == 0) {
    destination[0] = source[0];
    return 1;
  }
  if (count < 0) {
    const double a = source[0];
    // The angle case builds a probe point 100 units from the first mirror point in direction a,
    // and measures the signed angle e between it and the mirror. With the mirror at 0.5 and a =
    // 0.2, e is 0.3 and a + 2e gives 0.8, which is the mirrored direction 2 × 0.5 - 0.2.
    const PointD m1{t.m1x, t.m1y};
    const PointD probe{t.m1x + 100.0 * std::cos(a), t.m1y + 100.0 * std::sin(a)};
    double e = 0.0;
    VectorAngleAndProjection(PointD{t.m2x, t.m2y}, m1, probe, nullptr, nullptr, nullptr, nullptr,
                             &e);
    // One pass shifts by a single turn at most. The second catches sums further out: -3π goes to
    // -π and then to π.
    destination[0] = Normalise(Normalise(a + 2.0 * e));
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    const double x = source[2 * i];
    const double y = source[2 * i + 1];
    // u places the foot of the perpendicular along the mirror, 0 at the first point and 1 at the
    // second. For the mirror (0, 0) to (10, 0) and the point (3, 4), u is 0.3, the foot is (3, 0)
    // and the image is (3, -4). A mirror without length gives u = 0, so no division by zero
    // happens and the foot is the first mirror point.
    const double u =
        lengthSquared > 0.0 ? (dx * (x - t.m1x) + dy * (y - t.m1y)) / lengthSquared : 0.0;
    const double fx = t.m1x + u * dx;
    const double fy = t.m1y + u * dy;
    destination[2 * i] = 2.0 * fx - x;
    destination[2 * i + 1] = 2.0 * fy - y;
  }
  return 1;
}

// A zero or negative count still means one double, as in the other maps. memmove allows the two
// ranges to overlap partly.
int32_t CopyPoints(const double* source, double* destination, int32_t count, void*) {
  const int32_t n = count > 0 ? 2 * count : 1;
  if (source != destination) std::memmove(destination, source, sizeof(double) * n);
  return 1;
}

// Indexed by TransformationDesc::kind, so the order here has to match the values of the kTransform
// constants. A new kind needs its map added at the matching place.
const std::array<PointMapFn, 5> kPointMapTable = {&TranslatePoints, &RotatePoints, &DilatePoints,
                                                  &ReflectPoints, &CopyPoints};

// ---------------------------------------------------------------------------
// Parameters

namespace Transformation {

// Returns 1 when every needed input was present and usable. On 0 the record may be partly filled
// and must not be applied. A null `parents` makes the function look the parents up through the
// sketch.
int32_t ComputeParameters(const Sketch& sketch, GObj* image, GObj* const* parents,
                          TransformParams* out) {
  if (image == nullptr || out == nullptr) return 0;
  *out = TransformParams{};
  const TransformationDesc* desc = GetTransformation(TransformRowOf(image->row));
  if (desc == nullptr) return 0;
  const int32_t parentCount = ParentCount(sketch, image);
  // An index past the real parent count yields null, which the readers below treat as a missing
  // input, so a construction with too few parents ends up undefined instead of reading past the
  // list.
  auto parentAt = [&](int32_t i) -> GObj* {
    if (i >= parentCount) return nullptr;
    return parents != nullptr ? parents[i] : ParentAt(sketch, image, i);
  };
  uint32_t blockCount = 0;
  const uint32_t* block = sketch.heap.GetBlockData(image->params, &blockCount);
  // `word` and `next` are cursors into the parameter block and the parent list. Every flag that
  // uses one moves it on by its full share even when its input fails.
  int32_t word = 0;
  int32_t next = 1;  // parents after the pre-image
  bool exists = true;
  double sideSine = 0.0;
  double sideCosine = 1.0;
  double distance = 0.0;
  const bool polar = (desc->flags & kTfPolar) != 0;
  // Angles go to the side pair of polar rows, else to the rotation.
  auto setAngle = [&](double s, double c) {
    if (polar) {
      sideSine = s;
      sideCosine = c;
    } else {
      out->sine = s;
      out->cosine = c;
    }
  };
  // A ratio of 0 collapses the image onto the centre. That is still a valid point, but for other
  // classes the image is treated as not existing.
  auto setRatio = [&](double ratio) {
    out->ratio = ratio;
    if (ratio == 0.0 && ClassOf(image) != ObjectClass::Point) exists = false;
  };
  // The walk follows kFlagOrder and not the bit values. In row 11 the three angle points therefore
  // take parents 1 to 3 and the distance value takes parent 4; in row 5 the angle takes words 0 to
  // 7 and the distance words 8 to 13.
  for (uint32_t flag : kFlagOrder) {
    if ((desc->flags & flag) == 0) continue;
    switch (flag) {
      // No parent is consumed here: the centre is the first parent of the pre-image itself. The
      // pre-image's row picks the side of the turn, so a pre-image of row UnitPointX at (10, 0)
      // around (0, 0) goes to (0, -10), and any other row's goes to (0, 10).
      case kTfQuarterTurn: {
        GObj* pre = parentAt(0);
        PointD c{};
        if (pre == nullptr || !ReadPoint(ParentAt(sketch, pre, 0), &c)) {
          exists = false;
          break;
        }
        out->cx = c.x;
        out->cy = c.y;
        out->cosine = 0.0;
        out->sine = RowOf(*pre) == ConstraintRow::UnitPointX ? -1.0 : 1.0;
        break;
      }
      case kTfCentre: {
        PointD c{};
        if (!ReadPoint(parentAt(next++), &c)) exists = false;
        out->cx = c.x;
        out->cy = c.y;
        break;
      }
      // Two points of the mirror go into the record, and the maps work out the direction from
      // them. A line with zero direction cannot mirror anything, so the image does not exist.
      case kTfMirror: {
        LineGeometry line;
        if (!ReadLine(parentAt(next++), &line)) {
          exists = false;
          break;
        }
        out->m1x = line.x0;
        out->m1y = line.y0;
        out->m2x = line.x1;
        out->m2y = line.y1;
        if (line.dx == 0.0 && line.dy == 0.0) exists = false;
        break;
      }
      // Values count positive angles the opposite way to the screen's y axis, hence the negated
      // sine: a value of π/2 gives sine -1, which takes (10, 0) around the origin to (0, -10).
      case kTfAngleValue: {
        double v = 0.0;
        if (!ReadValue(sketch, parentAt(next++), &v)) {
          exists = false;
          break;
        }
        const double a = AngleToRadians(sketch.defaults.angleUnit, v);
        setAngle(-std::sin(a), std::cos(a));
        break;
      }
      // The marker's angle is used without the sign change that angle values get. An access table
      // without a markerAngle entry counts as a missing marker.
      case kTfAngleMarker: {
        GObj* marker = parentAt(next++);
        double a = 0.0;
        const auto markerAngle = Access(sketch).markerAngle;
        if (marker == nullptr || !marker->defined || markerAngle == nullptr ||
            !markerAngle(marker, &a) || !std::isfinite(a)) {
          exists = false;
          break;
        }
        setAngle(std::sin(a), std::cos(a));
        break;
      }
      // The parents are a point on the first side, the vertex and a point on the second side, and
      // the outer two are passed to the helper in reverse. Swapping them would reverse the turn.
      case kTfAngleThreePoints: {
        PointD p1{}, v{}, p3{};
        const bool ok = ReadPoint(parentAt(next), &p1) && ReadPoint(parentAt(next + 1), &v) &&
                        ReadPoint(parentAt(next + 2), &p3);
        // The cursor moves outside the reads because && stops at the first failure; increments
        // inside the condition would leave it at the wrong parent.
        next += 3;
        double c = 1.0;
        double s = 0.0;
        if (!ok || !VectorAngleAndProjection(p3, v, p1, &c, &s, nullptr, nullptr, nullptr)) {
          exists = false;
          break;
        }
        setAngle(s, c);
        break;
      }
      case kTfRatioValue: {
        double v = 0.0;
        if (!ReadValue(sketch, parentAt(next++), &v)) {
          exists = false;
          break;
        }
        setRatio(v);
        break;
      }
      // The first point is the origin, the second marks ratio 1, and the third is projected onto
      // their line. With (0, 0), (10, 0) and (25, 5) the ratio is 250 / 100 = 2.5; a third point
      // behind the origin gives a negative ratio.
      case kTfRatioThreePoints: {
        PointD a{}, b{}, c{};
        const bool ok = ReadPoint(parentAt(next), &a) && ReadPoint(parentAt(next + 1), &b) &&
                        ReadPoint(parentAt(next + 2), &c);
        next += 3;
        const double bx = b.x - a.x;
        const double by = b.y - a.y;
        const double lengthSquared = bx * bx + by * by;
        // The limit applies to the squared distance, so the first two points count as one when
        // they are less than 0.02 apart.
        if (!ok || (lengthSquared > -kNearlyZero && lengthSquared < kNearlyZero)) {
          exists = false;
          break;
        }
        setRatio((bx * (c.x - a.x) + by * (c.y - a.y)) / lengthSquared);
        break;
      }
      // First length over second length, taken as one root of the quotient of the squares: lengths
      // 50 and 100 give 0.5. The result has no sign, so this ratio cannot turn the image to the
      // other side of the centre.
      case kTfRatioSegments: {
        LineGeometry first;
        LineGeometry second;
        const bool ok = ReadLine(parentAt(next), &first) && ReadLine(parentAt(next + 1), &second);
        next += 2;
        const double l2 = second.dx * second.dx + second.dy * second.dy;
        if (!ok || l2 == 0.0) {
          exists = false;
          break;
        }
        setRatio(std::sqrt((first.dx * first.dx + first.dy * first.dy) / l2));
        break;
      }
      case kTfDxValue: {
        double v = 0.0;
        if (!ReadValue(sketch, parentAt(next++), &v)) {
          exists = false;
          break;
        }
        // The value is in the sketch's length unit and the record is in pixels. For polar rows the
        // amount is held back until the direction can be applied after the loop.
        const double amount = v * PixelsPerLengthUnit(sketch.defaults.lengthUnit);
        if (polar) {
          distance = amount;
        } else {
          out->dx = amount;
        }
        break;
      }
      case kTfDyValue: {
        double v = 0.0;
        if (!ReadValue(sketch, parentAt(next++), &v)) {
          exists = false;
          break;
        }
        // A positive vertical value moves against the y axis, so the shift is negated here and in
        // the fixed case below.
        out->dy = -(v * PixelsPerLengthUnit(sketch.defaults.lengthUnit));
        break;
      }
      case kTfVector: {
        PointD p{}, q{};
        const bool ok = ReadPoint(parentAt(next), &p) && ReadPoint(parentAt(next + 1), &q);
        next += 2;
        if (!ok) {
          exists = false;
          break;
        }
        out->dx = q.x - p.x;
        out->dy = q.y - p.y;
        break;
      }
      // The sub-block starts with sine and cosine as two doubles, already in the sign the maps
      // use. A block that is too short reads as 0 and 0 and is caught by the same test as a stored
      // turn without direction.
      case kTfAngleFixed: {
        const uint8_t* at = SubBlock(block, blockCount, word, kAngleBlockWords);
        word += kAngleBlockWords;
        const double s = at != nullptr ? ReadDouble(at) : 0.0;
        const double c = at != nullptr ? ReadDouble(at + 8) : 0.0;
        // A stored turn without direction (both 0, or not finite) fixes nothing.
        if (!std::isfinite(s) || !std::isfinite(c) || (s == 0.0 && c == 0.0)) {
          exists = false;
          break;
        }
        setAngle(s, c);
        break;
      }
      case kTfRatioFixed: {
        const uint8_t* at = SubBlock(block, blockCount, word, kRatioWords);
        word += kRatioWords;
        const double r = at != nullptr ? ReadDouble(at) : 0.0;
        if (at == nullptr || !std::isfinite(r)) {
          exists = false;
          break;
        }
        setRatio(r);
        break;
      }
      // Both flags share one layout whose first double is the length in pixels. In row 1 the
      // horizontal amount sits at word 0 and the vertical one at word 6, which depends on DX
      // coming before DY in kFlagOrder.
      case kTfDxFixed:
      case kTfDyFixed: {
        const uint8_t* at = SubBlock(block, blockCount, word, kDistanceBlockWords);
        word += kDistanceBlockWords;
        const double pixels = at != nullptr ? ReadDouble(at) : 0.0;
        if (at == nullptr || !std::isfinite(pixels)) {
          exists = false;
          break;
        }
        if (flag == kTfDyFixed) {
          out->dy = -pixels;
        } else if (polar) {
          distance = pixels;
        } else {
          out->dx = pixels;
        }
        break;
      }
      default:
        break;
    }
  }
  // Combined after the loop because direction and distance arrive under different flags. A
  // distance of 100 with cosine 0.8 and sine -0.6 gives a shift of (80, -60).
  if (polar) {
    out->dx = distance * sideCosine;
    out->dy = distance * sideSine;
  }
  return exists ? 1 : 0;
}

// `image` must not be null. With a parent array the pre-image is its first entry, otherwise it is
// looked up. This function itself only clears `defined`, on any failure; everything written on
// success is left to the class's ApplyPointMap.
void Evaluate(Sketch& sketch, GObj* image, GObj** parents) {
  TransformParams params;
  const TransformationDesc* desc = GetTransformation(TransformRowOf(image->row));
  GObj* pre = ParentCount(sketch, image) > 0
                  ? (parents != nullptr ? parents[0] : ParentAt(sketch, image, 0))
                  : nullptr;
  const GObjClass* cls = GetClass(image->classIndex);
  // ComputeParameters stands last so that it runs only once the row, the pre-image and the map are
  // known to be usable.
  if (desc == nullptr || pre == nullptr || cls == nullptr || cls->ApplyPointMap == nullptr ||
      desc->kind >= kPointMapTable.size() || !ComputeParameters(sketch, image, parents, &params)) {
    image->defined = 0;
    return;
  }
  if (cls->ApplyPointMap(sketch, pre, image, &params, kPointMapTable[desc->kind]) == 0) {
    image->defined = 0;
  }
}

// Carries a motion of the image back to its pre-image by applying the inverse transformation. Mode
// 0 converts the displacement and the centre; modes 1 and 2 convert the centre alone.
int32_t MapMotionState(const Sketch& sketch, GObj* image, Motion* motion, int32_t mode) {
  if (image == nullptr || motion == nullptr) return 0;
  const TransformationDesc* desc = GetTransformation(TransformRowOf(image->row));
  if (desc == nullptr) return 0;
  TransformParams t;
  if (!ComputeParameters(sketch, image, nullptr, &t)) {
    // This also changes the image: parameters that cannot be computed mark it undefined, and that
    // happens before the mode is checked.
    image->defined = 0;
    return 0;
  }
  if (mode < 0 || mode > 2) return 0;
  const double mdx = t.m2x - t.m1x;
  const double mdy = t.m2y - t.m1y;
  const double mirrorSquared = mdx * mdx + mdy * mdy;
  // Mirrors a free vector, so no mirror point is involved; positions are first made relative to
  // the mirror's first point by the caller. A mirror without length leaves the vector as it is.
  auto reflectVector = [&](double* x, double* y) {
    if (mirrorSquared <= 0.0) return;
    const double u = (*x * mdx + *y * mdy) / mirrorSquared;
    *x = 2.0 * u * mdx - *x;
    *y = 2.0 * u * mdy - *y;
  };
  // The inverse turn: sine negated.
  auto unrotate = [&](double* x, double* y) {
    // Undoes RotatePoints: with sine 1 the forward map takes (10, 0) to (0, 10), and this takes
    // (0, 10) back to (10, 0). Both results are computed before the inputs are overwritten.
    const double nx = *x * t.cosine + *y * t.sine;
    const double ny = *y * t.cosine - *x * t.sine;
    *x = nx;
    *y = ny;
  };
  if (mode == 0) {
    switch (desc->kind) {
      case kTransformRotate:
        unrotate(&motion->dx, &motion->dy);
        break;
      case kTransformDilate:
        // A ratio of 0 has no inverse, so the motion passes through unchanged instead of becoming
        // infinite. The centre below is guarded in the same way.
        if (t.ratio != 0.0) {
          motion->dx /= t.ratio;
          motion->dy /= t.ratio;
        }
        break;
      case kTransformReflect:
        reflectVector(&motion->dx, &motion->dy);
        break;
      // Translation and copy leave a displacement as it is, since a shift moves all points
      // equally.
      default:
        break;
    }
  }
  switch (desc->kind) {
    case kTransformTranslate:
      motion->cx -= t.dx;
      motion->cy -= t.dy;
      break;
    case kTransformRotate: {
      double x = motion->cx - t.cx;
      double y = motion->cy - t.cy;
      unrotate(&x, &y);
      motion->cx = t.cx + x;
      motion->cy = t.cy + y;
      break;
    }
    case kTransformDilate:
      if (t.ratio != 0.0) {
        motion->cx = t.cx + (motion->cx - t.cx) / t.ratio;
        motion->cy = t.cy + (motion->cy - t.cy) / t.ratio;
      }
      break;
    case kTransformReflect: {
      // A reflection reverses the sense of a turn. The cosine is the same for both senses, so the
      // sine alone changes sign.
      motion->sine = -motion->sine;
      double x = motion->cx - t.m1x;
      double y = motion->cy - t.m1y;
      reflectVector(&x, &y);
      motion->cx = t.m1x + x;
      motion->cy = t.m1y + y;
      break;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace Transformation

// ---------------------------------------------------------------------------
// Identical constructions

bool SameTransformationParams(const Sketch& sketch, int32_t transformRow, HeapHandle a,
                              HeapHandle b) {
  // Two blocks are the same when the amounts that drive the geometry match exactly: sine and
  // cosine, ratio, and pixel lengths. The displayed value and unit stored beside an angle or
  // distance are skipped over, so they cannot make two constructions differ.
  const TransformationDesc* desc = GetTransformation(transformRow);
  if (desc == nullptr) return false;
  uint32_t countA = 0;
  uint32_t countB = 0;
  const uint32_t* blockA = sketch.heap.GetBlockData(a, &countA);
  const uint32_t* blockB = sketch.heap.GetBlockData(b, &countB);
  // The sub-blocks are visited as angle, ratio, horizontal, vertical, which is the order
  // ComputeParameters reads them in.
  int32_t word = 0;
  auto doubleAt = [](const uint32_t* block, uint32_t count, int32_t at, double* v) {
    const uint8_t* p = SubBlock(block, count, at, 2);
    if (p == nullptr) return false;
    *v = ReadDouble(p);
    return true;
  };
  auto same = [&](int32_t at) {
    double x = 0.0;
    double y = 0.0;
    const bool hasX = doubleAt(blockA, countA, at, &x);
    const bool hasY = doubleAt(blockB, countB, at, &y);
    // An amount missing from both blocks counts as equal, and one missing from a single block as
    // different. A NaN equals nothing, not even itself.
    return hasX == hasY && (!hasX || x == y);
  };
  if (desc->flags & kTfAngleFixed) {
    if (!same(word) || !same(word + 2)) return false;
    word += kAngleBlockWords;
  }
  if (desc->flags & kTfRatioFixed) {
    if (!same(word)) return false;
    word += kRatioWords;
  }
  for (uint32_t flag : {kTfDxFixed, kTfDyFixed}) {
    if ((desc->flags & flag) == 0) continue;
    if (!same(word)) return false;
    word += kDistanceBlockWords;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Parameter transfer

namespace {

// The file form drops the 4 padding bytes of the memory form: 28 bytes against 32 for an angle, 20
// against 24 for a distance. The legacy angle holds just the sine and cosine.
constexpr int32_t kAngleFileBytes = 28;
constexpr int32_t kDistanceFileBytes = 20;
constexpr int32_t kLegacyAngleBytes = 16;

bool IsExternal(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

// A negative size means that the endpoint has no known limit; a null position has no room at all.
bool HasRoom(const TransferEndpoint& e, int64_t bytes) {
  return e.position != nullptr && (e.size < 0 || static_cast<int64_t>(e.size) >= bytes);
}

// Object endpoints have no byte position to move, so the call does nothing for them. A known size
// stops at 0 and cannot turn negative, which would read as unlimited.
void Advance(TransferEndpoint* e, int32_t bytes) {
  if (!IsExternal(*e)) return;
  e->position += bytes;
  if (e->size >= 0) e->size = e->size >= bytes ? e->size - bytes : 0;
}

// The file form's byte size of the row's block.
int32_t FileBytes(const TransformationDesc& desc, bool legacy) {
  // Row 5 takes 24 bytes in the legacy form and 28 + 20 = 48 in the current one, against 56 in
  // memory.
  if (legacy) return 4 * desc.legacyParamWords;
  int32_t bytes = 0;
  if (desc.flags & kTfAngleFixed) bytes += kAngleFileBytes;
  if (desc.flags & kTfRatioFixed) bytes += 8;
  if (desc.flags & kTfDxFixed) bytes += kDistanceFileBytes;
  if (desc.flags & kTfDyFixed) bytes += kDistanceFileBytes;
  return bytes;
}

// Document numbers are little-endian whatever the host, so doubles go through the byte helpers as
// bit patterns.
double GetD(const uint8_t* p) {
  return std::bit_cast<double>(le::Get64(p));
}
void PutD(uint8_t* p, double v) {
  le::Put64(p, std::bit_cast<uint64_t>(v));
}

// Converts the block between the memory form (`memory`, paramWords words)
// and the document form (`file`, fileBytes); toFile says which is read.
// The vertical distance of rows 1 and 3 keeps the opposite sign in the
// legacy form. Legacy angles and distances read into the units of the
// sketch the block is read into.
void ConvertTransformationBlock(const Sketch& sketch, int32_t transformRow,
                                const TransformationDesc& desc, bool legacy, bool toFile,
                                uint8_t* memory, uint8_t* file) {
  const SketchDefaults& defaults = sketch.defaults;
  const bool flippedVertical = transformRow == 1 || transformRow == 3;
  // `m` and `f` advance separately because each sub-block has a different size in the two forms.
  size_t m = 0;
  size_t f = 0;
  if (desc.flags & kTfAngleFixed) {
    if (legacy) {
      if (toFile) {
        PutD(file + f, GetD(memory + m));
        PutD(file + f + 8, GetD(memory + m + 8));
      } else {
        const double s = GetD(file + f);
        const double c = GetD(file + f + 8);
        double angle = 0.0;
        // Sine and cosine both 0 give no direction: the angle stays 0 and
        // the image stays undefined rather than taking NaN geometry.
        if (std::isfinite(s) && std::isfinite(c) && (s != 0.0 || c != 0.0)) {
          // Rebuilds the angle for display with the sign opposite to the stored sine, matching the
          // angle-value case. Sine -1 with cosine 0 gives π/2. Sine -0.6 with cosine -0.8 gives
          // -0.6435 + π, about 2.498, and sine 0.6 with the same cosine gives about -2.498.
          angle = c == 0.0 ? (s > 0.0 ? -kHalfPi : kHalfPi) : -std::atan(s / c);
          if (c < 0.0 && s <= 0.0) angle += kPi;
          if (c < 0.0 && s > 0.0) angle -= kPi;
        }
        // Unit 0 keeps radians; any other unit gets degrees.
        if (defaults.angleUnit != 0) angle *= 180.0 / kPi;
        PutD(memory + m, s);
        PutD(memory + m + 8, c);
        PutD(memory + m + 16, angle);
        le::Put32(memory + m + 24, static_cast<uint32_t>(defaults.angleUnit));
        le::Put32(memory + m + 28, 0);
      }
      f += kLegacyAngleBytes;
    } else {
      if (toFile) {
        // The first 28 bytes are laid out alike in both forms, so they are copied as they are; the
        // padding word is set to 0 on reading.
        std::memcpy(file + f, memory + m, kAngleFileBytes);
      } else {
        std::memcpy(memory + m, file + f, kAngleFileBytes);
        le::Put32(memory + m + 28, 0);
      }
      f += kAngleFileBytes;
    }
    m += 32;
  }
  if (desc.flags & kTfRatioFixed) {
    if (toFile) {
      std::memcpy(file + f, memory + m, 8);
    } else {
      std::memcpy(memory + m, file + f, 8);
    }
    f += 8;
    m += 8;
  }
  for (uint32_t flag : {kTfDxFixed, kTfDyFixed}) {
    if ((desc.flags & flag) == 0) continue;
    // With the sign applied on both reading and writing, a legacy round trip gives back the
    // original vertical distance.
    const double sign = legacy && flag == kTfDyFixed && flippedVertical ? -1.0 : 1.0;
    if (legacy) {
      // Legacy distances count 96 pixels to the inch. At 120 pixels per inch, 240 pixels are
      // written as 192, and 192 is read back as 240.
      const double ppi = PixelsPerInch();
      if (toFile) {
        PutD(file + f, sign * GetD(memory + m) * 96.0 / ppi);
      } else {
        const double pixels = sign * GetD(file + f) * (ppi / 96.0);
        const int32_t unit = defaults.lengthUnit;
        PutD(memory + m, pixels);
        // The second double is the same distance in the sketch's length unit; unit 0 stands for
        // pixels and needs no division.
        PutD(memory + m + 8, unit == 0 ? pixels : pixels / PixelsPerLengthUnit(unit));
        le::Put32(memory + m + 16, static_cast<uint32_t>(unit));
        le::Put32(memory + m + 20, 0);
      }
      f += 8;
    } else {
      if (toFile) {
        std::memcpy(file + f, memory + m, kDistanceFileBytes);
      } else {
        // The pixel length in the file is not read. It is worked out again from the value and the
        // distance's own unit, so it follows the scale in force when the block is loaded.
        const double value = GetD(file + f + 8);
        const auto unit = static_cast<int32_t>(le::Get32(file + f + 16));
        PutD(memory + m, unit != 0 ? value * PixelsPerLengthUnit(unit) : value);
        PutD(memory + m + 8, value);
        le::Put32(memory + m + 16, static_cast<uint32_t>(unit));
        le::Put32(memory + m + 20, 0);
      }
      f += kDistanceFileBytes;
    }
    m += 24;
  }
}

}  // namespace

// Sizes, swaps or copies one row's parameter block between an object, a memory buffer and a file.
// Copies go through the memory form, except file to file. External forms start with a 32-bit word
// holding the row or its file code; objects carry just the block.
Status TransferTransformationParams(TransferContext* context, int32_t transformRow) {
  const TransformationDesc* desc = GetTransformation(transformRow);
  if (context == nullptr || desc == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  const int32_t memoryBytes = 4 * desc->paramWords;
  if (context->op == kTransferSize) {
    if (dst.kind == kEndpointObject || dst.kind == kEndpointCreation) {
      dst.size = memoryBytes;
    } else {
      const bool legacy = dst.kind == kEndpointFile && dst.formatFlag != 0;
      // For the current file form this is an upper bound, since padding is counted but not
      // written: row 1 reports 52 bytes and a copy writes 44.
      dst.size = 4 + 4 * (legacy ? desc->legacyParamWords : desc->paramWords);
    }
    return kStatusOk;
  }
  if (context->op == kTransferSwap) return SwapParamBlock(context, memoryBytes);
  if (context->op != kTransferCopy) return kStatusMalformed;

  const bool fromFile = src.kind == kEndpointFile;
  const bool toFile = dst.kind == kEndpointFile;
  const bool legacySource = fromFile && src.formatFlag != 0;
  const bool legacyDestination = toFile && dst.formatFlag != 0;

  // The source: the row and the payload.
  int32_t row = -1;
  // The payload stays in the form of its source: file layout when read from a file, memory layout
  // otherwise.
  std::vector<uint8_t> payload;
  if (src.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, src);
    if (obj == nullptr) return kStatusMissingBlock;
    uint32_t count = 0;
    const auto* items =
        reinterpret_cast<const uint8_t*>(TransferHeap(*context).GetBlockData(obj->params, &count));
    // Rows without parameters may have no block; for the others its absence is an error.
    if (items == nullptr && memoryBytes > 0) return kStatusMissingBlock;
    payload.assign(static_cast<size_t>(memoryBytes), 0);
    // A block shorter than the row expects is accepted, and the missing tail stays 0 from the line
    // above.
    std::memcpy(payload.data(), items, std::min<size_t>(memoryBytes, 4 * size_t{count}));
    row = obj->row;
  } else if (IsExternal(src)) {
    if (!HasRoom(src, 4)) return kStatusMalformed;
    const uint32_t word = le::Get32(src.position);
    // The legacy word keeps the code in its low 8 bits and the word count from bit 10 up, so the
    // mask has to drop the count.
    const uint32_t code = legacySource ? (word & 0xff) : (word & 0xffff);
    if (fromFile) {
      if (code > 127) return kStatusUnknownCode;
      row = RowFromFileCode(static_cast<int32_t>(code));
      if (GetConstraint(row) == nullptr) return kStatusUnknownCode;
    } else {
      row = static_cast<int32_t>(code);
    }
    const int32_t bytes = fromFile ? FileBytes(*desc, legacySource) : memoryBytes;
    // The block must hold every word that is read from it.
    if (!HasRoom(src, 4 + static_cast<int64_t>(bytes))) return kStatusMalformed;
    payload.assign(src.position + 4, src.position + 4 + bytes);
  } else {
    return kStatusMalformed;
  }

  // Into the memory form, then out to the destination's form.
  std::vector<uint8_t> memory(static_cast<size_t>(memoryBytes), 0);
  // Conversion is needed only when file data goes to a non-file destination. Objects and memory
  // buffers share the memory form, and a file-to-file copy uses the payload directly further down.
  if (fromFile && !toFile) {
    ConvertTransformationBlock(*TransferSketch(*context), transformRow, *desc, legacySource, false,
                               memory.data(), payload.data());
  } else {
    std::memcpy(memory.data(), payload.data(), std::min(memory.size(), payload.size()));
  }

  if (IsExternal(dst)) {
    const int32_t bytes = toFile ? (fromFile ? static_cast<int32_t>(payload.size())
                                             : FileBytes(*desc, legacyDestination))
                                 : memoryBytes;
    // The room is checked before the first byte is written, so a destination that is too small
    // stays untouched.
    if (!HasRoom(dst, 4 + static_cast<int64_t>(bytes))) return kStatusMalformed;
    uint32_t word = static_cast<uint32_t>(row) & 0xffff;
    if (toFile && !fromFile) {
      const int32_t code = FileCodeFromRow(row);
      // A row without a file code cannot be stored in a document, and this is found before
      // anything is written.
      if (code < 0) return kStatusUnknownCode;
      word = legacyDestination ? (static_cast<uint32_t>(desc->legacyParamWords) << 10) |
                                     (static_cast<uint32_t>(code) & 0xff)
                               : static_cast<uint32_t>(code) & 0xffff;
    } else if (fromFile && toFile) {
      // Between files both the leading word and the bytes pass through as they were read, so the
      // code is not mapped to a row and back.
      word = le::Get32(src.position);
    }
    le::Put32(dst.position, word);
    uint8_t* out = dst.position + 4;
    if (toFile && !fromFile) {
      std::vector<uint8_t> file(static_cast<size_t>(bytes), 0);
      ConvertTransformationBlock(*TransferSketch(*context), transformRow, *desc, legacyDestination,
                                 true, memory.data(), file.data());
      std::memcpy(out, file.data(), file.size());
    } else if (fromFile && toFile) {
      std::memcpy(out, payload.data(), payload.size());
    } else {
      std::memcpy(out, memory.data(), memory.size());
    }
  } else if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    if (obj == nullptr) return kStatusMissingBlock;
    HeapHandle fresh = 0;
    const auto words = static_cast<uint32_t>(desc->paramWords);
    if (words > 0) {
      // The new block is allocated and filled before the old one is released, so running out of
      // memory leaves the object with its previous parameters.
      if (!TransferHeap(*context).AllocCounted(words, &fresh, words)) return kStatusOutOfMemory;
      std::memcpy(TransferHeap(*context).GetBlockData(fresh, nullptr), memory.data(),
                  memory.size());
    }
    // A shadow object's old block is not freed, only its handle is replaced. Rows without
    // parameters end up with handle 0.
    if (!obj->isShadow) TransferHeap(*context).Free(&obj->params);
    obj->params = fresh;
  } else {
    return kStatusMalformed;
  }
  // Reached only on success, so a failed copy leaves both endpoints where they were and the caller
  // can still use their positions.
  if (context->advance) {
    Advance(&src, 4 + (IsExternal(src) ? static_cast<int32_t>(payload.size()) : 0));
    Advance(&dst, 4 + (toFile ? FileBytes(*desc, legacyDestination) : memoryBytes));
  }
  return kStatusOk;
}

namespace {

// The transfer hook takes only a context and cannot be told its row, so the row is fixed in the
// type and each one gets its own plain function.
template <int32_t Row>
int32_t TransferRow(TransferContext* context) {
  return TransferTransformationParams(context, Row);
}

template <int32_t... Rows>
constexpr std::array<TransferParamsFn, sizeof...(Rows)> MakeTransfers(
    std::integer_sequence<int32_t, Rows...>) {
  return {&TransferRow<Rows>...};
}

// Entry i serves transformation row i, because the functions are generated from the same sequence
// of numbers that indexes the table.
constexpr auto kRowTransfers =
    MakeTransfers(std::make_integer_sequence<int32_t, kTransformationCount>{});

}  // namespace

// Connects the constraint table to this code. Constraint rows whose transformKind is out of range
// are not transformations and are passed over.
void InstallTransformations(Modules& modules) {
  for (int32_t row = 0; row < kConstraintCount; ++row) {
    ConstraintDesc* desc = MutableConstraint(row);
    if (desc == nullptr || desc->transformKind >= kTransformationCount) continue;
    // Rows UnitPointSquare and DynamicColor keep their own evaluators; only drags read their table
    // rows.
    if (desc->classIndex == kClassOfParentBase && row != ToIndex(ConstraintRow::DynamicColor)) {
      desc->Evaluate = &Transformation::Evaluate;
    }
    // Tested apart from the evaluator above, so a row that keeps its own evaluator can still take
    // the shared transfer if its parameter kind asks for it.
    if (desc->paramTransferKind == kParamsTransform) {
      desc->TransferParams = kRowTransfers[desc->transformKind];
    }
  }
  // Lets other code compare two parameter blocks through the hook without depending on this
  // namespace's functions directly.
  modules.Hooks<ConstructionHooks>().Set(&ConstructionHooks::sameTransformParams,
                                         &SameTransformationParams);
}

}  // namespace vel
