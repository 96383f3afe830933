/*
 * Runs Qt's colour dialog and moves colours between its QColor values and packed 0x00BBGGRR
 * numbers. QColorDialog keeps one list of custom colours for the whole process, so a run first
 * loads the caller's colours into it and afterwards reads them back. Both public choosers share
 * that run: one works on a copy of the program's table and writes back the differences, the other
 * works on the caller's own array.
 */
#include "dialogs/display/color_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "dialogs/base/dialog_shell.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/services/modules.h"
#include "text/text_colors.h"

namespace vel {
namespace {

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor DialogQColor(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

uint32_t DialogColorRef(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
         (static_cast<uint32_t>(colour.blue()) << 16);
}

// The dialog's Help button opens the colour dialog's help page.
void AddHelpButton(QColorDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  // Without a button box the dialog simply gets no Help button.
  if (buttons == nullptr) return;
  QPushButton* help = buttons->addButton(QStringLiteral("帮助(&H)"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("ColorDialogHelp"));
  QObject::connect(help, &QPushButton::clicked, dialog,
                   [] { TheDialogShell().OpenHelp(kColorDialogHelpTopic); });
}

}  // namespace

void SeedDialogCustomColors(const uint32_t* colours, int32_t count) {
  if (colours == nullptr) return;
  // The count is held to what both sides can store; a zero or negative one changes nothing.
  count = std::min(count, std::min<int32_t>(kDialogCustomColorCount, QColorDialog::customCount()));
  for (int32_t i = 0; i < count; ++i) QColorDialog::setCustomColor(i, DialogQColor(colours[i]));
}

void ReadDialogCustomColors(uint32_t* out) {
  if (out == nullptr) return;
  const int32_t count = std::min<int32_t>(kDialogCustomColorCount, QColorDialog::customCount());
  for (int32_t i = 0; i < count; ++i) out[i] = DialogColorRef(QColorDialog::customColor(i));
}

namespace {

// One run of the dialog with the custom colours seeded from and read back
// into *custom (kDialogCustomColorCount colours).
bool RunProgramColorDialog(uint32_t* colour, QWidget* owner, uint32_t* custom) {
  // A QPointer, because the widget may be destroyed while exec() runs its event loop.
  QPointer<QWidget> focus = QApplication::focusWidget();
  SeedDialogCustomColors(custom, kDialogCustomColorCount);
  QColorDialog dialog(DialogQColor(*colour), owner);
  // Qt's own dialog: a desktop's dialog would not show the custom colours.
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  AddHelpButton(&dialog);
  const bool ok = dialog.exec() == QDialog::Accepted;
  ReadDialogCustomColors(custom);
  if (ok) *colour = DialogColorRef(dialog.selectedColor());
  if (focus != nullptr) focus->setFocus();
  return ok;
}

}  // namespace

bool ChooseColorWithHook(uint32_t* colour, QWidget* owner) {
  if (colour == nullptr) return false;
  uint32_t edited[kDialogCustomColorCount];
  std::copy_n(CustomColorTable(), kDialogCustomColorCount, edited);
  const bool ok = RunProgramColorDialog(colour, owner, edited);
  for (int32_t i = 0; i < kCustomColorCount; ++i) {
    // DialogColorRef leaves the top byte zero, so the table's value is masked before comparing;
    // unmasked, an entry with a top byte set would look edited and be overwritten.
    if (edited[i] != (CustomColorTable()[i] & 0xFFFFFFu)) SetCustomColor(i, edited[i]);
  }
  return ok;
}

bool ChooseColorWithOwnCustomColors(uint32_t* colour, uint32_t* custom, QWidget* owner) {
  if (colour == nullptr || custom == nullptr) return false;
  return RunProgramColorDialog(colour, owner, custom);
}

}  // namespace vel
