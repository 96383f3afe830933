// Tracking the pointer while a construction tool is current: snapping,
// what a click would place there, its emphasis and status text, and the
// preview point with the steps built on it following the pointer.
#include <cmath>
#include <cstdlib>
#include <string>

#include "constructions/point.h"
#include "engine/base/string_list.h"
#include "engine/geometry/angles.h"
#include "engine/services/command_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "interaction/construction_tool_state.h"
#include "interaction/construction_tools.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_tools.h"
#include "values/string_template.h"

namespace vel {
namespace {

// Moves this close to the last click wait for the pointer to leave.
constexpr int32_t kClickSlack = 6;
// A grid point this close in x and y catches a new point.
constexpr double kGridCatch = 14.0;
constexpr int32_t kStatusCapacity = 512;

// Status templates of StringList::ToolStatus.
enum StatusTemplate : int32_t {
  kStatusMatch = 0,
  kStatusConstruct = 1,
  kStatusStartAtPoint = 2,
  kStatusStartAtIntersection = 3,
  kStatusStartOnPath = 4,
  kStatusEndAtPoint = 5,
  kStatusEndAtIntersection = 6,
  kStatusEndOnPath = 7,
  kStatusPointCoincides = 8,
  kStatusPointAtIntersection = 9,
  kStatusPointOnPath = 10,
};

struct HitContext {
  const Sketch& sketch;
  int32_t phase;
  int32_t genus;
  bool buildsGiven;  // a custom tool's given may be built from points
};

bool IsPlacementPoint(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Point;
}

// The construction filter: points, paths (hit on the path or at a
// crossing), and in the first phase objects of the given's genus; a
// custom tool's object given takes only objects of its genus.
bool ConstructionCandidate(GObj* obj, ScreenPoint /*point*/, void* datum) {
  const auto* context = static_cast<const HitContext*>(datum);
  const int32_t genus = GObj::GetEffectiveGenus(context->sketch, obj);
  if (context->phase == kPhaseMatchObject) {
    if (GenusIsA(genus, context->genus)) return true;
    if (!context->buildsGiven) return false;
  }
  if (IsPlacementPoint(obj) || PathClassOf(obj) != nullptr) return true;
  return context->phase == kPhaseFirstGiven && GenusIsA(genus, context->genus) != 0;
}

void SetPlacementEmphasis(Sketch& sketch, ObjRef ref, bool on) {
  GObj* obj = sketch.At(ref);
  if (obj == nullptr) return;
  if (on) {
    obj->displayFlags |= kDisplayEmphasized;
  } else {
    obj->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
    // The next hit test looks below it first.
    const int32_t layer = GObj::GetLayer(sketch, obj);
    if (layer >= 0 && layer < kLayerCount) {
      sketch.lastSelectedInLayer[static_cast<size_t>(layer)] = obj->self;
    }
  }
  InvalidateObject(sketch, obj);
}

int32_t StatusTemplateFor(const ConstructionToolState& s) {
  if (s.tool == kToolAppliedCustom) {
    // "^B. 匹配^A…" on an object that matches the given, "构造^A…" where a
    // click makes one.
    const GObj* placed = s.sketch->At(s.placeObject);
    const bool building = s.phase == kPhaseMatchObject && s.givenScript != nullptr &&
                          !(placed != nullptr && GenusIsA(placed->genus, s.givenGenus));
    if (s.placement == kPlaceExistingPoint && !building) return kStatusMatch;
    return s.placement == kPlaceNone || s.placement == kPlaceNothingYet ? -1 : kStatusConstruct;
  }
  const bool pointTool = s.toolGenus == ToIndex(Genus::Point);
  const bool first = s.phase != kPhaseFurtherGiven;
  switch (s.placement) {
    case kPlaceExistingPoint:
      return pointTool ? kStatusPointCoincides : first ? kStatusStartAtPoint : kStatusEndAtPoint;
    case kPlaceIntersection:
      return pointTool ? kStatusPointAtIntersection
             : first   ? kStatusStartAtIntersection
                       : kStatusEndAtIntersection;
    case kPlaceOnPath:
      return pointTool ? kStatusPointOnPath : first ? kStatusStartOnPath : kStatusEndOnPath;
    case kPlaceFreePoint:
      return kStatusConstruct;
    default:
      return -1;
  }
}

void ShowStatus(const ConstructionToolState& s) {
  const int32_t index = StatusTemplateFor(s);
  if (index < 0) {
    StatusSink().ClearConstructionStatus();
    return;
  }
  char16_t templ[kStatusCapacity] = {};
  if (CommandSvc().LoadListString(StringList::ToolStatus, index, templ, kStatusCapacity) <= 0) {
    StatusSink().ClearConstructionStatus();
    return;
  }
  GObj* obj = s.sketch->At(s.placeObject);
  TemplateParam params[2] = {s.placement == kPlaceFreePoint || obj == nullptr
                                 ? GenusNameParam(s.toolGenus, 0)
                                 : GenusAndLabelParam(s.sketch, obj, 0),
                             IntegerParam(s.givenIndex + 1)};
  if (s.tool == kToolAppliedCustom && s.placement == kPlaceFreePoint) {
    // A custom tool names the kind of its given.
    params[0] = GenusNameParam(s.givenGenus, 0);
  }
  char16_t text[kStatusCapacity] = {};
  const int32_t length = FormatTemplate(text, params, templ, 2, kStatusCapacity);
  StatusSink().ShowConstructionStatus(std::u16string(text, static_cast<size_t>(length)));
}

// Moves the preview point (hidden while an existing point stands in for
// it) and recomputes what was built on it.
void MovePreview(const ConstructionToolState& s, PointD at, bool hide) {
  GObj* preview = s.sketch->At(s.preview);
  if (preview == nullptr) return;
  const Point* p = AsPoint(preview);
  const int32_t hidden = hide ? kHiddenUnderNewObject : kShown;
  const bool moved = p->x != at.x || p->y != at.y;
  Sketch& sketch = *s.sketch;
  if (preview->hidden != hidden) GObj::SetHiddenState(sketch, preview, hidden, false);
  if (!moved) return;
  InvalidateObject(sketch, preview);
  Point::MoveTo(sketch, preview, 1, nullptr, false, at.x, at.y);
  GObj::RecomputeDependents(sketch, preview);
}

}  // namespace

void ClearPlacementEmphasis() {
  // The emphasised objects are the construction's, in its own sketch.
  ConstructionToolState& s = ToolState();
  if (s.sketch != nullptr) {
    SetPlacementEmphasis(*s.sketch, s.placeObject, false);
    SetPlacementEmphasis(*s.sketch, s.placeSecond, false);
  }
  s.placeObject = kNoObject;
  s.placeSecond = kNoObject;
}

void ClearConstructionStatus() {
  StatusSink().ClearConstructionStatus();
}

void TrackConstructionTool(Sketch& sketch, ScreenPoint point, bool shift) {
  ConstructionToolState& s = ToolState();
  if (!s.running || s.sketch != &sketch) return;
  // Just after a click the pointer must leave the click point first.
  if ((s.placement == kPlaceNone || s.placement == kPlaceNothingYet) &&
      s.lastClick.x != kNoTrackedPoint.x && std::abs(point.x - s.lastClick.x) <= kClickSlack &&
      std::abs(point.y - s.lastClick.y) <= kClickSlack) {
    return;
  }
  s.lastTracked = point;
  s.lastClick = kNoTrackedPoint;

  PointD at{static_cast<double>(point.x), static_cast<double>(point.y)};
  if (shift && s.anchorValid) SnapAngle15(&at, s.anchor);
  const bool buildsGiven = s.phase == kPhaseMatchObject && s.givenScript != nullptr;
  if (s.phase != kPhaseMatchObject || buildsGiven) {
    PointD grid;
    if (GridSnap().NearestGridPoint(sketch, at, &grid) && std::fabs(grid.x - at.x) <= kGridCatch &&
        std::fabs(grid.y - at.y) <= kGridCatch) {
      at = grid;
    }
  }
  const ScreenPoint probe{static_cast<int16_t>(std::lround(at.x)),
                          static_cast<int16_t>(std::lround(at.y))};

  HitContext context{*s.sketch, s.phase, s.givenGenus, buildsGiven};
  HitFilter filter;
  filter.postCheck = &ConstructionCandidate;
  filter.datum = &context;
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(&sketch, probe, nullptr, true, &flags, &filter);
  if (hit != nullptr && (flags & (kHitLabel | kHitTickLabel)) != 0) hit = nullptr;

  int32_t placement = kPlaceFreePoint;
  ObjRef first = kNoObject;
  ObjRef second = kNoObject;
  PointD where = at;
  const bool matches =
      hit != nullptr && GenusIsA(GObj::GetEffectiveGenus(sketch, hit), s.givenGenus);
  if (s.phase == kPhaseMatchObject && (matches || !buildsGiven)) {
    placement = hit != nullptr ? kPlaceExistingPoint : kPlaceNothingYet;
    first = hit != nullptr ? hit->self : kNoObject;
  } else if (hit != nullptr && IsPlacementPoint(hit)) {
    placement = kPlaceExistingPoint;
    first = hit->self;
    where = PointD{AsPoint(hit)->x, AsPoint(hit)->y};
  } else if (hit != nullptr && (flags & kHitIntersection) != 0 &&
             LastIntersectionCandidate().first != nullptr) {
    const IntersectionCandidate& crossing = LastIntersectionCandidate();
    placement = kPlaceIntersection;
    first = crossing.first->self;
    second = crossing.second->self;
    s.intersectionRow = crossing.row;
    where = crossing.point;
  } else if (hit != nullptr && (flags & kHitOnObject) != 0 && PathClassOf(hit) != nullptr &&
             PathClassOf(hit)->NearestPoint != nullptr) {
    placement = kPlaceOnPath;
    first = hit->self;
    double parameter = 0.0;
    PathClassOf(hit)->NearestPoint(sketch, hit, at, &where, &parameter, s.pathParameter);
  } else if (hit != nullptr) {
    // Neither a point nor its path: look below it next time.
    SetPlacementEmphasis(sketch, hit->self, false);
  }

  if (placement != s.placement || first != s.placeObject || second != s.placeSecond) {
    ClearPlacementEmphasis();
    s.placement = placement;
    s.placeObject = first;
    s.placeSecond = second;
    SetPlacementEmphasis(sketch, first, true);
    SetPlacementEmphasis(sketch, second, true);
    ShowStatus(s);
  }
  s.placePoint = where;
  MovePreview(s, where, placement == kPlaceExistingPoint || placement == kPlaceNothingYet);
}

}  // namespace vel
