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

#include "engine/objects/command_action.h"
#include "engine/objects/refresh_class.h"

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

// State handlers by number.
enum CommandStateHandlerId : uint8_t {
  kStaticCommandState = 0,
  kEvalCommandByteCode = 1,
  kUndoRedoCommandState = 2,
  kSplitMergeCommandState = 3,
  kButtonCommandState = 4,
  kToolboxCommandState = 5,
  kSelectAllCommandState = 6,
  kGridFormCommandState = 7,
  kGridCommandState = 8,
  kShowHiddenCommandState = 9,
  kEraseTracesCommandState = 10,
  kSnapPointsCommandState = 11,
  kTextPaletteCommandState = 12,
  kSketchCommandState = 13,
  kSaveCommandState = 14,
  kSaveAsCommandState = 15,
  kCloseCommandState = 16,
  kPreferencesCommandState = 17,
  kPasteCommandState = 18,
  kArrangeCommandState = 19,
  kMarkerStyleCommandState = 20,
  kEditTransformsCommandState = 21,
};

struct CommandRecord {
  // Handler 1: byte offset of the state program in kCommandStateCode.
  // Handlers 0 and 13: text index << 7 | action. Others: the handler's own
  // value (undo 0 / redo 1, arrange front 0 / back 1, marker style 0..5).
  uint16_t parameter;
  uint8_t refreshClass;  // 0..16
  uint8_t stateHandler;  // 0..21
  uint8_t flags;
  uint8_t reserved;  // always 0
  // Text (StringList::CommandText) of the disabled state, shown until a handler runs.
  uint16_t fallbackText;
  // The actions the record's states use, kNoAction for unused slots.
  std::array<uint8_t, 3> actions;
  const char* name;  // for diagnostics
};

extern const std::array<CommandRecord, kCommandRecordCount> kCommandRecords;

// The state programs of all handler-1 records, back to back.
inline constexpr size_t kCommandStateCodeSize = 4464;
extern const std::array<uint8_t, kCommandStateCodeSize> kCommandStateCode;

// Null for a record number outside the table.
const CommandRecord* GetCommandRecord(int32_t record);
// The bytes of a handler-1 record's program, from its first clause up to
// the start of the next program; empty for other records.
std::span<const uint8_t> CommandStateProgram(int32_t record);
// The records of one refresh class as a bit set over record numbers.
std::array<uint64_t, 3> RecordsOfRefreshClass(RefreshClass refreshClass);

inline constexpr RefreshClass RefreshClassOf(const CommandRecord& record) {
  return static_cast<RefreshClass>(record.refreshClass);
}

// The action of a record's first slot; an empty slot reads as action ConstructByRecipe.
inline constexpr CommandAction FirstRecordAction(const CommandRecord& record) {
  return record.actions[0] != kNoAction ? static_cast<CommandAction>(record.actions[0])
                                        : CommandAction::ConstructByRecipe;
}

// Packed static state of handlers 0 and 13.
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
bool InstallCommandStateHandler(Modules& modules, int32_t handler, CommandStateHandler function);
bool InstallCommandAction(Modules& modules, CommandAction action, CommandActionFn function);
// For a module that wraps another's answer and gives it back later: puts
// its own in place (null empties the slot) and returns the answer it
// replaces, which the module keeps. Out-of-range numbers change nothing.
CommandStateHandler ReplaceCommandStateHandler(Modules& modules, int32_t handler,
                                               CommandStateHandler function);
CommandActionFn ReplaceCommandAction(Modules& modules, CommandAction action,
                                     CommandActionFn function);

// The answer of a slot in the program's modules; null for an
// out-of-range number or a slot nobody answers.
CommandStateHandler GetCommandStateHandler(int32_t handler);
CommandActionFn GetCommandAction(CommandAction action);
// The names of the actions' functions, for diagnostics; null out of range.
const char* CommandActionName(CommandAction action);

}  // namespace vel
