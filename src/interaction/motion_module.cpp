/*
 * Connects the engine's motion service, frame ticks, object and sketch notices and activity stops
 * to the motion functions, and carries out the numbered menu commands. One object without state of
 * its own plays all five interface roles, so each engine call is simply forwarded with the sketch
 * it names. The menu commands take a separate path: they look at the selection first to decide how
 * many motions they reach.
 */
#include "interaction/motion_module.h"

#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/notices.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_create.h"
#include "interaction/motion_list.h"
#include "interaction/touch_input.h"

namespace vel {
namespace {

class Motions final : public MotionServices,
                      public FrameTickSubscriber,
                      public ObjectGoneSubscriber,
                      public SketchNoticeSubscriber,
                      public ActivityStopper {
 public:
  // The vel:: prefix is needed: unqualified, the name would find this member again and recurse.
  void SyncMotionActivity(Sketch* sketch) override { vel::SyncMotionActivity(sketch); }
  void StopMotionsInvolving(Sketch& sketch, GObj* obj, int32_t /*flags*/) override {
    vel::StopMotionsInvolving(sketch, obj, true, true);
  }
  // Starts at user speed 1, stored as 3 * SpeedUnit() (3.564 with the default unit). True needs
  // both a successful start and a new motion. A failed start has already freed the record, so
  // nothing is released here.
  bool StartMotion(Sketch& sketch, GObj* obj, int32_t type) override {
    RunningMotion* r = NewMotion(sketch, type, obj, nullptr, 0, 3.0 * SpeedUnit());
    bool isNew = false;
    return r != nullptr && vel::StartMotion(sketch, nullptr, r, &isNew) == kStatusOk && isNew;
  }
  void PushMotionUndo(Sketch& sketch, int32_t undoText) override {
    PushMotionUndoRecord(sketch, static_cast<uint16_t>(undoText), nullptr);
  }

  int32_t OnFrameTick(Sketch* sketch) override {
    return sketch != nullptr ? StepRunningMotions(*sketch) : 0;
  }

  void OnObjectGone(Sketch& sketch, GObj* obj) override {
    vel::StopMotionsInvolving(sketch, obj, true, true);
  }

  // A sketch being destroyed only drops its motions, since its objects must not be touched any
  // more; other notices stop them properly.
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying) {
      ForgetSketchMotions(sketch);
      return;
    }
    if (sketch != nullptr) StopAllMotions(*sketch, 0);
  }

  // The activity bits are the displayed sketch's.
  void StopActivity(Sketch* sketch, int32_t bit) override {
    if (bit == kActivityMotions) {
      if (sketch != nullptr) StopAllMotions(*sketch, 0);
    } else if (bit == kActivityPaused) {
      // Toggling is tied to the paused state, because on an unpaused sketch the same call would
      // pause it.
      if (sketch != nullptr && ActivityRunning(kActivityMotions) && MotionsPaused(*sketch)) {
        ToggleMotionPause(*sketch);
      }
    } else if (bit == kActivityTouch) {
      TouchContactsClear();
    }
  }
};

Motions g_motions;

}  // namespace

// Hands out the address of a static object, so the registered pointers stay valid while the
// program runs.
void InstallMotions(Modules& modules) {
  modules.Service<MotionServices>().Install(&g_motions);
  modules.Subscribers<FrameTickSubscriber>().Add(&g_motions);
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_motions);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_motions);
  RegisterActivityStopper(modules, kActivityMotions, &g_motions);
  RegisterActivityStopper(modules, kActivityPaused, &g_motions);
  RegisterActivityStopper(modules, kActivityTouch, &g_motions);
}

void DoMotionCommand(Sketch* sketch, int32_t action) {
  if (sketch == nullptr) return;
  const bool selection = sketch->At(sketch->selectionHead) != nullptr;
  switch (action) {
    case 0: {
      // Resumes first, so that the new motions do not join a paused sketch.
      if (MotionsPaused(*sketch)) ToggleMotionPause(*sketch);
      std::vector<ObjRef> targets;
      for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr;
           o = sketch->At(o->nextSelected)) {
        targets.push_back(o->self);
        // Bounds the walk even if the selection chain loops back on itself.
        if (targets.size() > (1u << 20)) break;
      }
      Status code = kStatusOk;
      StartAnimateMotions(*sketch, nullptr, targets, nullptr, &code);
      break;
    }
    case 1:
      // Without a selection everything stops, and the driven objects end up selected.
      StopAllMotions(*sketch, selection ? kStopSelectionOnly : kStopReselect);
      break;
    case 2:
      ToggleMotionPause(*sketch);
      break;
    case 3:
    case 4:
      ScaleAnimationSpeed(*sketch, selection, action == 3);
      break;
    case 7:
      ReverseMotions(*sketch, selection);
      break;
    default:
      break;
  }
}

}  // namespace vel
