/*
 * Works out what a set of menu commands show and do at the moment. Each handler fills a
 * CommandState and returns 1 for enabled or 0 for disabled; UpdateCommandRow calls it and stores
 * the result, and RunCommandRow later hands the stored argument to the action. The handlers keep
 * no state of their own but read the sketch, the host, the current tool and the alternate mode.
 * The state is filled before a handler returns 0, so that a disabled item still has its text.
 */
#include "commands/command_state_handlers.h"

#include <iterator>

#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "engine/base/catalogue.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Texts of StringList::CommandText.
constexpr uint16_t kTextUndo = 68;
constexpr uint16_t kTextUndoStep = 69;
constexpr uint16_t kTextRedo = 70;
constexpr uint16_t kTextRedoStep = 71;
constexpr uint16_t kTextUndoAll = 197;
constexpr uint16_t kTextRedoAll = 198;
constexpr uint16_t kTextShowAllHidden = 66;
constexpr uint16_t kTextShowToolbox = 177;
constexpr uint16_t kTextHideToolbox = 178;
constexpr uint16_t kTextShowTextPalette = 237;
constexpr uint16_t kTextHideTextPalette = 238;
constexpr uint16_t kTextSaveNamed = 51;
constexpr uint16_t kTextSaveUnnamed = 50;
constexpr uint16_t kTextSaveAs = 52;
constexpr uint16_t kTextSaveAsWebPage = 53;
constexpr uint16_t kTextCloseModified = 200;
constexpr uint16_t kTextClose = 201;
constexpr uint16_t kTextPreferences = 162;
constexpr uint16_t kTextAdvancedPreferences = 163;

// Select All by tool id (0 and out-of-range ids as the arrows): the genus
// it selects and its text in StringList::CommandText.
struct SelectAllRow {
  // Becomes the argument of the SelectAll action.
  int32_t genus;
  uint16_t text;
};
// Indexed directly by tool id, so the order matters and a new tool needs its entry at its own
// position. The 18 entries cover ids 0 to 17.
constexpr SelectAllRow kSelectAllRows[] = {
    {1, 116},                         // 0
    {1, 116},  {1, 116},  {1, 116},   // 1-3 arrows
    {4, 117},                         // 4 point
    {22, 121},                        // 5 compass
    {14, 118},                        // 6 segment
    {13, 119},                        // 7 ray
    {12, 120},                        // 8 line
    {15, 123}, {15, 123}, {15, 123},  // 9-11 polygon tools
    {1, 116},                         // 12 information
    {17, 122},                        // 13 text
    {1, 116},  {1, 116},  {1, 116},   // 14-16
    {73, 124},                        // 17 marker
};

// Text kind that fills in the name of the step to undo or redo.
constexpr uint16_t kKindUndoStepName = 5;
// Joined to the direction in the argument: 0x200 undoes all and 0x201 redoes all.
constexpr int32_t kUndoAllBit = 0x200;

bool Alternate() {
  return CommandAlternateMode() != 0;
}

void Set(CommandState* out, uint16_t text, uint16_t kind, CommandAction action, int32_t argument) {
  out->text = text;
  out->kind = kind;
  out->action = action;
  out->argument = argument;
}

}  // namespace

// The parameter alone decides text and action. The argument is the row's record, so one action can
// serve many commands; it is -1 when the row is not in use.
int32_t StaticCommandState(Sketch* /*sketch*/, int32_t row, uint16_t parameter, CommandState* out) {
  Set(out, StaticStateText(parameter), 0, StaticStateAction(parameter), GetCommandRowRecord(row));
  return 1;
}

// Fills the state even without a sketch, so the item is shown disabled with its usual text.
int32_t SketchCommandState(Sketch* sketch, int32_t row, uint16_t parameter, CommandState* out) {
  StaticCommandState(sketch, row, parameter, out);
  return sketch != nullptr ? 1 : 0;
}

int32_t UndoRedoCommandState(Sketch* sketch, int32_t, uint16_t parameter, CommandState* out) {
  const bool redo = parameter != 0;
  const uint16_t plain = redo ? kTextRedo : kTextUndo;
  // The plain wording stands for each early return below: no sketch, an open text edit, or no step
  // to take.
  Set(out, plain, 0, CommandAction::UndoRedo, redo ? 1 : 0);
  if (sketch == nullptr) return 0;
  // An open text edit has its own one-step undo.
  if (sketch->editor != nullptr) return CommandHostSvc().TextEditCanUndo(sketch, redo) ? 1 : 0;
  // A non-null pointer means there is a step in that direction.
  const bool available = (redo ? sketch->undoRedo : sketch->undoCurrent) != nullptr;
  if (!available) return 0;
  if (Alternate()) {
    Set(out, redo ? kTextRedoAll : kTextUndoAll, 0, CommandAction::UndoRedo,
        out->argument | kUndoAllBit);
  } else {
    // The non-zero kind also makes StoreRowState send the text at each refresh, so the item
    // follows when the step changes but the text number does not.
    Set(out, redo ? kTextRedoStep : kTextUndoStep, kKindUndoStepName, CommandAction::UndoRedo,
        out->argument);
  }
  return 1;
}

int32_t ToolboxCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  const bool shown = CommandHostSvc().ToolboxShown();
  // Text and argument change together: 1 goes with the text that shows the toolbox, 0 with the one
  // that hides it.
  Set(out, shown ? kTextHideToolbox : kTextShowToolbox, 0, CommandAction::ToggleToolbox,
      shown ? 0 : 1);
  return 1;
}

int32_t ShowHiddenCommandState(Sketch* sketch, int32_t, uint16_t, CommandState* out) {
  Set(out, kTextShowAllHidden, 0, CommandAction::ShowAllHidden, 0);
  // The sketch is tested first, as hiddenCount can only be read from a real one.
  return sketch != nullptr && sketch->hiddenCount > 0 ? 1 : 0;
}

int32_t TextPaletteCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  const bool shown = CommandHostSvc().TextPaletteShown();
  // The same pairing as for the toolbox: 1 shows, 0 hides.
  Set(out, shown ? kTextHideTextPalette : kTextShowTextPalette, 0, CommandAction::ToggleTextPalette,
      shown ? 0 : 1);
  return 1;
}

int32_t SaveCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  CommandHost& host = CommandHostSvc();
  Set(out, kTextSaveNamed, 0, CommandAction::SaveDocument, 0);
  // An unmodified document disables the command, and the item then has the named text whether or
  // not there is a file name.
  if (!host.HasActiveDocument() || !host.ActiveDocumentModified()) return 0;
  // Only the wording changes; action and argument stay those of a plain save.
  if (!host.ActiveDocumentHasFileName()) out->text = kTextSaveUnnamed;
  return 1;
}

int32_t SaveAsCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  const bool web = Alternate();
  // SaveDocument tells its uses apart by the argument: 0 from SaveCommandState, 1 for Save As and
  // 2 for a web page. Unlike a plain save, this is enabled for an unmodified document too.
  Set(out, web ? kTextSaveAsWebPage : kTextSaveAs, 0, CommandAction::SaveDocument, web ? 2 : 1);
  return CommandHostSvc().HasActiveDocument() ? 1 : 0;
}

int32_t CloseCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  CommandHost& host = CommandHostSvc();
  const bool active = host.HasActiveDocument();
  // The host is asked about changes only when a document is active; without one the plain text is
  // used.
  Set(out, active && host.ActiveDocumentModified() ? kTextCloseModified : kTextClose, 0,
      CommandAction::CloseDocument, 0);
  return active ? 1 : 0;
}

int32_t PreferencesCommandState(Sketch* /*sketch*/, int32_t, uint16_t, CommandState* out) {
  const bool advanced = Alternate();
  // The argument carries the mode as it was at the refresh, so the action opens what the item's
  // text announced.
  Set(out, advanced ? kTextAdvancedPreferences : kTextPreferences, 0,
      CommandAction::OpenPreferences, advanced ? 1 : 0);
  return 1;
}

int32_t SelectAllCommandState(Sketch* sketch, int32_t, uint16_t, CommandState* out) {
  const int32_t tool = PointerSvc().CurrentTool();
  const bool known = tool >= 0 && tool < static_cast<int32_t>(std::size(kSelectAllRows));
  // Tool 7 gives genus 13 and text 119. Tool 40 or a negative id falls back to entry 0, genus 1
  // and text 116, so the table is not read outside its bounds.
  const SelectAllRow& row = kSelectAllRows[known ? static_cast<size_t>(tool) : 0];
  Set(out, row.text, 0, CommandAction::SelectAll, row.genus);
  return sketch != nullptr ? 1 : 0;
}

// Writes only the slots named here and leaves the others as they were. A handler added to these
// functions takes effect only once it has its slot.
void InstallOwnCommandStateHandlers(std::array<CommandStateHandler, kStateHandlerCount>& slots) {
  slots[ToIndex(StateHandler::Static)] = &StaticCommandState;
  slots[ToIndex(StateHandler::NeedsSketch)] = &SketchCommandState;
  slots[ToIndex(StateHandler::UndoRedo)] = &UndoRedoCommandState;
  slots[ToIndex(StateHandler::Toolbox)] = &ToolboxCommandState;
  slots[ToIndex(StateHandler::ShowHidden)] = &ShowHiddenCommandState;
  slots[ToIndex(StateHandler::TextPalette)] = &TextPaletteCommandState;
  slots[ToIndex(StateHandler::Save)] = &SaveCommandState;
  slots[ToIndex(StateHandler::SaveAs)] = &SaveAsCommandState;
  slots[ToIndex(StateHandler::Close)] = &CloseCommandState;
  slots[ToIndex(StateHandler::Preferences)] = &PreferencesCommandState;
  slots[ToIndex(StateHandler::SelectAll)] = &SelectAllCommandState;
}

}  // namespace vel
