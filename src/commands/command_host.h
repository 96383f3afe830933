#pragma once
// What the command rows need of the user interface above them: the active
// document and its sketch, the bars that commands show and hide, the menu
// items the rows drive, and the state checks before a command runs. The
// application installs its implementation; the defaults describe a program
// without windows, so the command system runs (and is tested) alone.
#include <cstdint>

#include "engine/base/command_action.h"
#include "engine/base/pointer_state_id.h"

namespace vel {

struct Sketch;

// One change of a row's state handed to the menus.
struct CommandRowChange {
  Sketch* sketch = nullptr;  // whose state it is (null: none)
  int32_t row = 0;
  int32_t kind = 0;  // text kind of the new state
  int32_t enabled = 0;
  int32_t text = 0;  // StringList::CommandText
  // Of the new state: an item whose action is missing cannot run.
  CommandAction action = CommandAction::ConstructByRecipe;
  int32_t oldKind = 0;
  bool textChanged = false;
};

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // The sketch of the active document window, or null.
  virtual Sketch* ActiveDocumentSketch();
  virtual bool HasActiveDocument() { return ActiveDocumentSketch() != nullptr; }
  virtual bool ActiveDocumentModified() { return false; }
  virtual bool ActiveDocumentHasFileName() { return false; }

  virtual bool ToolboxShown() { return false; }
  virtual bool TextPaletteShown() { return false; }

  // Whether the in-place text editor of the sketch holds a step to undo
  // (redo false) or to redo (redo true).
  virtual bool TextEditCanUndo(Sketch* /*sketch*/, bool /*redo*/) { return false; }
  // Closes the sketch's in-place text editor, keeping what was typed.
  virtual void CloseTextEdit(Sketch* /*sketch*/) {}

  // Re-establishes the interaction memory reserve; false after the
  // out-of-memory message has been shown.
  virtual bool ReestablishMemoryReserve();
  // The pointer state of the sketch view (0 idle, 5 a deferred action).
  virtual PointerStateId PointerState();
  // Runs the completion of the deferred pointer action on the sketch (null:
  // none) and resets the pointer state.
  virtual void CompletePendingPointerAction(Sketch* sketch);
  virtual bool LongOperationBusy() { return false; }

  // Menu side of a row change: the custom-transformation section (text kind
  // kTextKindTransformSection), the text format bar (a row owned by
  // kRowOwnerTextFormatBar), or the item's own text and enabled and checked
  // state.
  virtual void UpdateTransformSection(int32_t /*enabled*/) {}
  // The custom-transformation section's names changed: the menus follow.
  virtual void RebuildTransformSection() {}
  virtual void UpdateTextFormatBar(int32_t /*enabled*/) {}
  virtual void ComposeCommandText(const CommandRowChange& /*change*/) {}
};

// The implementation in the program's modules (Service<CommandHost>), or
// the window-less default.
CommandHost& CommandHostSvc();

}  // namespace vel
