/*
 * Runs the font dialog modally over a style, and as a command over the style of the current texts.
 * The dialog edits a copy; the command compares it with the style read before and passes only the
 * differing fields to ApplyTextStyle. The shell object answers the dialog's colour questions with
 * the same popup and colour dialog the text colour commands use.
 */
#include "app/frame/font_dialog.h"

#include <QColor>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/frame/color_popup.h"
#include "app/frame/color_swatches.h"
#include "app/frame/format_bar.h"
#include "app/frame/text_color_command.h"
#include "app/shell/live_sketch.h"
#include "app/startup/startup.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "dialogs/display/color_dialog.h"
#include "engine/base/command_action.h"
#include "engine/services/dialog_services.h"
#include "text/in_place_edit.h"
#include "view/view_updates.h"

namespace vel {
namespace {

class TextColorFontDialogShell final : public FontDialogShell {
 public:
  std::optional<uint32_t> ColorMenu(QWidget* button, std::optional<uint32_t> current,
                                    QWidget* dialog) override {
    // Without a current colour no swatch is checked, and the 0 passed along is only a filler.
    const int32_t picked = TrackColorPopup(button, current.has_value(), current.value_or(0), false);
    if (picked == kColorPopupCancelled) return std::nullopt;
    uint32_t chosen = current.value_or(0);
    if (picked == kColorPopupOther) {
      if (!ChooseColorWithHook(&chosen, dialog)) return std::nullopt;
      return chosen;
    }
    const QColor c = SwatchColor(picked);
    // Packs the swatch as 0x00BBGGRR, red in the low byte: red 255, green 128, blue 0 gives
    // 0x000080FF.
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
  }
  std::optional<uint32_t> PickColor(uint32_t start) override { return vel::PickColor(start); }
  void TellProblem(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, QString::fromUtf8(kApplicationTitle), text);
  }
};

}  // namespace

FontDialogShell& ProgramFontDialogShell() {
  static TextColorFontDialogShell shell;
  return shell;
}

bool RunFontDialog(TextStyle* style, const QString& title, QWidget* parent) {
  if (style == nullptr) return false;
  // The token must go back to RestoreActiveDialog once the dialog has closed, whichever way it
  // ended.
  void* token = DialogSvc().DisableActiveDialog();
  FontDialog dialog(ProgramFontDialogShell(), style, title, parent);
  const bool ok = dialog.RunModal() == VelDialog::kResultOk;
  DialogSvc().RestoreActiveDialog(token);
  return ok;
}

bool RunTextStyleDialogCommand(Sketch* sketch) {
  FlushCommandRefresh();
  TextStyle style;
  if (!GetCurrentTextStyle(sketch, &style)) return false;
  const TextStyle before = style;
  // The dialog runs an event loop: the document may close meanwhile.
  const LiveSketch live(sketch);
  if (!RunFontDialog(&style, QString(), VelDialog::MainWindow())) return false;
  sketch = live.Get();
  // Read only for the result: the texts may be gone although the sketch is still there.
  TextStyle now;
  if (sketch == nullptr || !GetCurrentTextStyle(sketch, &now)) return false;
  // Only what the dialog changed goes to the texts, so that a mixed
  // selection keeps what its members differ in.
  TextStyle change;
  for (int16_t TextStyle::*a : {&TextStyle::font, &TextStyle::size, &TextStyle::weight,
                                &TextStyle::slant, &TextStyle::underline}) {
    if (style.*a != before.*a) change.*a = style.*a;
  }
  // The three channels travel together: going from (255, 0, 0) to (255, 128, 0) sends red and blue
  // along with the new green.
  if (style.red != before.red || style.green != before.green || style.blue != before.blue) {
    change.red = style.red;
    change.green = style.green;
    change.blue = style.blue;
  }
  if (change == TextStyle{}) return false;
  // Shift is read after the dialog has closed, so what counts is whether it is held at that
  // moment.
  const bool keepDefaults = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  // One step of the history for the whole change (the style change pushes it).
  ApplyTextStyle(sketch, change, keepDefaults);
  RequestViewUpdate(sketch, true);
  return true;
}

void InstallTextStyleDialogCommand(Modules& modules) {
  InstallCommandAction(
      modules, CommandAction::SetTextStyle,
      [](Sketch* sketch, int32_t /*argument*/) { RunTextStyleDialogCommand(sketch); });
}

}  // namespace vel
