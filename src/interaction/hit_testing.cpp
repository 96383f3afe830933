/*
 * Finds the object under a point by walking the layer rings from the top layer down, then tells
 * what kind of hit it is. HitTestSketch takes the first layer that holds a candidate and, when the
 * caller wants flags, passes the hit to ClassifyHit, which also looks for a second path crossing
 * it near the point. If no object is hit, labels and then axis tick labels are tried, again only
 * for callers that take flags. The crossing found last sits in one shared record, which the next
 * ClassifyHit call overwrites, so it has to be read before then.
 */
#include "interaction/hit_testing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/path_samplers.h"
#include "constructions/style_metrics.h"
#include "engine/base/object_class.h"
#include "engine/geometry/general_intersection.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/line_geometry.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kTopLayer = 11;
constexpr int32_t kBottomLayer = 1;
// The layer whose walk always starts at its ring's head.
constexpr int32_t kHeadStartLayer = 9;
// Classes whose crossings can become intersection points, in the order
// their layers are searched for a second path.
constexpr std::array<int32_t, 7> kCrossingClassOrder = {ToIndex(ObjectClass::Arc),
                                                        ToIndex(ObjectClass::ArcInterior),
                                                        ToIndex(ObjectClass::CircleInterior),
                                                        ToIndex(ObjectClass::Polygon),
                                                        ToIndex(ObjectClass::Straight),
                                                        ToIndex(ObjectClass::Circle),
                                                        ToIndex(ObjectClass::Axis)};

// Shared by all sketches. HitTestSketch reaches ClassifyHit only when flags are asked for, so a
// test without them leaves the earlier crossing here.
IntersectionCandidate g_lastIntersection;

bool HitShown(const GObj* obj) {
  return obj->defined != 0 && obj->hidden == 0;
}

// Tests every candidate must pass, the label fallbacks included.
bool Eligible(const Sketch& sketch, GObj* obj, ScreenPoint point, const HitFilter* filter) {
  if (!HitShown(obj) || IsUnderConstruction(sketch, obj)) return false;
  // Objects of a stepwise tool application are offered only when pickable.
  if ((obj->displayFlags & kDisplayProvisional) != 0 && obj->unpickable != 0) return false;
  if (filter == nullptr) return true;
  // A filter genus of 0 sets no restriction; otherwise the effective genus is compared, and the
  // filter's own preFilter runs only on objects that pass.
  if (filter->genus != 0 && !GenusIsA(GObj::GetEffectiveGenus(sketch, obj), filter->genus))
    return false;
  return filter->preFilter == nullptr || filter->preFilter(obj, point, filter->datum);
}

// Runs after the geometric test, so the filter's postCheck sees only objects that were really hit.
// A missing filter or callback accepts.
bool PostCheck(GObj* obj, ScreenPoint point, const HitFilter* filter) {
  return filter == nullptr || filter->postCheck == nullptr ||
         filter->postCheck(obj, point, filter->datum);
}

bool IsCandidate(Sketch& sketch, GObj* obj, ScreenPoint point, const ShortRect& pick,
                 bool anyObject, const HitFilter* filter) {
  if (!Eligible(sketch, obj, point, filter)) return false;
  // The overlap test below reads screenRect, which has to be current by then.
  EnsureScreenGeometry(sketch);
  if (!ShortRect::Overlaps(pick, obj->screenRect)) return false;
  // Unless the caller takes any object, one that cannot be dragged needs the consent of the
  // referenceHit hook; without that hook it is refused. It must still pass its class's HitTest
  // afterwards.
  if (!anyObject && obj->draggable == 0) {
    const auto referenceHit = GetHitTestHooks().referenceHit;
    if (referenceHit == nullptr || !referenceHit(obj, point)) return false;
  }
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->HitTest == nullptr || cls->HitTest(sketch, point, obj) == 0) {
    return false;
  }
  return PostCheck(obj, point, filter);
}

// Visits a layer's ring backwards (topmost first) from the object before
// start, start itself last, until visit answers true. A ring broken by bad
// links ends the walk; the table size bounds it.
template <typename Visit>
GObj* WalkBackwards(const Sketch& sketch, GObj* start, Visit visit) {
  // In a ring A, B, C with start A the visits go C, B, A. Start must not be null; the result is
  // the object that visit accepted, or null after a full round.
  GObj* at = sketch.At(start->ringPrev);
  for (size_t n = sketch.objects.size(); at != nullptr && n > 0; --n) {
    if (visit(at)) return at;
    if (at == start) break;
    at = sketch.At(at->ringPrev);
  }
  return nullptr;
}

// Starting at the object last selected in the layer puts that object last in the walk. With A, B,
// C overlapping, head A and C selected last, the order is B, A, C, so the next hit is B rather
// than C again; if B then becomes the anchor, A follows. This lets repeated presses reach covered
// objects.
GObj* WalkStart(const Sketch& sketch, int32_t layer) {
  GObj* head = sketch.At(sketch.layerRings[static_cast<size_t>(layer)]);
  if (head == nullptr || layer == kHeadStartLayer) return head;
  GObj* anchor = sketch.At(sketch.lastSelectedInLayer[static_cast<size_t>(layer)]);
  // A stale anchor (moved to another layer, out of its ring) is not trusted.
  if (anchor == nullptr || anchor->ringNext == kUnlinked ||
      GObj::GetLayer(sketch, anchor) != layer) {
    return head;
  }
  return anchor;
}

bool IsStraightLike(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Straight || ClassOf(obj) == ObjectClass::Axis;
}
bool IsCircular(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Circle || ClassOf(obj) == ObjectClass::Arc;
}
// Interiors are refused here although kCrossingClassOrder lists them: that table only contributes
// layers to search, and the objects found in those layers are still filtered by this test.
bool IsCrossingClass(const GObj* obj) {
  switch (ClassOf(obj)) {
    case ObjectClass::Straight:
    case ObjectClass::Circle:
    case ObjectClass::Arc:
    case ObjectClass::Polygon:
    case ObjectClass::Locus:
    case ObjectClass::Axis:
      return true;
    default:
      return false;
  }
}

// The square is enough to compare distances, so no root is taken.
double Distance2(PointD a, ScreenPoint p) {
  const double dx = a.x - p.x;
  const double dy = a.y - p.y;
  return dx * dx + dy * dy;
}

// The analytic crossing of two paths nearest the point; false when they
// do not meet or no analytic row covers the pair.
bool NearestCrossing(Sketch& sketch, GObj* obj, GObj* other, ScreenPoint point,
                     IntersectionCandidate* out) {
  GObj* first = obj;
  GObj* second = other;
  // Pairs without a closed formula (a polygon boundary, a sampled curve)
  // are crossed numerically, near the point.
  if (OrderGeneralIntersectionPair(sketch, &first, &second)) {
    const PointD near{static_cast<double>(point.x), static_cast<double>(point.y)};
    uint32_t crossing = 0;
    PointD p;
    if (!MakeGeneralIntersectionParams(sketch, &crossing, first, second, near) ||
        !SolveGeneralIntersection(sketch, first, second, static_cast<int32_t>(crossing), &p)) {
      return false;
    }
    *out = IntersectionCandidate{first, second, ToIndex(ConstraintRow::IntersectGeneral), p};
    return true;
  }
  // The pair ordering above received both pointers by address, so the analytic part starts again
  // from the arguments.
  first = obj;
  second = other;
  // The circular member goes second.
  if (IsCircular(first) && IsStraightLike(second)) std::swap(first, second);
  LineGeometry lineA;
  LineGeometry lineB;
  int32_t kindA = 0;
  int32_t kindB = 0;
  int32_t chord = 0;
  if (IsStraightLike(first) && IsStraightLike(second)) {
    if (GObj::GetLineGeometry(first, &lineA, &kindA, &chord) == 0 ||
        GObj::GetLineGeometry(second, &lineB, &kindB, &chord) == 0) {
      return false;
    }
    PointD p;
    if (IntersectLines(lineA, lineB, kindB, kindA, &p, nullptr, nullptr) == 0) return false;
    *out = IntersectionCandidate{first, second, 9, p};
    return true;
  }
  CircleRecord circleB;
  // Two straight paths were handled above and a straight one paired with a circular one was
  // swapped to the front, so a second member that is not circular has no formula here.
  if (!IsCircular(second) || !GetCircleRecord(sketch, second, &circleB)) return false;
  bool found = false;
  // Both crossings are computed and the nearer one is kept, with a row that also records its side.
  // For a horizontal line through the centre of a circle of radius 5 at the origin, and the point
  // (4, 1), the crossings (5, 0) and (-5, 0) have squared distances 2 and 82, so (5, 0) wins.
  for (const int32_t side : {1, -1}) {
    PointD p;
    int32_t ok = 0;
    int32_t row = 0;
    if (IsStraightLike(first)) {
      if (GObj::GetLineGeometry(first, &lineA, &kindA, &chord) == 0) return false;
      ok = IntersectLineWithCircle(lineA, circleB, kindA, side, &p, nullptr, nullptr);
      row = side > 0 ? 11 : 12;
    } else {
      CircleRecord circleA;
      if (!IsCircular(first) || !GetCircleRecord(sketch, first, &circleA)) return false;
      ok = IntersectCircles(circleA, circleB, side, &p);
      row = side > 0 ? 13 : 14;
    }
    // Until found is set, out holds no crossing to compare with. On equal distances the strict
    // comparison keeps side 1.
    if (ok != 0 && (!found || Distance2(p, point) < Distance2(out->point, point))) {
      *out = IntersectionCandidate{first, second, row, p};
      found = true;
    }
  }
  return found;
}

// The layers to search for a second path, in class order, each once.
std::vector<int32_t> CrossingLayers() {
  std::vector<int32_t> layers;
  auto add = [&layers](int32_t layer) {
    // The range check protects the later index into layerRings, and the search for duplicates
    // keeps a ring from being walked twice.
    if (layer >= 0 && layer < kLayerCount &&
        std::find(layers.begin(), layers.end(), layer) == layers.end()) {
      layers.push_back(layer);
    }
  };
  for (int32_t c : kCrossingClassOrder) {
    const GObjClass* cls = GetClass(c);
    if (cls == nullptr) continue;
    if (cls->layer == kLayerPerObject) {
      // Objects of such a class may lie in any layer, so all are added, topmost first. Layers
      // added earlier keep their earlier place in the order.
      for (int32_t l = kTopLayer; l >= kBottomLayer; --l) add(l);
    } else {
      add(cls->layer);
    }
  }
  return layers;
}

// Prefers the class's rectangle test, which accepts a path anywhere in the pick area, and falls
// back to the point test when the class has none.
bool HitsInside(Sketch& sketch, GObj* obj, ScreenPoint point, const ShortRect& pick) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr) return false;
  if (cls->HitTestRect != nullptr) return cls->HitTestRect(sketch, &pick, obj) != 0;
  return cls->HitTest != nullptr && cls->HitTest(sketch, point, obj) != 0;
}

// The largest offset allowed on each axis between the point and a crossing. A basePickRadius of 2
// gives 5, or 9 in touch mode.
int32_t IntersectionTolerance() {
  const bool touch = PointerSvc().TouchMode() != 0;
  return DocumentSvc().Preferences().basePickRadius + (touch ? 7 : 3);
}

// Unlike HitTestSketch, this starts at the head of every ring, so the last selection does not
// change which label is found. Screen rectangles play no part, since a label may lie away from its
// object.
template <typename Accept>
GObj* WalkAllLayersForFallback(const Sketch& sketch, ScreenPoint point, const HitFilter* filter,
                               Accept accept) {
  for (int32_t layer = kTopLayer; layer >= kBottomLayer; --layer) {
    GObj* head = sketch.At(sketch.layerRings[static_cast<size_t>(layer)]);
    if (head == nullptr) continue;
    GObj* found = WalkBackwards(sketch, head, [&](GObj* obj) {
      return Eligible(sketch, obj, point, filter) && accept(obj) && PostCheck(obj, point, filter);
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}

}  // namespace

const HitTestHooks& GetHitTestHooks() {
  return ProgramModules().Hooks<HitTestHooks>().Get();
}

int32_t PickRadius() {
  return GetHitRadius() + RedrawMargin();
}

ShortRect PickRect(ScreenPoint point) {
  ShortRect rect{point.x, point.y, point.x, point.y};
  const int32_t r = PickRadius();
  // The negative inset grows the empty rectangle by r on each side: a radius of 5 at (10, 20)
  // gives 5 to 15 across and 15 to 25 down.
  ShortRect::InsetSaturating(&rect, -r, -r);
  return rect;
}

// Returns the first candidate of the topmost layer that has one. Through selected it also reports
// a selected candidate from that same layer, which may be the returned object itself. If B is met
// first and a selected A lies beneath it in the layer, B is returned and selected receives A. Both
// outputs are cleared first, so a miss leaves them null and 0.
GObj* HitTestSketch(Sketch* sketch, ScreenPoint point, GObj** selected, bool anyObject,
                    uint8_t* flags, const HitFilter* filter) {
  if (selected != nullptr) *selected = nullptr;
  if (flags != nullptr) *flags = 0;
  if (sketch == nullptr) return nullptr;
  const ShortRect pick = PickRect(point);
  // With nothing selected there is no second object to look for, and the walk can stop at its
  // first candidate.
  const bool wantSelected = selected != nullptr && sketch->At(sketch->selectionHead) != nullptr;

  for (int32_t layer = kTopLayer; layer >= kBottomLayer; --layer) {
    GObj* start = WalkStart(*sketch, layer);
    if (start == nullptr) continue;
    GObj* result = nullptr;
    GObj* found = WalkBackwards(*sketch, start, [&](GObj* obj) {
      const bool candidate = IsCandidate(*sketch, obj, point, pick, anyObject, filter);
      if (candidate && result == nullptr) {
        result = obj;
        if (!wantSelected) return true;
      }
      // Past the result, the first selected candidate ends the walk.
      return result != nullptr && candidate && IsSelected(obj);
    });
    // Lower layers are searched only when this one has no candidate at all, so a selected object
    // further down is not reported.
    if (result == nullptr) continue;
    // Null when the walk went round the ring without meeting a selected candidate.
    if (wantSelected) *selected = found;
    if (flags != nullptr) *flags = ClassifyHit(*sketch, point, pick, result);
    return result;
  }
  // Without flags a caller could not tell a label hit from a hit on the object itself, so it gets
  // null.
  if (flags == nullptr) return nullptr;
  if (GObj* obj = HitTestLabels(*sketch, point, filter)) {
    *flags = kHitLabel;
    return obj;
  }
  if (GObj* obj = HitTestTickLabels(*sketch, point, filter)) {
    *flags = kHitTickLabel;
    return obj;
  }
  return nullptr;
}

uint8_t ClassifyHit(Sketch& sketch, ScreenPoint point, const ShortRect& pickRect, GObj* obj) {
  // Cleared before any return, so a hit without a crossing does not leave the previous one
  // readable.
  g_lastIntersection = IntersectionCandidate{};
  if (obj == nullptr) return 0;
  uint8_t flags = 0;
  switch (ClassOf(obj)) {
    case ObjectClass::Polygon:
    case ObjectClass::CircleInterior:
    case ObjectClass::ArcInterior:
      return kHitOnObject;
    case ObjectClass::ActionButton: {
      const auto buttonHit = GetHitTestHooks().buttonHit;
      return buttonHit != nullptr && buttonHit(obj, point) ? kHitActionButton : 0;
    }
    // The endpoint flag is added to the path flags set below, so a locus can report an endpoint,
    // the object and a crossing together.
    case ObjectClass::Locus: {
      const auto plotEndpointHit = GetHitTestHooks().plotEndpointHit;
      if (plotEndpointHit != nullptr && plotEndpointHit(obj, point)) flags |= kHitPlotEndpoint;
    }
      [[fallthrough]];
    case ObjectClass::Straight:
    case ObjectClass::Circle:
    case ObjectClass::Axis:
    case ObjectClass::Arc: {
      flags |= kHitOnObject;
      IntersectionCandidate candidate;
      if (ClassIsPath(sketch, obj) &&
          FindPathIntersectionNear(sketch, pickRect, point, obj, &candidate)) {
        flags |= kHitIntersection;
        g_lastIntersection = candidate;
      }
      return flags;
    }
    default:
      return 0;
  }
}

// Accepts the first suitable path in layer order, topmost first within a layer, not the nearest
// crossing among all paths. On failure out is left untouched.
bool FindPathIntersectionNear(Sketch& sketch, const ShortRect& pickRect, ScreenPoint point,
                              GObj* obj, IntersectionCandidate* out) {
  if (obj == nullptr || out == nullptr) return false;
  EnsureScreenGeometry(sketch);
  const int32_t tolerance = IntersectionTolerance();
  for (int32_t layer : CrossingLayers()) {
    GObj* head = sketch.At(sketch.layerRings[static_cast<size_t>(layer)]);
    if (head == nullptr) continue;
    GObj* found = WalkBackwards(sketch, head, [&](GObj* other) {
      if (other == obj || !HitShown(other) || !IsCrossingClass(other) ||
          ClassIsPath(sketch, other) == 0) {
        return false;
      }
      // The cheap rectangle comparison spares most distant paths the class's own test.
      if (!ShortRect::Overlaps(pickRect, other->screenRect) ||
          !HitsInside(sketch, other, point, pickRect)) {
        return false;
      }
      IntersectionCandidate candidate;
      if (!NearestCrossing(sketch, obj, other, point, &candidate)) return false;
      // The limit is a square around the point, edges included: with a tolerance of 5, a crossing
      // 5 away on both axes passes, and one 5.5 away on a single axis fails.
      if (std::fabs(candidate.point.x - point.x) > tolerance ||
          std::fabs(candidate.point.y - point.y) > tolerance) {
        return false;
      }
      *out = candidate;
      return true;
    });
    if (found != nullptr) return true;
  }
  return false;
}

// Refers to the shared record itself; copy it if it must survive the next ClassifyHit call.
const IntersectionCandidate& LastIntersectionCandidate() {
  return g_lastIntersection;
}

// The owner must pass Eligible as well, so the label of a hidden or undefined object is never hit.
GObj* HitTestLabels(Sketch& sketch, ScreenPoint point, const HitFilter* filter) {
  return WalkAllLayersForFallback(sketch, point, filter, [point, &sketch](GObj* obj) {
    ShortRect label;
    return obj->label.shown != 0 && LabelSvc().GetLabelRect(&sketch, obj, &label) &&
           ShortRect::ContainsPoint(label, point.x, point.y) != 0;
  });
}

GObj* HitTestTickLabels(Sketch& sketch, ScreenPoint point, const HitFilter* filter) {
  const auto tickLabelHit = GetHitTestHooks().tickLabelHit;
  // Without the hook no tick label can be recognised, so the walk is skipped.
  if (tickLabelHit == nullptr) return nullptr;
  return WalkAllLayersForFallback(sketch, point, filter, [&sketch, point, tickLabelHit](GObj* obj) {
    return ClassOf(obj) == ObjectClass::Axis && tickLabelHit(sketch, obj, point);
  });
}

}  // namespace vel
