/*
 * Builds the dialog and moves data between its widgets and the caller's record. A keystroke in the
 * label field runs LabelEdited, which hands over to the base class's FieldChanged; ExchangeFields
 * is the one place where widgets and record meet, in both directions. The record, not the widgets,
 * is the shared state: the callback works on it, and the example line, the option box and the OK
 * button are then set from it.
 */
#include "dialogs/display/label_multiple_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/base/control_id.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/controls/formatted_text_button.h"
#include "text/text_builders.h"

namespace vel {

LabelMultipleDialog::LabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record,
                                         LabelMultipleChanged changed, QWidget* parent)
    : VelDialog(sketch, &LabelMultipleDialog::Completion, this, false, parent),
      record_(record),
      changed_(changed) {
  SetTitle(QStringLiteral("多个对象的标签"));
  setWindowTitle(QStringLiteral("多个对象的标签"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(QStringLiteral("起始标签："), this);
  label_ = new QLineEdit(this);
  label_->setMaxLength(kLabelMultipleRoom);
  caption->setBuddy(label_);
  SetControlId(label_, kLabelMultipleFieldId);
  row->addWidget(caption);
  row->addWidget(label_, 1);
  layout->addLayout(row);
  example_ = new FormattedTextButton(false, this);
  example_->SetAlignment(0);
  SetControlId(example_, kLabelMultipleExampleId);
  layout->addWidget(example_);
  option_ = new QCheckBox(QStringLiteral("显示所有被选定对象的标签"), this);
  SetControlId(option_, kLabelMultipleOptionId);
  layout->addWidget(option_);
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok_, &cancel_);
  AddHelpButton(buttons, QStringLiteral("帮助(&H)"));
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  // textEdited fires only for the user's typing, not for setText, so the write-back in
  // ExchangeFields cannot start LabelEdited again.
  connect(label_, &QLineEdit::textEdited, this, &LabelMultipleDialog::LabelEdited);
  connect(ok_, &QPushButton::clicked, this, &LabelMultipleDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &VelDialog::reject);
  adjustSize();
}

// Static because the base constructor takes a plain function with a context pointer; the context
// is the dialog itself, passed as this. Returns 0 without calling out when the callback or the
// record is null.
int32_t LabelMultipleDialog::Completion(Sketch* /*sketch*/, void* context) {
  auto* dialog = static_cast<LabelMultipleDialog*>(context);
  if (dialog == nullptr || dialog->changed_ == nullptr || dialog->record_ == nullptr) return 0;
  return dialog->changed_(dialog->record_);
}

void LabelMultipleDialog::LabelEdited() {
  ExpandLabelField(label_);
  // The record is read, the callback judges the text, the dialog shows it.
  FieldChanged();
}

void LabelMultipleDialog::accept() {
  // Enter cannot confirm what OK may not.
  if (!ok_->isEnabled()) return;
  VelDialog::accept();
}

// Works directly on the caller's record, not on a copy. With a null record nothing is exchanged
// and the call still succeeds.
bool LabelMultipleDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  const int32_t both = kFieldFlagEnabled | kFieldFlagShown;
  if (read) {
    record_->label = label_->text().left(kLabelMultipleRoom).toStdU16String();
    // The box counts only when it is both shown and enabled. If optionFlags has just the shown
    // bit, the box is visible but grey and showAll keeps the caller's value.
    if ((record_->optionFlags & both) == both) record_->showAll = option_->isChecked() ? 1 : 0;
    return true;
  }
  const QString label = QString::fromStdU16String(record_->label);
  // setText moves the cursor to the end, so it is skipped when the text already matches; otherwise
  // typing in the middle of a label would throw the cursor to the end at each key.
  if (label_->text() != label) label_->setText(label);
  if ((record_->optionFlags & kFieldFlagShown) != 0) {
    option_->setChecked(record_->showAll != 0);
    option_->setEnabled((record_->optionFlags & kFieldFlagEnabled) != 0);
    option_->show();
  } else {
    option_->hide();
  }
  // The example is built from the record's label, so it shows what the callback left there.
  DialogFieldTextData data;
  data.sketch = DialogSketch();
  data.label = record_->label;
  example_->SetContent(BuildDialogFieldText(data, FieldTextKind::LabelExample));
  ok_->setEnabled((record_->okFlags & kFieldFlagEnabled) != 0);
  return true;
}

// One slot for the whole class: being a function static, it outlives each dialog object.
DialogPositionSlot& LabelMultipleDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

// A null record gives 0, the same result as a dialog that was not confirmed.
int32_t RunLabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record,
                               LabelMultipleChanged changed) {
  if (record == nullptr) return 0;
  LabelMultipleDialog dialog(sketch, record, changed, VelDialog::MainWindow());
  return dialog.RunModal() == VelDialog::kResultOk ? 1 : 0;
}

}  // namespace vel
