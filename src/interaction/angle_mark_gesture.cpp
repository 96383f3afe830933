/*
 * Follows the drag that marks an angle, previews the result and cycles the arc count of a finished
 * marker. BeginAngleMarkGesture turns a qualifying press into a heap record and registers the
 * paint overlay embedded in it. Each StepAngleMarkGesture call works out from the pointer the two
 * rays, the direction and whether an angle shows, and the overlay callback draws from that same
 * record. While an angle shows, the first ray's angle is below the second's and their difference
 * is the sweep. FreeAngleMarkGesture must end every gesture, since the overlay points into the
 * record.
 */
#include "interaction/angle_mark_gesture.h"

#include <cmath>
#include <new>

#include "constructions/angle_marker.h"
#include "constructions/point.h"
#include "constructions/style_metrics.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/geometry/hit_test.h"
#include "engine/geometry/intersections.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "interaction/hit_testing.h"
#include "interaction/pointer_state.h"

namespace vel {
namespace {

// The sweep limits of a shown vertex mark and the spread of a wide one.
constexpr double kLargestSweep = 6.2831852971796005;
// A smaller sweep means both sides fell on the same ray, so nothing is shown.
constexpr double kSmallestSweep = 1e-8;
// Applied to each side of the pointer direction, so the widest window spans 1.98 pi and never
// closes into a full turn.
constexpr double kWideSpread = 3.110176727053902;  // 0.99 pi
// Distance from the vertex up to which the pointer picks the single gap it lies in. Over the next
// 120 units the window widens to its full spread.
constexpr double kNearMark = 120.0;
// Colour slot of angle markers.
constexpr int32_t kMarkerColourSlot = 13;
constexpr double kPreviewOpacity = 0.25;
constexpr double kWidePenWidth = 0.5;
constexpr int32_t kShiftFlags = 0x123;
constexpr int32_t kMaxArcs = 4;

GObj* Obj(Sketch& sketch, ObjRef ref) {
  return sketch.At(ref);
}

bool IsShownObject(const GObj* obj) {
  return obj != nullptr && obj->defined != 0 && obj->hidden == 0;
}

bool IsGesturePoint(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

PointD GesturePointPosition(const GObj* point) {
  return PointD{AsPoint(point)->x, AsPoint(point)->y};
}

PointD ToPointD(ScreenPoint p) {
  return PointD{static_cast<double>(p.x), static_cast<double>(p.y)};
}

// The first-arc radius of markers in the current point style.
double CurrentMarkerRadius() {
  return PointMetrics(DocumentSvc().Preferences().defaultPointStyle).markerRadius;
}

// Sign of the turn from the straight's direction to p: -1, 0 or +1.
int32_t SideOfStraight(const LineGeometry& line, PointD p) {
  int32_t o = 0;
  VectorAngleAndProjection(p, PointD{line.x0, line.y0}, PointD{line.x1, line.y1}, nullptr, nullptr,
                           &o, nullptr, nullptr);
  return o;
}

int32_t CountRaysAt(const Sketch& sketch, PointD v, int32_t enough) {
  int32_t n = 0;
  // The callback returns false to stop the walk. With enough = 2 the first ray gives 1 < 2 and
  // continues, the second gives 2 < 2 and ends it, so the result is capped at enough.
  ForEachRayAtVertex(sketch, v, [&](const AngleRay&) { return ++n < enough; });
  return n;
}

// Whether another defined, shown straight meets the object at a point
// where it leaves in at least one direction.
bool CrossedByAnotherStraight(Sketch& sketch, const GObj* obj, const StraightView& pressed) {
  for (GObj* other = sketch.At(sketch.firstObject); other != nullptr;
       other = sketch.At(other->next)) {
    if (other == obj || !IsShownObject(other)) continue;
    StraightView s;
    if (!ReadStraightView(other, &s)) continue;
    PointD at;
    double ta = 0.0;
    double tb = 0.0;
    if (!IntersectLines(pressed.line, s.line, s.kind, pressed.kind, &at, &ta, &tb)) continue;
    AngleRay rays[2];
    if (RayDirectionsOfStraight(other, at, rays) > 0) return true;
  }
  return false;
}

int32_t Sign(double v) {
  return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// Another straight crossed by the pointer: the angle between it and the
// pressed straight on the pointer's side.
bool CrossingRayFilter(Sketch& sketch, GObj* candidate, AngleMarkGesture* g, double t) {
  StraightView pressed;
  StraightView other;
  if (!ReadStraightView(Obj(sketch, g->pressedStraight), &pressed) ||
      !ReadStraightView(candidate, &other)) {
    return false;
  }
  PointD centre;
  double q = 0.0;
  double u = 0.0;
  if (!IntersectLines(pressed.line, other.line, other.kind, pressed.kind, &centre, &q, &u)) {
    return false;
  }
  g->centre = centre;
  // The pointer's parameter t on the candidate is compared with the crossing's u, so the first ray
  // is the arm of the candidate that the pointer is on.
  const int32_t wanted = t - u > 0.0 ? 0 : 1;
  AngleRay rays[2];
  const int32_t n = RayDirectionsOfStraight(candidate, centre, rays);
  bool found = false;
  for (int32_t i = 0; i < n && !found; ++i) {
    if (rays[i].index == wanted) {
      g->firstRay = rays[i];
      found = true;
    }
  }
  if (!found) return false;
  const double theta = std::atan2(pressed.line.dy, pressed.line.dx);
  // If the press lies forward of the crossing, the second ray runs forward along the pressed
  // straight, otherwise backward. The angle thus lies between the arm with the pointer and the arm
  // with the press.
  const bool towardForward = q < g->pressParameter;
  g->secondRay = towardForward ? AngleRay{theta, g->pressedStraight, 0}
                               : AngleRay{Opposite(theta), g->pressedStraight, 1};
  if (g->secondRay.angle < g->firstRay.angle) std::swap(g->firstRay, g->secondRay);
  const double e = g->firstRay.angle;
  const double f = g->secondRay.angle;
  // True when the pointer has crossed the pressed straight on the far side of the vertex from the
  // press. With q = 0.5, a press at 0.3 and a crossing at 0.7, the signs differ, so the drag went
  // round the vertex and the larger angle is wanted.
  const bool crossedBeyond =
      g->sideChanges != 0 && Sign(q - g->pressParameter) != Sign(q - g->crossingParameter);
  const bool far = crossedBeyond ? (f - e <= kPi) : (f - e > kPi);
  const bool k = crossedBeyond == (g->side == 1);
  g->reversed = towardForward == k ? 1 : 0;
  g->exchanged = 0;
  if (far) {
    // Moves to the complementary sweep: 0.2 and 5.0 become 5.0 and 6.48, so 4.8 turns into 1.48.
    // Only the angles change places, while object and index stay with their ray. Exchanged records
    // this and reversed is toggled; drawing cancels the toggle by negating the head, whereas
    // CreateAngleMark reads reversed alone.
    g->firstRay.angle = f;
    g->secondRay.angle = e + kTwoPi;
    g->exchanged = 1;
    g->reversed = g->reversed ? 0 : 1;
  }
  return true;
}

// The pressed straight itself: the straight angle at a point of it that
// lies between the press and the pointer.
bool StraightAngleAt(Sketch& sketch, GObj* straight, AngleMarkGesture* g, double t) {
  // Equal parameters would make the division for r below a division by zero.
  if (t == g->pressParameter) return false;
  StraightView s;
  if (!ReadStraightView(straight, &s)) return false;
  GObj* best = nullptr;
  double bestR = 0.0;
  for (GObj* p = sketch.At(sketch.firstObject); p != nullptr; p = sketch.At(p->next)) {
    if (!IsGesturePoint(p) || !IsShownObject(p) || !IncidentByConstruction(sketch, straight, p))
      continue;
    double m = 0.0;
    if (!LiesOnStraight(s, GesturePointPosition(p), &m)) continue;
    // Position of the point as a fraction of the way from press to pointer. With the press at 0.2
    // and the pointer at 0.8, a point at 0.5 gives 0.5 and qualifies, while one at 0.25 gives 0.08
    // and is too close to the press. Among several, the one nearest the pointer wins.
    const double r = (m - g->pressParameter) / (t - g->pressParameter);
    if (r > 0.1 && r < 0.9 && (best == nullptr || r > bestR)) {
      best = p;
      bestR = r;
    }
  }
  if (best == nullptr) return false;
  const double theta = std::atan2(s.line.dy, s.line.dx);
  g->firstRay = AngleRay{theta, straight->self, 0};
  g->secondRay = AngleRay{theta + kPi, straight->self, 1};
  g->reversed = t < g->pressParameter ? 1 : 0;
  g->exchanged = 0;
  // On side 1 both rays turn by pi, which puts the arc on the other side of the straight, and the
  // sense of the drag is read the opposite way.
  if (g->side == 1) {
    g->firstRay.angle += kPi;
    g->secondRay.angle += kPi;
    g->reversed = t > g->pressParameter ? 1 : 0;
  }
  g->centre = GesturePointPosition(best);
  // Lets CreateAngleMark use this point as the vertex instead of intersecting the straight with
  // itself.
  g->lineVertex = best->self;
  return true;
}

// Accepting a candidate has to leave centre, rays and direction filled in, because StepCrossing
// looks only at whether the hit test returned an object. The pressed straight itself asks for a
// straight angle, any other straight for a crossing.
bool CrossingHitCallback(GObj* candidate, ScreenPoint pointer, void* datum) {
  auto* g = static_cast<AngleMarkGesture*>(datum);
  StraightView s;
  if (g == nullptr || g->overlay.sketch == nullptr || !ReadStraightView(candidate, &s)) {
    return false;
  }
  Sketch& sketch = *g->overlay.sketch;  // the gesture's own
  const double t = ClampToKind(LineParameter(s.line, ToPointD(pointer)), s.kind);
  if (candidate->self != g->pressedStraight) return CrossingRayFilter(sketch, candidate, g, t);
  return StraightAngleAt(sketch, candidate, g, t);
}

void StepVertex(PointerStateMachine& machine, Sketch& sketch, ScreenPoint pointer,
                AngleMarkGesture* g) {
  GObj* vertex = Obj(sketch, g->vertexPoint);
  if (!IsGesturePoint(vertex) || vertex->defined == 0) return;
  const PointD v = GesturePointPosition(vertex);
  g->centre = v;
  const double dx = pointer.x - v.x;
  const double dy = pointer.y - v.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Too close to the vertex the direction is unreliable, so no angle is offered; showing was
  // already cleared by the caller.
  if (d < PointMetrics(vertex->pointStyle).radius + 5.0) return;
  machine.SetCursorKind(kCursorAngleGesture);
  const double a = std::atan2(dy, dx);
  if (d <= kNearMark) {
    g->showing = FindRaysAroundDirection(sketch, v, a, &g->firstRay, &g->secondRay) ? 1 : 0;
  } else {
    // At a distance of 180 the factor is 60 / 120 = 0.5, so the window reaches about 1.56 to each
    // side of the pointer direction. From 240 on it stays at the full spread.
    const double e = std::fmin(1.0, (d - kNearMark) / kNearMark) * kWideSpread;
    double start = a - e;
    double end = a + e;
    // Both ends shift together, so the start lies above -pi and the width is kept. A start of -3.5
    // and an end of 1.5 become about 2.78 and 7.78.
    if (start <= -kPi) {
      start += kTwoPi;
      end += kTwoPi;
    }
    g->wideRadius = 1.5 * CurrentMarkerRadius();
    g->wideStart = start;
    g->wideEnd = end;
    AngleRay ignored;
    // Takes the ray below the window's start and, next, the ray above its end, so the marked angle
    // encloses the whole window and may span several rays.
    const bool low = FindRaysAroundDirection(sketch, v, start, &g->firstRay, &ignored);
    const bool high = FindRaysAroundDirection(sketch, v, end, &ignored, &g->secondRay);
    g->showing = low && high ? 1 : 0;
  }
  if (g->showing) {
    const double s = g->secondRay.angle - g->firstRay.angle;
    if (s > kLargestSweep || s < kSmallestSweep) {
      g->showing = 0;
    } else {
      // The pointer's place within the angle picks the direction. With a sweep of 2.0, a pointer
      // 1.3 past the first ray exceeds 1.2 and reverses it, while one at 1.0 does not.
      g->reversed = g->directed && (a - g->firstRay.angle) > 0.6 * s ? 1 : 0;
      g->exchanged = 0;
    }
  }
}

void StepCrossing(PointerStateMachine& machine, Sketch& sketch, ScreenPoint pointer,
                  AngleMarkGesture* g) {
  // StraightAngleAt may have set this on an earlier step; a stale value would make CreateAngleMark
  // use the wrong vertex.
  g->lineVertex = kNoObject;
  GObj* straight = Obj(sketch, g->pressedStraight);
  StraightView s;
  if (!ReadStraightView(straight, &s)) return;
  const PointD p = ToPointD(pointer);
  if (!g->started) {
    const PointD foot = PointAtParameter(s.line, LineParameter(s.line, p));
    const double distance = std::hypot(p.x - foot.x, p.y - foot.y);
    // The drag must first leave the pressed straight by its pen width plus 10. Once started the
    // gesture stays started, even if the pointer comes back.
    if (distance > LineMetrics(straight->lineWidth).penWidth + 10.0) {
      g->started = 1;
      machine.SetCursorKind(kCursorAngleGesture);
      g->side = SideOfStraight(s.line, p);
      g->lastPointer = pointer;
      g->sideChanges = 0;
    }
  } else {
    const int32_t side = SideOfStraight(s.line, p);
    // A pointer exactly on the straight changes neither the side nor lastPointer. The path tested
    // on the next step then still starts from a position off the straight and really crosses it.
    if (side != 0) {
      if (side != g->side) {
        ++g->sideChanges;
        g->side = side;
        LineGeometry path;
        LineGeometry::Set(ToPointD(g->lastPointer), p, &path);
        PointD at;
        double along = 0.0;
        double unused = 0.0;
        // Both are intersected as full lines, giving the place on the pressed straight where the
        // pointer went over. CrossingRayFilter compares it with the press; if no crossing is
        // found, the press itself stands in.
        g->crossingParameter =
            IntersectLines(s.line, path, kLineKindLine, kLineKindLine, &at, &along, &unused)
                ? along
                : g->pressParameter;
      }
      g->lastPointer = pointer;
    }
  }
  // Not an else branch, so the step that starts the gesture already looks for an angle.
  if (g->started) {
    HitFilter filter;
    filter.genus = ToIndex(Genus::Straight);
    filter.postCheck = &CrossingHitCallback;
    filter.datum = g;
    g->showing =
        HitTestSketch(&sketch, pointer, nullptr, true, nullptr, &filter) != nullptr ? 1 : 0;
  }
}

ShortRect SquareAbout(PointD centre, double radius) {
  const ScreenPoint c = ToScreenPoint(centre);
  // The 10 extra units leave room around the arc: a radius of 20.7 gives 30. The cap before the
  // cast and the clamp below keep the corners within 16-bit range.
  const double half = std::trunc(radius) + 10.0;
  const int32_t h = half > 30000.0 ? 30000 : static_cast<int32_t>(half);
  auto clamp = [](int32_t v) {
    return static_cast<int16_t>(v < -30000 ? -30000 : (v > 30000 ? 30000 : v));
  };
  return ShortRect{clamp(c.x - h), clamp(c.y - h), clamp(c.x + h), clamp(c.y + h)};
}

void SetGestureEmphasis(Sketch& sketch, AngleMarkGesture* g, bool on) {
  GObj* obj = Obj(sketch, g->selectObject);
  // Returning when the state already matches avoids a repaint on every step.
  if (obj == nullptr || g->emphasized == on) return;
  g->emphasized = on;
  if (on) {
    obj->displayFlags |= kDisplayEmphasized;
  } else {
    obj->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
  }
  InvalidateObject(sketch, obj);
}

}  // namespace

// A null press skips the position test and asks only whether the object could start a gesture.
// Kind is written only when 1 is returned.
int32_t QualifyAnglePress(Sketch& sketch, const ScreenPoint* press, GObj* obj, int32_t* kind) {
  if (obj == nullptr) return 0;
  EnsureScreenGeometry(sketch);
  if (press != nullptr && HitTestObjectAt(sketch, *press, obj) == 0) return 0;
  if (IsGesturePoint(obj)) {
    // One ray cannot form an angle, so counting stops at two.
    if (obj->defined == 0 || CountRaysAt(sketch, GesturePointPosition(obj), 2) < 2) return 0;
    if (kind != nullptr) *kind = kAnglePressVertex;
    return 1;
  }
  StraightView s;
  if (ReadStraightView(obj, &s) && CrossedByAnotherStraight(sketch, obj, s)) {
    if (kind != nullptr) *kind = kAnglePressCrossing;
    return 1;
  }
  return 0;
}

int32_t BeginAngleMarkGesture(Sketch& sketch, bool select, GObj* obj, AngleMarkGesture** gesture,
                              ScreenPoint press) {
  if (gesture == nullptr) return 0;
  *gesture = nullptr;
  int32_t kind = 0;
  if (!QualifyAnglePress(sketch, &press, obj, &kind)) return 0;
  auto* g = new (std::nothrow) AngleMarkGesture;
  if (g == nullptr) return 0;
  if (kind == kAnglePressVertex) {
    g->vertexPoint = obj->self;
  } else {
    StraightView s;
    ReadStraightView(obj, &s);
    g->pressedStraight = obj->self;
    // Clamped so that the press stays on the straight's own extent even when the hit lay slightly
    // past an end.
    g->pressParameter = ClampToKind(LineParameter(s.line, ToPointD(press)), s.kind);
    g->pressPoint = PointAtParameter(s.line, g->pressParameter);
    g->crossingParameter = g->pressParameter;
  }
  // Without selection no object is named here, and SetGestureEmphasis then does nothing.
  g->selectObject = select ? obj->self : kNoObject;
  g->directed = kind == kAnglePressCrossing ? 1 : (DefaultMarkerSettings().flags & 1);
  g->radius = CurrentMarkerRadius();
  g->overlay.callback = &DrawAngleMarkGesture;
  g->overlay.sketch = &sketch;
  // From here on the painting code holds a pointer into the record, so it must stay where it is
  // until FreeAngleMarkGesture removes the overlay.
  PushPaintOverlay(&g->overlay);
  *gesture = g;
  return 1;
}

int32_t StepAngleMarkGesture(PointerStateMachine& machine, Sketch& sketch, ScreenPoint pointer,
                             AngleMarkGesture* g) {
  if (g == nullptr) return 0;
  EnsureScreenGeometry(sketch);
  const bool shownBefore = g->showing != 0 || g->wideRadius != 0.0;
  // Saved before the step overwrites it: the old square must be repainted to erase the last
  // preview, the new one to draw the next.
  const ShortRect before = g->extent;
  g->showing = 0;
  if (g->vertexPoint != kNoObject) {
    g->wideRadius = 0.0;
    StepVertex(machine, sketch, pointer, g);
  } else {
    StepCrossing(machine, sketch, pointer, g);
  }
  const bool shownNow = g->showing != 0 || g->wideRadius != 0.0;
  if (shownNow) {
    g->extent = SquareAbout(g->centre, g->wideRadius != 0.0 ? g->wideRadius : g->radius);
  }
  if (shownBefore && !before.IsEmpty()) AddDirtyRect(sketch, before);
  if (shownNow) AddDirtyRect(sketch, g->extent);
  // The pressed object is emphasized only while no angle is shown, so the preview replaces the
  // emphasis.
  SetGestureEmphasis(sketch, g, !shownNow);
  return g->showing;
}

void DrawAngleMarkGesture(PaintOverlay* overlay, const ShortRect& rect, DrawContext* dc) {
  // The overlay is the record's first member.
  auto* g = reinterpret_cast<AngleMarkGesture*>(overlay);
  const AngleArcPainter paint = ProgramModules().Hooks<AngleArcPainterHook>().Get().paint;
  if (g == nullptr || dc == nullptr || paint == nullptr || !g->showing) return;
  if (ShortRect::Overlaps(rect, g->extent) == 0) return;
  int32_t head = 0;
  if (g->directed) {
    // Stays 0 for an undirected mark. Negating for exchanged undoes the toggle made in
    // CrossingRayFilter, so the drawn head keeps its sense.
    head = g->reversed ? 1 : -1;
    if (g->exchanged) head = -head;
  }
  AngleArcRequest arc;
  arc.centre = g->centre;
  arc.headDirection = head;
  arc.penWidth = LineMetrics(DocumentSvc().Preferences().defaultLineWidth).penWidth;
  arc.opacity = kPreviewOpacity;
  if (const Sketch* sketch = g->overlay.sketch) {
    arc.hasColour = true;
    arc.colour = sketch->defaults.colors[kMarkerColourSlot];
  }
  arc.radius = g->radius;
  arc.start = g->firstRay.angle;
  arc.end = g->secondRay.angle;
  paint(dc, arc);
  // Far from the vertex a second, thin arc shows the window being swept, next to the arc between
  // the rays actually found.
  if (g->wideRadius != 0.0) {
    AngleArcRequest wide;
    wide.centre = g->centre;
    wide.penWidth = kWidePenWidth;
    wide.opacity = 1.0;
    wide.radius = g->wideRadius;
    wide.start = g->wideStart;
    wide.end = g->wideEnd;
    paint(dc, wide);
  }
}

void FreeAngleMarkGesture(AngleMarkGesture* g) {
  if (g == nullptr) return;
  // Repaints the last preview area and, below, clears the emphasis while the record still holds
  // the sketch and the object. The overlay has to come off before the delete, or painting would
  // reach freed memory.
  if (g->overlay.sketch != nullptr && !g->extent.IsEmpty()) {
    AddDirtyRect(*g->overlay.sketch, g->extent);
  }
  // The emphasis goes with the gesture, not left behind on the objects of
  // its sketch.
  if (g->overlay.sketch != nullptr) SetGestureEmphasis(*g->overlay.sketch, g, false);
  RemovePaintOverlay(&g->overlay);
  delete g;
}

void CycleAngleMarkCount(Sketch& sketch, GObj* marker, int32_t flags) {
  if (!HasAngleMarkerLayout(marker)) return;
  AngleMarker* m = AsAngleMarker(marker);
  int32_t count = m->arcCount + 1;
  // Counts run 1, 2, 3, 4 and back to 1; a stored count that is out of range also restarts at 1.
  if (count > kMaxArcs || count < 1) count = 1;
  m->arcCount = count;
  // Unless one of these flag bits is set, the new count also becomes the default for later
  // markers. The default flags are passed back unchanged.
  if ((flags & kShiftFlags) == 0) {
    SetDefaultMarkerSettings(count, DefaultMarkerSettings().flags);
  }
  GObj::RecomputeDependents(sketch, marker);
  DocumentSvc().MarkSketchModified(&sketch);
}

}  // namespace vel
