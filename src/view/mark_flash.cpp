/*
 * Runs a short animation over a sketch to point out a group of objects with rings, lines, arcs or
 * boxes. ShowMarkFeedback fills the one shared g_flash and links its overlay; frame ticks then
 * call NextFrame, which measures the objects again, stores the shapes in g_flash and asks for a
 * repaint, and PaintFlash draws from them. The flash ends after its last frame, or early when one
 * of its objects goes or its sketch is destroyed. InstallMarkFlash connects the hook and the
 * ticker that drive all this.
 */
#include "view/mark_flash.h"

#include <QPoint>
#include <cmath>

#include "constructions/angle_marker.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/geometry/line_geometry.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "render/device_context.h"
#include "render/paint_resource.h"
#include "render/render_context.h"
#include "view/overlay_drawing.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// A flash of 10 frames lasts about half a second, counting the first, which ShowMarkFeedback shows
// at once.
constexpr int64_t kFrameMilliseconds = 50;
// Slightly above pi, so a straight angle, whose arms differ by pi, is left as it is by the tests
// in SetUpAngle.
constexpr double kPi = 3.1415926535898;

// A segment of a shape: (x1, y1) to (x2, y2).
struct Segment {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
};

struct Flash {
  PaintOverlay overlay;  // linked while the flash runs
  int32_t kind = 0;
  int32_t frames = 10;
  int32_t peak = 5;
  int32_t frame = 0;
  ShortRect extent = ShortRect::Empty();
  // Borrowed pointers: OnObjectGone stops the flash when one of them goes. Entries from count on
  // stay null.
  GObj* objects[3] = {};
  int32_t count = 0;
  ShortRect ringA = ShortRect::Empty();
  ShortRect ringB = ShortRect::Empty();
  Segment segA;
  Segment segB;
  int32_t radius = 0;
  double start = 0.0;
  double end = 0.0;
  bool valid = false;
  TimeValue due = 0;
};

Flash g_flash;

// The overlay's sketch doubles as the running flag: ShowMarkFeedback sets it and Drop clears it
// with the rest.
bool Running() {
  return g_flash.overlay.sketch != nullptr;
}

int16_t Clamp(double v) {
  // Rounds halves up, 2.5 to 3 and -2.5 to -2, then limits the result so that the cast to int16_t
  // fits.
  const double r = std::floor(v + 0.5);
  return static_cast<int16_t>(r < -30000.0 ? -30000.0 : (r > 30000.0 ? 30000.0 : r));
}

ShortRect Grown(const ShortRect& r, int32_t by) {
  return ShortRect::FromEdges(r.left - by, r.top - by, r.right + by, r.bottom + by);
}

QPoint PointOf(const GObj* obj) {
  const Point* p = AsPoint(obj);
  return QPoint(Clamp(p->x), Clamp(p->y));
}

bool IsPointObject(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

bool Shown(const GObj* obj) {
  return obj != nullptr && obj->defined != 0 && obj->hidden == 0 && GObj::IsLinked(obj);
}

// The group's objects a kind shows.
int32_t ObjectsOfKind(int32_t kind) {
  switch (kind) {
    case kSlotVectorStart:
    case kSlotNumerator:
      return 2;
    case kSlotArmA:
    case kSlotRatioA:
      return 3;
    default:
      return 1;
  }
}

bool IsRingKind(int32_t kind) {
  return kind == kSlotCentre || kind == kSlotAngleValue || kind == kSlotRatioValue ||
         kind == kSlotDistance || kind == kSlotDistanceVertical;
}

bool IsArcKind(int32_t kind) {
  return kind == kSlotArmA || kind == kSlotAngleMarker;
}

bool Shows(int32_t kind) {
  return IsRingKind(kind) || IsArcKind(kind) || kind == kSlotMirror || kind == kSlotVectorStart ||
         kind == kSlotNumerator || kind == kSlotRatioA || kind == kSlotCoordSystem;
}

// The angle of the three points: vertex the second; the radius from the
// distance to the third point (else the first), 25 to 225 pixels.
void SetUpAngle(Flash* f) {
  f->valid = false;
  if (!IsPointObject(f->objects[0]) || !IsPointObject(f->objects[1]) ||
      !IsPointObject(f->objects[2])) {
    return;
  }
  const Point* first = AsPoint(f->objects[0]);
  const Point* vertex = AsPoint(f->objects[1]);
  const Point* third = AsPoint(f->objects[2]);
  auto squared = [vertex](const Point* p) {
    const double dx = std::trunc(p->x - vertex->x);
    const double dy = std::trunc(p->y - vertex->y);
    return dx * dx + dy * dy;
  };
  double d = squared(third);
  // Compared as squares: 625 is 25 squared, 50625 is 225 squared. With the third point 10 pixels
  // away (100) the first decides: at 100 pixels the radius is 100, at 300 pixels the limit gives
  // 225.
  if (d < 625.0 || d > 50625.0) d = std::fmin(50625.0, std::fmax(625.0, squared(first)));
  f->radius = static_cast<int32_t>(std::sqrt(d));
  const double ax = third->x - vertex->x;
  const double ay = third->y - vertex->y;
  const double bx = first->x - vertex->x;
  const double by = first->y - vertex->y;
  if ((ax == 0.0 && ay == 0.0) || (bx == 0.0 && by == 0.0)) return;
  f->start = std::atan2(ay, ax);
  f->end = std::atan2(by, bx);
  // The arc sweeps the angle itself, never its outside.
  if (f->end - f->start > kPi) f->end -= 2.0 * kPi;
  if (f->start - f->end > kPi) f->end += 2.0 * kPi;
  f->valid = true;
}

// The arc of the angle marker of slot 13: out to its outermost mark, from
// the side it starts at through its sweep.
void SetUpMarkerArc(Flash* f) {
  const GObj* obj = f->objects[0];
  f->valid = false;
  if (obj == nullptr || ClassOf(obj) != ObjectClass::AngleMarker) return;
  const AngleMarker* m = AsAngleMarker(obj);
  f->radius = static_cast<int32_t>(AngleMarker::OuterRadius(obj));
  f->start = m->sweep >= 0.0 ? m->startAngle : m->endAngle;
  f->end = f->start + m->sweep;
  f->valid = true;
}

// The point the arc kinds turn about: the three-point angle's vertex
// (kSlotArmA) or the marker's vertex point (kSlotAngleMarker); null when
// there is none.
GObj* ArcVertex(const Sketch& sketch, const Flash& f) {
  if (f.kind == kSlotArmA) return f.objects[1];
  return AngleMarker::Vertex(sketch, f.objects[0]);
}

// The points a third and two thirds along the part of a path that the
// sketch's view shows (a segment: along the segment). False without a
// view or a path.
bool PathThirds(Sketch& sketch, GObj* obj, QPoint* a, QPoint* b) {
  const PathClass* path = PathClassOf(obj);
  if (sketch.visibleRect.IsEmpty() || path == nullptr || path->ParameterRange == nullptr ||
      path->PointAtParameter == nullptr) {
    return false;
  }
  double low = 0.0;
  double high = 0.0;
  path->ParameterRange(sketch, obj, &sketch.visibleRect, &low, &high);
  if (!std::isfinite(low) || !std::isfinite(high)) return false;
  QPoint* out[2] = {a, b};
  // The parameter range is divided, not the length: 0 to 6 gives 2 and 4. The first point may
  // already be written when the second fails, so use both only on true.
  for (int32_t i = 1; i <= 2; ++i) {
    PointD p;
    int32_t defined = 0;
    path->PointAtParameter(sketch, obj, low + (high - low) * i / 3.0, &p, &defined);
    if (defined == 0) return false;
    *out[i - 1] = QPoint(Clamp(p.x), Clamp(p.y));
  }
  return true;
}

// Where the origin of a coordinate system is on screen, with a unit each way.
ShortRect OriginExtent(const GObj* obj) {
  if (obj == nullptr || !IsCoordSystem(obj)) return ShortRect::Empty();
  const CoordSystem* system = AsCoordSystem(obj);
  // Units may be negative, so their sizes are taken: origin (200, 100) with units 40 and -40 gives
  // 160 to 240 across and 60 to 140 down.
  const double hx = std::fabs(system->unitX);
  const double hy = std::fabs(system->unitY);
  if (!std::isfinite(hx) || !std::isfinite(hy)) return ShortRect::Empty();
  const PointD o = system->origin;
  return ShortRect::FromEdges(Clamp(o.x - hx), Clamp(o.y - hy), Clamp(o.x + hx), Clamp(o.y + hy));
}

bool StraightSegment(const GObj* obj, Segment* out) {
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  if (GObj::GetLineGeometry(obj, &line, &kind, &chord) == 0) return false;
  *out = Segment{Clamp(line.x0), Clamp(line.y0), Clamp(line.x1), Clamp(line.y1)};
  return true;
}

ShortRect UnionOfObjects(const Flash& f, int32_t n) {
  ShortRect all = ShortRect::Empty();
  for (int32_t i = 0; i < n; ++i) UnionRect(&all, f.objects[i]->screenRect);
  return all;
}

// The area of the current frame in the flashed sketch, with the shapes it
// draws.
ShortRect FrameExtent(Sketch& sketch, Flash* f) {
  // Worked out anew for each frame, so the shapes follow objects that move meanwhile. A hidden or
  // undefined object empties the area, and PaintFlash then draws nothing while the frames go on
  // counting.
  const int32_t n = ObjectsOfKind(f->kind);
  if (f->count < n) return ShortRect::Empty();
  for (int32_t i = 0; i < n; ++i) {
    if (!Shown(f->objects[i])) return ShortRect::Empty();
  }
  EnsureScreenGeometry(sketch);
  const int32_t k = f->kind;
  if (IsRingKind(k)) {
    f->ringA = f->objects[0]->screenRect;
    return Grown(f->ringA, 4 * f->peak);
  }
  switch (k) {
    case kSlotMirror: {
      QPoint a;
      QPoint b;
      if (!PathThirds(sketch, f->objects[0], &a, &b)) return ShortRect::Empty();
      f->ringA = ShortRect::FromEdges(a.x(), a.y(), a.x(), a.y());
      f->ringB = ShortRect::FromEdges(b.x(), b.y(), b.x(), b.y());
      ShortRect extent = f->ringA;
      UnionRect(&extent, f->ringB);
      return Grown(extent, 4 * f->peak);
    }
    case kSlotVectorStart: {
      if (!IsPointObject(f->objects[0]) || !IsPointObject(f->objects[1])) {
        return ShortRect::Empty();
      }
      const QPoint p1 = PointOf(f->objects[0]);
      const QPoint p2 = PointOf(f->objects[1]);
      // With 10 frames this is 19, for 10 dashes and 9 gaps. Points at x 0 and x 190 give s.x =
      // -10, and segA and segB lie just outside the two; the copies drawn at 1/11 to 10/11 of the
      // way run from 172..182 down to 9..19, all between the points.
      const int32_t steps = 2 * f->frames - 1;
      const QPoint s((p1.x() - p2.x()) / steps, (p1.y() - p2.y()) / steps);
      f->segA = Segment{p2.x(), p2.y(), p2.x() - s.x(), p2.y() - s.y()};
      f->segB = Segment{p1.x() + s.x(), p1.y() + s.y(), p1.x(), p1.y()};
      return Grown(UnionOfObjects(*f, 2), 4);
    }
    case kSlotNumerator:
      if (!StraightSegment(f->objects[0], &f->segA) || !StraightSegment(f->objects[1], &f->segB)) {
        return ShortRect::Empty();
      }
      return Grown(UnionOfObjects(*f, 2), 4);
    case kSlotRatioA: {
      for (int32_t i = 0; i < 3; ++i) {
        if (!IsPointObject(f->objects[i])) return ShortRect::Empty();
      }
      const QPoint a = PointOf(f->objects[0]);
      const QPoint b = PointOf(f->objects[1]);
      const QPoint c = PointOf(f->objects[2]);
      // Both segments end at the third point, so the copies swing about it from the second point
      // to the first.
      f->segA = Segment{b.x(), b.y(), c.x(), c.y()};
      f->segB = Segment{a.x(), a.y(), c.x(), c.y()};
      return Grown(UnionOfObjects(*f, 3), 4);
    }
    case kSlotArmA:
    case kSlotAngleMarker: {
      if (k == kSlotArmA) {
        SetUpAngle(f);
      } else {
        SetUpMarkerArc(f);
      }
      if (!f->valid) return ShortRect::Empty();
      const GObj* vertex = ArcVertex(sketch, *f);
      if (vertex == nullptr) return sketch.visibleRect;
      // Out to the arc and the half width of its 4-pixel dashes.
      return Grown(vertex->screenRect, f->radius + 4);
    }
    case kSlotCoordSystem:
      return OriginExtent(f->objects[0]);
    default:
      return ShortRect::Empty();
  }
}

// The band of interpolated copies a frame shows.
void CopyBand(const Flash& f, int32_t* first, int32_t* last) {
  // The band grows from the starting side, then lets go from that same side. With 10 frames and
  // peak 5, frame 1 shows copy 1, frame 5 copies 1 to 9, frame 6 copies 1 to 10 and frame 10
  // copies 9 and 10.
  if (f.frame <= f.peak) {
    *first = 1;
    *last = 2 * f.frame - 1;
  } else {
    *first = 2 * (f.frame - f.peak) - 1;
    *last = f.frames;
  }
}

void PaintFlash(PaintOverlay* overlay, const ShortRect& /*rect*/, DrawContext* draw) {
  const Flash& f = g_flash;
  if (overlay != &f.overlay || f.extent.IsEmpty() || f.frame < 1) return;
  auto* context = static_cast<RenderContext*>(draw);
  HdcModeGuard guard(context);
  DeviceContext* dc = context->hdc;
  if (dc == nullptr) return;
  // Both ways out below restore this state, so the pen, brush and drawing mode chosen here do not
  // carry over to later painting.
  const int32_t saved = dc->SaveDC();
  const int32_t c = MarkFlashRings(f.frame, f.frames, f.peak);
  const int32_t k = f.kind;
  if (IsRingKind(k) || k == kSlotMirror) {
    dc->SelectObject(StockBlackPen());
    dc->SelectObject(StockNullBrush());
    DrawXorRings(f.ringA, context, c, k == kSlotCentre);
    if (k == kSlotMirror) DrawXorRings(f.ringB, context, c, false);
    dc->RestoreDC(saved);
    return;
  }
  dc->SetROP2(kRop2Not);
  dc->SelectObject(MakeSolidPen(4, Rgb(0, 0, 0)));
  dc->SelectObject(StockNullBrush());
  int32_t first = 0;
  int32_t last = 0;
  CopyBand(f, &first, &last);
  // One more than the highest copy number: with 10 frames the copies sit at 1/11 to 10/11, so
  // neither end position is drawn. A double, to keep j / steps from dividing as integers.
  const double steps = f.frames + 1;
  if (k == kSlotVectorStart || k == kSlotNumerator || k == kSlotRatioA) {
    auto lerp = [](int32_t a, int32_t b, double t) {
      return a + static_cast<int32_t>(std::trunc(t * (b - a)));
    };
    for (int32_t j = first; j <= last; ++j) {
      const double t = j / steps;
      const QPoint line[2] = {QPoint(lerp(f.segA.x1, f.segB.x1, t), lerp(f.segA.y1, f.segB.y1, t)),
                              QPoint(lerp(f.segA.x2, f.segB.x2, t), lerp(f.segA.y2, f.segB.y2, t))};
      dc->Polyline(line, 2);
    }
  } else if (IsArcKind(k) && f.valid && overlay->sketch != nullptr &&
             IsPointObject(ArcVertex(*overlay->sketch, f))) {
    const QPoint v = PointOf(ArcVertex(*overlay->sketch, f));
    for (int32_t j = first; j <= last; ++j) {
      const double theta = f.start + j / steps * (f.end - f.start);
      const double ux = std::cos(theta);
      const double uy = std::sin(theta);
      // Counts inwards from the arc. The dashes reach 24 pixels in, and the least radius of 25
      // from SetUpAngle keeps them short of the vertex.
      auto at = [&](double back) {
        return QPoint(Clamp(v.x() + (f.radius - back) * ux), Clamp(v.y() + (f.radius - back) * uy));
      };
      const QPoint outer[2] = {at(0.0), at(8.0)};
      const QPoint inner[2] = {at(16.0), at(24.0)};
      dc->Polyline(outer, 2);
      dc->Polyline(inner, 2);
    }
  } else if (k == kSlotCoordSystem) {
    const int32_t cx = (f.extent.left + f.extent.right) / 2;
    const int32_t cy = (f.extent.top + f.extent.bottom) / 2;
    // Keeps 2 pixels, half the pen's width, inside the area. An extent 80 pixels wide and peak 5
    // give 38 / 5 = 7.6 a step, so box(3) has half width 22.
    const double sx = static_cast<double>(cx - f.extent.left - 2) / f.peak;
    const double sy = static_cast<double>(cy - f.extent.top - 2) / f.peak;
    auto box = [&](int32_t n) {
      const int32_t hx = static_cast<int32_t>(std::trunc(sx * n));
      const int32_t hy = static_cast<int32_t>(std::trunc(sy * n));
      dc->Rectangle(ShortRect::FromEdges(cx - hx, cy - hy, cx + hx, cy + hy));
    };
    if (c > 1) box(c - 1);
    box(c);
  }
  dc->RestoreDC(saved);
}

// Repaints an area of the flash's sketch at once.
void Repaint(Sketch* sketch, const ShortRect& area) {
  if (sketch == nullptr || area.IsEmpty()) return;
  AddDirtyRect(*sketch, area);
  RequestViewUpdate(sketch, true);
}

// The next frame replaces the last one: one repaint covers both areas.
void NextFrame() {
  // The old area is kept before FrameExtent replaces it, so that the repaint also wipes the last
  // frame's shapes. Frame and extent are set before Repaint because PaintFlash reads them.
  ShortRect area = g_flash.extent;
  ++g_flash.frame;
  g_flash.extent = FrameExtent(*g_flash.overlay.sketch, &g_flash);
  UnionRect(&area, g_flash.extent);
  Repaint(g_flash.overlay.sketch, area);
  // Counted from the last due time, not from now: if the tick due at 50 ms comes at 130, the next
  // frame is due at 100 and follows on the very next tick.
  TimeAddMilliseconds(&g_flash.due, kFrameMilliseconds);
}

void Drop() {
  // Unlinked before the reset, which would overwrite the overlay while it is still linked. No
  // repaint is asked for here; StopMarkFlash does that.
  RemovePaintOverlay(&g_flash.overlay);
  g_flash = Flash{};
}

class FlashTicker : public FrameTickSubscriber,
                    public ObjectGoneSubscriber,
                    public SketchNoticeSubscriber {
 public:
  int32_t OnFrameTick(Sketch* sketch) override {
    if (!Running() || sketch != g_flash.overlay.sketch) return 0;
    // Tested before the end of the flash, so the last frame gets its full time too. The result is
    // 1 while this sketch's flash still needs ticks.
    if (!TimeReached(g_flash.due)) return 1;
    if (g_flash.frame >= g_flash.frames) {
      StopMarkFlash();
      return 0;
    }
    NextFrame();
    return 1;
  }
  void OnObjectGone(Sketch& /*sketch*/, GObj* obj) override {
    if (!Running()) return;
    for (GObj*& o : g_flash.objects) {
      // Stopping resets the objects to null, so the rest of the loop finds no further match;
      // g_flash itself stays in place, which keeps the loop valid.
      if (o == obj) StopMarkFlash();
    }
  }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    // Drop and not StopMarkFlash: a sketch being destroyed must not be asked to repaint.
    if (Running() && sketch == g_flash.overlay.sketch && notice == SketchNotice::kDestroying) {
      Drop();
    }
  }
};

FlashTicker g_ticker;

void ShowMarkFeedbackHook(Sketch& sketch, int32_t slot, GObj* const* objects, int32_t count) {
  ShowMarkFeedback(&sketch, slot, objects, count);
}

}  // namespace

void ShowMarkFeedback(Sketch* sketch, int32_t slot, GObj* const* objects, int32_t count) {
  if (sketch == nullptr || objects == nullptr || count <= 0 || !Shows(slot)) return;
  // Unlinks the old overlay and wipes its shapes; the reset on the next line would otherwise
  // overwrite a linked overlay.
  if (Running()) StopMarkFlash();
  g_flash = Flash{};
  g_flash.kind = slot;
  g_flash.frames = MarkFlashFrames(slot);
  g_flash.peak = MarkFlashPeak(slot);
  g_flash.count = count < 3 ? count : 3;
  for (int32_t i = 0; i < g_flash.count; ++i) g_flash.objects[i] = objects[i];
  g_flash.overlay.callback = &PaintFlash;
  g_flash.overlay.sketch = sketch;
  PushPaintOverlay(&g_flash.overlay);
  GetTimeNow(&g_flash.due);
  NextFrame();
  SketchStartFrameTimer(sketch);
}

bool MarkFlashRunning() {
  return Running();
}

Sketch* MarkFlashSketch() {
  return g_flash.overlay.sketch;
}

int32_t MarkFlashFrame() {
  return g_flash.frame;
}

ShortRect MarkFlashArea() {
  return g_flash.extent;
}

void StopMarkFlash() {
  if (!Running()) return;
  // Copied out because Drop clears both. The repaint has to follow Drop, or the overlay would
  // still be linked and draw its shapes again.
  Sketch* sketch = g_flash.overlay.sketch;
  const ShortRect area = g_flash.extent;
  Drop();
  Repaint(sketch, area);
}

void InstallMarkFlash(Modules& modules) {
  modules.Hooks<MarkSlotListeners>().Set(&MarkSlotListeners::showFeedback, &ShowMarkFeedbackHook);
  modules.Subscribers<FrameTickSubscriber>().Add(&g_ticker);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_ticker);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_ticker);
}

void UninstallMarkFlash(Modules& modules) {
  StopMarkFlash();
  HookSlot<MarkSlotListeners>& listeners = modules.Hooks<MarkSlotListeners>();
  // Cleared only while the slot still holds this hook, so a handler set by other code since then
  // stays.
  if (listeners.Get().showFeedback == &ShowMarkFeedbackHook) {
    listeners.Replace<decltype(MarkSlotListeners::showFeedback)>(&MarkSlotListeners::showFeedback,
                                                                 nullptr);
  }
}

}  // namespace vel
