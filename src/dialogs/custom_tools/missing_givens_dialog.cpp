/*
 * Builds a modal message box around a formatted text, with a help button and a continue button
 * below it. The constructor copies the message into the field, lays out the controls and then
 * sizes the dialog to fit. RunMissingGivensDialog creates the dialog on the stack over the main
 * window, so it is gone when the call returns.
 */
#include "dialogs/custom_tools/missing_givens_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/base/control_id.h"
#include "text/missing_givens.h"
#include "text/text_node.h"

namespace vel {

MissingGivensDialog::MissingGivensDialog(const TextNode* message, QWidget* parent)
    : VelDialog(parent) {
  SetTitle(QStringLiteral("丢失对象"));
  setWindowTitle(QStringLiteral("丢失对象"));
  SetHelpTopic(kMissingGivensHelpTopic);
  auto* layout = new QVBoxLayout(this);
  field_ = new FormattedTextButton(false, this);
  field_->SetAlignment(0);
  field_->SetFixedFont(1, 13);
  // The field gets a clone, so the caller's message is not handed over; a null message leaves the
  // field without content.
  field_->SetContent(message != nullptr ? CloneTextNode(message) : nullptr);
  SetControlId(field_, kMissingGivensTextId);
  layout->addWidget(field_, 1);
  auto* buttons = new QHBoxLayout;
  help_ = new QPushButton(QStringLiteral("帮助(&H)"), this);
  continue_ = new QPushButton(QStringLiteral("继续"), this);
  continue_->setDefault(true);
  SetControlId(help_, kControlIdHelp);
  SetControlId(continue_, kControlIdOk);
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(continue_);
  layout->addLayout(buttons);
  // Grown to the message: never shorter than the text needs.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  connect(continue_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(help_, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  SetNonCommittingControls(std::vector<QWidget*>{help_});
  // Comes last, because the size depends on the content and the layout set above.
  adjustSize();
}

// The slot is static, so successive dialogs share it.
DialogPositionSlot& MissingGivensDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

void RunMissingGivensDialog(const TextNode* message) {
  MissingGivensDialog dialog(message, VelDialog::MainWindow());
  dialog.RunModal();
}

}  // namespace vel
