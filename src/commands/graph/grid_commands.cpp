/*
 * Switches the form, trig axes, dots and snapping of the coordinate grid, and reports the matching
 * menu states. The state handlers only read the marked system, while the form and dots commands go
 * through the finder with its create flag on, so they work with nothing marked. A dots change is
 * applied by the same swap function that undo and redo use, which leaves the old values in the
 * buffer for the history. Snapping is a flag of the sketch rather than of a system.
 */
#include "commands/graph/grid_commands.h"

#include "commands/command_rows.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "engine/base/little_endian.h"
#include "engine/base/refresh_class.h"
#include "engine/base/status.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_callback.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr int32_t kRecordPolarGrid = 65;
constexpr int32_t kRecordRectangularGrid = 67;
constexpr int32_t kRecordTrigAxes = 68;
constexpr int32_t kRecordGridPoints = 148;

// Texts of StringList::CommandText.
constexpr uint16_t kTextFirstGridForm = 144;
constexpr uint16_t kTextTrigAxes = 147;
constexpr uint16_t kTextTrigAxesPolar = 148;
constexpr uint16_t kTextGridPoints = 278;
constexpr uint16_t kTextSnapPoints = 138;
// One past the three grid forms 0 to 2, so that it can share the argument of SetGridForm with
// them.
constexpr int32_t kToggleTrigAxes = 3;

// A text kind that shows the item checked.
constexpr uint16_t kKindChecked = 3;

// The engine message that offers radians for trig axes.
constexpr int32_t kMessageRadiansForTrigAxes = 143;
// The step name "更改坐标系样式" (StringList::UndoStep).
constexpr int32_t kUndoNameGridStyle = 32;
constexpr int32_t kAngleUnitRadians = 0;

// The command-state class of the grid items.

// The saved pair of a grid-points step: system, grid style, hidden value.
constexpr int32_t kGridPointsBytes = 12;

GObj* MarkedSystem(const Sketch& sketch) {
  GObj* system = MarkedSlotObject(sketch, kSlotCoordSystem);
  return IsCoordSystem(system) && system->defined ? system : nullptr;
}

// Writes all four fields, so a handler that calls it leaves no stale value in the record.
void Set(CommandState* out, uint16_t text, uint16_t kind, CommandAction action, int32_t argument) {
  out->text = text;
  out->kind = kind;
  out->action = action;
  out->argument = argument;
}

// Exchanges the stored grid style and hidden value with the system's; the
// same for undo and redo.
int32_t SwapGridPoints(Sketch& sketch, uint8_t* data, int32_t size, bool /*undo*/) {
  // The block comes back from the history, so its size and the object it names are checked before
  // anything is changed.
  if (size < kGridPointsBytes) return kStatusMalformed;
  GObj* obj = sketch.At(static_cast<ObjRef>(le::Get32(data)));
  if (!IsCoordSystem(obj)) return kStatusMissingBlock;
  CoordSystem* cs = AsCoordSystem(obj);
  // Any stored value other than dots is read as lines, so the system cannot take on an unknown
  // style.
  const int32_t style =
      static_cast<int32_t>(le::Get32(data + 4)) == kGridDots ? kGridDots : kGridLines;
  const int32_t hidden = static_cast<int32_t>(le::Get32(data + 8));
  // The new values were read out above, so the block can now take the old ones. Running the
  // function a second time therefore restores the first state.
  le::Put32(data + 4, static_cast<uint32_t>(cs->gridStyle));
  le::Put32(data + 8, static_cast<uint32_t>(obj->hidden));
  // Invalidated before and after the change, so that both the old and the new appearance are
  // redrawn.
  InvalidateObject(sketch, obj);
  cs->gridStyle = style;
  if (obj->hidden != hidden) GObj::SetHiddenState(sketch, obj, hidden, false);
  InvalidateObject(sketch, obj);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Grid);
  return kStatusOk;
}

// The trig flags a change of form leaves (step 3 of the command), or the
// toggled pair.
void NewTrigFlags(const CoordSystem* cs, int32_t argument, int32_t form, int32_t* x, int32_t* y) {
  // Polar axes switch as a pair: (1, 0) becomes (1, 1), and (1, 1) becomes (0, 0). On the other
  // forms only x decides: (0, 0) becomes (1, 0), while any state with x on becomes (0, 0).
  if (argument == kToggleTrigAxes) {
    if (cs->gridForm == kGridPolar) {
      const bool both = *x != 0 && *y != 0;
      *x = both ? 0 : 1;
      *y = both ? 0 : 1;
    } else if (*x == 0) {
      *x = 1;
    } else {
      *x = 0;
      *y = 0;
    }
    return;
  }
  // An unchanged form keeps its flags. Going to polar copies x to y, so (1, 0) becomes (1, 1);
  // leaving polar drops y, so (1, 1) becomes (1, 0).
  if (form == cs->gridForm) return;
  if (form == kGridPolar) {
    *y = *x;
  } else if (cs->gridForm == kGridPolar) {
    *y = 0;
  }
}

}  // namespace

// Serves several menu rows and tells them apart by record number; a record it does not know gives
// 0 and leaves the output untouched.
int32_t GridFormCommandState(Sketch* sketch, int32_t row, uint16_t, CommandState* out) {
  const int32_t record = GetCommandRowRecord(row);
  const bool present = sketch != nullptr;
  GObj* system = present ? MarkedSystem(*sketch) : nullptr;
  const CoordSystem* cs = system != nullptr ? AsCoordSystem(system) : nullptr;
  if (record >= kRecordPolarGrid && record <= kRecordRectangularGrid) {
    // The records run parallel to the forms: record 66 gives form 1 and text 144 + 1 = 145.
    const int32_t form = record - kRecordPolarGrid;
    Set(out, static_cast<uint16_t>(kTextFirstGridForm + form), 0, CommandAction::SetGridForm, form);
    if (cs == nullptr) return present ? 1 : 0;
    if (cs->gridForm == form) out->kind = kKindChecked;
    int32_t x = 0;
    int32_t y = 0;
    coord::TrigAxes(*sketch, &x, &y, system);
    // Passes true where the command passes false, with the system's present trig flags, and
    // returns the result as the state of the row.
    return coord::SetGridForm(*sketch, system, true, y, form, x);
  }
  if (record == kRecordTrigAxes) {
    const bool polar = cs != nullptr && cs->gridForm == kGridPolar;
    Set(out, polar ? kTextTrigAxesPolar : kTextTrigAxes, 0, CommandAction::SetGridForm,
        kToggleTrigAxes);
    int32_t x = 0;
    int32_t y = 0;
    if (cs != nullptr && coord::TrigAxes(*sketch, &x, &y, system)) out->kind = kKindChecked;
    return present ? 1 : 0;
  }
  if (record == kRecordGridPoints) {
    // The argument is the state to change to, not the present one: a dotted grid is checked and
    // sends 0, a lined one sends 1.
    const bool dots = cs != nullptr && cs->gridStyle == kGridDots;
    Set(out, kTextGridPoints, dots ? kKindChecked : 0, CommandAction::ToggleGridPoints,
        dots ? 0 : 1);
    return present ? 1 : 0;
  }
  return 0;
}

int32_t SnapPointsCommandState(Sketch* sketch, int32_t, uint16_t, CommandState* out) {
  const bool snaps = sketch != nullptr && sketch->snapToGrid != 0;
  Set(out, kTextSnapPoints, snaps ? kKindChecked : 0, CommandAction::ToggleSnapPoints, 0);
  // The check mark follows the sketch's flag even without a system, but the item is enabled only
  // when one is marked.
  return sketch != nullptr && MarkedSystem(*sketch) != nullptr ? 1 : 0;
}

// Works out the form and flags first and only then asks the finder for a system, so that the
// finder gets the wanted form and flags. With nothing marked, toggling trig axes means a
// rectangular grid with x on and y off.
void SetGridFormCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr || argument < kGridPolar || argument > kToggleTrigAxes) return;
  int32_t form = argument == kToggleTrigAxes ? kGridRectangular : argument;
  int32_t x = 0;
  int32_t y = 0;
  bool trigWasOn = false;
  if (GObj* marked = MarkedSystem(*sketch)) {
    const CoordSystem* cs = AsCoordSystem(marked);
    // Read before NewTrigFlags changes x and y, because the radians question below depends on the
    // earlier state.
    trigWasOn = coord::TrigAxes(*sketch, &x, &y, marked);
    if (argument == kToggleTrigAxes) form = cs->gridForm;
    NewTrigFlags(cs, argument, form, &x, &y);
  } else if (argument == kToggleTrigAxes) {
    x = 1;
  }
  GObj* system =
      FindDefaultCoordSystem(*sketch, form, x, y, true, nullptr, false, nullptr, nullptr);
  if (system == nullptr) return;
  coord::SetGridForm(*sketch, system, false, y, form, x);
  // A toggle reverses the earlier state and a change of form keeps it. Radians are offered only
  // when trig axes end up on and the sketch uses another angle unit.
  const bool trigOn = argument == kToggleTrigAxes ? !trigWasOn : trigWasOn;
  if (trigOn && sketch->defaults.angleUnit != kAngleUnitRadians &&
      EngineMessageBox(false, kMessageRadiansForTrigAxes, 0)) {
    sketch->defaults.angleUnit = kAngleUnitRadians;
    // The angle unit is a setting of the whole sketch, so everything is computed again, not just
    // the system.
    RecomputeAll(*sketch);
  }
}

void ToggleGridPointsCommand(Sketch* sketch, int32_t argument) {
  if (sketch == nullptr) return;
  GObj* system =
      FindDefaultCoordSystem(*sketch, kGridSquare, 0, 0, true, nullptr, false, nullptr, nullptr);
  if (!IsCoordSystem(system)) return;
  const int32_t style = argument != 0 ? kGridDots : kGridLines;
  // Nothing to change means no step in the history. A hidden grid goes on even if its style
  // already matches, because the command also shows it.
  if (AsCoordSystem(system)->gridStyle == style && system->hidden == kShown) return;
  uint8_t data[kGridPointsBytes];
  le::Put32(data, static_cast<uint32_t>(system->self));
  le::Put32(data + 4, static_cast<uint32_t>(style));
  le::Put32(data + 8, static_cast<uint32_t>(kShown));
  // The block goes in with the new style and kShown and comes out with the old style and hidden
  // value, which is what the history must keep. Recording it before the swap would make undo apply
  // the new state again.
  SwapGridPoints(*sketch, data, kGridPointsBytes, false);
  // Nothing to undo when the step cannot be kept: put the grid back.
  if (RecordDataUndo(*sketch, kUndoNameGridStyle, &SwapGridPoints, data, kGridPointsBytes) == 0) {
    SwapGridPoints(*sketch, data, kGridPointsBytes, true);
  }
}

// Flips the flag directly and records no undo step, so the sketch has to be marked as modified
// here.
void ToggleSnapPointsCommand(Sketch* sketch, int32_t) {
  if (sketch == nullptr) return;
  sketch->snapToGrid = sketch->snapToGrid != 0 ? 0 : 1;
  DocumentSvc().MarkSketchModified(sketch);
  if (sketch->document != nullptr) CommandSvc().MarkCommandClassDirty(RefreshClass::Document);
  CommandSvc().MarkCommandClassDirty(RefreshClass::Grid);
}

void InstallGridCommands(Modules& modules) {
  InstallCommandStateHandler(modules, StateHandler::GridForm, &GridFormCommandState);
  InstallCommandStateHandler(modules, StateHandler::SnapPoints, &SnapPointsCommandState);
  InstallCommandAction(modules, CommandAction::ToggleSnapPoints, &ToggleSnapPointsCommand);
  // The three forms and the trig axes share this one action, told apart by arguments 0 to 3.
  InstallCommandAction(modules, CommandAction::SetGridForm, &SetGridFormCommand);
  InstallCommandAction(modules, CommandAction::ToggleGridPoints, &ToggleGridPointsCommand);
}

}  // namespace vel
