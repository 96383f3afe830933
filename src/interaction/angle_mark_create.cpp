// Making the marker of a finished angle-mark gesture: the vertex (the
// pressed point, or the crossing of the two straights), one point on each
// side of the angle (reused when one lies there, else made), then the
// marker, all appended to one creation list so that a failure cuts the list
// back and leaves nothing behind.
#include <cmath>
#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/point.h"
#include "constructions/style_metrics.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/line_geometry.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "interaction/angle_mark_gesture.h"

namespace vel {
namespace {

// The straight angle limit of the minor/major choice.
constexpr double kMinorLimit = 3.1415926539039596;
// A point counts as lying on the ray only if it is at least about this many sketch units from the
// vertex, measured along the straight's longer axis. This keeps a point that almost coincides with
// the vertex from defining a side.
constexpr double kAlongDominantAxis = 10.0;
// The new point must also pass the 10-unit test above, so the product of this factor and the
// marker radius has to exceed 10. A radius of 20 puts the point 50 units out along the longer
// axis.
constexpr double kNewPointDistance = 2.5;  // in first-arc radii

// Accepts null, so results of ParentAt and of the creation functions can be passed in unchecked.
bool IsMarkPoint(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

PointD MarkPointPosition(const GObj* point) {
  return PointD{AsPoint(point)->x, AsPoint(point)->y};
}

// A row without a descriptor counts as no transformation, and so does a transformKind of 27.
// PolygonVertexPoint relies on this to decide whether parent 0 is a pre-image it can follow.
bool IsTransformationRow(ConstraintRow row) {
  const ConstraintDesc* desc = GetConstraint(row);
  return desc != nullptr && desc->transformKind != 27;
}

// Creation status to creation-list flags.
uint32_t ListFlags(uint16_t status) {
  // Reshown is tested before reused, so a status carrying both bits is recorded as shown and not
  // merely as existing.
  if ((status & kCreateReshown) != 0) return kShownForList;
  if ((status & kCreateReused) != 0) return kExistingObject;
  return kCreatedForList;
}

// Appends a just-made object and evaluates a new one; null when the list
// cannot grow (the object is then disposed of).
GObj* AppendMade(Sketch& sketch, HeapHandle* list, GObj* obj, uint16_t status) {
  // Null passes straight through, so callers can hand over a creation result without testing it
  // first.
  if (obj == nullptr) return nullptr;
  const uint32_t flags = ListFlags(status);
  // Only an object made just now is evaluated here. It has to be, because later steps read its
  // position, as CreateAngleMark does with the vertex and the side points.
  if (flags == kCreatedForList) GObj::Recompute(sketch, obj, nullptr, false);
  if (!AddToCreationList(sketch, list, &obj, flags)) return nullptr;
  return obj;
}

HeapHandle PairBlock(Sketch& sketch, const GObj* a, const GObj* b) {
  HeapHandle h = 0;
  if (!sketch.heap.AppendPointer(&h, static_cast<uint32_t>(a->self)) ||
      !sketch.heap.AppendPointer(&h, static_cast<uint32_t>(b->self))) {
    // The second append can fail after the first has already allocated the block, so the partial
    // block is freed. Callers read a zero handle as failure.
    sketch.heap.Free(&h);
  }
  return h;
}

// An object of the template's row with the template's parents and
// parameters, the given first parent in front.
GObj* CreateWithParent(Sketch& sketch, const GObj* model, GObj* firstParent, bool shown,
                       HeapHandle* list) {
  // At least one parent is required because slot 0 of the copied parent block is overwritten
  // below.
  if (model == nullptr || firstParent == nullptr || ParentCount(sketch, model) < 1) return nullptr;
  HeapHandle parents = 0;
  if (!sketch.heap.CopyBlock(model->parents, &parents) || parents == 0) return nullptr;
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(parents, &count);
  if (items == nullptr || count < 1) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  // Only the first slot changes; the other parents stay those of the model. With model parents {P,
  // C} and first parent Q, the new object is built on {Q, C}, which is the same construction
  // applied to Q. Working on a copy leaves the model itself untouched.
  items[0] = static_cast<uint32_t>(firstParent->self);
  HeapHandle params = 0;
  if (model->params != 0 && !sketch.heap.CopyBlock(model->params, &params)) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(sketch, model->row, parents, shown ? 0 : 1, nullptr, params,
                                       true, false, &status);
  if (obj == nullptr) return nullptr;
  // With shown false the creation call serves as a lookup. A reused result means the object was
  // already in the sketch; anything else was made only by asking, so it is destroyed and null is
  // returned.
  if (!shown && (status & kCreateReused) == 0) {
    GObj::Destroy(sketch, obj, true, true);
    return nullptr;
  }
  return AppendMade(sketch, list, obj, status);
}

// A hidden point is shown for the batch (hidden again when it rolls back).
bool RevealInCreationList(Sketch& sketch, GObj* point, HeapHandle* list) {
  // A visible point gets no list entry, so a rollback does not touch it.
  if (point->hidden == 0) return true;
  GObj::SetHiddenState(sketch, point, 0, false);
  GObj* entry = point;
  return AddToCreationList(sketch, list, &entry, kShownForList) != 0;
}

// Whether one of obj's parents is target or depends on it.
bool DependsOnObject(Sketch& sketch, const GObj* obj, const GObj* target) {
  if (obj == nullptr || target == nullptr) return false;
  std::vector<const GObj*> pending{obj};
  // Raising the pass counter makes every earlier generation mark stale, so no marks need clearing
  // before the walk. Anything else that takes a new stamp during this loop would break it.
  const uint32_t stamp = ++sketch.passCounter;
  while (!pending.empty()) {
    const GObj* at = pending.back();
    pending.pop_back();
    const int32_t n = ParentCount(sketch, at);
    for (int32_t i = 0; i < n; ++i) {
      GObj* parent = ParentAt(sketch, at, i);
      if (parent == nullptr) continue;
      // The target is compared before the stamp check. The stamp then keeps an ancestor shared by
      // several parents from being expanded more than once.
      if (parent == target) return true;
      if (parent->generation == stamp) continue;
      parent->generation = stamp;
      pending.push_back(parent);
    }
  }
  return false;
}

GObj* FindOrCreateVertex(Sketch& sketch, GObj* a, GObj* b, HeapHandle* list, bool searchOnly);

// The polygon's neighbouring vertex along an edge ray.
GObj* PolygonVertexPoint(Sketch& sketch, GObj* polygon, int32_t index, bool reveal,
                         HeapHandle* list, bool searchOnly, int32_t depth) {
  // Index is signed and counts from 1: positive asks for the next vertex along the polygon,
  // negative for the previous one, and 0 is invalid. The depth limit ends the recursion through
  // images of images.
  if (polygon == nullptr || index == 0 || depth > 64) return nullptr;
  if (RowOf(*polygon) == ConstraintRow::Polygon) {
    const int32_t n = ParentCount(sketch, polygon);
    if (n < 1) return nullptr;
    const int32_t k = index > 0 ? index - 1 : -index - 1;
    // Both directions wrap around. With four vertices, index 4 gives k = 3 and neighbour 0, while
    // index -1 gives k = 0 and neighbour 3.
    const int32_t neighbour = index > 0 ? (k + 1) % n : (k + n - 1) % n;
    GObj* vertex = ParentAt(sketch, polygon, neighbour);
    if (!IsMarkPoint(vertex)) return nullptr;
    if (reveal && !RevealInCreationList(sketch, vertex, list)) return nullptr;
    return vertex;
  }
  if (IsTransformationRow(RowOf(*polygon))) {
    // For a transformed polygon the vertex is found on the pre-image and then carried over by the
    // polygon's own construction. Reveal is false here because only the image has to be visible,
    // not the source vertex.
    GObj* source = PolygonVertexPoint(sketch, ParentAt(sketch, polygon, 0), index, false, list,
                                      searchOnly, depth + 1);
    return source != nullptr ? CreateWithParent(sketch, polygon, source, !searchOnly, list)
                             : nullptr;
  }
  return nullptr;
}

// What one side of the angle needs to get its point. The vertex object is skipped as a candidate
// and also serves as the model when an image is made; excluded holds the point already chosen for
// the other side, so the two sides never share one found by the scan.
struct RayPointRequest {
  GObj* vertex = nullptr;
  PointD position;
  GObj* excluded = nullptr;
  AngleRay ray;
  bool searchOnly = false;
};

// Tries three sources in order: a point already on the ray, the image of a point on the pre-image
// straight, and finally a new point on the straight. Polygon edges take their own path, where the
// ray index is a signed edge number; for straights 0 means forward and anything else backward.
GObj* FindOrCreateRayPoint(Sketch& sketch, const RayPointRequest& request, HeapHandle* list,
                           int32_t depth) {
  GObj* owner = sketch.At(request.ray.object);
  if (owner == nullptr || depth > 64) return nullptr;
  if (ClassOf(owner) == ObjectClass::Polygon) {
    return PolygonVertexPoint(sketch, owner, request.ray.index, true, list, request.searchOnly,
                              depth);
  }
  StraightView s;
  if (!ReadStraightView(owner, &s)) return nullptr;
  const LineGeometry& l = s.line;
  const bool forward = request.ray.index == 0;
  const double t0 = LineParameter(l, request.position);
  // The larger component of the direction is used so that the division below stays well
  // conditioned. Testing dx first means the slope of a vertical straight is never consulted.
  const double c = l.dx == 0.0 || std::fabs(l.slope) > 1.0 ? l.dy : l.dx;
  if (c == 0.0) return nullptr;
  const double step = std::fabs(kAlongDominantAxis / c);
  // Threshold parameter for the ray. With dx = 200, slope 0.5 and the vertex at t0 = 0.3, the step
  // is 10 / 200 = 0.05, so a forward ray accepts parameters above 0.35 and a backward ray those up
  // to 0.25.
  const double tr = forward ? t0 + step : t0 - step;
  auto beyond = [&](double m) { return forward ? m > tr : m <= tr; };

  // The best point already lying on the ray.
  GObj* best = nullptr;
  int32_t bestRank[3] = {0, 0, 0};
  double bestDistance = 0.0;
  for (GObj* p = sketch.At(sketch.firstObject); p != nullptr; p = sketch.At(p->next)) {
    if (!IsMarkPoint(p) || p->defined == 0 || p == request.vertex || p == request.excluded) {
      continue;
    }
    const PointD at = MarkPointPosition(p);
    double m = 0.0;
    if (!LiesOnStraight(s, at, &m) || !beyond(m)) continue;
    // Ranks are compared left to right and the first difference decides. A hidden point
    // constructed on the straight {1, 0, 0} therefore beats a visible, labelled point that merely
    // happens to lie there {0, 1, 1}.
    const int32_t rank[3] = {IncidentByConstruction(sketch, owner, p) ? 1 : 0,
                             p->hidden == 0 ? 1 : 0, LabelSvc().IsLabelShown(&sketch, p) ? 1 : 0};
    const double distance = std::fabs(m - tr);
    bool better = best == nullptr;
    bool decided = better;
    for (int32_t i = 0; i < 3 && !decided; ++i) {
      if (rank[i] != bestRank[i]) {
        better = rank[i] > bestRank[i];
        decided = true;
      }
    }
    // With equal ranks the point nearer the threshold wins: at tr = 0.35 a point at 0.4 replaces
    // one at 0.6. The exception is a point built from the current best, which leaves the earlier
    // object in place.
    if (!decided) better = distance < bestDistance && !DependsOnObject(sketch, p, best);
    if (better) {
      best = p;
      bestDistance = distance;
      for (int32_t i = 0; i < 3; ++i) bestRank[i] = rank[i];
    }
  }
  if (best != nullptr) {
    // A search changes nothing (the image made from it is what shows);
    // otherwise a hidden point is shown for the batch.
    if (best->hidden == 0 || request.searchOnly) return best;
    // If the hidden point cannot be entered in the list, control falls through to the image and
    // new-point attempts.
    if (RevealInCreationList(sketch, best, list)) return best;
  }

  // An image of a point on the pre-image of the straight.
  GObj* vertex = request.vertex;
  // When straight and vertex share a construction, the search moves to their first parents, and
  // the point found there is transformed the same way as the vertex.
  if (vertex != nullptr && GObj::SameConstruction(sketch, owner, vertex)) {
    GObj* sourceStraight = ParentAt(sketch, owner, 0);
    GObj* sourceVertex = ParentAt(sketch, vertex, 0);
    StraightView source;
    if (IsMarkPoint(sourceVertex) && ReadStraightView(sourceStraight, &source)) {
      RayPointRequest inner;
      inner.vertex = sourceVertex;
      inner.position = MarkPointPosition(sourceVertex);
      const double theta = std::atan2(source.line.dy, source.line.dx);
      // The index is carried over unchanged, so forward on the image is taken as forward on the
      // source. The search itself reads only the object and the index; the angle just completes
      // the record.
      inner.ray =
          AngleRay{forward ? theta : Opposite(theta), sourceStraight->self, request.ray.index};
      // The inner call may only find points. Without this it could add a new point to the
      // pre-image straight when one on the straight itself is what is wanted.
      inner.searchOnly = true;
      GObj* found = FindOrCreateRayPoint(sketch, inner, list, depth + 1);
      if (found != nullptr)
        return CreateWithParent(sketch, vertex, found, !request.searchOnly, list);
    }
  }

  if (request.searchOnly) return nullptr;
  const double distance = kNewPointDistance *
                          PointMetrics(DocumentSvc().Preferences().defaultPointStyle).markerRadius /
                          std::fabs(c);
  // With a marker radius of 20, c = 200 and t0 = 0.3, the distance is 0.25 and t becomes 0.55.
  // Clamping can pull t back toward the vertex near the end of a straight, so the threshold is
  // tested again and null returned if it is no longer met.
  const double t = ClampToKind(forward ? t0 + distance : t0 - distance, s.kind);
  if (!beyond(t)) return nullptr;
  HeapHandle parents = 0;
  if (!sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(owner->self))) return nullptr;
  HeapHandle params = 0;
  if (!sketch.heap.AllocCounted(2, &params, 2) || params == 0) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint32_t count = 0;
  StoreParameterDouble(sketch.heap.GetBlockData(params, &count), t);
  uint16_t status = 0;
  GObj* point = CreateObjectWithDefaults(sketch, ConstraintRow::PointOnPath, parents, 0, nullptr,
                                         params, true, false, &status);
  return AppendMade(sketch, list, point, status);
}

GObj* FindOrCreateVertex(Sketch& sketch, GObj* a, GObj* b, HeapHandle* list, bool searchOnly) {
  if (a == nullptr || b == nullptr) return nullptr;
  // For two images under one construction, the vertex is preferably the image of the pre-images'
  // crossing. That crossing is only searched for, so it must already exist; otherwise, or if the
  // image cannot be made, the straights are intersected directly.
  if (GObj::SameConstruction(sketch, a, b)) {
    GObj* source =
        FindOrCreateVertex(sketch, ParentAt(sketch, a, 0), ParentAt(sketch, b, 0), list, true);
    if (source != nullptr) {
      GObj* image = CreateWithParent(sketch, a, source, !searchOnly, list);
      if (image != nullptr) return image;
    }
  }
  HeapHandle parents = PairBlock(sketch, a, b);
  if (parents == 0) return nullptr;
  uint16_t status = 0;
  GObj* vertex = CreateObjectWithDefaults(sketch, ConstraintRow::IntersectStraights, parents,
                                          searchOnly ? 1 : 0, nullptr, 0, true, false, &status);
  if (vertex == nullptr) return nullptr;
  // As in CreateWithParent, an intersection that was not there before is destroyed again, so a
  // search leaves no new object behind.
  if (searchOnly && (status & kCreateReused) == 0) {
    GObj::Destroy(sketch, vertex, true, true);
    return nullptr;
  }
  return AppendMade(sketch, list, vertex, status);
}

}  // namespace

// Takes ownership of the gesture: each path with a non-null g frees it, whether a marker results
// or not, so the caller must not use g afterwards. Returns 1 with the marker appended to the list,
// or 0 with the list cut back to its length on entry.
int32_t CreateAngleMark(Sketch& sketch, AngleMarkGesture* g, HeapHandle* list, GObj** marker) {
  if (marker != nullptr) *marker = nullptr;
  if (g == nullptr) return 0;
  if (list == nullptr) {
    FreeAngleMarkGesture(g);
    return 0;
  }
  const int32_t start = CreationListCount(sketch, *list);
  // Copied now because both values are still needed after the gesture has been freed.
  const int32_t reversed = g->reversed;
  const bool crossing = g->pressedStraight != kNoObject;
  if (!g->showing) {
    FreeAngleMarkGesture(g);
    return 0;
  }
  // A pressed point or the point of a straight angle is used as it is. Only a crossing gesture
  // without such a point goes on to intersect the two straights.
  GObj* vertex = sketch.At(g->vertexPoint != kNoObject ? g->vertexPoint : g->lineVertex);
  if (vertex == nullptr) {
    vertex = FindOrCreateVertex(sketch, sketch.At(g->firstRay.object),
                                sketch.At(g->secondRay.object), list, false);
  }
  GObj* firstPoint = nullptr;
  GObj* secondPoint = nullptr;
  if (vertex != nullptr) {
    RayPointRequest request;
    request.vertex = vertex;
    request.position = g->centre;
    request.ray = g->firstRay;
    firstPoint = FindOrCreateRayPoint(sketch, request, list, 0);
    if (firstPoint != nullptr) {
      // Matters above all for a straight angle, where both rays lie on the same straight.
      request.excluded = firstPoint;
      request.ray = g->secondRay;
      secondPoint = FindOrCreateRayPoint(sketch, request, list, 0);
    }
  }
  int32_t o = 0;
  if (secondPoint != nullptr) {
    const bool found = VectorAngleAndProjection(
        MarkPointPosition(secondPoint), MarkPointPosition(vertex), MarkPointPosition(firstPoint),
        nullptr, nullptr, &o, nullptr, nullptr);
    // Any angle that is not exactly straight becomes minor or major by the sweep shown in the
    // gesture: rays at 0.5 and 2.0 give 1 (minor), rays at 0.5 and 5.0 give -1 (major). Only a
    // straight angle keeps 0 and gets a directional row below.
    if (!found || o != 0) o = g->secondRay.angle - g->firstRay.angle <= kMinorLimit ? 1 : -1;
  }
  // The order of the side points carries the marker's direction. In the usual case reversed 0
  // swaps them, giving second, vertex, first; for a straight angle on side 1 the rule is inverted.
  const bool flip = g->lineVertex != kNoObject && g->side == 1 ? reversed == 1 : reversed == 0;
  if (flip) std::swap(firstPoint, secondPoint);
  FreeAngleMarkGesture(g);
  if (vertex == nullptr || firstPoint == nullptr || secondPoint == nullptr) {
    TruncateCreationList(sketch, start, list);
    return 0;
  }

  HeapHandle parents = 0;
  const bool blocked =
      !sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(firstPoint->self)) ||
      !sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(vertex->self)) ||
      !sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(secondPoint->self));
  if (blocked) {
    sketch.heap.Free(&parents);
    TruncateCreationList(sketch, start, list);
    return 0;
  }
  const int32_t row = o == 1    ? ToIndex(ConstraintRow::MarkMinorAngle)
                      : o == -1 ? ToIndex(ConstraintRow::MarkMajorAngle)
                                : (reversed == 0 ? ToIndex(ConstraintRow::MarkAngleCcw)
                                                 : ToIndex(ConstraintRow::MarkAngleCw));
  const AngleMarkerSettings defaults = DefaultMarkerSettings();
  // The marker is created from the default settings, so the direction flag is set in them just for
  // this call. It matches the gesture, which treats a crossing as directed whatever the defaults
  // say. The old settings return before the result is tested, so a failure restores them too.
  if (crossing) SetDefaultMarkerSettings(defaults.arcCount, defaults.flags | 1);
  uint16_t status = 0;
  GObj* made = CreateObjectWithDefaults(sketch, row, parents, 0, nullptr, 0, true, false, &status);
  if (crossing) SetDefaultMarkerSettings(defaults.arcCount, defaults.flags);
  made = AppendMade(sketch, list, made, status);
  if (made == nullptr) {
    TruncateCreationList(sketch, start, list);
    return 0;
  }
  if (marker != nullptr) *marker = made;
  return 1;
}

namespace {

// The side of a straight an angle at V runs along: toward the body of a
// segment (its far end from V), forward along rays and lines.
bool SideRayAt(GObj* straight, PointD v, AngleRay* out) {
  StraightView s;
  if (!ReadStraightView(straight, &s)) return false;
  AngleRay rays[2];
  const int32_t n = RayDirectionsOfStraight(straight, v, rays);
  if (n <= 0) return false;
  int32_t wanted = 0;
  // With the vertex at parameter 0.2 the longer part lies forward, so 0 is wanted; at 0.8 it lies
  // backward, so 1 is wanted.
  if (s.kind == 14 && LineParameter(s.line, v) >= 0.5) wanted = 1;
  *out = rays[0];
  // If the straight has no ray in the wanted direction at this point, the first available one
  // stands.
  for (int32_t i = 0; i < n; ++i) {
    if (rays[i].index == wanted) *out = rays[i];
  }
  return true;
}

}  // namespace

// Finds or makes the three points of an angle without making a marker. The output pointers must
// not be null; they are cleared first and filled only on success, so after a 0 they hold null and
// the list is back at its earlier length.
int32_t FindOrCreateAngleOfStraights(Sketch& sketch, GObj* a, GObj* b, HeapHandle* list,
                                     GObj** first, GObj** vertex, GObj** second) {
  *first = *vertex = *second = nullptr;
  if (a == nullptr || b == nullptr || a == b || list == nullptr) {
    return 0;
  }
  const int32_t start = CreationListCount(sketch, *list);
  GObj* v = FindOrCreateVertex(sketch, a, b, list, false);
  AngleRay rayA;
  AngleRay rayB;
  GObj* pointA = nullptr;
  GObj* pointB = nullptr;
  // The intersection object can exist without being defined, for instance when the straights do
  // not meet. It then has no usable position, and the cut below takes it off the list again.
  if (IsMarkPoint(v) && v->defined != 0 && SideRayAt(a, MarkPointPosition(v), &rayA) &&
      SideRayAt(b, MarkPointPosition(v), &rayB)) {
    RayPointRequest request;
    request.vertex = v;
    request.position = MarkPointPosition(v);
    request.ray = rayA;
    pointA = FindOrCreateRayPoint(sketch, request, list, 0);
    if (pointA != nullptr) {
      request.excluded = pointA;
      request.ray = rayB;
      pointB = FindOrCreateRayPoint(sketch, request, list, 0);
    }
  }
  if (pointA == nullptr || pointB == nullptr) {
    TruncateCreationList(sketch, start, list);
    return 0;
  }
  *first = pointA;
  *vertex = v;
  *second = pointB;
  return 1;
}

}  // namespace vel
