/*
 * Carries out the Graph menu's work on whole coordinate systems and on parametric curves. The
 * state handler reads the marked system and packs what it finds into the argument that the toggle
 * command later unpacks, so the two must agree on the bits. The commands fall back on the
 * default-system finder, whose create flag decides whether they merely look or may also make a
 * system. Curve plotting runs from the selection through a dialog record to a one-object creation
 * batch, and keeps the accepted domain in the workspace for the next run. Installation ties these
 * functions to their action and handler slots.
 */
#include "commands/graph/graph_commands.h"

#include <utility>
#include <vector>

#include "commands/command_ports.h"
#include "commands/command_rows.h"
#include "commands/graph/coord_system_creation.h"
#include "commands/graph/plotted_points.h"
#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "constructions/mark_slot_ops.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "engine/strings/messages.h"
#include "values/derivative.h"

namespace vel {
namespace {

// Texts of StringList::CommandText: show / hide grid, show / hide coordinate system.
constexpr uint16_t kTextShowGrid = 134;
constexpr uint16_t kTextHideGrid = 135;
constexpr uint16_t kTextShowSystem = 136;
constexpr uint16_t kTextHideSystem = 137;

// Arguments of action ToggleGrid.
constexpr int32_t kGridShownNow = 1;
// A bit beside kGridShownNow, so the two combine: 3 means the whole system, showing now.
constexpr int32_t kWholeSystem = 2;

// Engine messages.
constexpr int32_t kMessageHaveVisibleSystem = 129;
constexpr int32_t kMessageHaveHiddenSystem = 130;
constexpr int32_t kMessageNoFunctions = 155;

// The domain the last parametric curve was plotted on, offered to the
// next: kept by the program's workspace.
struct RememberedDomain {
  double low = 0.0;
  double high = 1.0;
};
// Returns a reference into the workspace's own record, so assigning through it is what keeps the
// domain between commands.
RememberedDomain& Remembered() {
  return CurrentWorkspace().Part<RememberedDomain>();
}

// Null unless the slot holds a coordinate system that is defined at the moment, so callers need to
// test only the pointer.
GObj* MarkedSystem(const Sketch& sketch) {
  GObj* system = MarkedSlotObject(sketch, kSlotCoordSystem);
  return IsCoordSystem(system) && system->defined ? system : nullptr;
}

bool IsFunction(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Function) != 0;
}

// Walks the whole object list, not the selection: an undefined or hidden function does not count.
bool SketchHasShownFunction(const Sketch* sketch) {
  for (GObj* obj = sketch->At(sketch->firstObject); obj != nullptr; obj = sketch->At(obj->next)) {
    if (IsFunction(obj) && obj->defined && obj->hidden == kShown) return true;
  }
  return false;
}

// A curve's record, when the locus class made it.
Locus* CurveRecord(GObj* obj) {
  // The size test keeps the cast from reaching past the end of an object allocated with less room
  // than a full Locus.
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Locus || obj->allocatedSize < sizeof(Locus)) {
    return nullptr;
  }
  return AsLocus(obj);
}

// What the creation step needs for one curve. The parent list belongs to this record until the
// step hands it to the object creation and zeroes the handle.
struct CurveStep {
  int32_t row;
  HeapHandle parents;
  double low;
  double high;
};

// A step with the sketch its curve is made in.
struct CurveBatch {
  Sketch* sketch;
  CurveStep* step;
};

// Makes the curve for the batch and reports through flags whether it is new, an existing one shown
// again, or an existing one that showed already. The batch needs the difference to know what this
// run really created.
GObj* CurveCreationStep(int32_t /*i*/, void* data, uint32_t* flags) {
  auto* batch = static_cast<CurveBatch*>(data);
  CurveStep* step = batch->step;
  uint16_t status = 0;
  GObj* curve = CreateObjectWithDefaults(*batch->sketch, step->row, step->parents, kShown, nullptr,
                                         0, true, false, &status);
  // The creation call has taken the list over, whether or not it gave a curve. Clearing the handle
  // keeps the command's own Free from releasing the same list twice.
  step->parents = 0;
  if (curve == nullptr) return nullptr;
  *flags = (status & kCreateReused) == 0    ? kCreatedForList
           : (status & kCreateReshown) != 0 ? kShownForList
                                            : kExistingObject;
  // Only a curve made by this step gets the chosen domain; a reused curve keeps the one it already
  // has.
  if (Locus* locus = CurveRecord(curve); locus != nullptr && *flags == kCreatedForList) {
    locus->domainMin = step->low;
    locus->domainMax = step->high;
  }
  return curve;
}

}  // namespace

// Fills in the text and argument even when no system is marked, in which case the item offers to
// show one. For example, a showing system in alternate mode gives argument 2 | 1 = 3, and a hidden
// one in normal mode gives 0. The item is enabled whenever there is a sketch, since the command
// can find or make a system itself.
int32_t GridCommandState(Sketch* sketch, int32_t, uint16_t, CommandState* out) {
  const GObj* system = sketch != nullptr ? MarkedSystem(*sketch) : nullptr;
  const bool shown = system != nullptr && system->hidden == kShown;
  const bool whole = CommandAlternateMode() != 0;
  if (whole) {
    out->text = shown ? kTextHideSystem : kTextShowSystem;
  } else {
    out->text = shown ? kTextHideGrid : kTextShowGrid;
  }
  out->kind = 0;
  out->action = CommandAction::ToggleGrid;
  out->argument = (whole ? kWholeSystem : 0) | (shown ? kGridShownNow : 0);
  return sketch != nullptr ? 1 : 0;
}

// Looks for an existing system first, with the finder's create flag off so that the search itself
// makes nothing. Only when there is none, or the user answers the question with yes, does it build
// another from the selection form in argument.
void DefineCoordinateSystemCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  GObj* existing =
      FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, false, nullptr, false, nullptr, nullptr);
  if (existing != nullptr) {
    const int32_t question =
        AxesVisible(*sketch, existing) ? kMessageHaveVisibleSystem : kMessageHaveHiddenSystem;
    // A refusal means the existing system is to be used: it is shown if hidden, made the marked
    // one if it is not already, and nothing is created.
    if (!EngineMessageBox(false, question, 0)) {
      if (existing->hidden != kShown) SetGridShown(*sketch, existing, true);
      ViewSvc().RequestViewUpdate(sketch, 0);
      if (MarkedSlotObject(*sketch, kSlotCoordSystem) != existing) {
        SetMark(*sketch, kSlotCoordSystem, existing, nullptr, true);
      }
      return;
    }
  }
  GObj* made =
      CreateCoordinateSystem(*sketch, 0, kGridSquare, 0, argument, true, true, nullptr, nullptr);
  // Creation was asked to select what it made. The system itself is taken out again, and with
  // argument 0, where the selection named no parts, nothing stays selected at all.
  if (made != nullptr && IsSelected(made)) DeselectObject(*sketch, made);
  if (argument == 0) ClearSelection(*sketch);
}

// Trusts the bits in argument for the direction rather than reading the state again, so it does
// what the menu text promised. With no system marked, the finder supplies one, which may be new.
void ToggleGridCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  const bool hide = (argument & kGridShownNow) != 0;
  const bool whole = (argument & kWholeSystem) != 0;
  GObj* system = MarkedSystem(*sketch);
  if (system == nullptr) {
    system =
        FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, true, nullptr, false, nullptr, nullptr);
    if (system == nullptr) return;
    // What the finder found or made shows already; a grid hidden between
    // shown axes still has to be shown.
    if (!hide && AxesVisible(*sketch, system) && (whole || system->hidden == kShown)) {
      CommandSvc().MarkCommandClassDirty(RefreshClass::ShowHide);
      return;
    }
  }
  if (whole) {
    SetGridShown(*sketch, system, !hide);
  } else {
    // Deselected before it is hidden, so that a hidden grid does not stay in the selection.
    if (hide && IsSelected(system)) DeselectObject(*sketch, system);
    const int32_t state = hide ? kHiddenByUser : kShown;
    if (system->hidden != state) GObj::SetHiddenState(*sketch, system, state, true);
  }
  CommandSvc().MarkCommandClassDirty(RefreshClass::ShowHide);
}

void RememberedCurveDomain(double* low, double* high) {
  *low = Remembered().low;
  *high = Remembered().high;
}

void PlotParametricCurveCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  if (!SketchHasShownFunction(sketch)) {
    ShowEngineMessage(kMessageNoFunctions, 0);
    return;
  }
  // The selection list is newest first: the earlier of two functions is
  // the first (x or r) one.
  std::vector<GObj*> functions;
  // The number of objects bounds the walk, so it ends even if the selection links should form a
  // loop.
  const size_t limit = sketch->objects.size();
  size_t seen = 0;
  for (GObj* at = sketch->At(sketch->selectionHead);
       at != nullptr && functions.size() < 2 && seen < limit;
       at = sketch->At(at->nextSelected), ++seen) {
    if (IsFunction(at)) functions.push_back(at);
  }
  PlotCurveRecord record;
  // With the newest first, functions[1] was selected earlier and becomes the first function. With
  // a single function the second is left for the dialog to fill.
  if (functions.size() == 2) {
    record.first = functions[1]->self;
    record.second = functions[0]->self;
  } else if (functions.size() == 1) {
    record.first = functions[0]->self;
  }
  // Only looks, without creating: the current system's form merely sets the polar choice the
  // dialog starts with.
  const GObj* current =
      FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, false, nullptr, false, nullptr, nullptr);
  record.polar = current != nullptr && AsCoordSystem(current)->gridForm == kGridPolar ? 1 : 0;
  record.domainMin = Remembered().low;
  record.domainMax = Remembered().high;
  {
    void* token = DialogSvc().DisableActiveDialog();
    const int32_t answer = CommandPorts(sketch->modules).Dialogs().PlotCurve(*sketch, &record);
    // Restored before the answer is tested, so that cancelling also gives the earlier dialog back.
    DialogSvc().RestoreActiveDialog(token);
    if (answer != 1) return;
  }
  double low = record.domainMin;
  double high = record.domainMax;
  // Ends entered backwards are accepted: 5 and 2 become the domain from 2 to 5.
  if (low > high) std::swap(low, high);
  // Equal ends (or ends that are not numbers) give no curve.
  if (!(low < high)) return;
  // Stored before the functions are checked, so a valid domain is offered again even if no curve
  // comes of this run.
  Remembered().low = low;
  Remembered().high = high;
  // The record carries references, not pointers, and they are resolved and checked afresh because
  // the dialog ran in between and may have left one unset.
  GObj* first = sketch->At(record.first);
  GObj* second = sketch->At(record.second);
  if (first == nullptr || second == nullptr || !IsFunction(first) || !IsFunction(second)) return;
  // Now the create flag is on, and the form follows the dialog's choice, which may differ from
  // that of the system found earlier.
  GObj* system = FindDefaultCoordSystem(*sketch, record.polar != 0 ? kGridPolar : kGridSquare, 0, 0,
                                        true, nullptr, false, nullptr, nullptr);
  if (system == nullptr) return;
  CurveStep step{record.polar != 0 ? ToIndex(ConstraintRow::PolarParametricPlot)
                                   : ToIndex(ConstraintRow::ParametricPlot),
                 0, low, high};
  // The order of the parents matters: first function, second function, then the system. If the
  // list cannot grow, the part already built is freed and nothing is created.
  for (GObj* parent : {first, second, system}) {
    if (sketch->heap.AppendPointer(&step.parents, static_cast<uint32_t>(parent->self)) != 1) {
      sketch->heap.Free(&step.parents);
      return;
    }
  }
  // The genus serves only to name the undo step; 1 stands in when the row has no constraint entry.
  const int32_t genus = GetConstraint(step.row) != nullptr ? GetConstraint(step.row)->genus : 1;
  CurveBatch batch{sketch, &step};
  GObj* curve = CreateObjectBatch(*sketch, true, false, 1, &CurveCreationStep, &CreationRollback,
                                  &batch, UndoTextCode(genus, false));
  // Releases the list if the step never ran; after the step has run the handle is zero.
  sketch->heap.Free(&step.parents);
  if (curve == nullptr) return;
  ClearSelection(*sketch);
  SelectObject(*sketch, curve);
  // The domain was written into the record after the curve had been created, so the curve has to
  // be computed again to follow it.
  GObj::RecomputeAndInvalidate(*sketch, curve);
}

void InstallGraphCommands(Modules& modules) {
  InstallCommandStateHandler(modules, StateHandler::Grid, &GridCommandState);
  InstallCommandAction(modules, CommandAction::DefineCoordinateSystem,
                       &DefineCoordinateSystemCommand);
  InstallCommandAction(modules, CommandAction::ToggleGrid, &ToggleGridCommand);
  InstallCommandAction(modules, CommandAction::PlotPoints, &CmdPlotPoints);
  InstallCommandAction(modules, CommandAction::PlotPointAtValue, &CmdPlotValue);
  InstallCommandAction(modules, CommandAction::PlotParametricCurve, &PlotParametricCurveCommand);
  // The lambda fits a function that takes just the sketch to the action signature, and makes the
  // null test that the commands above make themselves.
  InstallCommandAction(modules, CommandAction::Derivative, [](Sketch* sketch, int32_t) {
    if (sketch != nullptr) DerivativeCommand(sketch);
  });
  InstallCoordSystemCreation(modules);
}

}  // namespace vel
