/*
 * Supplies the behaviour of point objects: moving, hit testing, state transfer, mapping and the
 * styles they offer, all placed in the class table by the install routine at the end. A new
 * position is stored first; a point bound to a path or a unit axis is then put back onto it and
 * its parameter rewritten, and only after that is the screen position refreshed. Hit testing with
 * the cursor relies on that screen copy. The default text styles of a sketch and of the
 * application are also read and set here.
 */
#include "constructions/point.h"

#include <algorithm>
#include <cmath>

#include "constructions/class_access.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/font_styles.h"

namespace vel {
namespace {

constexpr int32_t kPointStateBytes = 16;
// The transferred state is the two doubles x and y, taken to lie directly behind the GObj base.
constexpr int32_t kPointStateOffset = static_cast<int32_t>(sizeof(GObj));
constexpr uint32_t kPointStyleAttributes = kStyleAttrTrace | kStyleAttrColor | kStyleAttrPointStyle;
// A value-coloured point takes no colour of its own.
constexpr uint32_t kDynamicColorPointAttributes = kStyleAttrTrace | kStyleAttrPointStyle;

// Sentences of StringList::Undefined for points placed by a value.
constexpr int32_t kSentenceOutsideDomain = 0x10;
constexpr int32_t kSentencePathUndefined = 0x11;
constexpr int32_t kSentenceValueUndefined = 0x12;

// The first `need` words of the object's parameter block, or null.
uint32_t* ParamWords(const Sketch& sketch, const GObj* obj, uint32_t need) {
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(obj->params, &count);
  return items != nullptr && count >= need ? items : nullptr;
}

bool PositionOf(const GObj* obj, PointD* p) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return false;
  *p = PointD{AsPoint(obj)->x, AsPoint(obj)->y};
  return true;
}

// A point on a path: project (x, y) onto the path, keep the projection and
// store its parameter.
void ProjectOntoPath(const Sketch& sketch, GObj* obj, GObj* path) {
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->NearestPoint == nullptr) return;
  Point* point = AsPoint(obj);
  // Starts as the current position, so a path that reports no projection leaves the point where it
  // is.
  PointD nearest{point->x, point->y};
  double t = 0.0;
  uint32_t buffer[4] = {};
  row->NearestPoint(sketch, path, PointD{point->x, point->y}, &nearest, &t, buffer);
  point->x = nearest.x;
  point->y = nearest.y;
  // The buffer holds 4 words, so the path's own count is limited to that. When the parameter block
  // is shorter than needed, the point still moves but no parameter is stored.
  const auto words = static_cast<uint32_t>(std::clamp(row->paramBlockWords, 0, 4));
  if (uint32_t* stored = ParamWords(sketch, obj, words)) {
    std::copy(buffer, buffer + words, stored);
  }
}

// Unit distance along the x axis (alongX) or up the y axis from origin o;
// the point is put back onto its axis on the positive side.
double FollowUnitAxis(Point* point, PointD o, bool alongX) {
  // Screen y grows downwards, so up is o.y - y. With the origin at (100, 200) and the point at
  // (103, 150) on the y axis, u is 50 and the point becomes (100, 150). On the wrong side of the
  // origin u becomes the minimum distance.
  double u = alongX ? point->x - o.x : o.y - point->y;
  if (!(u >= kMinimumUnitDistance)) u = kMinimumUnitDistance;  // NaN too
  if (alongX) {
    point->x = o.x + u;
    point->y = o.y;
  } else {
    point->x = o.x;
    point->y = o.y - u;
  }
  return u;
}

TextStyle ResolveStyle(const TextStyle& slot, const TextStyle& style) {
  const TextStyle fallback = DefaultTextStyle();
  // The list of members lets one loop treat the attributes alike. With a slot size of 12, a given
  // size of 18 gives 18 and a given 0 keeps 12; only when both are 0 does the default step in.
  int16_t TextStyle::*const fields[] = {
      &TextStyle::font,      &TextStyle::size,       &TextStyle::weight,   &TextStyle::slant,
      &TextStyle::underline, &TextStyle::decoration, &TextStyle::width,    &TextStyle::red,
      &TextStyle::green,     &TextStyle::blue,       &TextStyle::sizeSteps};
  TextStyle out = slot;
  for (auto field : fields) {
    // Zero inherits: the given attribute, else the slot's, else the default.
    if (style.*field != 0) {
      out.*field = style.*field;
    } else if (out.*field == 0) {
      out.*field = fallback.*field;
    }
  }
  out.decoration = 1;  // the slot is set
  return out;
}

// Both parents must still resolve to objects. They are passed on in the order second, candidate,
// first.
bool ConfirmIntersection(const Sketch& sketch, const GObj* candidate, int32_t row,
                         HeapHandle parents) {
  const GObj* first = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, 0)));
  const GObj* second = sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, 1)));
  return first != nullptr && second != nullptr &&
         MatchesIntersection(sketch, row, second, candidate, first);
}

int32_t UndefinedSentence(const Sketch& sketch, const GObj* point) {
  return Point::PathParameterStatus(sketch, point);
}

}  // namespace

// The rectangle is a single point, the rounded centre without any radius; HitTest reads its left
// and top as that centre and adds the radius itself.
void Point::RefreshScreenCopies(GObj* obj) {
  const Point* point = AsPoint(obj);
  const int16_t px = ToScreenCoordinate(point->x);
  const int16_t py = ToScreenCoordinate(point->y);
  obj->screenRect = ShortRect{px, py, px, py};
}

// With a path parameter given, x and y are taken as they stand and only the parameter is encoded;
// without one, a defined point on a path is projected and may end up away from (x, y). The defined
// flag passed in can still be cleared here when the path is missing or undefined.
void Point::MoveTo(Sketch& sketch, GObj* obj, int32_t defined, const double* pathParameter,
                   bool updateLabel, double x, double y) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return;
  Point* point = AsPoint(obj);
  point->x = x;
  point->y = y;
  obj->defined = defined;
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (RowOf(*obj) == ConstraintRow::PointOnPath) {
    GObj* path = ParentAt(sketch, obj, 0);
    const PathClass* row = PathClassOf(path);
    if (path == nullptr || !path->defined || row == nullptr) {
      obj->defined = 0;
    } else if (pathParameter != nullptr) {
      const auto words = static_cast<uint32_t>(std::clamp(row->paramBlockWords, 0, 4));
      uint32_t* stored = ParamWords(sketch, obj, words);
      if (stored != nullptr && row->EncodeParameter != nullptr) {
        row->EncodeParameter(sketch, path, *pathParameter, stored);
      }
    } else if (obj->defined) {
      ProjectOntoPath(sketch, obj, path);
    }
  } else if (desc != nullptr && (desc->rowFlags & kRowFreeParameter) != 0) {
    UpdateParameterFromPosition(sketch, obj);
  }
  // An undefined point keeps its former screen position and label.
  if (!obj->defined) return;
  UpdateScreenPosition(obj);
  if (updateLabel && obj->label.shown) LabelSvc().RefreshLabel(&sketch, obj);
}

// Despite being given the position as input, it can also change it: the point is projected onto
// its path or axis, and the parameter is stored for the place it ends up. Rows without such a
// parameter are left alone.
void Point::UpdateParameterFromPosition(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return;
  Point* point = AsPoint(obj);
  GObj* parent = ParentAt(sketch, obj, 0);
  PointD origin{};
  bool alongX = true;
  switch (RowOf(*obj)) {
    case ConstraintRow::PointOnPath:
      if (parent != nullptr) ProjectOntoPath(sketch, obj, parent);
      return;
    case ConstraintRow::UnitPointX:
    case ConstraintRow::UnitPointY:
      if (!PositionOf(parent, &origin)) return;
      alongX = RowOf(*obj) == ConstraintRow::UnitPointX;
      break;
    case ConstraintRow::UnitPointRect:
      // O is the origin of the parent unit point; this point lies on the
      // other axis.
      if (parent == nullptr || !PositionOf(ParentAt(sketch, parent, 0), &origin)) return;
      // The parent occupies one axis and this point takes the other, so a parent on the y axis
      // puts it along x.
      alongX = RowOf(*parent) == ConstraintRow::UnitPointY;
      break;
    case ConstraintRow::UnitPointRect2: {
      double unit = 0.0;
      int32_t horizontal = 0;
      const auto axisFrame = Access(sketch).axisFrame;
      if (parent == nullptr || axisFrame == nullptr ||
          !axisFrame(parent, &origin, &unit, &horizontal)) {
        return;
      }
      alongX = horizontal == 0;
      break;
    }
    default:
      return;
  }
  const double u = FollowUnitAxis(point, origin, alongX);
  // The distance is a double and fills two words of the parameter block.
  if (uint32_t* stored = ParamWords(sketch, obj, 2)) StoreParameterDouble(stored, u);
}

// Looks through the visible, defined segments, lines and rays that hang on a free point. A segment
// and a line that both join it to B give B; segments to B and to C are ambiguous and give null, as
// does a point with none.
GObj* Point::FindOtherEndpoint(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr || RowOf(*obj) != ConstraintRow::Free) return nullptr;
  GObj* found = nullptr;
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dependent = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    if (dependent == nullptr || !dependent->defined || dependent->hidden != 0) continue;
    if (RowOf(*dependent) != ConstraintRow::Segment && RowOf(*dependent) != ConstraintRow::Line &&
        RowOf(*dependent) != ConstraintRow::Ray) {
      continue;
    }
    GObj* a = ParentAt(sketch, dependent, 0);
    GObj* other = a == obj ? ParentAt(sketch, dependent, 1) : a;
    if (other == nullptr) continue;
    if (found != nullptr && found != other) return nullptr;
    found = other;
  }
  return found;
}

// Repeats the evaluation to find out why a point has no position. The path is parent 1 for a point
// placed by a value, whose parent 0 is that value, and parent 0 otherwise, where the parameter
// comes from the point's own block. Only a parameter outside the path's domain gets its own
// sentence; other results after the value check share the path sentence, so the answer is
// meaningful only for an undefined point.
int32_t Point::PathParameterStatus(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr) return kSentencePathUndefined;
  double v = 0.0;
  GObj* path = nullptr;
  if (RowOf(*obj) == ConstraintRow::PointAtValue) {
    const GObj* value = ParentAt(sketch, obj, 0);
    if (value == nullptr || !value->defined || !ReadObjectValue(sketch, value, &v) ||
        !std::isfinite(v)) {
      return kSentenceValueUndefined;
    }
    path = ParentAt(sketch, obj, 1);
  } else {
    const uint32_t* stored = ParamWords(sketch, obj, 2);
    if (stored != nullptr) v = LoadParameterDouble(stored);
    path = ParentAt(sketch, obj, 0);
  }
  const PathClass* row = PathClassOf(path);
  if (row == nullptr || row->PointAtNormalized == nullptr) return kSentencePathUndefined;
  // Preset so that a path that reports nothing counts as undefined.
  int32_t status = kPathPointUndefined;
  PointD p{};
  row->PointAtNormalized(sketch, path, &v, &status, &p);
  return status == kPathPointOutside ? kSentenceOutsideDomain : kSentencePathUndefined;
}

// Tests a disc around the screen centre, comparing squares to avoid a root. With outline 1, radius
// 3 and hit radius 4, h is 8.5; a cursor 6 right and 6 below gives 72 against 72.25 and still
// hits.
int32_t Point::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (obj == nullptr) return 0;
  // The cached centre must be current before it is read below.
  EnsureScreenGeometry(sketch);
  const PointStyleMetrics& m = PointMetrics(obj->pointStyle);
  const double h = m.outlineWidth / 2.0 + m.radius + GetHitRadius() + 1;
  const double dx = p.x - obj->screenRect.left;
  const double dy = p.y - obj->screenRect.top;
  return dx * dx + dy * dy <= h * h ? 1 : 0;
}

// Uses the exact coordinates and the radius without the outline, rounded outwards: x = 10.4 with
// radius 3 covers 7 to 14.
int32_t Point::HitTestRect(Sketch&, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || obj == nullptr || ClassOf(obj) != ObjectClass::Point) return 0;
  const double r = PointMetrics(obj->pointStyle).radius;
  const Point* point = AsPoint(obj);
  // Clamping does not remove a NaN, and converting one to a 16-bit integer is undefined.
  if (std::isnan(point->x) || std::isnan(point->y)) return 0;
  auto edge = [](double v) {
    return static_cast<int16_t>(std::clamp(v, -kScreenCoordinateLimit, kScreenCoordinateLimit));
  };
  const ShortRect box{edge(std::floor(point->x - r)), edge(std::floor(point->y - r)),
                      edge(std::ceil(point->x + r)), edge(std::ceil(point->y + r))};
  return ShortRect::Overlaps(box, *rect);
}

// Moves x and y as doubles, then refreshes the screen position of the points whose coordinates
// were written, since that copy is not part of the state. A size query or a failure ends before
// the refresh.
Status Point::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  Status status = kStatusOk;
  if (CheckTransferSize(context, kPointStateBytes, kPointStateBytes, &status)) return status;
  status = WorstStatus(status, TransferObjectState(context, kPointStateOffset, kPointStateBytes,
                                                   kPointStateBytes, CopyDoublesConverter));
  if (context->op == kTransferSize || IsFailure(status)) return status;
  for (const TransferEndpoint* end : {&context->destination, &context->source}) {
    // A swap changes the object on either side; a copy only its destination.
    if (end == &context->source && context->op != kTransferSwap) continue;
    if (end->kind != kEndpointObject) continue;
    GObj* obj = EndpointObject(*context, *end);
    if (obj != nullptr && ClassOf(obj) == ObjectClass::Point) UpdateScreenPosition(obj);
  }
  return status;
}

// The coordinates are copied only from a defined source, so an undefined one leaves the old
// position in place. The screen copy is not refreshed here.
void Point::CopyComputedState(Sketch&, const GObj* source, GObj* destination) {
  if (source == nullptr || destination == nullptr) return;
  destination->defined = source->defined;
  if (source->defined != 1) return;
  AsPoint(destination)->x = AsPoint(source)->x;
  AsPoint(destination)->y = AsPoint(source)->y;
}

// The position starts as the source's, so a map that writes nothing gives an unmoved copy. A
// destination with a free parameter is then put back onto its path or axis, so it may differ from
// the mapped place; the screen position has to follow that step. The map's result is only passed
// on and does not stop the update.
int32_t Point::ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                             PointMapFn map) {
  if (map == nullptr || source == nullptr || destination == nullptr) return 0;
  const double from[2] = {AsPoint(source)->x, AsPoint(source)->y};
  double to[2] = {from[0], from[1]};
  const int32_t result = map(from, to, 1, argument);
  AsPoint(destination)->x = to[0];
  AsPoint(destination)->y = to[1];
  const ConstraintDesc* desc = GetConstraint(destination->row);
  if (desc != nullptr && (desc->rowFlags & kRowFreeParameter) != 0) {
    UpdateParameterFromPosition(sketch, destination);
  }
  if (destination->defined) UpdateScreenPosition(destination);
  return result;
}

uint32_t Point::GetStyleAttributes(const Sketch&, GObj* obj) {
  return obj != nullptr && RowOf(*obj) == ConstraintRow::DynamicColor ? kDynamicColorPointAttributes
                                                                      : kPointStyleAttributes;
}

int32_t Point::GetDefaultColorSlot(const Sketch&, GObj*) {
  return 0;
}

// An unknown category leaves the caller's style untouched, so it should be initialised beforehand.
void GetTextStyle(const Sketch* sketch, TextStyle* style, int32_t kind) {
  if (style == nullptr || kind < 0 || kind >= kTextCategoryCount) return;
  const SketchDefaults& table =
      sketch != nullptr ? sketch->defaults : DocumentSvc().CurrentSketchDefaults();
  *style = table.textStyles[static_cast<size_t>(kind)];
}

// Either table may be left out. Each resolves the style against its own slot, so one call with a
// zero attribute can leave different values in the two.
void SetDefaultTextStyle(Sketch* sketch, int32_t kind, const TextStyle& style,
                         SketchDefaults* application) {
  if (kind < 0 || kind >= kTextCategoryCount) return;
  const auto k = static_cast<size_t>(kind);
  if (sketch != nullptr) {
    sketch->defaults.textStyles[k] = ResolveStyle(sketch->defaults.textStyles[k], style);
  }
  if (application != nullptr) {
    application->textStyles[k] = ResolveStyle(application->textStyles[k], style);
  }
}

// The behaviour goes into the class table, while the two construction hooks are set in the modules
// passed in.
void InstallPointClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::Point);
  cls->instanceSize = InstanceSizeOf<Point>();
  cls->HitTest = &Point::HitTest;
  cls->HitTestRect = &Point::HitTestRect;
  cls->TransferState = &Point::TransferState;
  cls->CreateShadowCopy = &CreateShadowCopy;
  cls->CopyComputedState = &Point::CopyComputedState;
  cls->ApplyPointMap = &Point::ApplyPointMap;
  cls->NeedsLabelUpdate = &ClassSlotTrue;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &Point::GetStyleAttributes;
  cls->GetDefaultColorSlot = &Point::GetDefaultColorSlot;
  cls->GetAnchorPoint = &GetCenterAnchor;
  cls->RefreshScreenCopies = &Point::RefreshScreenCopies;
  InstallPointEvaluators();

  HookSlot<ConstructionHooks>& hooks = modules.Hooks<ConstructionHooks>();
  hooks.Set(&ConstructionHooks::confirmIntersection, &ConfirmIntersection);
  hooks.Set(&ConstructionHooks::pointUndefinedSentence, &UndefinedSentence);
}

}  // namespace vel
