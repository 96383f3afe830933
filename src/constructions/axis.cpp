// Axes: the class slots, the three evaluators, class data in documents,
// the choice of tick spacing, label style and trig flag, the path rows and
// the readers other classes use. Tick labels are in axis_labels.cpp.
#include "constructions/axis.h"

#include <cmath>
#include <cstring>

#include "constructions/axis_labels.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "constructions/tick_progression.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/geometry/angles.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/command_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// The defining points lie this far either side of the origin.
constexpr double kDefiningOffset = 100.0;
// Class data in documents: u16 horizontal, u16 trig; older documents only
// the first.
constexpr int32_t kRecordBytes = 4;
constexpr int32_t kOldRecordBytes = 2;
// Returned when a trig axis is written to a record with room for the first flag only. The
// horizontal flag has been written by then.
constexpr Status kStatusTrigNotStored = 5;
// The progressions change the spacing by at least 4/3 a step; this many
// steps cross the whole range of doubles, so a longer walk means a broken
// unit.
constexpr int32_t kMaxSpacingSteps = 8000;
constexpr int32_t kDefaultColorSlot = 12;
// The default labels: StringList::ShortText, entries 53 and 54.
constexpr int32_t kHorizontalNameEntry = 53;
constexpr int32_t kVerticalNameEntry = 54;
// InitialLabel leaves labels of this level or higher as they are.
constexpr int32_t kUserLabelLevel = 7;

// One set of metrics serves all axes; ChooseTickSpacing reads its minimum spacing from here.
AxisMetrics g_metrics;

// The size is checked as well as the class, so that a cast to Axis cannot reach past the end of a
// smaller block.
bool HasAxisLayout(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Axis && obj->allocatedSize >= sizeof(Axis);
}

// The position is written before it is tested, so p may hold non-finite numbers when the result is
// false. Callers must look at the result first.
bool PointPosition(const GObj* obj, PointD* p) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return false;
  *p = PointD{AsPoint(obj)->x, AsPoint(obj)->y};
  return std::isfinite(p->x) && std::isfinite(p->y);
}

// A unit must be a finite positive number of pixels: every loop over ticks
// steps by it.
bool UsableUnit(double unit) {
  return std::isfinite(unit) && unit > 0.0;
}

// Origin, defining points and the straight refresh, shared by the rows.
void Place(GObj* obj, PointD origin, double unit) {
  // The horizontal flag must be set by now, since it picks the direction in which the two defining
  // points are laid out.
  Axis* a = AsAxis(obj);
  a->origin = origin;
  if (a->horizontal != 0) {
    Straight::SetDefiningPoints(obj, PointD{origin.x - kDefiningOffset, origin.y},
                                PointD{origin.x + kDefiningOffset, origin.y});
  } else {
    Straight::SetDefiningPoints(obj, PointD{origin.x, origin.y - kDefiningOffset},
                                PointD{origin.x, origin.y + kDefiningOffset});
  }
  a->unitLength = unit;
  // The origin, points and unit are already stored, but the axis ends up undefined and the
  // straight refresh is skipped. Zero, negative and NaN units all come this way, so evaluators may
  // pass them in unchecked.
  if (!UsableUnit(unit)) {
    obj->defined = 0;
    return;
  }
  Straight::UpdateGeometry(obj);
}

// Shared guard of the evaluators. The parent count is checked before they index the parents array,
// and a failure leaves the axis undefined.
bool StartEvaluation(const Sketch& sketch, GObj* obj, int32_t parents) {
  if (!HasAxisLayout(obj)) {
    if (obj != nullptr) obj->defined = 0;
    return false;
  }
  if (ParentCount(sketch, obj) < parents) {
    obj->defined = 0;
    return false;
  }
  return true;
}

int32_t AxisColorSlot(const Sketch&, GObj*) {
  return kDefaultColorSlot;
}

// Each output is optional, and on a false return none is written. The values are copied without a
// look at the defined flag, so a caller that needs a usable frame must check that itself.
bool ReadAxisFrame(const GObj* obj, PointD* origin, double* unit, int32_t* horizontal) {
  if (!HasAxisLayout(obj)) return false;
  const Axis* a = AsAxis(obj);
  if (origin != nullptr) *origin = a->origin;
  if (unit != nullptr) *unit = a->unitLength;
  if (horizontal != nullptr) *horizontal = a->horizontal;
  return true;
}

bool ReadLabelMargins(const GObj* obj, int16_t margins[4]) {
  if (!HasAxisLayout(obj)) return false;
  // The size is taken from the member because the array parameter is really a pointer, whose size
  // would not be that of the four margins.
  std::memcpy(margins, AsAxis(obj)->labelMargins, sizeof AsAxis(obj)->labelMargins);
  return true;
}

// This and the next function only fit the path table's signature to the axis readers, which need
// no sketch.
void AxisNormalizedParameterOf(const Sketch&, GObj* path, PointD point, PointD* nearest,
                               double* value) {
  axis::NormalizedParameterOf(path, point, nearest, value);
}

void AxisPointAtNormalized(const Sketch&, GObj* path, const double* value, int32_t* status,
                           PointD* point) {
  axis::PointAtNormalized(path, value, status, point);
}

// Picks the name by direction, so Init has to set the horizontal flag before calling it.
void InitialLabel(Sketch& sketch, GObj* obj) {
  if (obj->label.level >= kUserLabelLevel) return;
  const bool horizontal = AsAxis(obj)->horizontal != 0;
  char16_t text[16] = {};
  int32_t n = CommandSvc().LoadListString(
      StringList::ShortText, horizontal ? kHorizontalNameEntry : kVerticalNameEntry, text, 16);
  // Without the string catalogue the same names stand.
  if (n <= 0) {
    text[0] = horizontal ? u'x' : u'y';
    text[1] = 0;
    n = 1;
  }
  LabelSvc().SetLabelByUser(&sketch, obj, text, n);
}

}  // namespace

bool IsAxis(const GObj* obj) {
  return HasAxisLayout(obj);
}

const AxisMetrics& CurrentAxisMetrics() {
  return g_metrics;
}

// Only stores the values: axes are not recomputed here. An axis takes up the new spacing the next
// time its ticks are found stale and chosen again.
void SetAxisMetrics(const AxisMetrics& metrics) {
  g_metrics = metrics;
}

namespace axis {

// The unit is the signed distance from the origin to the unit point along the axis.
void EvaluateUnitPoint(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!StartEvaluation(sketch, obj, 2)) return;
  PointD origin{};
  PointD unit{};
  if (!PointPosition(parents[0], &origin) || !PointPosition(parents[1], &unit)) {
    obj->defined = 0;
    return;
  }
  // Screen y grows downwards, so the vertical difference is turned round. From an origin at (100,
  // 200), unit points at (150, 200) and (100, 150) both give 50. A point on the wrong side gives a
  // negative length, which Place turns into an undefined axis.
  const double length = AsAxis(obj)->horizontal != 0 ? unit.x - origin.x : origin.y - unit.y;
  Place(obj, origin, length);
}

// The second parent is either a straight object, whose vector length is already in pixels, or
// something with a value, which is scaled by the sketch's length unit.
void EvaluateUnitLength(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!StartEvaluation(sketch, obj, 2)) return;
  PointD origin{};
  if (!PointPosition(parents[0], &origin)) {
    obj->defined = 0;
    return;
  }
  const GObj* source = parents[1];
  double length = 0.0;
  if (HasStraightLayout(source)) {
    const LineGeometry& line = AsStraight(source)->line;
    length = std::sqrt(line.dx * line.dx + line.dy * line.dy);
  } else {
    double v = 0.0;
    // Infinity is stopped here, before anything is stored. A NaN gets through this test and is
    // caught by the unit check in Place.
    if (source == nullptr || !source->defined || !ReadObjectValue(sketch, source, &v) ||
        std::isinf(v)) {
      obj->defined = 0;
      return;
    }
    // A value of 2 at 50 pixels per unit makes a unit of 100 pixels.
    length = v * PixelsPerLengthUnit(sketch.defaults.lengthUnit);
  }
  Place(obj, origin, length);
}

// Needs one parent only: the centre becomes the origin and the radius the unit. The centre is
// checked here because Place tests the unit but not the origin; a zero radius is left to Place.
void EvaluateUnitCircle(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!StartEvaluation(sketch, obj, 1)) return;
  const GObj* circle = parents[0];
  if (!HasCircleLayout(circle)) {
    obj->defined = 0;
    return;
  }
  const Circle* c = AsCircle(circle);
  const PointD centre{c->cx, c->cy};
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) {
    obj->defined = 0;
    return;
  }
  Place(obj, centre, c->radius);
}

// Sets the fields in dependency order: flags first, then tick and label defaults, then Recompute,
// which lays out labels from them. The initial name comes last.
int32_t Init(Sketch& sketch, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;  // the creation record is plain data
  if (!HasAxisLayout(obj)) return 0;
  AxisSettings data;
  // Copied rather than cast, so the record need not be aligned. With no record the defaults of
  // AxisSettings apply.
  if (initData != nullptr) std::memcpy(&data, initData, sizeof data);
  Axis* a = AsAxis(obj);
  a->horizontal = data.horizontal != 0 ? 1 : 0;
  // Stored as exactly 0 or 1, because SetTrigScale compares the field with such a value to see
  // whether anything changes.
  a->trig = data.trig != 0 ? 1 : 0;
  a->labelFormat = TickLabelFormat{};
  a->tickBase = TickBase(a->trig != 0);
  // Starting values that last until the first EnsureTicksCurrent: Recompute below marks the ticks
  // stale, and the real periods are chosen then.
  a->tickPeriod = 1;
  a->labelPeriod = 1;
  a->labelTemplates = {};
  a->labelCache = {};
  a->cacheBase = kTickLabelCacheStart;
  a->labelStyle = obj->textStyle;
  // Tick labels sit one size step above the axis's own text; SetLabelStyle keeps the same rule.
  a->labelStyle.sizeSteps = static_cast<int16_t>(obj->textStyle.sizeSteps + 1);
  Recompute(obj);
  InitialLabel(sketch, obj);
  return 1;
}

void Destroy(Sketch&, GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  FreeLabelTemplates(obj);
}

// Moves the two flags between objects, creation records, files and memory. The source is first
// read into an AxisSettings and the destination written from that, so no pair of endpoints needs
// code of its own. The size operation answers how much room the copy will need.
Status TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  // Files before format 5 keep the horizontal flag only.
  auto recordBytes = [](const TransferEndpoint& end) {
    return end.kind == kEndpointFile && end.callerWord != 0 ? kOldRecordBytes : kRecordBytes;
  };
  if (context->op == kTransferSize) {
    // A creation record takes the whole struct, which Init copies back out, not the packed 16-bit
    // form.
    dst.size = dst.kind == kEndpointCreation ? static_cast<int32_t>(sizeof(AxisSettings))
                                             : recordBytes(dst);
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  AxisSettings data;
  if (src.kind == kEndpointObject) {
    const GObj* obj = EndpointObject(*context, src);
    if (!HasAxisLayout(obj)) return kStatusMissingBlock;
    data.horizontal = AsAxis(obj)->horizontal;
    data.trig = AsAxis(obj)->trig;
  } else if (src.kind == kEndpointFile || src.kind == kEndpointMemory) {
    // A negative size means that none was given, and the size for that endpoint's format is used.
    const int32_t size = src.size >= 0 ? src.size : recordBytes(src);
    if (src.position == nullptr || size < kOldRecordBytes) return kStatusMalformed;
    data.horizontal = le::Get16(src.position) != 0 ? 1 : 0;
    // A record too short for the second flag reads as not trig. Any nonzero stored word becomes 1.
    data.trig = size >= kRecordBytes && le::Get16(src.position + 2) != 0 ? 1 : 0;
  } else {
    return kStatusMalformed;
  }

  if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    if (!HasAxisLayout(obj)) return kStatusMissingBlock;
    // Set before SetTrigScale, so that a recompute started there already sees the new direction.
    AsAxis(obj)->horizontal = data.horizontal;
    // The object was found in the transfer's sketch.
    SetTrigScale(*TransferSketch(*context), data.trig, obj);
  } else if (dst.kind == kEndpointCreation) {
    if (dst.position == nullptr) return kStatusMalformed;
    std::memcpy(dst.position, &data, sizeof data);
  } else if (dst.kind == kEndpointFile || dst.kind == kEndpointMemory) {
    const int32_t size = dst.size >= 0 ? dst.size : recordBytes(dst);
    if (dst.position == nullptr || size < kOldRecordBytes) return kStatusMalformed;
    le::Put16(dst.position, data.horizontal != 0 ? 1 : 0);
    // The second flag does not fit. That matters only if it is set, so an axis without trig is
    // still written with full success.
    if (size < kRecordBytes) return data.trig != 0 ? kStatusTrigNotStored : kStatusOk;
    le::Put16(dst.position + 2, data.trig != 0 ? 1 : 0);
  } else {
    return kStatusMalformed;
  }
  return kStatusOk;
}

// Lays out the labels and refreshes the line at once, but leaves the choice of tick spacing to
// EnsureTicksCurrent. Call it after changing anything the labels depend on.
void Recompute(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  Axis* a = AsAxis(obj);
  LayoutLabels(obj);
  // An axis not yet evaluated has no direction to refresh.
  if (obj->defined) Straight::UpdateGeometry(obj);
  for (const TickLabelTemplate& t : a->labelTemplates) {
    if (t.text != nullptr) TextNodeSvc().MarkTextNodeDirty(t.text);
  }
  // Any value other than recomputeCount marks the ticks stale: at a count of 7 this stores 6, and
  // EnsureTicksCurrent sees the difference.
  a->tickGeneration = obj->recomputeCount - 1;
}

// Brings spacing and label cache up to date when needed, and costs one comparison when they are
// current. Code that reads the spacing or the periods should call it first.
void EnsureTicksCurrent(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  Axis* a = AsAxis(obj);
  if (a->tickGeneration == obj->recomputeCount) return;
  ChooseTickSpacing(obj);
  // Cached labels belong to the old spacing, so all of them are dropped before the generation is
  // marked current.
  for (TickLabelCacheEntry& e : a->labelCache) e.valid = 0;
  a->tickGeneration = obj->recomputeCount;
}

// Starts from the pixel width of one tick base and walks round the progression table until the
// minor spacing lies between low and high. The row it stops on tells how many minor ticks make up
// a larger tick and a label step.
void ChooseTickSpacing(GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  Axis* a = AsAxis(obj);
  const bool trig = a->trig != 0;
  const std::span<const TickProgressionRow> table = TickProgressionFor(a->horizontal != 0, trig);
  const auto rows = static_cast<int32_t>(table.size());
  const double s = g_metrics.minMinorSpacing;
  // With a minimum of 10 pixels the band is 10 to 25 for plain axes and 12.5 to 31.25 for trig
  // ones.
  const double low = trig ? 1.25 * s : s;
  const double high = trig ? 3.125 * s : 2.5 * s;
  a->tickBase = TickBase(trig);
  double m = a->tickBase * a->unitLength;
  int32_t row = 0;
  // No spacing for a unit the loops could not finish on: nothing is drawn.
  if (!UsableUnit(m) || !(low > 0.0)) {
    a->minorSpacing = 0.0;
    a->labelSpacing = 0.0;
    // Periods stay at 1 rather than 0, so they remain usable as divisors.
    a->tickPeriod = 1;
    a->labelPeriod = 1;
    return;
  }
  // Counted across both loops, so the limit holds for the whole walk.
  int32_t steps = 0;
  while (m > 0.0 && m < low && steps++ < kMaxSpacingSteps) {
    // Uses the factor of the current row and then moves on. If the rows passed had factors 2 and
    // 2.5, a spacing of 4 would grow to 8 and then to 20.
    m *= table[static_cast<size_t>(row)].up;
    row = (row + 1) % rows;
  }
  while (m > high && steps++ < kMaxSpacingSteps) {
    // For a walk down to retrace a walk up, the down factor of a row must equal the up factor of
    // the row before it.
    m /= table[static_cast<size_t>(row)].down;
    // Adding the row count first keeps the index from going negative: from row 0 of 3 it moves to
    // row 2.
    row = (row + rows - 1) % rows;
  }
  const TickProgressionRow& r = table[static_cast<size_t>(row)];
  a->minorSpacing = m;
  a->tickPeriod = r.tickPeriod;
  // Counted in minor ticks: a tick period of 5 with multiplier 2 puts a label at every tenth one,
  // which is 120 pixels at a spacing of 12.
  a->labelPeriod = r.tickPeriod * r.multiplier;
  a->labelSpacing = a->labelPeriod * m;
  // Applies to horizontal trig axes only, where wide labels stand side by side and could run into
  // each other.
  if (trig && a->horizontal != 0 && a->labelSpacing < 1.5 * a->labelExtentWidth * a->minorSpacing) {
    // The label step in tick bases: 60 pixels between labels with 30 pixels to a base gives 2.
    const double step = a->labelSpacing / (a->tickBase * a->unitLength);
    if (step < a->labelFormat.smallestPlain || step > a->labelFormat.largestPlain) {
      // Period and spacing are doubled together, so the label spacing remains the period times the
      // minor spacing.
      a->labelPeriod *= 2;
      a->labelSpacing *= 2;
    }
  }
}

// Without a source the axis's own text style is used. The recompute is needed because the labels
// were laid out in the old style.
void SetLabelStyle(GObj* obj, const GObj* source) {
  if (!HasAxisLayout(obj)) return;
  const GObj* from = source != nullptr ? source : obj;
  Axis* a = AsAxis(obj);
  a->labelStyle = from->textStyle;
  a->labelStyle.sizeSteps = static_cast<int16_t>(from->textStyle.sizeSteps + 1);
  Recompute(obj);
}

// Called through the text layout hook when the axis is given a text style: the style is passed on
// to the tick labels first, then the name is refreshed.
void ApplyLabelStyle(Sketch& sketch, GObj* obj) {
  if (!HasAxisLayout(obj)) return;
  SetLabelStyle(obj, obj);
  // The axis's own name is laid out again with the new style.
  obj->labelWidth = -1;
  LabelSvc().RefreshLabel(&sketch, obj);
}

// True means that the flag really changed. An unchanged flag returns early, without recompute,
// repaint or refresh of the grid commands.
bool SetTrigScale(Sketch& sketch, int32_t trig, GObj* obj) {
  if (!HasAxisLayout(obj)) return false;
  Axis* a = AsAxis(obj);
  const int32_t flag = trig != 0 ? 1 : 0;
  if (a->trig == flag) return false;
  a->trig = flag;
  Recompute(obj);
  AddDirtyRect(sketch, obj->screenRect);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Grid);
  return true;
}

// Answers only for an axis built from an origin and a unit point, and only if that point was
// itself constructed by one of the unit point rows. For an ordinary point the result is false and
// the output stays null.
bool UnitPoint(const Sketch& sketch, const GObj* obj, GObj** point) {
  if (point != nullptr) *point = nullptr;
  if (!HasAxisLayout(obj) || RowOf(*obj) != ConstraintRow::Axis) return false;
  GObj* unit = ParentAt(sketch, obj, 1);
  if (unit == nullptr) return false;
  switch (RowOf(*unit)) {
    case ConstraintRow::UnitPointX:
    case ConstraintRow::UnitPointY:
    case ConstraintRow::UnitPointSquare:
    case ConstraintRow::UnitPointRect:
    case ConstraintRow::UnitPointRect2:
      if (point != nullptr) *point = unit;
      return true;
    default:
      return false;
  }
}

// True needs at least one coordinate system among the dependents and all of them polar. An axis
// that no system uses gives false, and the first system of another form ends the search.
bool IsPolarOnly(const Sketch& sketch, const GObj* obj) {
  if (!HasAxisLayout(obj)) return false;
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &count);
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* d = sketch.At(static_cast<ObjRef>(items[i]));
    if (d == nullptr || ClassOf(d) != ObjectClass::CoordSystem ||
        d->allocatedSize < sizeof(CoordSystem)) {
      continue;
    }
    if (AsCoordSystem(d)->gridForm != kGridPolar) return false;
    found = true;
  }
  return found;
}

// Projects at right angles by replacing one coordinate, then measures from the origin in units.
// With origin (100, 200) and unit 50, x = 175 gives 1.5 on a horizontal axis, and y = 125 gives
// 1.5 on a vertical one. It divides by the unit unchecked, so the axis should be defined.
void NormalizedParameterOf(const GObj* obj, PointD point, PointD* projection, double* value) {
  if (!HasAxisLayout(obj)) return;
  const Axis* a = AsAxis(obj);
  PointD p{};
  double v = 0.0;
  if (a->horizontal != 0) {
    p = PointD{point.x, a->origin.y};
    v = (point.x - a->origin.x) / a->unitLength;
  } else {
    p = PointD{a->origin.x, point.y};
    v = (a->origin.y - point.y) / a->unitLength;
  }
  if (projection != nullptr) *projection = p;
  if (value != nullptr) *value = v;
}

// The inverse of NormalizedParameterOf: at origin (100, 200) and unit 50, the value 1.5 gives x =
// 175 or, on a vertical axis, y = 125. For an object that is not an axis the point stays
// unwritten, so the status must be read first.
void PointAtNormalized(const GObj* obj, const double* value, int32_t* status, PointD* point) {
  if (value == nullptr) {
    // A null value yields an infinite point that is still reported as defined, so callers cannot
    // rely on the status to mean finite coordinates.
    if (point != nullptr) *point = PointD{-INFINITY, INFINITY};
    if (status != nullptr) *status = kPathPointDefined;
    return;
  }
  if (!HasAxisLayout(obj)) {
    if (status != nullptr) *status = kPathPointUndefined;
    return;
  }
  const Axis* a = AsAxis(obj);
  if (status != nullptr) *status = kPathPointDefined;
  if (point == nullptr) return;
  if (a->horizontal != 0) {
    *point = PointD{a->origin.x + a->unitLength * *value, a->origin.y};
  } else {
    *point = PointD{a->origin.x, a->origin.y - a->unitLength * *value};
  }
}

}  // namespace axis

// Hit testing, point maps and screen copies are borrowed from Straight, which works because Place
// gives each axis the two defining points of a straight object.
void InstallAxisClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Axis);
  cls->instanceSize = InstanceSizeOf<Axis>();
  cls->ResetLayout = &axis::ResetLayout;
  cls->HitTest = &Straight::HitTest;
  cls->HitTestRect = &Straight::HitTestRect;
  cls->Init = &axis::Init;
  cls->Destroy = &axis::Destroy;
  cls->ApplyPointMap = &Straight::ApplyPointMap;
  cls->TransferClassData = &axis::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotTrue;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &StraightStyleAttributes;
  cls->GetDefaultColorSlot = &AxisColorSlot;
  cls->GetAnchorPoint = &PathAnchorPoint;
  cls->RefreshScreenCopies = &Straight::RefreshScreenCopies;

  // The constraint row decides which evaluator runs and so which parents are expected: origin and
  // unit point, origin and length source, or a single circle.
  MutableConstraint(ConstraintRow::Axis)->Evaluate = &axis::EvaluateUnitPoint;
  MutableConstraint(ConstraintRow::AxisUnitLength)->Evaluate = &axis::EvaluateUnitLength;
  MutableConstraint(ConstraintRow::UnitCircleAxis)->Evaluate = &axis::EvaluateUnitCircle;

  PathClass* path = MutablePathClass(kPathAxis);
  path->NormalizedParameterOf = &AxisNormalizedParameterOf;
  path->PointAtNormalized = &AxisPointAtNormalized;

  // A text style given to an axis reaches its tick labels.
  modules.Hooks<TextLayoutRoutines>().Set(&TextLayoutRoutines::axis, &axis::ApplyLabelStyle);

  // Other classes read an axis through these hooks, so the meaning of the values handed out here
  // must stay stable for them.
  modules.Hooks<ClassAccess>().Set(&ClassAccess::axisFrame, &ReadAxisFrame);
  modules.Hooks<ClassAccess>().Set(&ClassAccess::axisLabelMargins, &ReadLabelMargins);
}

}  // namespace vel
