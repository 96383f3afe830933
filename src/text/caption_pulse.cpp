// The pulse of an object named in a caption while the pointer rests on its
// reference: nine timed steps of intensity that fade the object in and out
// (a hidden one shows through them), its label shown, its selection held
// back, all restored when the pointer leaves.
#include "engine/runtime/timers.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "text/caption_internal.h"
#include "text/captions.h"

namespace vel {
namespace {

struct PulseStep {
  float intensity;
  int32_t milliseconds;
  bool highlight;
};
constexpr PulseStep kPulseSteps[kPulseStepCount] = {
    {0.25f, 50, false}, {0.5f, 50, false},  {0.75f, 50, false},
    {1.0f, 100, false}, {1.0f, 250, true},  {0.75f, 50, false},
    {0.5f, 50, false},  {0.25f, 50, false}, {0.0f, 200, false}};

// The pulse keeps the sketch it was started on: the timer's steps and the
// stop reach the object there, whichever sketch is shown by then.
struct Pulse {
  Sketch* sketch = nullptr;
  ObjRef target = kNoObject;
  int32_t step = 0;
  int32_t hidden = 0;
  bool labelShown = false;
  bool wasSelected = false;
  TimerTask task;
};
Pulse g_pulse;

GObj* PulseTarget() {
  return g_pulse.sketch != nullptr ? g_pulse.sketch->At(g_pulse.target) : nullptr;
}

void ApplyStep(Sketch& sketch, GObj* obj) {
  const PulseStep& s = kPulseSteps[g_pulse.step];
  InvalidateObject(sketch, obj);
  GObj::SetHiddenState(sketch, obj, s.intensity == 0.0f ? kHiddenUnderNewObject : 0, false);
  const int32_t level = static_cast<int32_t>(s.intensity * 22.0f + 0.5f);
  if (level >= 1 && level <= 20) {
    obj->displayFlags |= kDisplayFlashing;
    if (const PulseFadeSetter setFade =
            ProgramModules().Hooks<PulseFadeSetterHook>().Get().setFade) {
      setFade(21 - level);
    }
  } else {
    obj->displayFlags &= static_cast<uint8_t>(~kDisplayFlashing);
  }
  if (s.highlight) {
    obj->displayFlags |= kDisplayEmphasized;
  } else {
    obj->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
  }
  InvalidateObject(sketch, obj);
}

int32_t OnTimer(TimerTask* task, int32_t finishing) {
  if (finishing != 0) return 0;
  GObj* obj = PulseTarget();
  if (obj == nullptr) return 0;
  g_pulse.step = (g_pulse.step + 1) % kPulseStepCount;
  ApplyStep(*g_pulse.sketch, obj);
  ArmTimer(task, kPulseSteps[g_pulse.step].milliseconds, 0);
  return 1;
}

// A sketch that goes away takes its pulse and its width drag along: nothing
// of it is left to restore.
class CaptionSketchWatch : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice != SketchNotice::kDestroying || sketch == nullptr) return;
    ForgetWidthDragOf(sketch);
    if (g_pulse.sketch != sketch) return;
    if (g_pulse.task.active != 0) StopTimer(&g_pulse.task);
    g_pulse = Pulse{};
  }
};
CaptionSketchWatch g_captionSketchWatch;

}  // namespace

void WatchCaptionSketches(Modules& modules) {
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_captionSketchWatch);
}

void StartReferencePulse(Sketch& sketch, GObj* target) {
  StopReferencePulse();
  if (target == nullptr) return;
  g_pulse.sketch = &sketch;
  g_pulse.target = target->self;
  g_pulse.hidden = target->hidden;
  g_pulse.wasSelected = IsSelected(target);
  g_pulse.labelShown = false;
  if (!LabelSvc().IsLabelShown(&sketch, target) && target->label.text != nullptr) {
    LabelSvc().ShowLabel(&sketch, target, true, nullptr, true);
    g_pulse.labelShown = true;
  }
  if (g_pulse.wasSelected) DeselectObject(sketch, target);
  // A hidden object fades in from nothing; a visible one starts bright.
  g_pulse.step = target->hidden == 0 ? 5 : (ClassOf(target) == ObjectClass::ActionButton ? 8 : 0);
  ApplyStep(sketch, target);
  StartTimedTask(&g_pulse.task, &OnTimer, kPulseSteps[g_pulse.step].milliseconds, 0);
}

int32_t StepReferencePulse() {
  if (PulseTarget() == nullptr) return -1;
  OnTimer(&g_pulse.task, 0);
  return g_pulse.step;
}

void StopReferencePulse() {
  GObj* obj = PulseTarget();
  if (g_pulse.task.active != 0) StopTimer(&g_pulse.task);
  g_pulse.task = TimerTask{};
  if (obj != nullptr) {
    Sketch& sketch = *g_pulse.sketch;
    InvalidateObject(sketch, obj);
    GObj::SetHiddenState(sketch, obj, g_pulse.hidden, false);
    obj->displayFlags &= static_cast<uint8_t>(~(kDisplayFlashing | kDisplayEmphasized));
    if (g_pulse.labelShown) LabelSvc().ShowLabel(&sketch, obj, false, nullptr, true);
    if (g_pulse.wasSelected) SelectObject(sketch, obj);
    InvalidateObject(sketch, obj);
  }
  g_pulse = Pulse{};
}

ObjRef PulsingObject() {
  return g_pulse.target;
}

}  // namespace vel
