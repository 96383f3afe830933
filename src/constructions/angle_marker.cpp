/*
 * Computes and manages the mark drawn at the vertex of three points. EvaluateAngleMarker turns the
 * parents' positions into a signed sweep, an ordered start and end, and a screen rectangle; hit
 * tests and the anchor point then read those stored fields, so evaluation has to come first. The
 * arc count and flags take another path: Init copies them from a creation record or the shared
 * defaults, TransferClassData moves them between objects, files and memory, and MarkerStyleCommand
 * changes them along with the defaults. A separate entry passes two straights with a common
 * endpoint to an installed construction hook. InstallAngleMarkerClass connects the functions to
 * the class, constraint and hook tables.
 */
#include "constructions/angle_marker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/style_metrics.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/angles.h"
#include "engine/geometry/line_geometry.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// The exact constants the markers are specified with (not the nearest
// doubles of the true numbers).
constexpr double kMarkPi = 3.1415926535898;
constexpr double kMarkTwoPi = 6.2831853071796;
constexpr double kMarkHalfPi = 1.5707963267949;
// Lies about 3.1e-10 below kMarkPi, so a half turn that comes out slightly short through rounding
// is still treated as a half turn.
constexpr double kStraightLimit = 3.141592653275641;
// Compared with a squared length, so 0.0004 stands for a distance of 0.02.
constexpr double kCoincident = 0.0004;
// Two 16-bit values, four zero bytes and four colour bytes; the memory form is two 32-bit values.
constexpr int32_t kFileBytes = 12;
constexpr int32_t kMemoryBytes = 8;
constexpr float kDefaultOpacity = 0.25f;

AngleMarkerSettings g_defaults;
constexpr int32_t kMaxArcCount = 4;

// Relies on the marker rows being consecutive in ConstraintRow, as do the kind conversions and the
// install loop.
bool IsMarkerRow(int32_t row) {
  return row >= ToIndex(ConstraintRow::MarkMinorAngle) &&
         row <= ToIndex(ConstraintRow::MarkAngleCw);
}

bool IsExternalEnd(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

// The exact comparison works because a full sweep is assigned from this same constant, or is zero
// minus it. A sweep computed in another way could miss it by a rounding error.
bool FullTurn(const AngleMarker* m) {
  return std::fabs(m->sweep) == kMarkTwoPi;
}

// Starts from a rectangle holding just the vertex and pushes out each side whose axis the sweep
// may reach. Half a unit is added to the outer radius as a margin.
void ScreenRect(AngleMarker* m) {
  const double k = AngleMarker::OuterRadius(m) + 0.5;
  const PointD v = m->vertex;
  double left = v.x;
  double top = v.y;
  double right = v.x;
  double bottom = v.y;
  if (FullTurn(m)) {
    left = v.x - k;
    top = v.y - k;
    right = v.x + k;
    bottom = v.y + k;
  } else {
    // A pseudo-angle turn is 8 units with the axes at even values: 0 right, 2 down, 4 left, 6 up.
    // Rounding down to even finds the axis before each end, and the loop goes one axis past the
    // last. For 1.5 to 2.5, s0 is 0 and e0 is 2, so d takes 0, 2 and 4 and the right, bottom and
    // left sides grow.
    const auto s0 = static_cast<int64_t>(std::floor(m->startPseudoAngle)) & ~int64_t{1};
    const auto e0 = static_cast<int64_t>(std::floor(m->endPseudoAngle)) & ~int64_t{1};
    // Every screen quadrant the sweep touches.
    for (int64_t d = s0; d <= e0 + 2; d += 2) {
      // The end may lie beyond 8 when the range passes the rightward axis, so the remainder folds
      // 8 back to 0.
      switch (d % 8) {
        case 0:
          right = std::max(right, v.x + k);
          break;
        case 2:
          bottom = std::max(bottom, v.y + k);
          break;
        case 4:
          left = std::min(left, v.x - k);
          break;
        default:
          top = std::min(top, v.y - k);
          break;
      }
    }
  }
  m->screenRect = ShortRect{ToScreenCoordinate(left), ToScreenCoordinate(top),
                            ToScreenCoordinate(right), ToScreenCoordinate(bottom)};
}

// The point's direction about the vertex lies in the marked range.
bool InSweep(const AngleMarker* m, PointD p) {
  // Start and end can coincide at a full turn, so the range test below cannot tell it from an
  // empty sweep.
  if (FullTurn(m)) return true;
  if (p.x == m->vertex.x && p.y == m->vertex.y) return true;
  double a = PseudoAngle(p, m->vertex);
  // Lifts the point into the turn that the range may run into. With a range of 7 to 9, a point at
  // 0.5 becomes 8.5 and is inside, while one at 6 becomes 14 and is outside.
  if (a < m->startPseudoAngle) a += 8.0;
  return a >= m->startPseudoAngle && a <= m->endPseudoAngle;
}

}  // namespace

// AsAngleMarker is an unchecked cast, so this test of class and allocated size has to pass before
// the marker's own fields are touched.
bool HasAngleMarkerLayout(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::AngleMarker &&
         obj->allocatedSize >= sizeof(AngleMarker);
}

AngleMarkerSettings DefaultMarkerSettings() {
  return g_defaults;
}

// Stores the values as given; MarkerStyleCommand limits them before calling.
void SetDefaultMarkerSettings(int32_t arcCount, int32_t flags) {
  g_defaults.arcCount = arcCount;
  g_defaults.flags = flags;
}

// A kind outside 0 to 3 falls back to the minor angle, and MarkerKindOfRow likewise answers 0 for
// a foreign row.
int32_t MarkerRowOfKind(int32_t kind) {
  return kind >= 0 && kind <= 3 ? ToIndex(ConstraintRow::MarkMinorAngle) + kind
                                : ToIndex(ConstraintRow::MarkMinorAngle);
}

int32_t MarkerKindOfRow(int32_t row) {
  return IsMarkerRow(row) ? row - ToIndex(ConstraintRow::MarkMinorAngle) : 0;
}

// Sets just the count and flags; the geometry fields are filled by EvaluateAngleMarker. Without
// initData the current defaults apply, otherwise the data must hold a whole AngleMarkerSettings.
int32_t AngleMarker::Init(Sketch&, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;  // the creation record is plain data
  if (!HasAngleMarkerLayout(obj)) return 0;
  AngleMarkerSettings markerSettings = g_defaults;
  if (initData != nullptr) std::memcpy(&markerSettings, initData, sizeof markerSettings);
  AngleMarker* m = AsAngleMarker(obj);
  m->arcCount = markerSettings.arcCount;
  m->flags = markerSettings.flags;
  return 1;
}

// The first mark has firstRadius and each further one adds spacing: 10 with spacing 4 and three
// arcs gives 18. Counts of 0 and 1 both give firstRadius. The caller must have checked the layout.
double AngleMarker::OuterRadius(const GObj* obj) {
  const AngleMarker* m = AsAngleMarker(obj);
  return m->arcCount < 2 ? m->firstRadius : m->firstRadius + (m->arcCount - 1) * m->spacing;
}

GObj* AngleMarker::Vertex(const Sketch& sketch, const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::AngleMarker && IsMarkerRow(obj->row)
             ? ParentAt(sketch, obj, 1)
             : nullptr;
}

// Clears defined when the parents or the geometry do not allow a marker, but never sets it. The
// steps depend on their order: the sweep's sign decides the swap, the swap precedes the unwrapping
// of the pseudo-angles, and the rectangle needs both.
void EvaluateAngleMarker(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasAngleMarkerLayout(obj) || ParentCount(sketch, obj) < 3) {
    if (obj != nullptr) obj->defined = 0;
    return;
  }
  PointD pa{};
  PointD pv{};
  PointD pb{};
  if (!ReadPointPosition(parents[0], &pa) || !ReadPointPosition(parents[1], &pv) ||
      !ReadPointPosition(parents[2], &pb)) {
    obj->defined = 0;
    return;
  }
  AngleMarker* m = AsAngleMarker(obj);
  const PointStyleMetrics& style = PointMetrics(obj->pointStyle);
  m->firstRadius = style.markerRadius;
  // Spacing runs from stroke centre to stroke centre, so the pen width is included to keep the gap
  // between thick arcs.
  m->spacing = style.markerSpacing + LineMetrics(obj->lineWidth).penWidth;

  const PointD a{pa.x - pv.x, pa.y - pv.y};
  const PointD b{pb.x - pv.x, pb.y - pv.y};
  // Only the first arm must have length; a second arm of none is handled below. The negated
  // comparison also rejects a NaN.
  if (!(a.x * a.x + a.y * a.y >= kCoincident)) {
    obj->defined = 0;
    return;
  }
  // Stays zero, or is reset to zero when the call fails, to select the branch that decides by dot
  // product instead of by g.
  int32_t o = 0;
  double g = 0.0;
  // The angle from VA to VB in the screen's sense.
  if (!VectorAngleAndProjection(pb, pv, pa, nullptr, nullptr, &o, nullptr, &g)) o = 0;
  m->vertex = pv;
  m->startAngle = std::atan2(a.y, a.x);
  m->endAngle = b.x == 0.0 && b.y == 0.0 ? 0.0 : std::atan2(b.y, b.x);

  double u = 0.0;
  if (o != 0) {
    // Brings g into the range from 0 to a full turn, so -90 degrees becomes 270. A negative value
    // smaller than about 3.1e-10 is left alone, since adding a turn would make rounding noise a
    // full sweep.
    if (g + kMarkPi < kStraightLimit) g += kMarkTwoPi;
    u = g;
    switch (RowOf(*obj)) {
      case ConstraintRow::MarkMinorAngle:
        // Takes the shorter way round: 270 degrees becomes -90. A half turn exceeds the limit and
        // becomes negative here, while the major angle keeps it positive, so the two rows mark
        // opposite sides.
        if (u > kStraightLimit) u -= kMarkTwoPi;
        break;
      case ConstraintRow::MarkMajorAngle:
        if (u <= kStraightLimit) u -= kMarkTwoPi;
        break;
      case ConstraintRow::MarkAngleCcw:
        u -= kMarkTwoPi;
        break;
      default:
        break;
    }
  } else {
    // A zero dot product counts as straight, which covers a second arm of no length. The signs
    // match the branch above: positive half turns for the major and clockwise rows, negative for
    // the others.
    const bool straight = a.x * b.x + a.y * b.y <= 0.0;
    switch (RowOf(*obj)) {
      case ConstraintRow::MarkMajorAngle:
        u = straight ? kMarkPi : kMarkTwoPi;
        break;
      case ConstraintRow::MarkAngleCw:
        u = straight ? kMarkPi : 0.0;
        break;
      default:
        u = straight ? -kMarkPi : 0.0;
        break;
    }
    // Derives the end from the sweep, which also gives a direction to a second arm that has none.
    m->endAngle = m->startAngle + u;
  }
  m->sweep = u;
  // Takes the absolute sweep, so quarter turns in both directions qualify, but a sweep of 270
  // degrees does not.
  m->rightAngle = std::fabs(std::fabs(u) - kMarkHalfPi) < 1e-12 ? 1 : 0;

  double ps = PseudoAngle(a, PointD{});
  double pe = PseudoAngle(b, PointD{});
  // A second arm of no length points the way its angle was set.
  if (b.x == 0.0 && b.y == 0.0) {
    pe = PseudoAngle(PointD{std::cos(m->endAngle), std::sin(m->endAngle)}, PointD{});
  }
  // Stores the range in increasing, clockwise order whatever the direction; only sweep keeps the
  // sign. InSweep, ScreenRect and GetAnchorPoint rely on this.
  if (u < 0.0) {
    std::swap(ps, pe);
    std::swap(m->startAngle, m->endAngle);
  }
  // Makes the end follow the start across the rightward axis: 6 to 0 becomes 6 to 8.
  if (ps > pe) pe += 8.0;
  if (ps >= 8.0) {
    ps -= 8.0;
    pe -= 8.0;
  }
  m->startPseudoAngle = ps;
  m->endPseudoAngle = pe;
  // Must come before ScreenRect, which converts the pseudo-angles to integers; that conversion is
  // undefined for NaN or infinity.
  if (!std::isfinite(m->startAngle) || !std::isfinite(m->endAngle) || !std::isfinite(ps) ||
      !std::isfinite(pe)) {
    obj->defined = 0;
    return;
  }
  ScreenRect(m);
}

// The whole sector out to the outermost mark responds, not just the strokes. Squared distances
// avoid a square root, and a point exactly on the outer radius misses.
int32_t AngleMarker::HitTest(Sketch&, ScreenPoint p, GObj* obj) {
  if (!HasAngleMarkerLayout(obj)) return 0;
  const AngleMarker* m = AsAngleMarker(obj);
  const double r = OuterRadius(obj);
  const double dx = p.x - m->vertex.x;
  const double dy = p.y - m->vertex.y;
  if (!(dx * dx + dy * dy < r * r)) return 0;
  return InSweep(m, PointD{static_cast<double>(p.x), static_cast<double>(p.y)}) ? 1 : 0;
}

int32_t AngleMarker::HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || rect->IsEmpty() || !HasAngleMarkerLayout(obj)) return 0;
  const AngleMarker* m = AsAngleMarker(obj);
  const double r = OuterRadius(obj);
  const ScreenPoint centre = ToScreenPoint(m->vertex);
  if (FullTurn(m)) {
    return CircleRectHitTest(*rect, centre, static_cast<int32_t>(std::lround(r)), 0);
  }
  // The sector: its apex or a corner of the marquee inside it, or its
  // outline (two radii and the arc, as a fine polyline) crossing the marquee.
  if (ShortRect::ContainsPoint(*rect, centre.x, centre.y)) return 1;
  const ScreenPoint corners[4] = {{rect->left, rect->top},
                                  {rect->right, rect->top},
                                  {rect->right, rect->bottom},
                                  {rect->left, rect->bottom}};
  // Finds a marquee corner inside the sector, including a marquee wholly within it, which crosses
  // no outline.
  for (const ScreenPoint& c : corners) {
    if (HitTest(sketch, c, obj)) return 1;
  }
  // The arc becomes 32 chords, so a half turn advances by about 5.6 degrees a step.
  constexpr int32_t kSteps = 32;
  const double span = m->endAngle - m->startAngle;
  // The stored angles can straddle the jump of atan2 at half a turn. From 135 to -135 degrees the
  // span is -270, and adding a turn gives the real 90.
  const double sweep = span < 0.0 ? span + kMarkTwoPi : span;
  // Starting at the centre makes the first tested segment the starting radius; the return after
  // the loop tests the closing one.
  ScreenPoint previous = centre;
  for (int32_t i = 0; i <= kSteps; ++i) {
    const double t = m->startAngle + sweep * i / kSteps;
    const ScreenPoint q =
        ToScreenPoint(PointD{m->vertex.x + r * std::cos(t), m->vertex.y + r * std::sin(t)});
    if (SegmentHitsShortRect(*rect, previous, q)) return 1;
    previous = q;
  }
  return SegmentHitsShortRect(*rect, previous, centre);
}

// Answers a size request or copies in two stages, from the source into a local record and from
// there to the destination, so each kind of endpoint needs just one reader and one writer. Other
// operations are refused.
Status AngleMarker::TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    dst.size = dst.kind == kEndpointFile       ? kFileBytes
               : dst.kind == kEndpointCreation ? static_cast<int32_t>(sizeof(AngleMarkerSettings))
                                               : kMemoryBytes;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  AngleMarkerSettings data;
  if (src.kind == kEndpointObject) {
    const GObj* obj = EndpointObject(*context, src);
    if (!HasAngleMarkerLayout(obj)) return kStatusMissingBlock;
    data.arcCount = AsAngleMarker(obj)->arcCount;
    data.flags = AsAngleMarker(obj)->flags;
  } else if (src.kind == kEndpointFile) {
    // A negative size skips the length check; a size of zero or more must cover the whole record.
    if (src.position == nullptr || (src.size >= 0 && src.size < kFileBytes)) {
      return kStatusMalformed;
    }
    data.arcCount = le::GetI16(src.position);
    // The file form carries only bit 0 of the flags, whereas the memory form keeps all 32 bits.
    data.flags = le::Get16(src.position + 2) & 1;
  } else if (src.kind == kEndpointMemory) {
    if (src.position == nullptr || (src.size >= 0 && src.size < kMemoryBytes)) {
      return kStatusMalformed;
    }
    data.arcCount = le::GetI32(src.position);
    data.flags = le::GetI32(src.position + 4);
  } else {
    return kStatusMalformed;
  }

  if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    if (!HasAngleMarkerLayout(obj)) return kStatusMissingBlock;
    // Only the settings change here; radii, angles and the rectangle remain as last evaluated.
    AsAngleMarker(obj)->arcCount = data.arcCount;
    AsAngleMarker(obj)->flags = data.flags;
  } else if (dst.kind == kEndpointCreation) {
    if (dst.position == nullptr) return kStatusMalformed;
    // The same layout that Init copies out of its initData.
    std::memcpy(dst.position, &data, sizeof data);
  } else if (dst.kind == kEndpointFile) {
    if (dst.position == nullptr || (dst.size >= 0 && dst.size < kFileBytes)) return 5;
    le::PutI16(dst.position, static_cast<int16_t>(data.arcCount));
    le::Put16(dst.position + 2, static_cast<uint16_t>(data.flags & 1));
    // The reader above ignores bytes 4 to 11, but they must be written to fill the 12 bytes
    // reported as the size.
    le::Put32(dst.position + 4, 0);
    const uint8_t colour[4] = {254, 254, 254, 0};
    std::memcpy(dst.position + 8, colour, 4);
  } else if (IsExternalEnd(dst)) {
    if (dst.position == nullptr || (dst.size >= 0 && dst.size < kMemoryBytes)) return 5;
    le::PutI32(dst.position, data.arcCount);
    le::PutI32(dst.position + 4, data.flags);
  } else {
    return kStatusMalformed;
  }
  return kStatusOk;
}

float AngleMarker::DefaultOpacity(const Sketch&, GObj*) {
  return kDefaultOpacity;
}

uint32_t AngleMarker::GetStyleAttributes(const Sketch&, GObj* obj) {
  // The masks differ only by the value 8, which is dropped when the arc count is zero or less. An
  // object without the marker layout gets the full 90.
  return HasAngleMarkerLayout(obj) && AsAngleMarker(obj)->arcCount <= 0 ? 82u : 90u;
}

int32_t AngleMarker::GetDefaultColorSlot(const Sketch&, GObj*) {
  return 13;
}

// Fills *out for both positions but returns 1 only for the inner one, so a zero result does not by
// itself mean that no point was written.
int32_t AngleMarker::GetAnchorPoint(Sketch&, GObj* obj, int32_t outside, ScreenPoint* out) {
  if (out == nullptr || !HasAngleMarkerLayout(obj)) return 0;
  const AngleMarker* m = AsAngleMarker(obj);
  // Because the start was swapped for negative sweeps, adding half the absolute sweep gives the
  // bisector either way: start -90 degrees with sweep -90 gives -45.
  const double direction = m->startAngle + std::fabs(m->sweep) / 2.0;
  const double distance = outside ? OuterRadius(obj) : m->firstRadius / 2.0;
  *out = ToScreenPoint(PointD{m->vertex.x + distance * std::cos(direction),
                              m->vertex.y + distance * std::sin(direction)});
  return outside ? 0 : 1;
}

// Decides by the first character alone. A label starting with the angle sign, a character from
// 0x0380 to 0x03ff or a lower-case a to z needs no sign, so "x" gives false and "ABC" true. Labels
// below level 4 or without text need one.
bool AngleMarker::LabelNeedsAngleSign(const GObj* obj, bool* startsWithSign) {
  if (startsWithSign != nullptr) *startsWithSign = false;
  if (obj == nullptr || obj->label.level < 4 || obj->label.text == nullptr) return true;
  const char16_t c = obj->label.text[0];
  if (c == u'\u2220') {
    if (startsWithSign != nullptr) *startsWithSign = true;
    return false;
  }
  if ((c >= 0x0380 && c <= 0x03ff) || (c >= u'a' && c <= u'z')) return false;
  return true;
}

namespace {

// Hands out the signed sweep, negative for a counterclockwise mark, and leaves *angle untouched on
// failure.
bool ReadMarkerAngle(const GObj* marker, double* angle) {
  if (!HasAngleMarkerLayout(marker) || !marker->defined || angle == nullptr) return false;
  *angle = AsAngleMarker(marker)->sweep;
  return true;
}

bool ReadMarkerNeedsSign(const GObj* marker) {
  return AngleMarker::LabelNeedsAngleSign(marker, nullptr);
}

}  // namespace

void MarkerStyleCommand(Sketch& sketch, GObj* marker, int32_t arcCount, int32_t flags) {
  if (!HasAngleMarkerLayout(marker)) return;
  AngleMarker* m = AsAngleMarker(marker);
  // Limits the count to 1 to 4, so 0 becomes 1 and 9 becomes 4. The defaults below take the
  // limited values, and the recompute follows the writes so that it works with the new ones.
  m->arcCount = std::clamp(arcCount, 1, kMaxArcCount);
  m->flags = flags & 1;
  SetDefaultMarkerSettings(m->arcCount, m->flags);
  GObj::RecomputeDependents(sketch, marker);
  DocumentSvc().MarkSketchModified(&sketch);
}

bool ConstructFromSharedEndpoint(Sketch& sketch, GObj* first, GObj* second, int32_t context,
                                 ObjectPairResult* out) {
  const ObjectPairConstruction construct =
      sketch.modules.Hooks<ObjectPairConstructionHook>().Get().construct;
  if (first == nullptr || second == nullptr || first == second || construct == nullptr) {
    return false;
  }
  LineGeometry a;
  LineGeometry b;
  int32_t kindA = 0;
  int32_t kindB = 0;
  int32_t chord = 0;
  // chord is shared by both calls, so it has to be tested after each one.
  if (!GObj::GetLineGeometry(first, &a, &kindA, &chord) || chord != 0 ||
      !GObj::GetLineGeometry(second, &b, &kindB, &chord) || chord != 0) {
    return false;
  }
  // An unbounded line has no endpoint to share.
  if (kindA == kLineKindLine || kindB == kLineKindLine) return false;
  PointD shared{};
  if (!FindSharedEndpoint(a, kindA, b, kindB, &shared, nullptr, nullptr)) return false;
  // The object runs toward the vertex when the shared point is its second
  // defining point.
  const bool firstToVertex = PointsEqual(shared, PointD{a.x1, a.y1});
  const bool secondToVertex = PointsEqual(shared, PointD{b.x1, b.y1});
  ObjectPairResult result;
  if (construct(sketch, context, first, firstToVertex, second, secondToVertex, &result) == 0) {
    return false;
  }
  // Copied only after success, so a failed construction leaves the caller's record unchanged.
  if (out != nullptr) *out = result;
  return true;
}

void InstallAngleMarkerClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::AngleMarker);
  // Must cover the whole record, since HasAngleMarkerLayout refuses an object allocated smaller.
  cls->instanceSize = InstanceSizeOf<AngleMarker>();
  cls->HitTest = &AngleMarker::HitTest;
  cls->HitTestRect = &AngleMarker::HitTestRect;
  cls->Init = &AngleMarker::Init;
  cls->CreateShadowCopy = &CreateShadowCopy;
  cls->TransferClassData = &AngleMarker::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotTrue;
  cls->DefaultOpacity = &AngleMarker::DefaultOpacity;
  cls->GetStyleAttributes = &AngleMarker::GetStyleAttributes;
  cls->GetDefaultColorSlot = &AngleMarker::GetDefaultColorSlot;
  cls->GetAnchorPoint = &AngleMarker::GetAnchorPoint;
  // All marker rows share one evaluator, which reads the row to choose the sweep.
  for (int32_t row = ToIndex(ConstraintRow::MarkMinorAngle);
       row <= ToIndex(ConstraintRow::MarkAngleCw); ++row) {
    MutableConstraint(row)->Evaluate = &EvaluateAngleMarker;
  }
  modules.Hooks<ClassAccess>().Set(&ClassAccess::markerAngle, &ReadMarkerAngle);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::markerNeedsAngleSign, &ReadMarkerNeedsSign);
}

}  // namespace vel
