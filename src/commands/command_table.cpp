#include "commands/command_table.h"

#include "commands/command_state_handlers.h"
#include "engine/undo_timed.h"

namespace vel {
namespace {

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

constexpr int32_t kNoCommandAction = 22;
constexpr int32_t kUndoRedoAction = 14;

void NoCommand(int32_t) {}

// Undo, Redo, Undo All and Redo All of the current sketch; the engine's
// history reports its own failures.
void UndoRedoCommand(int32_t argument) {
  TimedUndoRedo(argument);
}

std::array<CommandStateHandler, kStateHandlerCount> g_handlers{};
std::array<CommandAction, kCommandActionCount> g_actions{};
bool g_slotsReady = false;

void EnsureSlots() {
  if (!g_slotsReady) ResetCommandSlots();
}

}  // namespace

const CommandRecord* GetCommandRecord(int32_t record) {
  if (record < 0 || record >= kCommandRecordCount) return nullptr;
  return &kCommandRecords[static_cast<size_t>(record)];
}

std::span<const uint8_t> CommandStateProgram(int32_t record) {
  const CommandRecord* rec = GetCommandRecord(record);
  if (rec == nullptr || rec->stateHandler != kEvalCommandByteCode) return {};
  // Programs lie back to back; this one ends where the next one starts.
  size_t end = kCommandStateCode.size();
  for (const CommandRecord& other : kCommandRecords) {
    if (other.stateHandler == kEvalCommandByteCode && other.parameter > rec->parameter &&
        other.parameter < end)
      end = other.parameter;
  }
  if (rec->parameter >= end) return {};
  return std::span<const uint8_t>(kCommandStateCode).subspan(rec->parameter, end - rec->parameter);
}

std::array<uint64_t, 3> RecordsOfRefreshClass(int32_t refreshClass) {
  std::array<uint64_t, 3> bits{};
  for (int32_t r = 0; r < kCommandRecordCount; ++r) {
    if (kCommandRecords[static_cast<size_t>(r)].refreshClass == refreshClass)
      bits[static_cast<size_t>(r / 64)] |= uint64_t{1} << (r % 64);
  }
  return bits;
}

void SetCommandStateHandler(int32_t handler, CommandStateHandler function) {
  EnsureSlots();
  if (handler < 0 || handler >= kStateHandlerCount) return;
  g_handlers[static_cast<size_t>(handler)] = function;
}

CommandStateHandler GetCommandStateHandler(int32_t handler) {
  EnsureSlots();
  if (handler < 0 || handler >= kStateHandlerCount) return nullptr;
  return g_handlers[static_cast<size_t>(handler)];
}

void SetCommandAction(int32_t action, CommandAction function) {
  EnsureSlots();
  if (action < 0 || action >= kCommandActionCount) return;
  g_actions[static_cast<size_t>(action)] = function;
}

CommandAction GetCommandAction(int32_t action) {
  EnsureSlots();
  if (action < 0 || action >= kCommandActionCount) return nullptr;
  return g_actions[static_cast<size_t>(action)];
}

const char* CommandActionName(int32_t action) {
  if (action < 0 || action >= kCommandActionCount) return nullptr;
  return kActionNames[static_cast<size_t>(action)];
}

void ResetCommandSlots() {
  g_slotsReady = true;
  g_handlers.fill(nullptr);
  g_actions.fill(nullptr);
  InstallOwnCommandStateHandlers(g_handlers);
  g_actions[kNoCommandAction] = &NoCommand;
  g_actions[kUndoRedoAction] = &UndoRedoCommand;
}

}  // namespace vel
