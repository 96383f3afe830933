/*
 * Looks up command records and finds the function that answers each state handler or action
 * number. Answers come in two layers: the slots that modules fill through the Install and Replace
 * functions, and behind them a private table built once on first use. The lookups read the module
 * layer first and fall back to the private one, so installing or emptying a slot takes effect at
 * the next lookup. Installing refuses to displace a different function, while replacing hands the
 * displaced one back to the caller.
 */
#include "commands/command_table.h"

#include <cassert>
#include <string>

#include "commands/command_state_handlers.h"
#include "engine/base/catalogue.h"
#include "engine/base/refresh_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_timed.h"

namespace vel {
namespace {

// Position is the action number, so the order must follow CommandAction: the Undo record stores
// action 14, and entry 14 counted from zero is UndoRedoCommand. An entry added in the wrong place
// shifts the names of all that follow it.
constexpr std::array<const char*, kCommandActionCount> kActionNames{{
    "RunConstructionRecipe",
    "ConstructStraightObjects",
    "ConstructIntersections",
    "ConstructPointOnObject",
    "RunTransformCommand",
    "MarkCommand",
    "QuitCommand",
    "OpenDocumentCommand",
    "OpenWebServiceCommand",
    "SendFileCommand",
    "ConstructLocus",
    "HideSelectedObjects",
    "ShowAllHiddenCommand",
    "NewSketchCommand",
    "UndoRedoCommand",
    "SplitCommand",
    "MergeCommand",
    "MergeTextToPoint",
    "AnimateCommand",
    "ToggleTraceCommand",
    "ScaleAnimationSpeed",
    "DeleteSelectionOrText",
    "NoCommand",
    "SelectAllCommand",
    "SelectRelativesCommand",
    "ActionButtonCommand",
    "DefineCoordinateSystem",
    "ToggleGridCommand",
    "ToggleSnapPoints",
    "CmdPlotPoints",
    "CmdPlotValue",
    "SetGridForm",
    "EraseTraces",
    "StopAllMotions",
    "ToggleMotionPause",
    "ToggleLabelsCommand",
    "RunPreferences",
    "ShowPropertiesOfSelection",
    "ToggleToolboxCommand",
    "SetLineOrPointStyle",
    "RunCalculatorCommand",
    "EquationCommand",
    "DocumentOptionsCommand",
    "TextStyleCommand",
    "ToggleTextPaletteCommand",
    "StopAllDocumentsMotion",
    "CloseActiveDocumentWindow",
    "ParametricColorCommand",
    "OtherColorCommand",
    "ShowMotionControllerCommand",
    "PlotFunctionCommand",
    "DerivativeCommand",
    "ArcInteriorCommand",
    "CutCommand",
    "CopyCommand",
    "PasteCommand",
    "ClearTextCommand",
    "PrintCommand",
    "PrintPreviewCommand",
    "PageSetupCommand",
    "NewParameterCommand",
    "CmdIterate",
    "AddTableDataCommand",
    "RemoveTableDataCommand",
    "PlotTableDataCommand",
    "LabelCommand",
    "CoordinateValuesCommand",
    "ValueOfPointCommand",
    "PathIntersectionCommand",
    "ArrangeCommand",
    "StepValueCommand",
    "StepResolutionCommand",
    "StepIterationsCommand",
    "CreateCustomTransformCommand",
    "EditCustomTransformsCommand",
    "CropPictureCommand",
    "SetMarkerStyleCommand",
    "DefineDrawingFunctionCommand",
    "ToggleGridPoints",
    "PlotParametricCurveCommand",
}};

// Gives the NoCommand action a real function, so that its lookup does not return null as an
// unanswered slot does.
void NoCommand(Sketch* /*sketch*/, int32_t) {}

// Undo, Redo, Undo All and Redo All of the active document's sketch; the
// engine's history reports its own failures.
void UndoRedoCommand(Sketch* sketch, int32_t argument) {
  TimedUndoRedo(sketch, argument);
}

// The slots this library answers itself, behind whatever the modules hold.
struct OwnSlots {
  std::array<CommandStateHandler, kStateHandlerCount> handlers{};
  std::array<CommandActionFn, kCommandActionCount> actions{};
};

// Built by the first caller and kept until the program ends. Slots not filled here stay null, and
// a lookup then returns null unless a module answers.
const OwnSlots& Own() {
  static const OwnSlots own = [] {
    OwnSlots slots;
    InstallOwnCommandStateHandlers(slots.handlers);
    slots.actions[ToIndex(CommandAction::NoCommand)] = &NoCommand;
    slots.actions[ToIndex(CommandAction::UndoRedo)] = &UndoRedoCommand;
    return slots;
  }();
  return own;
}

// The member pointer selects the handler or action table, and N, its size, bounds the index.
// Installing the same function twice succeeds; a different one is refused while the slot is taken.
template <class Fn, size_t N>
bool InstallSlot(Modules& modules, std::array<Fn, N> CommandSlots::*table, int32_t index,
                 Fn function, const char* what) {
  if (index < 0 || index >= static_cast<int32_t>(N)) return false;
  HookSlot<CommandSlots>& slot = modules.Hooks<CommandSlots>();
  // The change is made on a copy and put back whole, so a refused install leaves the modules'
  // table as it was.
  std::array<Fn, N> slots = slot.Get().*table;
  Fn& entry = slots[static_cast<size_t>(index)];
  if (entry != nullptr && entry != function) {
    // A second handler for Paste, number 18, is reported as "the command state handler slot 18".
    std::string name = std::string("the command ") + what + " slot " + std::to_string(index);
    ReportServiceConflict(name.c_str());
    assert(!"a second answer to a command slot was installed");
    return false;
  }
  entry = function;
  slot.Replace(table, slots);
  return true;
}

// Overwrites without a conflict check. The returned value comes from the module layer alone: null
// means that no module had answered, and putting that null back later lets the private answer show
// through again.
template <class Fn, size_t N>
Fn ReplaceSlot(Modules& modules, std::array<Fn, N> CommandSlots::*table, int32_t index,
               Fn function) {
  if (index < 0 || index >= static_cast<int32_t>(N)) return nullptr;
  HookSlot<CommandSlots>& slot = modules.Hooks<CommandSlots>();
  std::array<Fn, N> slots = slot.Get().*table;
  const Fn previous = slots[static_cast<size_t>(index)];
  slots[static_cast<size_t>(index)] = function;
  slot.Replace(table, slots);
  return previous;
}

}  // namespace

// kNoCommandRecord equals the record count, so it also yields null.
const CommandRecord* GetCommandRecord(int32_t record) {
  if (record < 0 || record >= kCommandRecordCount) return nullptr;
  return &kCommandRecords[static_cast<size_t>(record)];
}

std::span<const uint8_t> CommandStateProgram(int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || StateHandlerOf(*rec) != StateHandler::EvalByteCode) return {};
  // Programs lie back to back; this one ends where the next one starts.
  size_t end = kCommandStateCode.size();
  // Scans all records because neighbours in the table need not be neighbours in the code. Record
  // 14 starts at 747 and the next program belongs to record 21 at 913, which gives 166 bytes. The
  // last program, at 4442, keeps the store's size of 4464 as its end.
  for (const CommandRecord& other : kCommandRecords) {
    // Other handlers use the parameter for values of their own. Without the handler test, Redo's
    // parameter 1 would cut the program at offset 0 down to one byte.
    if (StateHandlerOf(other) == StateHandler::EvalByteCode && other.parameter > rec->parameter &&
        other.parameter < end)
      end = other.parameter;
  }
  // An offset at or past the end of the store gives an empty span, since subspan must not start
  // beyond the data.
  if (rec->parameter >= end) return {};
  return std::span<const uint8_t>(kCommandStateCode).subspan(rec->parameter, end - rec->parameter);
}

// Record r is bit r % 64 of word r / 64, and three words hold 192 bits for the 149 records. Record
// 137, the one record of class 16, sets bit 9 of word 2.
std::array<uint64_t, 3> RecordsOfRefreshClass(RefreshClass refreshClass) {
  std::array<uint64_t, 3> bits{};
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    if (RefreshClassOf(kCommandRecords[static_cast<size_t>(r)]) == refreshClass)
      bits[static_cast<size_t>(r / 64)] |= uint64_t{1} << (r % 64);
  }
  return bits;
}

bool InstallCommandStateHandler(Modules& modules, StateHandler handler,
                                CommandStateHandler function) {
  return InstallSlot(modules, &CommandSlots::handlers, ToIndex(handler), function, "state handler");
}

bool InstallCommandAction(Modules& modules, CommandAction action, CommandActionFn function) {
  return InstallSlot(modules, &CommandSlots::actions, ToIndex(action), function, "action");
}

CommandStateHandler ReplaceCommandStateHandler(Modules& modules, StateHandler handler,
                                               CommandStateHandler function) {
  return ReplaceSlot(modules, &CommandSlots::handlers, ToIndex(handler), function);
}

CommandActionFn ReplaceCommandAction(Modules& modules, CommandAction action,
                                     CommandActionFn function) {
  return ReplaceSlot(modules, &CommandSlots::actions, ToIndex(action), function);
}

// The underlying type is unsigned, so checking the upper bound is enough. A module's function wins
// over the private one.
CommandStateHandler GetCommandStateHandler(StateHandler handler) {
  if (ToIndex(handler) >= kStateHandlerCount) return nullptr;
  const auto index = static_cast<size_t>(ToIndex(handler));
  const CommandStateHandler answer = ProgramModules().Hooks<CommandSlots>().Get().handlers[index];
  return answer != nullptr ? answer : Own().handlers[index];
}

// One refusal is enough and nothing sets the flag back, so the order of subscribers does not
// matter. An action without subscribers, or with only null callbacks, counts as available.
bool CommandActionAvailable(CommandAction action) {
  bool available = true;
  ProgramModules().Subscribers<CommandActionAvailability>().ForEach(
      [&](const CommandActionAvailability& entry) {
        if (entry.action == action && entry.available != nullptr && !entry.available()) {
          available = false;
        }
      });
  return available;
}

CommandActionFn GetCommandAction(CommandAction action) {
  if (ToIndex(action) >= kCommandActionCount) return nullptr;
  const auto index = static_cast<size_t>(ToIndex(action));
  const CommandActionFn answer = ProgramModules().Hooks<CommandSlots>().Get().actions[index];
  return answer != nullptr ? answer : Own().actions[index];
}

const char* CommandActionName(CommandAction action) {
  if (ToIndex(action) >= kCommandActionCount) return nullptr;
  return kActionNames[ToIndex(action)];
}

}  // namespace vel
