#pragma once
// Runs the font dialogs (dialogs/display/font_dialog.h) for the program:
// their colour menu and picker are the text colour commands', and the
// Text Style command puts the dialog's change on the texts.
#include <QString>

#include "dialogs/display/font_dialog.h"

class QWidget;

namespace vel {

struct Modules;
struct Sketch;
struct TextStyle;

// The program's answer to what the font dialogs ask.
FontDialogShell& ProgramFontDialogShell();

// Runs the font dialog over the style; true (and the style changed) on OK.
// A modal dialog or property sheet that is open stays out of reach
// meanwhile.
bool RunFontDialog(TextStyle* style, const QString& title, QWidget* parent);
// The Text Style command: the font dialog over the style of the edited or
// selected texts, applied (one undo step) on OK; Shift keeps the defaults
// of new texts. False when there is no text or the user cancelled.
bool RunTextStyleDialogCommand(Sketch* sketch);
// Puts the command behind its row action.
void InstallTextStyleDialogCommand(Modules& modules);

}  // namespace vel
