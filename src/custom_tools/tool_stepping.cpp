/*
 * Builds a custom tool in the target sketch one step at a time and keeps the run consistent while
 * the user undoes, redoes or deletes its objects. RunToolSteps starts a run if none is active,
 * mapping the selection to the givens, and then calls RunOneStep once or until the steps are used
 * up. The run lives in the single g_stepping, whose position is the index of the next step to
 * build. Mapped givens and built objects carry a bit mark, through which OnToolStepObjectEvent
 * hears of changes and moves the position or ends the run. EndToolStepping settles the display,
 * clears the marks and resets the state.
 */
#include "custom_tools/tool_stepping.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "commands/selection_census.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "custom_tools/script_state.h"
#include "custom_tools/step_recompute.h"
#include "custom_tools/step_tail_wait.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/batch.h"
#include "engine/objects/shared_slots.h"
#include "engine/paint/flash.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// The bit marks occupy objectFlags from kFirstBitMark upwards, so the last mark's bit is its
// distance from the first.
constexpr uint32_t kSteppingBit = 1u << (kLastBitMark - kFirstBitMark);
constexpr int32_t kFlashHide = 4;
constexpr int32_t kManySteps = 100;
// After the last step the sketch keeps moving this long before the end.
constexpr int64_t kTailMs = 300;
constexpr int64_t kTailPassMs = 10;

// One run at a time for the whole program. While active is true, state and target point to live
// objects owned elsewhere, and record holds one mapping entry per step, givens included.
struct Stepping {
  bool active = false;
  ScriptState* state = nullptr;  // the script view's, handed at the start
  ToolInstantiation record;
  Sketch* target = nullptr;
  Sketch* tool = nullptr;
  int32_t position = 0;
  bool notExistWarned = false;
  GObj* highlighted = nullptr;
};
Stepping g_stepping;

// The slot's count must equal the number of objects carrying the bit. Testing the bit first makes
// a second call on the same object harmless, as when a step reuses a given that is already marked.
void GiveMark(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || (obj->objectFlags & kSteppingBit) != 0) return;
  obj->objectFlags |= kSteppingBit;
  ++sketch.markSlots[kLastBitMark].object;
}

void TakeMark(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || (obj->objectFlags & kSteppingBit) == 0) return;
  obj->objectFlags &= ~kSteppingBit;
  // The count is kept from falling below zero.
  auto& count = sketch.markSlots[kLastBitMark].object;
  if (count > 0) --count;
}

// The object step `index` made or reused in the target sketch.
GObj* MappedObject(const Sketch& target, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_stepping.record.mapping.size())) return nullptr;
  return target.At(g_stepping.record.mapping[static_cast<size_t>(index)].object);
}

void SyncScriptRows(ScriptState& state) {
  state.SetSteppingPosition(g_stepping.active ? kScriptModeStepping : kScriptModeIdle,
                            g_stepping.position);
}

void RefreshRows(ScriptState& state) {
  SyncScriptRows(state);
  state.RefreshView(state.Layout().RowOfStep(g_stepping.position));
}

void RepaintPending(Sketch* sketch) {
  if (sketch != nullptr && !sketch->pendingRedraw.IsEmpty())
    ShellSvc().FlushAllViewRedraws(sketch->document);
}

// A refresh between steps also keeps the sketch alive: its due timers run
// (motions, traces) and the views catch up.
void RefreshBetweenSteps(Sketch& target) {
  RefreshRows(*g_stepping.state);
  { RunTimersAdaptive(); }
  ViewSvc().RequestViewUpdate(&target, 0);
}

// The last step's objects settle on screen before stepping ends.
void RunTail(Sketch& target) {
  TimeValue end = TimeNow();
  TimeAddMilliseconds(&end, kTailMs);
  // Bounded twice, by the clock and by 300 / 10 = 30 passes, so the tail ends even if the clock
  // stands still.
  for (int64_t pass = 0; pass < kTailMs / kTailPassMs && !TimeReached(end); ++pass) {
    RunTimersAdaptive();
    RepaintPending(&target);
    TimeValue next = TimeNow();
    TimeAddMilliseconds(&next, kTailPassMs);
    // Waits for the next pass or the end, whichever comes first.
    target.modules.Service<StepTailWait>().Get().Until(next < end ? next : end);
  }
}

bool StartStepping(ScriptState& state, Sketch& target) {
  ScriptTool* shown = state.ShownTool();
  if (shown == nullptr) return false;
  state.TrackSelectionAgainstGivens(&target);
  const int32_t n = shown->GivenCount();
  // The givens must be matched in full, and the tool needs at least one step beyond them.
  if (state.ChosenGiven() != n || shown->StepCount() <= n) return false;
  Stepping& s = g_stepping;
  s.record = ToolInstantiation{};
  if (!ToolInstantiation::Init(&s.record, shown->ToolSketch(), false, true)) return false;
  // Givens from the last to the first take the selection newest first; a
  // coordinate-system given takes the default coordinate system.
  std::vector<GObj*> selected = SelectedObjects(target);  // newest first
  // Counts only the selected objects used; a coordinate-system given takes none. With three givens
  // of which index 1 is a coordinate system, selected[0] goes to given 2 and selected[1] to given
  // 0.
  size_t next = 0;
  bool failed = false;
  for (int32_t i = n - 1; i >= 0 && !failed; --i) {
    GObj* obj = nullptr;
    if (shown->GivenGenus(i) == kCoordSystemGenus) {
      bool created = false;
      obj = FindDefaultCoordSystem(target, 0, 0, 0, true, &created, false, nullptr, nullptr);
    } else if (next < selected.size()) {
      obj = selected[next++];
    }
    const int32_t step = shown->GivenStepIndex(i);
    if (obj == nullptr || step < 0 || step >= static_cast<int32_t>(s.record.mapping.size())) {
      failed = true;
      break;
    }
    StepMapping& entry = s.record.mapping[static_cast<size_t>(step)];
    entry.object = obj->self;
    // Flagged as reused because the object was there before, so it is not treated as something the
    // run made.
    entry.flags |= kStepReused;
    GiveMark(target, obj);
  }
  // Givens matched before the failure are already marked, so the marks, the record and the
  // selection are all dropped. The run was not yet active, and nothing else needs ending.
  if (failed) {
    ClearMark(target, kLastBitMark);
    s.record = ToolInstantiation{};
    ClearSelection(target);
    return false;
  }
  s.active = true;
  s.state = &state;
  s.tool = shown->ToolSketch();
  s.target = &target;
  // The givens fill the first n entries, so the first step to build has index n.
  s.position = n;
  s.notExistWarned = false;
  SyncScriptRows(state);
  return true;
}

// One step at the position; false when stepping ended.
bool RunOneStep(bool all, StepRefreshBatch* batch) {
  Stepping& s = g_stepping;
  ScriptTool* shown = s.state->ShownTool();
  // Without a shown tool, or with the mapping used up, there is nothing left to build, but what
  // was made is kept.
  if (shown == nullptr || s.position >= static_cast<int32_t>(s.record.mapping.size())) {
    EndToolStepping(true, true, true);
    return false;
  }
  const int32_t stepCount = shown->StepCount();
  Sketch& target = *s.target;
  ClearSelection(target);
  const int32_t n = shown->GivenCount();
  // A hidden step made last time is hidden again when stepping ends.
  if (s.position > n) {
    // Looks back at the step built last time. If its template is hidden, the object is flagged
    // provisional, and EndToolStepping hides the flagged ones together. An object that was merely
    // reused (flags 0x1) is left out, while a hidden one shown again (0x3) passes the test and is
    // hidden again at the end.
    const StepMapping& previous = s.record.mapping[static_cast<size_t>(s.position - 1)];
    GObj* made = target.At(previous.object);
    // The template is an object of the tool sketch.
    const GObj* templateObj = shown->StepObject(s.position - 1);
    const bool templateHidden = templateObj != nullptr && templateObj->hidden != 0;
    if (made != nullptr && previous.flags != kStepReused && templateHidden) {
      // A hidden step is shown, provisionally, while stepping.
      made->displayFlags |= kDisplayProvisional;
      InvalidateObject(target, made);
    }
  }
  GObj* templateObj = shown->StepObject(s.position);
  GObj* obj = nullptr;
  s.record.hiddenOverride = 0;  // every step shows while stepping
  // Stays at 100 if the step has no template object, which then counts as a failed step.
  int32_t status = 100;
  if (templateObj != nullptr) {
    status = InstantiateToolSteps(target, &s.record, templateObj->self, &obj, true);
  }
  s.record.hiddenOverride = -1;
  uint16_t flags = 0;
  if (status == 0 && obj != nullptr && s.position < static_cast<int32_t>(s.record.mapping.size())) {
    flags = s.record.mapping[static_cast<size_t>(s.position)].flags;
    // The reversed flag is masked out; the undo record gets only whether the object was reused or
    // shown again.
    if (RecordCreateUndo(target, static_cast<uint16_t>(flags & (kStepReused | kStepReshown)), obj,
                         true) == nullptr) {
      status = 100;
    }
  }
  if (status != 0 || obj == nullptr) {
    // The objects of earlier steps stay in the sketch; only the run ends.
    RefreshRows(*g_stepping.state);
    ShowEngineMessage(status != 0 ? status : 100, 0);
    EndToolStepping(true, true, true);
    return false;
  }
  // A reused object is already computed and in place, so it is left as it is.
  if ((flags & kStepReused) == 0) {
    obj->nextInChain = kNoObject;
    MarkCoincidentObjects(target, obj);
    RecomputeSteppedObject(target, obj);
  }
  // When all steps of a tool with 100 or more are run, selecting each one is skipped;
  // EndToolStepping selects the results together.
  if (obj->defined && !(all && stepCount >= kManySteps)) {
    SelectObject(target, obj);
  } else if (!all && !s.notExistWarned && ClassOf(obj) != ObjectClass::IterationRule) {
    // Set before the box opens, so that the alert appears once per run at most.
    s.notExistWarned = true;
    ViewSvc().RequestViewUpdate(&target, 0);
    ShellSvc().ShowMessageBox(kMessageBoxOk, kStepNotExistAlert, 0, kStepAlertTitle);
  }
  ++s.position;
  if (s.position < stepCount) {
    // The last step's object is not marked, because the run ends just below and no later change to
    // it matters.
    GiveMark(target, obj);
    if (batch->StepDone(s.position, all)) {
      // In a full run the derivatives keep collecting and are derived once, by EndToolStepping.
      if (!all) RegeneratePendingDerivatives(target, &s.record);
      RefreshBetweenSteps(target);
    }
    return true;
  }
  RunTail(target);
  EndToolStepping(true, true, true);
  return false;
}

}  // namespace

bool ToolSteppingActive() {
  return g_stepping.active;
}

void RunToolSteps(ScriptState& state, Sketch* sketch, bool all) {
  // Starting needs the large memory reserve, or the small one and room to
  // take a large one again.
  if (!g_stepping.active &&
      (sketch == nullptr || IsMemoryLow() || !StartStepping(state, *sketch))) {
    return;
  }
  StepRefreshBatch batch;
  bool stopAfter = false;
  while (g_stepping.active) {
    // Escape lets the current step finish before the loop stops. The run stays active at its
    // position and can be continued.
    if (all && ShellSvc().UserInterrupted(kInterruptEscape)) stopAfter = true;
    if (!RunOneStep(all, &batch)) break;
    if (!all || stopAfter) break;
  }
  if (g_stepping.active) RefreshRows(*g_stepping.state);
}

// keep hides the provisionally shown steps again, deselect replaces the selection with the objects
// made, and regenerate derives the pending derivatives again. Calls made after a deletion or an
// undone creation pass false for all three, so they add no undo record and leave the selection
// alone.
void EndToolStepping(bool keep, bool deselect, bool regenerate) {
  Stepping& s = g_stepping;
  if (!s.active) return;
  ScriptTool* shown = s.state->ShownTool();
  const int32_t n = shown != nullptr ? shown->GivenCount() : 0;
  if (s.target != nullptr) {
    Sketch& target = *s.target;
    // Must come before the reset below, since HighlightStepObject does nothing once the run is
    // inactive.
    HighlightStepObject(nullptr);
    if (deselect) ClearSelection(target);
    if (keep) {
      // Hidden steps shown while stepping are hidden again, as one step.
      GObj* chain = nullptr;
      GObj* last = nullptr;
      for (int32_t k = n; k < s.position; ++k) {
        GObj* obj = MappedObject(target, k);
        // Both flags are required: provisional says that the template is hidden, and the mark says
        // that the object still belongs to this run.
        if (obj == nullptr || (obj->displayFlags & kDisplayProvisional) == 0 ||
            (obj->objectFlags & kSteppingBit) == 0) {
          continue;
        }
        obj->displayFlags &= static_cast<uint8_t>(~kDisplayProvisional);
        obj->nextInChain = kNoObject;
        if (last != nullptr) {
          last->nextInChain = obj->self;
        } else {
          chain = obj;
        }
        last = obj;
      }
      if (chain != nullptr) {
        for (GObj* obj = chain; obj != nullptr; obj = target.At(obj->nextInChain)) {
          // Deselected first, so that no object is hidden while still selected.
          if (IsSelected(obj)) DeselectObject(target, obj);
        }
        FlashObjects(target, kFlashHide, chain, 0);
        // One record for the whole chain, so a single undo brings all the hidden steps back.
        UndoDescriptor descriptor;
        descriptor.nameId = UndoNameOf(UndoKind::Hidden);
        RecordObjectChainUndo(target, descriptor, true, chain);
      }
    }
    if (deselect) {
      // The selection was cleared above; now the built objects that exist and are visible become
      // the new selection. The givens, below n, are not selected.
      for (int32_t k = n; k < s.position; ++k) {
        GObj* obj = MappedObject(target, k);
        if (obj != nullptr && obj->defined && obj->hidden == 0 && !IsSelected(obj))
          SelectObject(target, obj);
      }
    }
    // Goes over the full mapping, givens included, because they were marked at the start.
    for (size_t k = 0; k < s.record.mapping.size(); ++k) {
      GObj* obj = target.At(s.record.mapping[k].object);
      if (obj == nullptr) continue;
      obj->displayFlags &= static_cast<uint8_t>(~kDisplayProvisional);
      TakeMark(target, obj);
    }
    ClearMark(target, kLastBitMark);
    if (regenerate) RegeneratePendingDerivatives(target, &s.record);
  }
  // Taken out before the reset, which nulls both pointers. The calls after it already see an
  // inactive run, so the script view is shown as idle.
  Sketch* target = s.target;
  ScriptState& state = *s.state;
  s = Stepping{};
  state.SetSteppingPosition(kScriptModeIdle, 0);
  state.RefreshView(1);
  state.TrackSelectionAgainstGivens(target);
}

// Returns true when the mark may go with the object, and false when it must stay or when the run
// has dealt with it itself. Without an active run there is nothing to protect.
bool OnToolStepObjectEvent(int32_t event, GObj* obj) {
  Stepping& s = g_stepping;
  if (!s.active || obj == nullptr) return true;
  ScriptTool* shown = s.state->ShownTool();
  const int32_t n = shown != nullptr ? shown->GivenCount() : 0;
  // The mark slots' events: 0 destroyed, 1 creation undone, 2 deletion
  // redone, 3 linked again.
  switch (event) {
    case 0:
      for (size_t k = static_cast<size_t>(s.position); k < s.record.mapping.size(); ++k) {
        if (s.record.mapping[k].object == obj->self) s.record.mapping[k].object = kNoObject;
      }
      return true;
    case 2:
      // Taken out by a redone deletion: the construction cannot go on.
      EndToolStepping(false, false, false);
      return false;
    case 1: {
      // Its creation was undone: the position goes back to its step.
      int32_t k = s.position - 1;
      while (k >= n && s.record.mapping[static_cast<size_t>(k)].object != obj->self) --k;
      // With n = 2 and position 5, undoing the object of entry 3 sets the position to 3, so that
      // step is built next. Undoing the first built step, or an object not found in the mapping,
      // gives n and ends the run.
      if (k < n) k = n;
      s.position = k;
      if (s.position <= n) {
        EndToolStepping(false, false, false);
      } else {
        RefreshRows(*g_stepping.state);
      }
      return false;
    }
    case 3: {
      const int32_t count = static_cast<int32_t>(s.record.mapping.size());
      // The redone step is passed, and then any entries flagged as reused: from position 3 with
      // entries 4 and 5 flagged, it moves to 6. The flags are still there because undoing moves
      // the position without clearing the mapping.
      if (s.position < count) ++s.position;
      while (s.position < count &&
             (s.record.mapping[static_cast<size_t>(s.position)].flags & kStepReused) != 0) {
        ++s.position;
      }
      RefreshRows(*g_stepping.state);
      return false;
    }
    default:
      return false;
  }
}

bool ConfirmDeleteWhileStepping() {
  if (!g_stepping.active) return true;
  // Answering no leaves the run untouched; answering yes ends it first, so the deletion no longer
  // meets marked objects.
  if (!ShellSvc().ShowMessageBox(kMessageBoxYesNo, kStepDeleteAlert, 0, kStepAlertTitle)) {
    return false;
  }
  EndToolStepping(true, true, true);
  return true;
}

void HighlightStepObject(GObj* obj) {
  Stepping& s = g_stepping;
  if (!s.active || s.target == nullptr) return;
  Sketch& target = *s.target;
  // The previous object loses its emphasis and is redrawn before the new one is set, so at most
  // one is emphasized. Null just removes it.
  if (s.highlighted != nullptr) {
    s.highlighted->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
    InvalidateObject(target, s.highlighted);
  }
  s.highlighted = obj;
  if (obj != nullptr) {
    obj->displayFlags |= kDisplayEmphasized;
    InvalidateObject(target, obj);
  }
}

GObj* SteppingObjectOfStep(int32_t k) {
  // Entries at or past the position may still name objects whose creation was undone, so they
  // count as not made.
  if (!g_stepping.active || k >= g_stepping.position || g_stepping.target == nullptr) {
    return nullptr;
  }
  return MappedObject(*g_stepping.target, k);
}

void StepTailWait::Until(TimeValue until) {
  const TimeValue now = TimeNow();
  if (until <= now) return;
  const int64_t frequency = ClockFrequency() > 0 ? ClockFrequency() : 1000;
  // Clock ticks become milliseconds, held between 1 and 10. At 1000 ticks a second, 4 ticks give 4
  // ms; at finer clocks a remainder below 1 ms would round to 0 and is raised to 1.
  const int64_t ms = std::clamp<int64_t>((until - now) * 1000 / frequency, 1, kTailPassMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InstallToolStepping(Modules& modules, Workspace& workspace) {
  modules.Hooks<MarkSlotListeners>().Set(&MarkSlotListeners::toolStepObjectChanged,
                                         &OnToolStepObjectEvent);
  // Ends the run without hiding, selecting or deriving anything.
  ScriptStateOf(workspace).SetSteppingEnder([] { EndToolStepping(false, false, false); });
}

void UninstallToolStepping(Modules& modules) {
  HookSlot<MarkSlotListeners>& listeners = modules.Hooks<MarkSlotListeners>();
  // The slot is emptied only if it still holds this listener, so one set by someone else survives.
  if (listeners.Get().toolStepObjectChanged == &OnToolStepObjectEvent) {
    listeners.Replace<decltype(MarkSlotListeners::toolStepObjectChanged)>(
        &MarkSlotListeners::toolStepObjectChanged, nullptr);
  }
}

}  // namespace vel
