/*
 * Two small dialogs that each edit one string belonging to the caller. Their constructors build
 * the name field through the same row helper and fill it from the string, and ExchangeFields
 * copies between field and string in the direction its flag asks for. Only the pointer is kept, so
 * the string must outlive the dialog; with a null pointer nothing is copied.
 */
#include "dialogs/custom_tools/tool_name_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "dialogs/base/control_id.h"

namespace vel {
namespace {

constexpr uint16_t kHelpButtonId = 57670;

QLineEdit* AddNameRow(QWidget* dialog, QVBoxLayout* layout, const QString& caption,
                      uint16_t fieldId) {
  // The row has no parent until addLayout below hands it to the dialog's layout.
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(caption, dialog);
  auto* edit = new QLineEdit(dialog);
  edit->setMaxLength(kNameDialogRoom);
  label->setBuddy(edit);
  SetControlId(label, kNameCaptionId);
  SetControlId(edit, fieldId);
  row->addWidget(label);
  row->addWidget(edit, 1);
  layout->addLayout(row);
  return edit;
}

std::u16string ReadName(const QLineEdit* edit) {
  return edit->text().left(kNameDialogRoom).toStdU16String();
}

}  // namespace

// An empty name gives false, as does one of two spaces; a space followed by a letter gives true.
bool NameHasNonSpace(const std::u16string& name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c != u' '; });
}

NameDialog::NameDialog(std::u16string* text, bool scriptViewShown,
                       std::function<void(bool)> showScriptView, QWidget* parent)
    : VelDialog(parent), text_(text), showScriptView_(std::move(showScriptView)) {
  SetTitle(QStringLiteral("新建工具"));
  setWindowTitle(QStringLiteral("新建工具"));
  auto* layout = new QVBoxLayout(this);
  name_ = AddNameRow(this, layout, QStringLiteral("工具名称："), kToolNameFieldId);
  scriptView_ = new QCheckBox(QStringLiteral("显示脚本视图(&S)"), this);
  SetControlId(scriptView_, kShowScriptViewBoxId);
  // setChecked does not emit clicked, so showing the starting state does not run the callback.
  scriptView_->setChecked(scriptViewShown);
  layout->addWidget(scriptView_);
  AddOkCancelRow(layout, &ok_, &cancel_);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  // The script view follows the box at once, not at OK.
  connect(scriptView_, &QCheckBox::clicked, this, [this](bool checked) {
    if (showScriptView_) showScriptView_(checked);
  });
  connect(ok_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &VelDialog::reject);
  if (text_ != nullptr) {
    name_->setText(QString::fromStdU16String(*text_));
    name_->selectAll();
  }
  adjustSize();
}

// True copies the field to the string, false the string to the field. Having no string counts as
// success.
bool NameDialog::ExchangeFields(bool read) {
  if (text_ == nullptr) return true;
  if (read) {
    *text_ = ReadName(name_);
  } else {
    name_->setText(QString::fromStdU16String(*text_));
  }
  return true;
}

TransformNameDialog::TransformNameDialog(std::u16string* text, QWidget* parent)
    : VelDialog(parent), text_(text) {
  SetTitle(QStringLiteral("创建自定义变换"));
  setWindowTitle(QStringLiteral("创建自定义变换"));
  auto* layout = new QVBoxLayout(this);
  name_ = AddNameRow(this, layout, QStringLiteral("自定义变换名称："), kTransformNameFieldId);
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok_, &cancel);
  auto* help = new QPushButton(QStringLiteral("帮助"), this);
  SetControlId(help, kHelpButtonId);
  buttons->addWidget(help);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  connect(name_, &QLineEdit::textChanged, this, &TransformNameDialog::UpdateOk);
  connect(ok_, &QPushButton::clicked, this, &TransformNameDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  if (text_ != nullptr) name_->setText(QString::fromStdU16String(*text_));
  // Setting an empty text on the empty field emits no textChanged, and a null text_ sets nothing,
  // so OK's first state has to be worked out here.
  UpdateOk();
  adjustSize();
}

// The check runs on what ReadName returns, the same value that ExchangeFields stores.
void TransformNameDialog::UpdateOk() {
  ok_->setEnabled(NameHasNonSpace(ReadName(name_)));
}

void TransformNameDialog::accept() {
  // Enter cannot confirm what OK may not.
  if (!ok_->isEnabled()) return;
  VelDialog::accept();
}

// Does not test for a blank name itself; UpdateOk and accept keep one from being confirmed.
bool TransformNameDialog::ExchangeFields(bool read) {
  if (text_ == nullptr) return true;
  if (read) {
    *text_ = ReadName(name_);
  } else {
    name_->setText(QString::fromStdU16String(*text_));
  }
  return true;
}

// One slot serves all NameDialog objects. Being static, it outlives each of them, so the reference
// stays valid.
DialogPositionSlot& NameDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

}  // namespace vel
