// What pressing a button does: the perform rules of the ten kinds, the
// run references that show a button as running, series, the timed list,
// hide/show toggling, shortcuts and page links around load and save.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/memory/sketch_heap.h"
#include "engine/paint/flash.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"

namespace vel {
namespace {

constexpr int32_t kMessageSilent = 105;
// Flash modes of the fade: from full highlight down (appear), from none up
// over a second (vanish).
constexpr int32_t kFlashAppear = 3;
constexpr int32_t kFlashVanish = 4;
// PerformAnimate does not report this code for a press that set at least one motion going.
constexpr Status kPathMissing = 102;
constexpr Status kLinkNotLast = 149;
constexpr Status kLinkInSeries = 150;
constexpr Status kPageMissing = 400;
constexpr Status kButtonNotOnPage = 402;
constexpr Status kNoAddress = 403;
// An instant move started by a simultaneous series is finished by running
// the frame tick; a paused sketch never steps it, so the ticks are bounded.
constexpr int32_t kInstantMoveTicks = 8;

// The button is kept as a reference and looked up again at each poll, so an entry whose button no
// longer resolves is dropped instead of followed through a stale pointer.
struct TimedEntry {
  Sketch* sketch = nullptr;
  ObjRef button = kNoObject;
};
// One list serves every sketch, so each user of it must compare the entry's sketch before acting.
// It is built on first use.
std::vector<TimedEntry>& TimedList() {
  static std::vector<TimedEntry> list;
  return list;
}

int32_t SeriesMode(const ActionButton* b) {
  return (b->flags & kSeriesModeMask) >> 4;
}
bool Sequential(const ActionButton* b) {
  return (b->flags & kSeriesSequential) != 0;
}

void InvalidateButton(Sketch& sketch, GObj* b) {
  InvalidateObject(sketch, b);
  ButtonEnv().RequestViewUpdate(sketch);
}

// Folds the genera pairwise, with 0 standing for "none yet"; an empty list gives 0.
int32_t CommonGenusOf(const std::vector<GObj*>& objects) {
  int32_t genus = 0;
  for (const GObj* obj : objects) genus = genus == 0 ? obj->genus : CommonGenus(genus, obj->genus);
  return genus;
}

// Links the objects through nextInChain; the first or null.
GObj* Chain(const std::vector<GObj*>& objects) {
  // The last object is given kNoObject explicitly, which cuts off whatever a previous chain left
  // in its link.
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->nextInChain = i + 1 < objects.size() ? objects[i + 1]->self : kNoObject;
  }
  return objects.empty() ? nullptr : objects.front();
}

// Only the targets whose state really changes are flashed, recorded and selected. The runner is
// the series performing the button, or null for a direct press.
Status PerformHideShow(Sketch& sketch, ActionButton* b, ActionButton* runner) {
  const bool show = b->type == kButtonShow;
  std::vector<GObj*> targets;
  for (GObj* t : ButtonTargets(sketch, b)) {
    // For a show button this keeps the targets that are not shown, for a hide button those that
    // are. With three targets of which one is hidden, show takes one and hide takes two.
    if ((t->hidden == kShown) != show) targets.push_back(t);
  }
  const bool bySimultaneous = runner != nullptr && !Sequential(runner);
  // The fade: shown objects appear out of the highlight, hidden ones
  // vanish into it. A simultaneous series changes its objects at once, so
  // that its other actions are not held up by the flash.
  bool flashed = false;
  if ((b->flags & kHideShowAnimate) != 0 && !bySimultaneous) {
    ClearSelection(sketch);
    if (!targets.empty()) {
      // Showing comes before the flash, since the objects must be visible to appear out of it.
      // Hiding is left to the undo record below, so flashed stays false for a hide button.
      if (show) {
        for (GObj* t : targets) GObj::SetHiddenState(sketch, t, kShown, false);
      }
      FlashObjects(sketch, show ? kFlashAppear : kFlashVanish, Chain(targets), 0);
      flashed = show;
    }
  }
  // With nothing to change no undo step is recorded, but the selection is still cleared below.
  if (!targets.empty()) {
    UndoDescriptor d;
    d.nameId = UndoNameOf(show ? UndoKind::Shown : UndoKind::Hidden);
    // Showing already happened when the flash made the objects visible.
    const Status s = RecordObjectChainUndo(sketch, d, !flashed, Chain(targets));
    if (s != kStatusOk) return s;
  }
  ClearSelection(sketch);
  if (show && (b->flags & kHideShowSelect) != 0) {
    // Selects just the objects this press brought back; targets that were already visible stay
    // unselected.
    for (GObj* t : targets) SelectObject(sketch, t);
  }
  return kStatusOk;
}

// Works as a toggle: a running button has its motions stopped, an idle one starts them from its
// stored records. The environment takes the run references; this function does not touch runCount.
Status PerformAnimate(Sketch& sketch, ActionButton* b) {
  if (IsButtonRunning(b)) {
    ButtonEnv().StopMotionsOfButton(sketch, b);
    return kStatusOk;
  }
  std::vector<ObjRef> targets;
  std::vector<GObj*> objects = ButtonTargets(sketch, b);
  for (GObj* t : objects) targets.push_back(t->self);
  uint32_t words = 0;
  const uint32_t* data = sketch.heap.GetBlockData(b->params, &words);
  std::vector<uint8_t> records(static_cast<size_t>(words) * 4, 0);
  for (uint32_t i = 0; i < words; ++i) {
    // Unpacks each word low byte first, whatever the byte order of the machine: 0x04030201 becomes
    // 1, 2, 3, 4.
    for (int k = 0; k < 4; ++k) records[4 * i + k] = static_cast<uint8_t>(data[i] >> (8 * k));
  }
  Status code = kStatusOk;
  const int32_t started = ButtonEnv().StartAnimateMotions(sketch, b, targets, &records, &code);
  // The undo step is pushed only once a motion has started, so a press that moves nothing leaves
  // no step behind.
  if (started > 0) ButtonEnv().PushMotionUndo(sketch, CommonGenusOf(objects));
  if (code == kPathMissing) code = kStatusOk;
  if (started == 0 && code == kStatusOk) code = kStatusOutOfMemory;
  return code;
}

// A toggle like PerformAnimate. Targets alternate between the object to move and its destination.
Status PerformMove(Sketch& sketch, ActionButton* b) {
  if (IsButtonRunning(b)) {
    ButtonEnv().StopMotionsOfButton(sketch, b);
    return kStatusOk;
  }
  const std::vector<GObj*> objects = ButtonTargets(sketch, b);
  std::vector<std::pair<ObjRef, ObjRef>> pairs;
  // The bound i + 1 keeps the second index inside the list, so a target left without a partner is
  // ignored: five targets give two pairs.
  for (size_t i = 0; i + 1 < objects.size(); i += 2) {
    pairs.emplace_back(objects[i]->self, objects[i + 1]->self);
  }
  return ButtonEnv().StartMoveMotions(sketch, b, pairs, b->flags, (b->word2 & kMoveOnce) == 0);
}

// Scrolls in eight equal steps towards the first target. A missing or undefined point, or an
// unknown scroll origin, counts as success with nothing done.
Status PerformScroll(Sketch& sketch, ActionButton* b) {
  const std::vector<GObj*> targets = ButtonTargets(sketch, b);
  if (targets.empty() || !targets[0]->defined) return kStatusOk;
  GObj* point = targets[0];
  // The centre is held within 30000 either way, which keeps the weighted sums of the steps far
  // inside 32 bits: 8 * 30000 is 240000.
  const auto center = [](const GObj* p) {
    const double x = (p->screenRect.left + p->screenRect.right) / 2.0;
    const double y = (p->screenRect.top + p->screenRect.bottom) / 2.0;
    return std::pair<int32_t, int32_t>(
        static_cast<int32_t>(std::clamp(std::lround(x), -30000l, 30000l)),
        static_cast<int32_t>(std::clamp(std::lround(y), -30000l, 30000l)));
  };
  auto [gx, gy] = center(point);
  int32_t ox = 0;
  int32_t oy = 0;
  if (!ButtonEnv().ScrollOrigin(sketch, &ox, &oy)) return kStatusOk;
  // Nonzero flags aim at the window's centre, so the goal moves back by half the visible size. If
  // that size cannot be had, the point goes to the top left instead.
  if (b->flags != 0) {
    int32_t w = 0;
    int32_t h = 0;
    if (ButtonEnv().VisibleSize(sketch, &w, &h)) {
      gx -= w / 2;
      gy -= h / 2;
    }
  }
  // The goal was fixed before the first step and is not read again while the view moves. From 0 to
  // 80 the steps are 10, 20 and so on; at k = 8 the origin's weight is 0, so the last step lands
  // exactly on the goal.
  for (int32_t k = 1; k <= 8; ++k) {
    // Checked before every step, so the scroll ends early if the point becomes undefined on the
    // way.
    if (!point->defined) break;
    ButtonEnv().ApplySketchScroll(sketch, (ox * (8 - k) + gx * k) / 8, (oy * (8 - k) + gy * k) / 8);
  }
  return kStatusOk;
}

// Following a link leaves the page, so within a series it is accepted only as the last action of a
// sequential one. The page is found by the ID in state; word2 names the button to aim at there.
Status PerformPageLink(Sketch& sketch, ActionButton* b, ActionButton* runner) {
  if (runner != nullptr) {
    const std::vector<GObj*> actions = ButtonTargets(sketch, runner);
    if (!Sequential(runner) || actions.empty() || actions.back() != b) return kLinkNotLast;
  }
  const int32_t index = ButtonEnv().PageIndexOfId(sketch, static_cast<uint16_t>(b->state));
  if (index < 0) return kPageMissing;
  const Status s = ButtonEnv().FollowPageLink(sketch, index, b->word2);
  // A target button that is not on the page does not fail the press.
  return s == kButtonNotOnPage ? kStatusOk : s;
}

// A web link is refused in every series, sequential or not, and an empty address is reported
// before anything is opened.
Status PerformWebLink(Sketch& /*sketch*/, ActionButton* b, ActionButton* runner) {
  if (runner != nullptr) return kLinkInSeries;
  if (b->text == nullptr || b->text[0] == 0) return kNoAddress;
  return ButtonEnv().OpenLink(std::u16string(b->text));
}

void AdvanceSeries(Sketch& sketch, ActionButton* s);

// Performing a running series stops it. Otherwise the options are applied first, so that the stop
// and clear steps cannot undo what the actions are about to start. A sequential series then goes
// on in AdvanceSeries; a simultaneous one performs all its actions here.
Status PerformSeries(Sketch& sketch, ActionButton* s) {
  if (IsButtonRunning(s)) {
    StopSeries(sketch, s);
    return kStatusOk;
  }
  if ((s->flags & kSeriesClearSelection) != 0) ClearSelection(sketch);
  if ((s->flags & kSeriesStopMotions) != 0) ButtonEnv().StopAllMotions(sketch, 0);
  if ((s->flags & kSeriesEraseTraces) != 0) ButtonEnv().EraseTraces();
  if (Sequential(s)) {
    // In a sequential series state is the index of the next action to perform.
    s->state = 0;
    AdvanceSeries(sketch, s);
    return kStatusOk;
  }
  Status last = kStatusOk;
  for (GObj* t : ButtonTargets(sketch, s)) {
    ActionButton* action = AsButton(t);
    if (action == nullptr) continue;
    const Status code = PerformButtonAction(sketch, action, s);
    // A failing action does not hold back the others; the last failure is what the caller gets.
    if (code != kStatusOk) last = code;
    if (action->type == kButtonMove && action->flags == kMoveSpeedInstant) {
      for (int32_t i = 0; i < kInstantMoveTicks && IsButtonRunning(action); ++i) {
        ButtonEnv().RunFrameTick(sketch);
      }
    }
  }
  // The series counts as running only if some action is still going and took a reference on it. If
  // all ended at once there is nothing to stop later, so no delay is set.
  if (IsButtonRunning(s) && SeriesMode(s) == kSeriesStopAfterDelay)
    ScheduleButton(sketch, s, s->word2);
  return last;
}

// The player doubles as the on/off state: while there is one, a press closes it and gives back the
// run reference taken when it was created.
Status PerformSound(Sketch& sketch, ActionButton* b) {
  if (b->player != nullptr) {
    ButtonEnv().CloseTonePlayer(b->player);
    b->player = nullptr;
    UnscheduleButton(sketch, b);
    ReleaseButtonRun(sketch, b);
    return kStatusOk;
  }
  const std::vector<GObj*> targets = ButtonTargets(sketch, b);
  if (targets.empty()) return kStatusOutOfMemory;
  // The second target counts only for the two-target kind, and may be missing even there.
  GObj* second = b->type == kButtonSoundTwo && targets.size() > 1 ? targets[1] : nullptr;
  void* player = nullptr;
  const Status s = ButtonEnv().CreateTonePlayer(sketch, targets[0], second, &player);
  if (s != kStatusOk || player == nullptr) return s != kStatusOk ? s : kStatusOutOfMemory;
  b->player = player;
  AcquireButtonRun(sketch, b);
  // The due time does not matter for a sound. The entry is there so that PollActionButtons keeps
  // polling the player on each pass.
  ScheduleButton(sketch, b, 0);
  return kStatusOk;
}

// One after another: the series holds one reference of its own while it
// runs; an action that keeps running holds another until it ends.
void AdvanceSeries(Sketch& sketch, ActionButton* s) {
  // This is the series' own reference, taken once; later calls from the timed list find it in
  // place. It keeps the series running through pauses, when no action holds one.
  if (s->runCount == 0) {
    s->runCount = 1;
    InvalidateButton(sketch, s);
  }
  const std::vector<GObj*> actions = ButtonTargets(sketch, s);
  const auto count = static_cast<uint32_t>(actions.size());
  for (;;) {
    if (s->state >= count) {
      // A count of 1 means only the series' own reference is left, so it can end. With a higher
      // count an action is still running, and its release finishes the series.
      if (s->runCount == 1) StopSeries(sketch, s);
      return;
    }
    // The index moves on before the action is performed, because the action can end or stop things
    // that make ReleaseButtonRun or StopSeries read state during the call.
    ActionButton* action = AsButton(actions[s->state++]);
    if (action != nullptr) PerformButtonAction(sketch, action, s);
    if (s->runCount != 1) return;  // waits for the action's end
    // Waits only between actions, never after the last. With three instant actions and word2 at 5,
    // there are two pauses of half a second, then the loop finds state at 3 and ends the series.
    if (s->word2 > 0 && s->state < count) {
      ScheduleButton(sketch, s, s->word2);
      return;
    }
  }
}

}  // namespace

ButtonEnvironment& ButtonEnv() {
  return ProgramModules().Service<ButtonEnvironment>().Get();
}

// A button's targets are its parents in the sketch, in order. Parents that cannot be resolved are
// left out, and a null button gives an empty list.
std::vector<GObj*> ButtonTargets(const Sketch& sketch, const GObj* button) {
  std::vector<GObj*> out;
  if (button == nullptr) return out;
  const int32_t n = ParentCount(sketch, button);
  for (int32_t i = 0; i < n; ++i) {
    if (GObj* t = ParentAt(sketch, button, i)) out.push_back(t);
  }
  return out;
}

// Here index is the parent's own position, without the skipping that ButtonTargets does.
int32_t ButtonTargetGenusAt(const Sketch& sketch, const GObj* button, int32_t index) {
  const ActionButton* b = AsButton(button);
  if (b == nullptr) return 0;
  const GObj* target = ParentAt(sketch, button, index);
  const int32_t genus = target != nullptr ? target->genus : 0;
  bool pairIsPoint = false;
  // In a move button the odd positions are destinations, and what they accept depends on the
  // object moved: index 3 looks at parent 2.
  if (b->type == kButtonMove && index % 2 == 1) {
    const GObj* moved = ParentAt(sketch, button, index - 1);
    pairIsPoint = moved != nullptr && ClassOf(moved) == ObjectClass::Point;
  }
  return ButtonTargetGenus(b->type, index, genus, pairIsPoint);
}

bool IsButtonRunning(const GObj* button) {
  const ActionButton* b = AsButton(button);
  return b != nullptr && b->runCount > 0;
}

// References add up, one for each motion, sound or action that keeps the button running. Only the
// step from 0 to 1 changes its look, so only that one redraws.
void AcquireButtonRun(Sketch& sketch, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr) return;
  if (b->runCount++ == 0) InvalidateButton(sketch, b);
}

// Gives back one reference. At zero the button stops running and in turn releases the series that
// started it, so an end passes up through nested series. For a series that keeps some references,
// the rest decides whether to go on, finish or stop its other actions.
void ReleaseButtonRun(Sketch& sketch, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr || b->runCount <= 0) return;
  if (--b->runCount == 0) {
    GObj* runner = sketch.At(b->runner);
    // The link is cleared before the release goes up, so the runner is released once for this run
    // and a later press starts without it.
    b->runner = kNoObject;
    InvalidateButton(sketch, b);
    if (runner != nullptr) ReleaseButtonRun(sketch, runner);
    if (b->type == kButtonSeries) UnscheduleButton(sketch, b);
    return;
  }
  if (b->type != kButtonSeries) return;
  if (Sequential(b)) {
    const auto count = static_cast<uint32_t>(ParentCount(sketch, b));
    if (b->state < count) {
      // The next action is started from the timed list rather than here, even when word2 is 0, so
      // it does not run inside the ending of the previous one.
      ScheduleButton(sketch, b, b->word2);
      return;
    }
    UnscheduleButton(sketch, b);
    // All actions are done and only the series' own reference remains, so it is dropped here and
    // the end passed on to the runner.
    if (b->runCount == 1) {
      b->runCount = 0;
      GObj* runner = sketch.At(b->runner);
      b->runner = kNoObject;
      InvalidateButton(sketch, b);
      if (runner != nullptr) ReleaseButtonRun(sketch, runner);
    }
  } else if (SeriesMode(b) == kSeriesStopOnFirstEnd) {
    StopSeries(sketch, b);
  }
  if (b->runCount == 0) UnscheduleButton(sketch, b);
}

// Ends the actions this series started, then the series itself. The order matters, as every action
// stopped calls back into ReleaseButtonRun for this series.
void StopSeries(Sketch& sketch, ActionButton* s) {
  const uint16_t savedFlags = s->flags;
  // With this mode left in place, the release from the first action stopped would call StopSeries
  // again from inside the loop. The saved flags are put back after it.
  if (SeriesMode(s) == kSeriesStopOnFirstEnd)
    s->flags = static_cast<uint16_t>(s->flags & ~kSeriesModeMask);
  const std::vector<GObj*> actions = ButtonTargets(sketch, s);
  // Placed past the end so that the releases below do not schedule another action. It goes back to
  // 0 only after the loop.
  if (Sequential(s)) s->state = static_cast<uint32_t>(actions.size());
  for (GObj* t : actions) {
    ActionButton* action = AsButton(t);
    // Performing a running action again stops it.
    if (action != nullptr && action->runner == s->self && IsButtonRunning(action)) {
      PerformButtonAction(sketch, action, nullptr);
    }
  }
  s->flags = savedFlags;
  // Reached with a count of 1 when no action was running, for example during a pause; otherwise
  // the last action's release has already brought the count to 0.
  if (Sequential(s) && s->runCount == 1) ReleaseButtonRun(sketch, s);
  s->state = 0;
  UnscheduleButton(sketch, s);
}

// The single entry for clicks, shortcuts and series. Animate, move, sound and series buttons stop
// when performed while running, so callers use the same call for both.
Status PerformButtonAction(Sketch& sketch, GObj* button, GObj* runnerObj) {
  ActionButton* b = AsButton(button);
  if (b == nullptr) return kStatusMissingBlock;
  ActionButton* runner = AsButton(runnerObj);
  Status code = kStatusOk;
  switch (b->type) {
    case kButtonHide:
    case kButtonShow:
      code = PerformHideShow(sketch, b, runner);
      break;
    case kButtonAnimate:
      code = PerformAnimate(sketch, b);
      break;
    case kButtonMove:
      code = PerformMove(sketch, b);
      break;
    case kButtonScroll:
      code = PerformScroll(sketch, b);
      break;
    case kButtonPageLink:
      code = PerformPageLink(sketch, b, runner);
      break;
    case kButtonWebLink:
      code = PerformWebLink(sketch, b, runner);
      break;
    case kButtonSeries:
      code = PerformSeries(sketch, b);
      break;
    case kButtonSoundOne:
    case kButtonSoundTwo:
      code = PerformSound(sketch, b);
      break;
    default:
      return kStatusUnknownCode;
  }
  // Linked after the action, when it is known whether it keeps running. An action that finished at
  // once, or that this call just stopped, takes no reference and does not hold up the series.
  if (runner != nullptr && IsButtonRunning(b) && runner != b) {
    b->runner = runner->self;
    AcquireButtonRun(sketch, runner);
  }
  return code;
}

void ClickActionButton(Sketch& sketch, GObj* button) {
  if (AsButton(button) == nullptr) return;
  SetButtonPressed(sketch, button, true);
  const Status code = PerformButtonAction(sketch, button, nullptr);
  SetButtonPressed(sketch, button, false);
  ButtonEnv().RequestViewUpdate(sketch);
  if (code != kStatusOk && code != kMessageSilent) ButtonEnv().ShowMessage(code);
}

// Does nothing and returns false if the selection holds anything but buttons. Web links are passed
// over, and the first failure ends the run; the result tells that one was tried, not that it
// succeeded.
bool PerformSelectedButtons(Sketch& sketch) {
  std::vector<ActionButton*> selected;
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr;
       obj = sketch.At(obj->nextSelected)) {
    ActionButton* b = AsButton(obj);
    if (b == nullptr) return false;
    // The buttons are gathered before any is performed, because hide/show and series buttons can
    // clear the selection being walked.
    selected.push_back(b);
  }
  bool performed = false;
  for (ActionButton* b : selected) {
    if (b->type == kButtonWebLink) continue;
    performed = true;
    if (PerformButtonAction(sketch, b, nullptr) != kStatusOk) break;
  }
  return performed;
}

void ReleaseActionButton(Sketch& sketch, GObj* obj) {
  ActionButton* b = AsButton(obj);
  if (b == nullptr) return;
  if (b->type == kButtonSeries) {
    UnscheduleButton(sketch, b);
    // Actions that are still running are cut loose, so their end no longer refers to this series.
    for (GObj* t : ButtonTargets(sketch, b)) {
      ActionButton* action = AsButton(t);
      if (action != nullptr && action->runner == b->self) action->runner = kNoObject;
    }
  }
  if (b->player != nullptr) {
    ButtonEnv().CloseTonePlayer(b->player);
    b->player = nullptr;
    UnscheduleButton(sketch, b);
  }
  b->runCount = 0;
}

// The timed list.
void ScheduleButton(Sketch& sketch, GObj* button, int32_t tenths) {
  ActionButton* b = AsButton(button);
  if (b == nullptr) return;
  // Dropping the old entry first keeps at most one per button; scheduling again replaces the due
  // time.
  UnscheduleButton(sketch, b);
  b->due = TimeNow();
  // Tenths of a second become milliseconds, 5 giving 500; a negative delay counts as none.
  TimeAddMilliseconds(&b->due, static_cast<int64_t>(std::max(tenths, 0)) * 100);
  b->scheduled = 1;
  TimedList().push_back({&sketch, b->self});
  SketchStartFrameTimer(&sketch);
}

void UnscheduleButton(Sketch& sketch, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr || b->scheduled == 0) return;
  auto& list = TimedList();
  list.erase(std::remove_if(
                 list.begin(), list.end(),
                 [&](const TimedEntry& e) { return e.sketch == &sketch && e.button == b->self; }),
             list.end());
  b->scheduled = 0;
}

// Runs what is due for one sketch and returns 1 while it still has entries, 0 when none are left.
// Entries of other sketches are passed over.
int32_t PollActionButtons(Sketch* sketch) {
  auto& list = TimedList();
  bool restart = true;
  while (restart) {
    restart = false;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].sketch != sketch) continue;
      ActionButton* b = AsButton(sketch->At(list[i].button));
      if (b == nullptr) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        restart = true;
        break;
      }
      if (b->type == kButtonSeries) {
        if (!TimeReached(b->due)) continue;
        // The entry goes before the series is handled, so that a new one set by AdvanceSeries for
        // the next action survives.
        UnscheduleButton(*sketch, b);
        if (Sequential(b)) {
          AdvanceSeries(*sketch, b);
        } else {
          StopSeries(*sketch, b);
        }
        // Handling a series can add and remove entries, so the index is no longer good and the
        // scan starts over.
        restart = true;
        break;
      }
      if (b->player != nullptr) ButtonEnv().PollTonePlayer(b->player);
    }
  }
  for (const TimedEntry& e : list) {
    if (e.sketch == sketch) return 1;
  }
  return 0;
}

// Gathers the sounds first, since unscheduling and releasing both change the timed list. Returns
// whether there was a sound to stop.
bool StopButtonSounds(Sketch* sketch) {
  std::vector<ActionButton*> sounds;
  for (const TimedEntry& e : TimedList()) {
    if (e.sketch != sketch) continue;
    ActionButton* b = AsButton(sketch->At(e.button));
    if (b != nullptr && b->player != nullptr) sounds.push_back(b);
  }
  for (ActionButton* b : sounds) {
    ButtonEnv().CloseTonePlayer(b->player);
    b->player = nullptr;
    UnscheduleButton(*sketch, b);
    ReleaseButtonRun(*sketch, b);
  }
  return !sounds.empty();
}

// Drops the sketch's entries without looking up their buttons, whose scheduled marks stay as they
// were.
void ForgetButtonSchedule(Sketch* sketch) {
  auto& list = TimedList();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const TimedEntry& e) { return e.sketch == sketch; }),
             list.end());
}

// Hide/show toggling.
void SetHideShowButtonMode(Sketch& sketch, int32_t mode, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr || (b->type != kButtonHide && b->type != kButtonShow)) return;
  if (b->type == mode) return;
  const int32_t old = b->type;
  b->type = mode == kButtonShow ? kButtonShow : kButtonHide;
  // At these label levels the caption is generated again from the new mode; above them the words
  // of the existing caption are exchanged.
  if (button->label.level <= 6) {
    ButtonEnv().RegenerateCaption(sketch, button);
    return;
  }
  std::u16string caption =
      button->label.text != nullptr ? std::u16string(button->label.text) : std::u16string();
  // The longest word of the old mode that starts the caption gives way to
  // its partner ("隐藏(&H)" before "隐藏").
  std::u16string from;
  std::u16string to;
  // Caption words come in pairs from entry 17, the hide word first: 17 and 18, 19 and 20, until
  // one is empty.
  for (int32_t entry = 17;; entry += 2) {
    const std::u16string hideWord = ButtonCaptionWord(entry);
    const std::u16string showWord = ButtonCaptionWord(entry + 1);
    if (hideWord.empty() || showWord.empty()) break;
    const std::u16string& oldWord = old == kButtonHide ? hideWord : showWord;
    if (oldWord.size() > from.size() && caption.compare(0, oldWord.size(), oldWord) == 0) {
      from = oldWord;
      to = old == kButtonHide ? showWord : hideWord;
    }
  }
  // A caption that starts with none of the words is left alone, though the button's kind has
  // already changed.
  if (from.empty()) return;
  ButtonEnv().InvalidateLabel(button);
  ButtonEnv().SetUserCaption(sketch, button, to + caption.substr(from.size()));
}

void SyncHideShowButtonMode(Sketch& sketch, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr || (b->flags & kHideShowToggle) == 0) return;
  if (b->type != kButtonHide && b->type != kButtonShow) return;
  const std::vector<GObj*> targets = ButtonTargets(sketch, b);
  // Show is offered only when every target is hidden. With two of three hidden the button stays on
  // hide, and so does one without targets.
  const bool allHidden =
      !targets.empty() &&
      std::all_of(targets.begin(), targets.end(), [](GObj* t) { return t->hidden != kShown; });
  SetHideShowButtonMode(sketch, allHidden ? kButtonShow : kButtonHide, b);
}

// To be called after an object's visibility changes: the toggling buttons that have it as a target
// are brought in line with it.
void SyncDependentHideShowButtons(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return;
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dep = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    ActionButton* b = AsButton(dep);
    if (b != nullptr && RowOf(*dep) == ConstraintRow::ActionButton &&
        (b->flags & kHideShowToggle) != 0) {
      SyncHideShowButtonMode(sketch, b);
    }
  }
}

// Shortcuts.
bool SetButtonShortcutKey(char16_t key, GObj* button) {
  ActionButton* b = AsButton(button);
  if (b == nullptr) return false;
  // These keys are refused and leave the old shortcut in place; 0 is among them, so a shortcut
  // cannot be cleared through here.
  if (key == 0 || key == u' ' || key == u'!' || key == u'+' || key == u'-') return false;
  b->shortcut = key;
  return true;
}

// Presses every button with exactly this key. Only if there is none is the other case of an ASCII
// letter tried, so buttons on "a" and "A" stay apart. The status of an action is not shown.
bool PerformShortcutKey(Sketch& sketch, char16_t key) {
  if (key == 0) return false;
  const auto press = [&sketch](GObj* obj) {
    SetButtonPressed(sketch, obj, true);
    PerformButtonAction(sketch, obj, nullptr);
    SetButtonPressed(sketch, obj, false);
  };
  // Collects before anything is pressed, as an action may hide another matching button; one that
  // is undefined or hidden at this point does not answer.
  const auto matches = [&](char16_t wanted) {
    std::vector<GObj*> found;
    for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
      const ActionButton* b = AsButton(obj);
      if (b != nullptr && obj->defined && obj->hidden == kShown && b->shortcut == wanted) {
        found.push_back(obj);
      }
    }
    return found;
  };
  std::vector<GObj*> exact = matches(key);
  if (!exact.empty()) {
    for (GObj* obj : exact) press(obj);
    return true;
  }
  char16_t other = 0;
  if (key >= u'a' && key <= u'z') other = static_cast<char16_t>(key - u'a' + u'A');
  if (key >= u'A' && key <= u'Z') other = static_cast<char16_t>(key - u'A' + u'a');
  if (other == 0) return false;
  std::vector<GObj*> folded = matches(other);
  for (GObj* obj : folded) press(obj);
  return !folded.empty();
}

// Page IDs live in state and page indexes in flags. One direction fills flags from state, the
// other state from flags: a link to ID 12 on the page at index 2 gets flags 2, and later takes the
// ID found at index 2.
void RemapButtonPageLinks(Sketch* sketch, bool toIndexes, int32_t (*pageIndexOf)(uint16_t, void*),
                          uint16_t (*pageIdAt)(int32_t, void*), void* data) {
  if (sketch == nullptr) return;
  // The sketch's own objects: it need not be the current one.
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
    ActionButton* b = AsButton(obj);
    if (b == nullptr || (b->type != kButtonPageLink && b->type != kButtonWebLink)) continue;
    if (toIndexes) {
      const int32_t index =
          pageIndexOf != nullptr ? pageIndexOf(static_cast<uint16_t>(b->state), data) : -1;
      // A page that is not found leaves flags as they were.
      if (index >= 0) b->flags = static_cast<uint16_t>(index);
    } else {
      const uint16_t id = pageIdAt != nullptr ? pageIdAt(b->flags, data) : 0;
      // When no ID is found for the index, the index itself goes into state.
      b->state = id != 0 ? id : b->flags;
    }
  }
}

}  // namespace vel
