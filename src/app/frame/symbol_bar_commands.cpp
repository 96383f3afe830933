/*
 * Translates symbol bar ids into text editor work. SymbolBarActionOf sorts an id into one of three
 * kinds: a decoration, an editor command or the symbol menu; RunSymbolBarCommand then carries it
 * out on an editor. The symbol itself is picked beforehand with ChooseOtherSymbol and passed in as
 * a code. Two program hooks can step in, one running commands when there is no editor and one
 * replacing the popup grid.
 */
#include "app/frame/symbol_bar_commands.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>
#include <QWidgetAction>

#include "app/frame/symbol_grid.h"
#include "engine/base/text_style.h"
#include "engine/services/modules.h"
#include "text/text_editor.h"
#include "text/text_template.h"

namespace vel {
namespace {

// Fraction, radical, superscript, subscript, parentheses, brackets,
// braces, absolute value, angle, pi, congruence, degree.
constexpr int32_t kInsertionCommands[] = {
    kEditInsertFraction,  kEditInsertRadical,        kEditInsertSuperscript, kEditInsertSubscript,
    kEditInsertParens,    kEditInsertSquareBrackets, kEditInsertBraces,      kEditInsertBars,
    kEditSymbolBit | 208, kEditSymbolBit | 112,      kEditSymbolBit | 64,    kEditSymbolBit | 176,
};

constexpr std::array<int32_t, 32> kOtherSymbols = {
    258, 256, 257, 94,  126, 187, 186, 185, 179, 163, 184, 259, 177, 183, 215, 165,
    242, 229, 213, 174, 222, 92,  36,  34,  97,  98,  103, 68,  100, 101, 113, 106,
};

const SymbolCommandWithoutEditor& WithoutEditorHook() {
  return ProgramModules().Hooks<SymbolCommandWithoutEditorHook>().Get().run;
}

int32_t MenuChooser(QWidget* anchor) {
  QMenu menu(anchor);
  int32_t picked = 0;
  auto* grid = new QWidgetAction(&menu);
  grid->setDefaultWidget(NewSymbolGrid(
      kOtherSymbols,
      [&menu, &picked](int32_t code) {
        // Stored before the menu closes, because closing ends exec and picked is returned right
        // after. It stays 0 if nothing is picked.
        picked = code;
        menu.close();
      },
      &menu));
  menu.addAction(grid);
  const QPoint at =
      anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
  menu.exec(at);
  return picked;
}

}  // namespace

bool SymbolBarActionOf(uint32_t id, SymbolBarAction* out) {
  SymbolBarAction action;
  if (id >= kFirstOverlineCommand && id <= kLastOverlineCommand) {
    // The first overline id gives 2 and the next gives 3, so the result is not the 0 that
    // RunSymbolBarCommand takes as no decoration.
    action.decoration = static_cast<int16_t>(id - kFirstOverlineCommand + 2);
  } else if (id >= kFirstInsertionCommand && id <= kLastInsertionCommand) {
    // The table is indexed by distance from the first id, so its order must follow the ids.
    action.editorCommand = kInsertionCommands[id - kFirstInsertionCommand];
  } else if (id == kOtherSymbolCommand) {
    action.symbolMenu = true;
  } else {
    return false;
  }
  // A caller that only wants to know whether the id belongs here may pass null; an unknown id
  // leaves out unwritten.
  if (out != nullptr) *out = action;
  return true;
}

const std::array<int32_t, 32>& OtherSymbolCodes() {
  return kOtherSymbols;
}

bool RunSymbolBarCommand(TextEditor& editor, uint32_t id, bool shift, int32_t chosenSymbol) {
  SymbolBarAction action;
  if (!SymbolBarActionOf(id, &action)) return false;
  if (action.decoration != 0) {
    TextStyle style;
    style.decoration = action.decoration;
    editor.ApplyStyleToSelection(style);
  } else if (action.symbolMenu) {
    // Without a chosen symbol nothing is inserted, yet the command still counts as handled.
    if (chosenSymbol > 0) editor.HandleCommand(chosenSymbol | kEditSymbolBit, shift);
  } else {
    editor.HandleCommand(action.editorCommand, shift);
  }
  return true;
}

bool HasSymbolCommandWithoutEditorHook() {
  return static_cast<bool>(WithoutEditorHook());
}

bool RunSymbolCommandWithoutEditor(uint32_t id, bool shift) {
  const SymbolCommandWithoutEditor run = WithoutEditorHook();
  // False without a hook, so the caller can tell that nothing ran.
  return run ? run(id, shift) : false;
}

int32_t ChooseOtherSymbol(QWidget* anchor) {
  const SymbolChooser choose = ProgramModules().Hooks<SymbolChooserHook>().Get().choose;
  return choose ? choose(anchor) : MenuChooser(anchor);
}

}  // namespace vel
