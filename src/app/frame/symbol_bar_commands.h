#pragma once
// The symbol bar's commands: the overlines (32800..32803), the insertions
// into a formatted text (32804..32815) and the other-symbols menu (32819).
// With an in-place text editor open on the active sketch they act on it;
// without one they go to the hook below, which the commands that style
// the selected objects' texts fill in.
#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace vel {

class TextEditor;

inline constexpr uint32_t kFirstOverlineCommand = 32800;
inline constexpr uint32_t kLastOverlineCommand = 32803;
inline constexpr uint32_t kFirstInsertionCommand = 32804;
inline constexpr uint32_t kLastInsertionCommand = 32815;
inline constexpr uint32_t kOtherSymbolCommand = 32819;

// What a bar command does to an editor: an editor command (with Shift as
// its extend flag), a decoration for the selection (O attribute), or the
// other-symbols menu.
struct SymbolBarAction {
  int32_t editorCommand = 0;
  int16_t decoration = 0;
  bool symbolMenu = false;
};
// False for ids that are not the symbol bar's.
bool SymbolBarActionOf(uint32_t id, SymbolBarAction* out);

// The 32 symbols of the other-symbols menu, in menu order.
const std::array<int32_t, 32>& OtherSymbolCodes();

// Carries the command out on the editor. `chosenSymbol` is the symbol the
// other-symbols menu gave (0: none chosen, nothing happens).
bool RunSymbolBarCommand(TextEditor& editor, uint32_t id, bool shift, int32_t chosenSymbol = 0);

// Without an editor the bar's commands go to this seam of the modules; true
// when the hook took the command. Empty until the text-style commands for
// selected objects arrive: the buttons are then greyed without an editor.
using SymbolCommandWithoutEditor = std::function<bool(uint32_t id, bool shift)>;
struct SymbolCommandWithoutEditorHook {
  SymbolCommandWithoutEditor run;
};
bool HasSymbolCommandWithoutEditorHook();
bool RunSymbolCommandWithoutEditor(uint32_t id, bool shift);

// Pops the other-symbols menu up under the widget and answers the chosen
// symbol code, 0 when none. Tests answer through the chooser seam.
using SymbolChooser = std::function<int32_t(QWidget* anchor)>;
struct SymbolChooserHook {
  SymbolChooser choose;
};
int32_t ChooseOtherSymbol(QWidget* anchor);

}  // namespace vel
