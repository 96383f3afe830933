/*
 * Works out in timer steps whether the selection holds a driver, a path and a traced object that
 * form a locus, and creates that locus on request. ScheduleState starts a fresh record stamped
 * with the sketch's change counter; the first step sorts the selection into candidate lists and
 * each later one tries a single driver. The result stays in the workspace, where the command, the
 * deferred check and the finding query read it. The command and the deferred check must finish the
 * remaining steps before they read. A record counts as current only while both its sketch and its
 * change counter match.
 */
#include "commands/construct/locus_command.h"

#include <vector>

#include "commands/census_host.h"
#include "commands/command_ports.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "constructions/locus_setup.h"
#include "engine/objects/batch.h"
#include "engine/objects/gobj_create.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// Texts of StringList::CommandText.
constexpr uint16_t kTextLocus = 54;
constexpr uint16_t kTextFunctionFamily = 56;
constexpr uint16_t kTextLocusFamilyOfPoints = 58;
constexpr uint16_t kTextCurveFamily = 60;
constexpr uint16_t kTextLocusFamily = 62;
constexpr uint16_t kTextCustomTransformation = 279;
// The "…" variant follows each text: a value driver asks for the domain.
constexpr uint16_t kTextAsksDomain = 1;

// "此选定的对象不能定义轨迹。"
constexpr int32_t kMessageNoLocus = 113;
// Selections up to this size offer values and the paths of points on paths.
constexpr size_t kSmallSelection = 2;
// Text and value objects are never traced.
constexpr int32_t kShapeKindText = 8;
constexpr int32_t kShapeKindValue = 10;
constexpr int32_t kShapeKindLocus = 5;
// Bounds the walk through copies of copies, so that it ends whatever the parents look like.
constexpr int32_t kMaxColorCopyDepth = 1000;

// The computation's state; the timer that steps it lives beside it, so that
// a new computation starts from a fresh record without touching the task.
struct StateRecord {
  Sketch* sketch = nullptr;
  // The sketch's change counter when the computation began; a step that finds another value gives
  // up.
  uint32_t generation = 0;
  bool computing = false;
  bool done = false;
  int32_t progress = 0;  // 0: classify next; n: driver n - 1 next
  // These lists outlive a tick, so they hold references that are resolved again, and checked for
  // null, at each use.
  std::vector<ObjRef> drivers;
  std::vector<ObjRef> paths;
  std::vector<ObjRef> traced;
  bool found = false;
  ObjRef driver = kNoObject;
  ObjRef path = kNoObject;
  ObjRef tracedObject = kNoObject;
  // Set once a driving point moves a traced point, even if no path is then found for it.
  bool pointToPoint = false;
  // Both rows are -1 until an item asks for its state, and SetRow ignores negative rows.
  int32_t locusRow = -1;
  int32_t secondRow = -1;
};

// The program's computation, a part of its workspace: a new workspace (a
// test's) starts with none under way, and the one dropped stops its timer.
struct LocusComputation {
  StateRecord state;
  TimerTask timer;
  ~LocusComputation() { StopTimer(&timer); }
};

StateRecord& State() {
  return CurrentWorkspace().Part<LocusComputation>().state;
}

TimerTask& Timer() {
  return CurrentWorkspace().Part<LocusComputation>().timer;
}

bool IsPoint(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

int32_t ShapeKindOf(const GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  // An object without a class counts as a value, which keeps it out of the traced list.
  return cls != nullptr ? cls->shapeKind : kShapeKindValue;
}

// True for a locus that itself traces a locus. Classify leaves these out of the traced list, which
// limits how deep families nest.
bool IsLocusOfLocus(const GObj* obj) {
  return IsLocus(obj) && AsLocus(obj)->traceKind == GetTraceKind(kShapeKindLocus);
}

// The point a value-coloured copy colours, through the chain of copies.
GObj* Uncoloured(const Sketch& sketch, GObj* obj) {
  for (int32_t depth = 0;
       obj != nullptr && RowOf(*obj) == ConstraintRow::DynamicColor && depth < kMaxColorCopyDepth;
       ++depth) {
    // An object that is not a coloured copy comes back unchanged; a missing parent ends the walk
    // with null.
    obj = ParentAt(sketch, obj, 0);
  }
  return obj;
}

// Keeps the row's action and argument; only text and enabled state change.
void SetRow(const StateRecord& s, int32_t row, bool enabled, uint16_t text) {
  if (row < 0) return;
  const CommandRow* state = GetCommandRowState(row);
  if (state == nullptr) return;
  SetCommandRowState(s.sketch, row, enabled ? 1 : 0, text, state->action, state->argument);
}

// Leaves done as it is: ScheduleState calls this first and then still has to recognise a finished
// record of the same generation.
void Stop(StateRecord& s) {
  StopTimer(&Timer());
  s.computing = false;
}

void Finish(StateRecord& s) {
  s.computing = false;
  s.done = true;
}

// Ends the search without a result. The second row stays enabled if a driving point was seen to
// move a traced point, because that needs no path.
void Fail(StateRecord& s) {
  s.found = false;
  SetRow(s, s.locusRow, false, kTextLocus);
  if (!s.pointToPoint) SetRow(s, s.secondRow, false, kTextCustomTransformation);
  Finish(s);
}

// Fills the three lists in selection order, and one object may enter several. With points P (on a
// circle) and M selected, both become drivers and traced candidates, and the circle comes in as
// P's path. With three or more objects selected, values no longer drive and a path counts only if
// it is selected itself.
void Classify(StateRecord& s) {
  const std::vector<GObj*> selection = SelectedObjects(*s.sketch);
  const bool small = selection.size() <= kSmallSelection;
  for (GObj* obj : selection) {
    if (IsPoint(obj)) {
      s.drivers.push_back(obj->self);
      if (small && RowOf(*obj) == ConstraintRow::PointOnPath) {
        if (const GObj* path = ParentAt(*s.sketch, obj, 0)) s.paths.push_back(path->self);
      }
    } else if (small && ClassOf(obj) == ObjectClass::Calculation) {
      s.drivers.push_back(obj->self);
    } else if (!small && PathRowOf(obj->genus) != kNoPathRow) {
      s.paths.push_back(obj->self);
    }
    const int32_t shape = ShapeKindOf(obj);
    if (shape != kShapeKindText && shape != kShapeKindValue && !IsLocusOfLocus(obj)) {
      s.traced.push_back(obj->self);
    }
  }
}

// Whether the traced locus already samples this driver (on this path).
bool AlreadyDriven(const Sketch& sketch, const GObj* locus, const GObj* driver, const GObj* path) {
  // The parent slots depend on the row: a locus driven by a point keeps its path at 1 and its
  // driver at 2, while a value locus keeps its driver at 1.
  switch (RowOf(*locus)) {
    case ConstraintRow::Locus:
    case ConstraintRow::TransformLocus:
      return ParentAt(sketch, locus, 2) == driver && ParentAt(sketch, locus, 1) == path;
    case ConstraintRow::ValueLocus:
      return ParentAt(sketch, locus, 1) == driver;
    default:
      return false;
  }
}

// A locus or plot as the traced object names a family.
void ShowFamilyText(const StateRecord& s, const GObj* traced, const GObj* driver,
                    const GObj* path) {
  if (!IsLocus(traced)) return;
  // Here only the row is switched off; the finding stays set and the search still ends at this
  // driver.
  if (AlreadyDriven(*s.sketch, traced, driver, path)) {
    SetRow(s, s.locusRow, false, kTextLocus);
    return;
  }
  const Locus* l = AsLocus(traced);
  uint16_t text = kTextLocusFamily;
  // Loci that trace a point keep the text chosen above. A plain function plot has its own, and the
  // remaining plots and loci choose by whether they are shown as points.
  if (RowOf(*traced) == ConstraintRow::FunctionPlot) {
    text = kTextFunctionFamily;
  } else if (IsFunctionPlotRow(RowOf(*traced)) || !l->TracesPoint()) {
    text = l->showAsPoints != 0 ? kTextLocusFamilyOfPoints : kTextCurveFamily;
  }
  // For example, a function plot driven by a value gets 56 + 1 = 57.
  if (!IsPoint(driver)) text = static_cast<uint16_t>(text + kTextAsksDomain);
  SetRow(s, s.locusRow, true, text);
}

// The traced candidates that depend on the driver, in order; true on a
// success.
bool TryDriver(StateRecord& s, GObj* driver) {
  const GObj* ownPath =
      RowOf(*driver) == ConstraintRow::PointOnPath ? ParentAt(*s.sketch, driver, 0) : nullptr;
  // Dependents of the driver carry this stamp in their generation afterwards, so one comparison
  // tells whether an object moves with it.
  const uint32_t stamp = StampLocusDriverDependents(*s.sketch, driver, ownPath);
  for (ObjRef ref : s.traced) {
    GObj* traced = s.sketch->At(ref);
    if (traced == nullptr || traced == driver || traced->generation != stamp) continue;
    GObj* path = nullptr;
    if (IsPoint(driver)) {
      // Recorded before the path search, so that it holds even when the search below comes up
      // empty.
      if (IsPoint(traced)) s.pointToPoint = true;
      for (ObjRef p : s.paths) {
        GObj* candidate = s.sketch->At(p);
        // A path that carries the stamp depends on the driver and would move while the driver ran
        // along it, so it is passed over.
        if (candidate != nullptr && candidate->generation != stamp) {
          path = candidate;
          break;
        }
      }
      // Only a point needs a path; a value driver goes on with none.
      if (path == nullptr) continue;
    }
    s.found = true;
    s.driver = driver->self;
    s.path = path != nullptr ? path->self : kNoObject;
    s.tracedObject = traced->self;
    ShowFamilyText(s, traced, driver, path);
    return true;
  }
  return false;
}

// One step on the sketch the computation belongs to; false when done.
bool Step(StateRecord& s) {
  if (s.sketch == nullptr) {
    Finish(s);
    return false;
  }
  // The lists describe the selection of an earlier generation, so any change to the sketch ends
  // the search.
  if (s.sketch->changeCounter != s.generation) {
    Fail(s);
    return false;
  }
  if (s.progress == 0) {
    Classify(s);
    s.progress = 1;
    // Without a driver or a traced candidate no later step could succeed.
    if (s.traced.empty() || s.drivers.empty()) {
      Fail(s);
      return false;
    }
    return true;
  }
  const auto index = static_cast<size_t>(s.progress - 1);
  if (index >= s.drivers.size()) {
    Fail(s);
    return false;
  }
  // Advanced before the attempt, so the next tick takes the next driver whatever happens here.
  ++s.progress;
  GObj* driver = s.sketch->At(s.drivers[index]);
  if (driver != nullptr && TryDriver(s, driver)) {
    Finish(s);
    return false;
  }
  // Fails in the same tick as the last attempt. With two drivers, progress 2 tries index 1 and
  // becomes 3, and 3 - 1 reaches the size.
  if (static_cast<size_t>(s.progress - 1) >= s.drivers.size()) {
    Fail(s);
    return false;
  }
  return true;
}

// A blank record is never current, being neither computing nor done.
bool CurrentFor(const StateRecord& s, const Sketch* sketch) {
  return sketch != nullptr && s.sketch == sketch && s.generation == sketch->changeCounter &&
         (s.computing || s.done);
}

class SketchWatcher : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice == SketchNotice::kDestroying && State().sketch == sketch) ResetLocusCommandState();
  }
};

SketchWatcher g_watcher;

// The computation holds its sketch: it lets go when the sketch goes.
void WatchSketches() {
  SubscriberList<SketchNoticeSubscriber>& notices =
      ProgramModules().Subscribers<SketchNoticeSubscriber>();
  // This runs at installation and again with every request, so the check keeps the watcher from
  // being added twice.
  if (!notices.Contains(&g_watcher)) notices.Add(&g_watcher);
}

void LocusCommandAction(Sketch* sketch, int32_t argument) {
  if (sketch != nullptr) LocusCommand::Run(*sketch, argument);
}

}  // namespace

// Joins a running computation that is still current. A finished one starts over, because rows get
// their text and enabled state only while steps run.
void LocusCommand::ScheduleState(Sketch* sketch, int32_t row, bool secondRow) {
  WatchSketches();
  StateRecord& s = State();
  if (!(s.computing && CurrentFor(s, sketch))) {
    Stop(s);
    // Rows asked for this generation stay asked.
    const bool sameGeneration = CurrentFor(s, sketch);
    const int32_t locusRow = sameGeneration ? s.locusRow : -1;
    const int32_t second = sameGeneration ? s.secondRow : -1;
    // Clears the old record, which is why the rows to keep were read out beforehand.
    s = StateRecord{};
    s.locusRow = locusRow;
    s.secondRow = second;
    s.sketch = sketch;
    s.generation = sketch != nullptr ? sketch->changeCounter : 0;
    s.computing = true;
    StartTimer(&Timer(), &LocusCommand::StepState, kLocusStatePriority);
  }
  if (row >= 0) (secondRow ? s.secondRow : s.locusRow) = row;
}

int32_t LocusCommand::StepState(TimerTask*, int32_t) {
  StateRecord& s = State();
  if (!s.computing) return 0;
  return Step(s) ? 1 : 0;
}

void LocusCommand::FinishState() {
  FinishTimer(&Timer());
}

void LocusCommand::Run(Sketch& sketch, int32_t mode) {
  StateRecord& s = State();
  // Asks without a row when no current result exists, so the command also works if no menu item
  // requested the state.
  if (!CurrentFor(s, &sketch)) ScheduleState(&sketch, -1, false);
  FinishState();

  GObj* traced = nullptr;
  GObj* driver = nullptr;
  GObj* path = nullptr;
  if (mode == 1) {
    traced = sketch.At(sketch.selectionHead);
    // The traced object stays the selected copy, while the driver is the point beneath it.
    driver = Uncoloured(sketch, traced);
    if (driver == nullptr || RowOf(*driver) != ConstraintRow::PointOnPath) driver = nullptr;
    path = driver != nullptr ? ParentAt(sketch, driver, 0) : nullptr;
  } else if (s.found) {
    traced = sketch.At(s.tracedObject);
    driver = sketch.At(s.driver);
    path = sketch.At(s.path);
  }
  if (traced == nullptr || driver == nullptr) {
    ShowEngineMessage(kMessageNoLocus, 0);
    return;
  }
  uint16_t status = 0;
  GObj* locus = CreateLocus(sketch, path, false, traced, driver, &status);
  if (locus == nullptr) {
    ShowEngineMessage(kMessageNoLocus, 0);
    return;
  }
  // A reused locus existed before this command, so cancelling the dialog must not destroy it.
  const bool fresh = (status & kCreateReused) == 0;
  if (mode == 2) {
    const bool accepted =
        CommandPorts(sketch.modules).Dialogs().LocusProperties(sketch, locus, kPlotPropertiesPage);
    if (!accepted) {
      // No undo step has been recorded yet, so the new locus is simply removed; its area is
      // invalidated while the object still exists.
      if (fresh) {
        InvalidateObject(sketch, locus);
        GObj::Destroy(sketch, locus, true, true);
      }
      return;
    }
    LocusRememberDomain(&sketch, locus);
  }
  locus = RecordCreateUndo(sketch, status, locus, true);
  if (locus == nullptr) return;
  ClearSelection(sketch);
  SelectObject(sketch, locus);
}

// Runs no steps itself, so while computing is set the other fields may still change.
LocusCommandFinding CurrentLocusCommandFinding() {
  const StateRecord& s = State();
  LocusCommandFinding f;
  f.computing = s.computing;
  f.found = s.found;
  f.pointToPoint = s.pointToPoint;
  f.driver = s.driver;
  f.path = s.path;
  f.traced = s.tracedObject;
  return f;
}

void ResetLocusCommandState() {
  // The timer lies outside the record, so resetting the record alone would leave it running.
  Stop(State());
  State() = StateRecord{};
}

namespace {

class LocusDeferredCheck final : public DeferredCheck {
 public:
  void Arm(Sketch* sketch, int32_t row, int32_t record) override {
    // Any record other than the Locus item's is treated as the second row.
    LocusCommand::ScheduleState(sketch, row, record != kLocusCommandRecord);
  }
  bool FinishForTransform() override {
    LocusCommand::FinishState();
    return CurrentLocusCommandFinding().pointToPoint;
  }
};

}  // namespace

void InstallLocusCommand(Modules& modules) {
  // Static, because its address is installed and has to stay valid after this function returns.
  static LocusDeferredCheck check;
  modules.Service<DeferredCheck>().Install(&check);
  InstallCommandAction(modules, CommandAction::Locus, &LocusCommandAction);
  WatchSketches();
}

}  // namespace vel
