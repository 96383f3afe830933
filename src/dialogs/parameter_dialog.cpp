/*
 * Edits a parameter's name and value over a record owned by the caller. The constructor builds the
 * widgets, fills them from the record and sets the OK button's state; later edits of the value
 * update that state through a signal. Reading back checks the number before it touches the record.
 */
#include "dialogs/parameter_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/control_id.h"

namespace vel {

ParameterDialog::ParameterDialog(Sketch* sketch, ParameterDialogRecord* record, QWidget* parent)
    : VelDialog(sketch, nullptr, this, false, parent), record_(record) {
  QString title = record_ != nullptr ? QString::fromStdU16String(record_->title) : QString();
  // The dialog's own caption stays unless the caller names it.
  if (title.isEmpty()) title = QStringLiteral("参数");
  SetTitle(title);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(this);
  value_ = new QLineEdit(this);
  form->addRow(QStringLiteral("名称(&N)："), name_);
  form->addRow(QStringLiteral("数值(&V)："), value_);
  layout->addLayout(form);
  QPushButton* cancel = nullptr;
  AddOkCancelRow(layout, &ok_, &cancel);
  connect(ok_, &QPushButton::clicked, this, &ParameterDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(value_, &QLineEdit::textChanged, this, &ParameterDialog::UpdateControls);
  ExchangeFields(false);
  // Needed even after the fill: without a record no text is set and no signal fires, yet the empty
  // value must still disable OK.
  UpdateControls();
}

bool ParameterDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (!read) {
    name_->setText(QString::fromStdU16String(record_->name));
    // Fifteen significant digits keep the text short: 0.1 shows as 0.1, not as
    // 0.10000000000000001.
    value_->setText(QString::number(record_->value, 'g', 15));
    return true;
  }
  bool ok = false;
  const double value = value_->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;
  record_->value = value;
  record_->name = name_->text().trimmed().toStdU16String();
  return true;
}

void ParameterDialog::UpdateControls() {
  bool ok = false;
  const double value = value_->text().trimmed().toDouble(&ok);
  ok_->setEnabled(ok && std::isfinite(value));
}

int32_t RunParameterDialog(Sketch* sketch, ParameterDialogRecord* record) {
  ParameterDialog dialog(sketch, record);
  return dialog.RunModal();
}

}  // namespace vel
