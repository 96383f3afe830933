#pragma once
// The fixed command table: one record per command the program knows, the
// byte-code store of their state programs, and the slots of the state
// handlers and actions that the rows call. The records never change; the
// handler and action slots are answered in the program's modules by the
// libraries that own each command.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/command_action.h"
#include "engine/base/refresh_class.h"

namespace vel {

struct Sketch;

class Modules;

inline constexpr int32_t kCommandRecordCount = 149;
inline constexpr int32_t kNoCommandRecord = 149;  // "none" in the record maps
inline constexpr int32_t kStateHandlerCount = 22;
inline constexpr uint8_t kNoAction = 0xFF;

// Record flags.
inline constexpr uint8_t kCommandIgnoresReserve = 0x01;     // runs even when memory is short
inline constexpr uint8_t kCommandInSelectionMenu = 0x02;    // context menu over a selection
inline constexpr uint8_t kCommandInBackgroundMenu = 0x04;   // context menu over the background
inline constexpr uint8_t kCommandMenuChoiceByState = 0x08;  // argument bits 30/31 decide instead
inline constexpr uint8_t kCommandAlwaysRuns = 0x10;         // ignores pointer and busy state
inline constexpr uint8_t kCommandKeepsTextEdit = 0x20;      // acts on an open text edit

// The state handlers the records name: what computes a row's state.
enum class StateHandler : uint8_t {
  Static = 0,        // the text and action packed in the parameter
  EvalByteCode = 1,  // the record's state program
  UndoRedo = 2,
  SplitMerge = 3,
  Button = 4,
  Toolbox = 5,
  SelectAll = 6,
  GridForm = 7,
  Grid = 8,
  ShowHidden = 9,
  EraseTraces = 10,
  SnapPoints = 11,
  TextPalette = 12,
  NeedsSketch = 13,  // as Static, enabled only with an active sketch
  Save = 14,
  SaveAs = 15,
  Close = 16,
  Preferences = 17,
  Paste = 18,
  Arrange = 19,
  MarkerStyle = 20,
  EditTransforms = 21,
};
static_assert(static_cast<int32_t>(StateHandler::EditTransforms) + 1 == kStateHandlerCount,
              "the last handler closes the catalogue");

struct CommandRecord {
  // EvalByteCode: byte offset of the state program in kCommandStateCode.
  // Static and NeedsSketch: text index << 7 | action. Others: the handler's own
  // value (undo 0 / redo 1, arrange front 0 / back 1, marker style 0..5).
  uint16_t parameter;
  uint8_t refreshClass;  // a RefreshClass
  uint8_t stateHandler;  // a StateHandler
  uint8_t flags;
  uint8_t reserved;  // always 0
  // Text (StringList::CommandText) of the disabled state, shown until a handler runs.
  uint16_t fallbackText;
  // The actions the record's states use, kNoAction for unused slots.
  std::array<uint8_t, 3> actions;
  const char* name;  // for diagnostics
};

extern const std::array<CommandRecord, kCommandRecordCount> kCommandRecords;

// The state programs of all EvalByteCode records, back to back.
inline constexpr size_t kCommandStateCodeSize = 4464;
extern const std::array<uint8_t, kCommandStateCodeSize> kCommandStateCode;

// Null for a record number outside the table.
const CommandRecord* GetCommandRecord(int32_t record);
// The bytes of an EvalByteCode record's program, from its first clause up to
// the start of the next program; empty for other records.
std::span<const uint8_t> CommandStateProgram(int32_t record);
// The records of one refresh class as a bit set over record numbers.
std::array<uint64_t, 3> RecordsOfRefreshClass(RefreshClass refreshClass);

inline constexpr RefreshClass RefreshClassOf(const CommandRecord& record) {
  return static_cast<RefreshClass>(record.refreshClass);
}

// The action of a record's first slot; an empty slot reads as action ConstructByRecipe.
inline constexpr StateHandler StateHandlerOf(const CommandRecord& record) {
  return static_cast<StateHandler>(record.stateHandler);
}

inline constexpr CommandAction FirstRecordAction(const CommandRecord& record) {
  return record.actions[0] != kNoAction ? static_cast<CommandAction>(record.actions[0])
                                        : CommandAction::ConstructByRecipe;
}

// Packed static state of the Static and NeedsSketch handlers.
inline constexpr uint16_t StaticStateText(uint16_t parameter) {
  return static_cast<uint16_t>(parameter >> 7);
}
inline constexpr CommandAction StaticStateAction(uint16_t parameter) {
  return static_cast<CommandAction>(parameter & 0x7F);
}

// What a state handler computes for a row.
struct CommandState {
  uint16_t text = 0;  // StringList::CommandText
  uint16_t kind = 0;  // text kind; may carry the checked state
  CommandAction action = CommandAction::ConstructByRecipe;
  int32_t argument = 0;
};

// Computes the state of a row for the record's parameter; non-zero when
// the command is enabled. A disabled state still writes its text.
// `sketch` is the active document's (null with none): the one the state
// describes.
using CommandStateHandler = int32_t (*)(Sketch* sketch, int32_t row, uint16_t parameter,
                                        CommandState* out);
// An action runs on the sketch of the active document (null with none).
using CommandActionFn = void (*)(Sketch* sketch, int32_t argument);

// The slots of the state handlers and actions that the libraries owning
// their commands answer, by number: a seam of the program's modules. An
// empty slot of this library's own (static items, undo and redo, save,
// No Command...) gives this library's answer.
struct CommandSlots {
  std::array<CommandStateHandler, kStateHandlerCount> handlers{};
  std::array<CommandActionFn, kCommandActionCount> actions{};
};

// Answers one slot in the modules. A slot another module already answers
// is refused (false) and reported, as is a number outside the table.
bool InstallCommandStateHandler(Modules& modules, StateHandler handler,
                                CommandStateHandler function);
bool InstallCommandAction(Modules& modules, CommandAction action, CommandActionFn function);
// For a module that wraps another's answer and gives it back later: puts
// its own in place (null empties the slot) and returns the answer it
// replaces, which the module keeps. Out-of-range numbers change nothing.
CommandStateHandler ReplaceCommandStateHandler(Modules& modules, StateHandler handler,
                                               CommandStateHandler function);
CommandActionFn ReplaceCommandAction(Modules& modules, CommandAction action,
                                     CommandActionFn function);

// An action that can be unavailable whatever its rows' handlers say (a
// service the program is not set up for): its rows show disabled. Modules
// add theirs to Subscribers<CommandActionAvailability>().
struct CommandActionAvailability {
  CommandAction action = CommandAction::NoCommand;
  bool (*available)() = nullptr;
};
// False when a subscriber says the action is unavailable.
bool CommandActionAvailable(CommandAction action);

// The answer of a slot in the program's modules; null for an
// out-of-range number or a slot nobody answers.
CommandStateHandler GetCommandStateHandler(StateHandler handler);
CommandActionFn GetCommandAction(CommandAction action);
// The names of the actions' functions, for diagnostics; null out of range.
const char* CommandActionName(CommandAction action);

}  // namespace vel
