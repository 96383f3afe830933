/*
 * Keeps one marker session in a static object and turns its strokes into a picture at commit. A
 * caller begins the session, then starts and ends strokes through MarkerStrokeState, which updates
 * the state and passes the kind on to MarkerStrokeCommand for the work; commit goes to
 * MarkerStrokeCommand directly. Points from the view or the pen sink pass through InkAddPoint into
 * a ring, and are copied into the stroke list when the stroke ends or the list is asked for. If
 * the sketch is destroyed first, the session is dropped without a picture.
 */
#include "interaction/marker_ink.h"

#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "engine/paint/overlays.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/dirty_rect.h"
#include "interaction/ink_geometry.h"
#include "interaction/ink_packets.h"
#include "interaction/pointer_input.h"
#include "interaction/whiteboard_input.h"

namespace vel {
namespace {

// The file code of the image record marker ink is saved as.
constexpr int32_t kInkImageCode = 98;

// Three separate flags describe progress: strokeOpen decides whether points are accepted,
// state.drawing is what InkActive reports, and state.overlayInstalled marks the session itself as
// open.
struct MarkerSession {
  MarkerInkState state;
  InkPointRing buffer;
  std::vector<InkStroke> strokes;
  bool strokeOpen = false;  // the last of strokes is running
  PaintOverlay overlay;
};

MarkerSession& Session() {
  static MarkerSession session;
  return session;
}

std::vector<InkPoint> BufferPoints() {
  const InkPointRing& ring = Session().buffer;
  std::vector<InkPoint> out;
  out.reserve(static_cast<size_t>(ring.Count()));
  for (int32_t i = 0; i < ring.Count(); ++i) out.push_back(ring.At(i));
  return out;
}

// The ring holds the live points; the last stroke gets them only here, so this has to run before
// strokeOpen is cleared or the ring is emptied.
void SyncRunningStroke() {
  MarkerSession& s = Session();
  if (!s.strokeOpen || s.strokes.empty()) return;
  InkStroke& stroke = s.strokes.back();
  stroke.points = BufferPoints();
  stroke.bounds = s.state.strokeRect;
}

void PaintMarkerOverlay(PaintOverlay*, const ShortRect& rect, DrawContext* dc) {
  MarkerSession& s = Session();
  const bool erasing = s.state.drawing && s.state.mode == kInkErasing;
  MarkerInkHostSvc().PaintInk(dc, rect, s.strokes, erasing ? &s.state.inkArea : nullptr);
}

int32_t DefaultMode(const Sketch* sketch) {
  const int32_t ink = MarkerInkHostSvc().Settings(sketch).inkMode;
  if (ink == kInkPressureDots) return kInkPressureDots;
  if (ink == kMarkerInkDotsWithWhiteboard && IsBoardConnected()) return kInkPressureDots;
  return kInkSmooth;
}

// Marks an area of the session's sketch for repainting.
void AddInkDirt(const ShortRect& rect) {
  Sketch* sketch = Session().state.sketch;
  if (sketch != nullptr && !rect.IsEmpty()) AddDirtyRect(*sketch, rect);
}

void TakeSettings() {
  MarkerInkState& st = Session().state;
  const MarkerInkSettings settings = MarkerInkHostSvc().Settings(st.sketch);
  // Any index but 0 counts as thick, which keeps the table lookup in range: an index of 5 gives 8
  // pixels.
  const int32_t w = settings.widthIndex == 0 ? 0 : 1;
  st.width = kMarkerWidths[w];
  uint32_t pen = 0;
  if (GetMarkerColorOverride(&pen)) {
    st.color = pen;
  } else if (settings.hasSketchColor) {
    st.color = settings.sketchColor;
  } else {
    st.color = kDefaultMarkerColor;
  }
}

void StartStroke(bool erasing) {
  MarkerSession& s = Session();
  s.state.mode = erasing ? kInkErasing : s.state.defaultMode;
  s.state.strokeRect = ShortRect::Empty();
  s.state.pointsAdded = 0;
  s.buffer.Clear();
  s.strokes.push_back(
      InkStroke{{}, s.state.mode, s.state.color, s.state.width, ShortRect::Empty()});
  // Set before any point is handed over, because InkAddPoint ignores points while no stroke is
  // open.
  s.strokeOpen = true;
  // Points already waiting in the pen sink belong to this stroke; without
  // them the stroke starts where the pointer is.
  InkPoint first;
  if (TheInkPacketSink().PendingCount() == 0 && MarkerInkHostSvc().LastPointerSample(&first)) {
    InkAddPoint(first);
  } else {
    DrainPendingInk();
  }
}

// Waiting pen points are taken first, while the stroke still accepts them. Only if it has none
// even then does keepDot add the last pointer sample, so a click can leave a dot while a cancelled
// stroke without points leaves nothing.
void EndStroke(bool keepDot) {
  MarkerSession& s = Session();
  if (!s.strokeOpen) return;
  std::vector<InkPoint> pending;
  int32_t ended = 0;
  TheInkPacketSink().Drain(&pending, &ended, kDrainKeepEnded);
  for (const InkPoint& p : pending) InkAddPoint(p);
  InkPoint last;
  if (s.state.pointsAdded == 0 && keepDot && MarkerInkHostSvc().LastPointerSample(&last))
    InkAddPoint(last);
  SyncRunningStroke();
  s.strokeOpen = false;
  InkStroke& stroke = s.strokes.back();
  // An empty stroke is dropped. An erasing one stays in the list but does not enlarge the ink
  // area, as it adds no ink.
  if (stroke.points.empty()) {
    s.strokes.pop_back();
  } else if (stroke.mode != kInkErasing) {
    UnionRect(&s.state.inkArea, stroke.bounds);
  }
  AddInkDirt(s.state.strokeRect);
  if (s.state.mode == kInkErasing) s.state.mode = s.state.defaultMode;
}

// The running stroke is ended first so that its ink counts. With only erasing strokes the ink area
// is empty and no picture is made; the session is cleared in either case.
void Commit() {
  MarkerSession& s = Session();
  EndStroke(true);
  if (!s.state.inkArea.IsEmpty() && !s.strokes.empty()) {
    PictureEntry image;
    if (MarkerInkHostSvc().MakeInkImage(s.strokes, s.state.inkArea, &image)) {
      // The image begins at the area's top left, so that corner places it: an area starting at 40,
      // 60 puts the picture's corner at 40, 60.
      CreatePictureObject(s.state.sketch, image, PictureGenusFromCode(kInkImageCode),
                          kPictureCornerOnPoint,
                          PointD{static_cast<double>(s.state.inkArea.left),
                                 static_cast<double>(s.state.inkArea.top)});
      AddInkDirt(s.state.inkArea);
    }
  }
  s.state.inkArea = ShortRect::Empty();
  s.state.strokeRect = ShortRect::Empty();
  s.buffer.Clear();
  s.strokes.clear();
  s.state.drawing = false;
  s.state.sketch = nullptr;
  if (s.state.overlayInstalled) {
    RemovePaintOverlay(&s.overlay);
    s.state.overlayInstalled = false;
  }
}

class MarkerInkInput : public InkInput {
 public:
  bool InkActive() override { return Session().state.drawing; }
  void InkAddPoint(ScreenPoint point, float pressure) override {
    // The qualification is needed: inside the class the plain name finds this member, not the free
    // function. A pressure of 0 or less becomes the default.
    vel::InkAddPoint(InkPoint{static_cast<float>(point.x), static_cast<float>(point.y),
                              pressure > 0 ? pressure : kInkDefaultPressure});
  }
};

MarkerInkInput g_input;

// Forgets the session: its strokes, its overlay and the running stroke.
void DiscardSession() {
  MarkerSession& s = Session();
  if (s.state.overlayInstalled) RemovePaintOverlay(&s.overlay);
  s.state = MarkerInkState{};
  s.buffer.Clear();
  s.strokes.clear();
  s.strokeOpen = false;
}

// A sketch that goes away (its document closed) takes its uncommitted ink
// with it: there is nowhere left to put the picture, and a later commit or
// paint must not reach the freed sketch.
class SessionSketchGone : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    const MarkerSession& s = Session();
    if (notice != SketchNotice::kDestroying || sketch == nullptr || s.state.sketch != sketch) {
      return;
    }
    // Read before the discard, which resets the flag; tracking is ended only if a session was
    // open.
    const bool open = s.state.overlayInstalled;
    DiscardSession();
    if (open) SetActivity(kActivityTracking, false);
  }
};

SessionSketchGone g_sessionSketchGone;

}  // namespace

MarkerInkHost& MarkerInkHostSvc() {
  return ProgramModules().Service<MarkerInkHost>().Get();
}

void InstallMarkerInk(Modules& modules) {
  modules.Service<InkInput>().Install(&g_input);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_sessionSketchGone);
}

void UninstallMarkerInk() {
  DiscardSession();
  TheInkPacketSink().Reset();
}

const MarkerInkState& MarkerInk() {
  return Session().state;
}

const InkPointRing& MarkerStrokeBuffer() {
  return Session().buffer;
}

const std::vector<InkStroke>& MarkerInkStrokes() {
  SyncRunningStroke();
  return Session().strokes;
}

bool MarkerSessionOpen() {
  return Session().state.overlayInstalled;
}

void InkAddPoint(const InkPoint& point) {
  MarkerSession& s = Session();
  if (!s.strokeOpen) return;
  s.buffer.Push(point);
  ++s.state.pointsAdded;
  // The last few points decide the new part of the curve, but a control
  // point moves with its neighbours: the bounds of the whole stroke are
  // taken again so that nothing drawn is left outside.
  const std::vector<InkPoint> points = BufferPoints();
  ShortRect rect = InkStrokeBounds(points);
  if (points.size() == 1) {
    // One dot of the widest pen the stroke may use.
    const int32_t r = static_cast<int32_t>(s.state.width) * (s.state.mode == kInkErasing ? 10 : 1);
    // With a width of 8 this adds 8 pixels on each side when drawing and 80 when erasing; a longer
    // erasing stroke gets 40.
    ShortRect::InsetSaturating(&rect, -r, -r);
  } else if (s.state.mode == kInkErasing) {
    ShortRect::InsetSaturating(&rect, -static_cast<int32_t>(s.state.width) * 5,
                               -static_cast<int32_t>(s.state.width) * 5);
  }
  UnionRect(&s.state.strokeRect, rect);
  // Erasing acts only within the ink of finished strokes, so the area to repaint is cut to it.
  if (s.state.mode == kInkErasing) ShortRect::Intersect(s.state.inkArea, &s.state.strokeRect);
  AddInkDirt(s.state.strokeRect);
}

void MarkerStrokeState(int32_t kind, bool keepDot, Sketch* sketch) {
  MarkerSession& s = Session();
  switch (kind) {
    case kMarkerBegin:
      s.state.strokeRect = ShortRect::Empty();
      s.state.inkArea = ShortRect::Empty();
      s.state.pointsAdded = 0;
      // Chosen once for the session: a whiteboard connected later changes the mode only from the
      // next begin.
      s.state.defaultMode = DefaultMode(sketch);
      s.state.mode = s.state.defaultMode;
      s.state.sketch = sketch;
      break;
    case kMarkerDraw:
    case kMarkerErase:
      s.state.drawing = true;
      // Has to come before the command, since StartStroke copies colour and width into the new
      // stroke.
      TakeSettings();
      s.state.mode = kind == kMarkerErase ? kInkErasing : s.state.defaultMode;
      break;
    case kMarkerEnd:
      s.state.drawing = false;
      break;
    default:
      // Commit ends up here too and does nothing; it is a kind for MarkerStrokeCommand alone.
      return;
  }
  MarkerStrokeCommand(kind, keepDot);
}

void MarkerStrokeCommand(int32_t kind, bool keepDot) {
  MarkerSession& s = Session();
  switch (kind) {
    case kMarkerBegin:
      // The overlay is one object pushed by address, so a second begin must not push it again.
      if (!s.state.overlayInstalled) {
        s.overlay.callback = &PaintMarkerOverlay;
        s.overlay.sketch = s.state.sketch;
        PushPaintOverlay(&s.overlay);
        s.state.overlayInstalled = true;
      }
      break;
    case kMarkerCommit:
      Commit();
      break;
    case kMarkerDraw:
    case kMarkerErase:
      StartStroke(kind == kMarkerErase);
      break;
    case kMarkerEnd:
      EndStroke(keepDot);
      break;
    default:
      break;
  }
}

void DrainPendingInk() {
  MarkerSession& s = Session();
  // Without an open stroke the points stay in the sink, where StartStroke finds them.
  if (!s.strokeOpen) return;
  std::vector<InkPoint> points;
  int32_t ended = 0;
  TheInkPacketSink().Drain(&points, &ended, kDrainDropCompleted);
  for (const InkPoint& p : points) InkAddPoint(p);
}

}  // namespace vel
