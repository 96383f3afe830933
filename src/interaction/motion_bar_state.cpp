/*
 * Works out what the motion bar shows and whether motion commands are available.
 * ReadMotionBarInputs gathers the facts from a sketch into a plain struct, and
 * ComputeMotionBarState derives the controls, target and speed text from that struct alone,
 * without touching the sketch. Controls are addressed by their index in kControlIds, so its order
 * and the index numbers used in ComputeMotionBarState must change together.
 */
#include "interaction/motion_bar_state.h"

#include <algorithm>
#include <cstdio>

#include "engine/sketch/activities.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_list.h"
#include "interaction/running_motion.h"

namespace vel {
namespace {

constexpr int32_t kControlIds[kMotionBarControlCount] = {
    kMotionBarAnimate, kMotionBarStop,  kMotionBarPause,  kMotionBarSpin,
    kMotionBarSpin,    kMotionBarSpeed, kMotionBarTarget, kMotionBarReverse};

constexpr int32_t kStopEverythingText = 199;

// Small values get more places so that their digits remain: 2 is written as 2.0, 0.5 as 0.50 and
// 0.05 as 0.050.
int32_t Decimals(double v) {
  if (v == 0.0 || v >= 1.0) return 1;
  if (v >= 0.1) return 2;
  if (v >= 0.01) return 3;
  return 4;
}

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != 0; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

std::u16string Fixed(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", Decimals(v), v);
  return Ascii(buffer);
}

}  // namespace

int32_t MotionCommandToAction(int32_t id) {
  switch (id) {
    case kMotionBarAnimate:
    case kMotionBarFaster:
    case kMotionBarSlower:
      return 0;
    case kMotionBarStop:
      return 1;
    case kMotionBarPause:
      return 2;
    case kMotionBarReverse:
      return 7;
    case kMotionBarSpeed:
      return 5;
    case kMotionBarTarget:
      return 6;
    case kMotionBarSpin:
      return 3;
    default:
      return -1;
  }
}

int32_t MotionBarControlId(int32_t index) {
  return index >= 0 && index < kMotionBarControlCount ? kControlIds[index] : -1;
}

MotionBarInputs ReadMotionBarInputs(Sketch* sketch) {
  MotionBarInputs in;
  if (sketch == nullptr) return in;
  in.sketch = true;
  in.selection = sketch->At(sketch->selectionHead) != nullptr;
  in.runningMotions = CountRunningMotions(*sketch);
  in.paused = MotionsPaused(*sketch);
  // The search is skipped when nothing runs, so targetedMotions implies at least one running
  // motion.
  in.targetedMotions =
      in.runningMotions > 0 && FindMotionsForSelection(*sketch, in.selection) != nullptr;
  in.speedFound =
      GetSelectionMotionSpeeds(*sketch, in.selection, &in.hasDirection, &in.minSpeed, &in.maxSpeed);
  return in;
}

MotionBarState ComputeMotionBarState(const MotionBarInputs& in) {
  MotionBarState s;
  // Disabled wins over checked, so a control that cannot be used never shows as checked.
  auto set = [&](int32_t index, bool enabled, bool checked = false) {
    s.controls[static_cast<size_t>(index)] =
        !enabled ? kControlDisabled : (checked ? kControlChecked : kControlEnabled);
  };
  const bool running = in.sketch && in.runningMotions > 0;
  const bool targeted = running && in.targetedMotions;
  // Animate starts the selection's motions and resumes paused ones.
  set(0, in.sketch && (in.selection || in.paused), targeted && !in.paused);
  set(1, targeted);
  set(2, running, in.paused);
  set(3, targeted && !in.paused);
  set(4, targeted && !in.paused);
  set(5, targeted && in.speedFound);
  set(6, running);
  set(7, targeted && in.hasDirection);
  // Without a selection the bar addresses all motions; with one, the selection's motions, or none
  // if none of them runs.
  s.target = !in.selection ? MotionTarget::kAll
                           : (targeted ? MotionTarget::kSelection : MotionTarget::kNone);
  // Control 5 is the speed; its text stays empty unless speeds were found for targeted motions.
  if (s.controls[5] != kControlDisabled) s.speedText = FormatValueRange(in.minSpeed, in.maxSpeed);
  return s;
}

std::u16string FormatValueRange(double minimum, double maximum) {
  // Nearly equal ends are written as one value, and a single 0 as nothing; 0.5 and 2 give 0.50 and
  // 2.0 with the separator between.
  if (maximum - minimum < 0.0001) return minimum == 0.0 ? std::u16string() : Fixed(minimum);
  return Fixed(minimum) + kRangeSeparator + Fixed(maximum);
}

bool MotionCommandState(int32_t command, uint16_t parameter, bool alternate,
                        MotionCommandStateOut* out) {
  MotionCommandStateOut state;
  // The parameter packs two bytes: 0x1203 means text 0x12 and action 3.
  state.text = static_cast<uint16_t>(parameter >> 8);
  state.action = static_cast<CommandAction>(parameter & 0xFF);
  state.kind = command;
  bool enabled = false;
  if (command == kPauseCommandKind && alternate) {
    state.text = kStopEverythingText;
    state.action = CommandAction::StopMotionsEverywhere;
    enabled = AnySketchHasMotions();
  } else {
    // While motions are paused, only the pause command stays available here.
    enabled = ActivityRunning(kActivityMotions) &&
              (!ActivityRunning(kActivityPaused) || command == kPauseCommandKind);
  }
  if (out != nullptr) *out = state;
  return enabled;
}

std::vector<GObj*> CollectDrivenObjectBlock(Sketch& sketch) {
  std::vector<GObj*> out;
  for (RunningMotion* r = FirstMotion(sketch); r != nullptr; r = NextMotion(r)) {
    GObj* obj = sketch.At(r->target);
    if (obj == nullptr || !obj->defined || obj->hidden != 0) continue;
    // Several motions may drive one object; it is listed once, at its first motion's place.
    if (std::find(out.begin(), out.end(), obj) == out.end()) out.push_back(obj);
  }
  return out;
}

}  // namespace vel
