#include "interaction/drop_tracking.h"

#include "constructions/picture.h"
#include "engine/geometry/hit_test.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/object_emphasis.h"
#include "interaction/picture_at_point.h"
#include "interaction/pointer_state.h"

namespace vel {
namespace {

struct DropState {
  Sketch* sketch = nullptr;
  GObj* lit = nullptr;     // the object carrying the light
  bool litByUs = false;    // the flag was clear before we set it
  GObj* target = nullptr;  // the picture whose image a drop replaces
  ScreenPoint point{};
  bool highlight = false;
  bool tested = false;  // a point is remembered for the re-test
};

DropState g_drop;

void SetLight(GObj* obj) {
  if (g_drop.lit == obj) return;
  // The lit object belongs to the sketch the tracking runs on.
  if (g_drop.lit != nullptr) {
    if (g_drop.litByUs) {
      g_drop.lit->displayFlags =
          static_cast<uint8_t>(g_drop.lit->displayFlags & ~kDisplayEmphasized);
    }
    InvalidateObject(*g_drop.sketch, g_drop.lit);
  }
  g_drop.lit = obj;
  g_drop.litByUs = false;
  if (obj != nullptr) {
    g_drop.litByUs = (obj->displayFlags & kDisplayEmphasized) == 0;
    obj->displayFlags = static_cast<uint8_t>(obj->displayFlags | kDisplayEmphasized);
    InvalidateObject(*g_drop.sketch, obj);
    SketchStartFrameTimer(g_drop.sketch);
  }
}

bool Tracking() {
  return g_drop.sketch != nullptr && ThePointerMachine().State() == PointerStateId::DropTracking;
}

class DropTicker final : public FrameTickSubscriber,
                         public ObjectGoneSubscriber,
                         public SketchNoticeSubscriber {
 public:
  int32_t OnFrameTick(Sketch* sketch) override {
    if (!Tracking() || sketch != g_drop.sketch || !g_drop.tested) return 0;
    DropTrackingHitTest(g_drop.point, g_drop.highlight);
    return g_drop.target != nullptr ? 1 : 0;
  }
  void OnObjectGone(Sketch& /*sketch*/, GObj* obj) override {
    if (obj == g_drop.lit) {
      g_drop.lit = nullptr;
      g_drop.litByUs = false;
    }
    if (obj == g_drop.target) g_drop.target = nullptr;
  }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (sketch == g_drop.sketch && notice == SketchNotice::kDestroying) EndDropTracking();
  }
};

DropTicker g_ticker;

}  // namespace

GObj* FindDropPicture(Sketch* sketch, ScreenPoint point, GObj** shown) {
  if (shown != nullptr) *shown = nullptr;
  GObj* object = nullptr;
  GObj* source = nullptr;
  if (!FindPictureAtPoint(sketch, &point, &object, &source)) return nullptr;
  if (shown != nullptr) *shown = object;
  return source;
}

bool BeginDropTracking(Sketch* sketch) {
  if (sketch == nullptr) return false;
  PointerStateMachine& machine = ThePointerMachine();
  switch (machine.State()) {
    case PointerStateId::TrackerHover:
      machine.CancelPointerInteraction(sketch);
      break;
    case PointerStateId::DropTracking:
      EndDropTracking();
      break;
    case PointerStateId::Idle:
      break;
    default:
      return false;
  }
  if (machine.State() != PointerStateId::Idle) return false;
  g_drop = DropState{};
  g_drop.sketch = sketch;
  machine.SetPointerState(PointerStateId::DropTracking);
  return true;
}

GObj* DropTrackingHitTest(ScreenPoint point, bool highlight) {
  if (!Tracking()) return nullptr;
  Sketch* sketch = g_drop.sketch;
  if (ShortRect::ContainsPoint(sketch->visibleRect, point.x, point.y) == 0) return nullptr;
  g_drop.point = point;
  g_drop.highlight = highlight;
  g_drop.tested = true;
  GObj* shown = nullptr;
  GObj* target = highlight ? FindDropPicture(sketch, point, &shown) : nullptr;
  SetLight(shown);
  g_drop.target = target;
  return target;
}

void EndDropTracking() {
  if (g_drop.sketch != nullptr) SetLight(nullptr);
  g_drop = DropState{};
  PointerStateMachine& machine = ThePointerMachine();
  if (machine.State() == PointerStateId::DropTracking) {
    machine.SetPointerState(PointerStateId::Idle);
    machine.SetCursorKind(kCursorArrow);
  }
}

bool DropTrackingRunning() {
  return Tracking();
}

Sketch* DropTrackingSketch() {
  return Tracking() ? g_drop.sketch : nullptr;
}

GObj* DropHighlight() {
  return g_drop.lit;
}

void InstallDropTracking(Modules& modules) {
  modules.Subscribers<FrameTickSubscriber>().Add(&g_ticker);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_ticker);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_ticker);
}

}  // namespace vel
