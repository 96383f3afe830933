/*
 * Places a small four-cornered mark on a path. Evaluation turns the stored path position into a
 * point and a direction, then builds the corners around that point, sized by the pen width; the
 * hit tests read only those corners, so they follow the latest evaluation. The settings start as
 * the shared defaults or a creation record and travel between objects, creation records and a
 * 16-byte little-endian form.
 */
#include "constructions/tick_mark.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/polygon.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

// A double at 0, then 16-bit count, style and direction flag at 8, 10 and 12, and two zero bytes
// at 14.
constexpr int32_t kRecordBytes = 16;
// Status of a write that runs out of room.
constexpr Status kStatusNoRoom = 5;

// Copied into each mark at Init, so a later change of the defaults leaves existing marks alone.
TickMarkSettings g_defaults;

// Grows by one on every side at each call, even for a point already inside: {10, 10, 10, 10} with
// the point (12, 10) becomes {9, 9, 13, 11}. The order of calls can therefore affect the result.
void IncludeWidened(ShortRect* r, ScreenPoint p) {
  r->left = static_cast<int16_t>(std::min<int32_t>(r->left, p.x) - 1);
  r->top = static_cast<int16_t>(std::min<int32_t>(r->top, p.y) - 1);
  r->right = static_cast<int16_t>(std::max<int32_t>(r->right, p.x) + 1);
  r->bottom = static_cast<int16_t>(std::max<int32_t>(r->bottom, p.y) + 1);
}

// Copies the bytes out, so initData needs no particular alignment but must hold a whole
// TickMarkSettings.
bool SameMarkHook(const GObj* candidate, void* initData) {
  if (initData == nullptr) return false;
  TickMarkSettings tickSettings;
  std::memcpy(&tickSettings, initData, sizeof tickSettings);
  return TickMark::SameClassData(tickSettings, candidate);
}

}  // namespace

bool HasTickMarkLayout(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::TickMark &&
         obj->allocatedSize >= sizeof(TickMark);
}

TickMarkSettings DefaultTickMarkSettings() {
  return g_defaults;
}

void SetDefaultTickMarkSettings(const TickMarkSettings& tickSettings) {
  g_defaults = tickSettings;
}

// Answers the point at t and the path's direction there. The direction is not normalised: its
// length depends on the kind of path, so callers may use only its angle. The outputs can already
// be written when the answer is false.
bool PathPointAndDirection(const Sketch& sketch, GObj* path, double t, PointD* point,
                           PointD* direction) {
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->PointAtParameter == nullptr || !std::isfinite(t)) return false;
  const int32_t domain =
      row->ParameterDomain != nullptr ? row->ParameterDomain(sketch, path) : kDomainUnbounded;
  double low = 0.0;
  double high = 1.0;
  // No visible rectangle is passed, so the range does not depend on scrolling; straights then
  // answer their fixed intervals.
  if (row->ParameterRange != nullptr) row->ParameterRange(sketch, path, nullptr, &low, &high);
  if (domain == kDomainClosed) {
    const double span = high - low;
    if (!(span > 0.0)) return false;
    // Wraps t into the closed range: over 0..4, t = -1 gives f = -0.25, whose fraction is 0.75,
    // hence 3.
    const double f = (t - low) / span;
    t = low + (f - std::floor(f)) * span;
  } else if (domain == kDomainBounded) {
    if (!(t >= low && t <= high)) return false;
  } else if (domain == kDomainStartOnly) {
    if (!(t >= 0.0)) return false;
  }
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, t, point, &defined);
  if (!defined || !std::isfinite(point->x) || !std::isfinite(point->y)) return false;
  if (HasPolygonLayout(path)) {
    PolygonPathPointAt(path, t, nullptr, direction);
  } else if (HasStraightLayout(path)) {
    const LineGeometry& line = AsStraight(path)->line;
    *direction = PointD{line.dx, line.dy};
  } else {
    // Other paths: the central difference, kept inside a bounded domain.
    const double h = 1e-6 * std::max(1.0, std::fabs(high - low));
    double t0 = t - h;
    double t1 = t + h;
    // At an end of the range one of the two parameters is pulled back to it, and the difference
    // becomes one-sided instead of asking for a point off the path.
    if (domain == kDomainBounded) {
      t0 = std::max(t0, low);
      t1 = std::min(t1, high);
    }
    PointD p0{};
    PointD p1{};
    int32_t d0 = 0;
    int32_t d1 = 0;
    row->PointAtParameter(sketch, path, t0, &p0, &d0);
    row->PointAtParameter(sketch, path, t1, &p1, &d1);
    if (!d0 || !d1) return false;
    *direction = PointD{p1.x - p0.x, p1.y - p0.y};
  }
  return std::isfinite(direction->x) && std::isfinite(direction->y);
}

int32_t TickMark::Init(Sketch& sketch, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;  // the creation record is plain data
  if (!HasTickMarkLayout(obj)) return 0;
  TickMark* m = AsTickMark(obj);
  // Defaults come first; a creation record, when given, then replaces all of them.
  m->data = g_defaults;
  if (initData != nullptr) std::memcpy(&m->data, initData, sizeof m->data);
  // Marks a tool makes keep their place on paths of another extent.
  if (sketch.creationContext == kCreateTool && RowOf(*obj) == ConstraintRow::TickMark) {
    GObj* path = ParentAt(sketch, obj, 0);
    const PathClass* row = PathClassOf(path);
    if (row != nullptr && row->ClampParameter != nullptr) {
      // With low at 0 the ray's clamp leaves the range alone, so only the position can change: a
      // negative one on a ray is replaced by a random place on it.
      double low = 0.0;
      double high = 0.0;
      row->ClampParameter(sketch, path, &m->data.position, &low, &high);
    }
  }
  return 1;
}

// A failure clears defined and leaves the old corners in place; success does not touch defined.
void EvaluateTickMark(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasTickMarkLayout(obj) || ParentCount(sketch, obj) < 1) {
    if (obj != nullptr) obj->defined = 0;
    return;
  }
  TickMark* m = AsTickMark(obj);
  PointD c{};
  PointD d{};
  if (!PathPointAndDirection(sketch, parents[0], m->data.position, &c, &d)) {
    obj->defined = 0;
    return;
  }
  const double w = LineMetrics(obj->lineWidth).penWidth;
  // The unit length grows with the pen: pen 1 gives 7.5 and pen 3 gives 10.5.
  double s = 1.5 * w + 6.0;
  // A negative length turns the mark round. Style 0 is symmetric along the path, so the flag is
  // ignored for it, as in SameClassData.
  if (m->data.style != 0 && m->data.pointsForward == 0) s = -s;
  m->centre = c;
  m->screenCentre = ToScreenPoint(c);
  // Only the angle is taken, so the size of the mark does not depend on how fast the path runs. A
  // zero direction gives angle 0.
  const double phi = std::atan2(d.y, d.x);
  const PointD a{s * std::cos(phi), s * std::sin(phi)};
  m->axis = a;
  // The axis turned a quarter and stretched by 1.4: half the mark's extent across the path.
  const PointD n{-1.4 * a.y, 1.4 * a.x};
  const int32_t k = m->data.count;
  double t = 0.0;
  double o = -0.25;
  // In units of the axis, t is half the extent along the path, growing with the count, and o
  // shifts the middle. Three marks of style 1 give t = 1.95 and o = -0.25, so the box runs from
  // -2.2 to 1.7.
  switch (m->data.style) {
    case 0:
      t = (k - 1) * 0.25 + 1.2;
      o = 0.0;
      break;
    case 1:
      t = (k - 1) * 0.375 + 1.2;
      break;
    default:
      t = (k - 1) * 0.5 + 1.2;
      break;
  }
  // The signs walk round the outline, so neighbouring entries share an edge. HitTestRect depends
  // on that order.
  const double along[4] = {o - t, o + t, o + t, o - t};
  const double across[4] = {1, 1, -1, -1};
  for (int32_t i = 0; i < 4; ++i) {
    m->quad[i] = ToScreenPoint(
        PointD{c.x + along[i] * a.x + across[i] * n.x, c.y + along[i] * a.y + across[i] * n.y});
  }
  ShortRect r{m->quad[0].x, m->quad[0].y, m->quad[0].x, m->quad[0].y};
  for (int32_t i = 1; i < 4; ++i) IncludeWidened(&r, m->quad[i]);
  obj->screenRect = r;
}

// The whole inside of the quadrilateral counts as a hit, including the gaps between strokes.
int32_t TickMark::HitTest(Sketch&, ScreenPoint p, GObj* obj) {
  if (!HasTickMarkLayout(obj)) return 0;
  return PointInShortPolygon(p, AsTickMark(obj)->quad, 4);
}

int32_t TickMark::HitTestRect(Sketch&, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !HasTickMarkLayout(obj)) return 0;
  const ScreenPoint* q = AsTickMark(obj)->quad;
  for (int32_t i = 0; i < 4; ++i) {
    // The modulo closes the outline from corner 3 back to corner 0.
    if (SegmentHitsShortRect(*rect, q[i], q[(i + 1) % 4])) return 1;
  }
  return 0;
}

// Reads the source into a local record first and writes that out, so each supported source works
// with each supported destination. A failed read leaves the destination untouched.
Status TickMark::TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    // A creation record is the in-memory struct, while other destinations are sized for the packed
    // form; the two sizes need not agree.
    dst.size = dst.kind == kEndpointCreation ? static_cast<int32_t>(sizeof(TickMarkSettings))
                                             : kRecordBytes;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  TickMarkSettings data;
  if (src.kind == kEndpointObject) {
    const GObj* obj = EndpointObject(*context, src);
    if (!HasTickMarkLayout(obj)) return kStatusMissingBlock;
    data = AsTickMark(obj)->data;
  } else if (src.kind == kEndpointFile || src.kind == kEndpointMemory) {
    // A negative size means the length is not known, and only the pointer is checked.
    if (src.position == nullptr || (src.size >= 0 && src.size < kRecordBytes)) {
      return kStatusMalformed;
    }
    data.position = le::GetDouble(src.position);
    data.count = le::GetI16(src.position + 8);
    data.style = le::GetI16(src.position + 10);
    // Only the lowest bit counts; the writer stores just 0 or 1.
    data.pointsForward = le::Get16(src.position + 12) & 1;
  } else {
    return kStatusMalformed;
  }

  if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    if (!HasTickMarkLayout(obj)) return kStatusMissingBlock;
    AsTickMark(obj)->data = data;
  } else if (dst.kind == kEndpointCreation) {
    if (dst.position == nullptr) return kStatusMalformed;
    std::memcpy(dst.position, &data, sizeof data);
  } else if (dst.kind == kEndpointFile || dst.kind == kEndpointMemory) {
    if (dst.position == nullptr || (dst.size >= 0 && dst.size < kRecordBytes)) {
      return kStatusNoRoom;
    }
    le::PutDouble(dst.position, data.position);
    // Count and style are narrowed to 16 bits, so values beyond that range do not read back the
    // same.
    le::PutI16(dst.position + 8, static_cast<int16_t>(data.count));
    le::PutI16(dst.position + 10, static_cast<int16_t>(data.style));
    le::Put16(dst.position + 12, data.pointsForward != 0 ? 1 : 0);
    le::Put16(dst.position + 14, 0);
  } else {
    return kStatusMalformed;
  }
  return kStatusOk;
}

uint32_t TickMark::GetStyleAttributes(const Sketch&, GObj*) {
  return 10;
}

int32_t TickMark::GetDefaultColorSlot(const Sketch&, GObj*) {
  return 15;
}

// Positions must match exactly, without a tolerance. Any two nonzero direction flags count as
// equal.
bool TickMark::SameClassData(const TickMarkSettings& stored, const GObj* obj) {
  if (!HasTickMarkLayout(obj)) return false;
  const TickMarkSettings& own = AsTickMark(obj)->data;
  return stored.position == own.position && stored.count == own.count &&
         stored.style == own.style &&
         (stored.style == 0 || (stored.pointsForward != 0) == (own.pointsForward != 0));
}

void InstallTickMarkClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::TickMark);
  cls->instanceSize = InstanceSizeOf<TickMark>();
  cls->HitTest = &TickMark::HitTest;
  cls->HitTestRect = &TickMark::HitTestRect;
  cls->Init = &TickMark::Init;
  cls->CreateShadowCopy = &CreateShadowCopy;
  cls->TransferClassData = &TickMark::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &TickMark::GetStyleAttributes;
  cls->GetDefaultColorSlot = &TickMark::GetDefaultColorSlot;
  cls->GetAnchorPoint = &GetRectAnchorPoint;
  MutableConstraint(ConstraintRow::TickMark)->Evaluate = &EvaluateTickMark;
  // The adapter drops the sketch, which the comparison does not need.
  modules.Hooks<ConstructionHooks>().Set(
      &ConstructionHooks::sameTickMark, +[](const Sketch&, const GObj* candidate, void* initData) {
        return SameMarkHook(candidate, initData);
      });
}

}  // namespace vel
