/*
 * Builds and runs the two small modal dialogs that add entries to a table or remove them. Each
 * copies its record into dialog fields, binds the fields to its controls, and exchanges values
 * with them through the base class. Radio clicks go through SetMode, which changes the field
 * values but not the record. The record is written only by a successful reading exchange, so
 * whoever calls the run functions reads the choice from it afterwards.
 */
#include "dialogs/graph/table_entry_dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dialogs/base/control_id.h"

namespace vel {
namespace {

// Help topics of the two dialogs.
constexpr int32_t kAddHelpTopic = 52;
constexpr int32_t kRemoveHelpTopic = 53;

// Indexes into fields_, which has exactly three elements; a new field needs a larger array too.
enum AddField { kAddMode = 0, kAddCount = 1, kAddPeriod = 2 };

// The count and the period are typed with digits only.
void AcceptDigitsOnly(QLineEdit* edit) {
  // The pattern also matches empty text, so the validator blocks signs and letters but neither an
  // empty field nor a number out of range. The edit owns its validator.
  static const QRegularExpression digits(QStringLiteral("[0123456789]*"));
  edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

// Returns the OK button. OK and Cancel are used without a null check, so AddStandardButtons must
// create both; only Help may be absent.
QPushButton* AddButtons(VelDialog* dialog, QVBoxLayout* layout) {
  QDialogButtonBox* box = dialog->AddStandardButtons();
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  if (QPushButton* help = box->button(QDialogButtonBox::Help)) {
    help->setText(QStringLiteral("帮助(&H)"));
  }
  layout->addWidget(box);
  return box->button(QDialogButtonBox::Ok);
}

}  // namespace

TableAddDialog::TableAddDialog(TableAddRecord* record, QWidget* parent)
    : VelDialog(parent), record_(record) {
  setWindowTitle(QStringLiteral("添加表中数据"));
  SetTitle(windowTitle());
  SetHelpTopic(kAddHelpTopic);
  auto* layout = new QVBoxLayout(this);
  oneEntry_ = new QRadioButton(QStringLiteral("添加一个新条目"), this);
  whenChanged_ = new QRadioButton(QStringLiteral("当数值改变时添加"), this);
  SetControlId(oneEntry_, 1266);
  SetControlId(whenChanged_, 1267);
  layout->addWidget(oneEntry_);
  layout->addWidget(whenChanged_);

  auto* countRow = new QHBoxLayout;
  count_ = new QLineEdit(this);
  SetControlId(count_, 1252);
  AcceptDigitsOnly(count_);
  countRow->addSpacing(20);
  countRow->addWidget(count_);
  countRow->addWidget(new QLabel(QStringLiteral("个条目"), this));
  countRow->addStretch(1);
  layout->addLayout(countRow);

  auto* periodRow = new QHBoxLayout;
  period_ = new QLineEdit(this);
  SetControlId(period_, 1253);
  AcceptDigitsOnly(period_);
  periodRow->addSpacing(20);
  periodRow->addWidget(new QLabel(QStringLiteral("每过"), this));
  periodRow->addWidget(period_);
  periodRow->addWidget(new QLabel(QStringLiteral("秒添加一个新条目"), this));
  periodRow->addStretch(1);
  layout->addLayout(periodRow);
  layout->addWidget(new QLabel(QStringLiteral("提示：可以通过双击添加新条目。"), this));
  ok_ = AddButtons(this, layout);

  // The fields get their kinds, ranges and values before they are bound and before the exchange at
  // the end uses them.
  FieldsFromRecord();
  BindRadioGroup(&fields_[kAddMode], {oneEntry_, whenChanged_});
  BindField(&fields_[kAddCount], count_);
  BindField(&fields_[kAddPeriod], period_);
  // Qt emits clicked for the user's clicks but not for setChecked, so checking a radio from code
  // does not run SetMode.
  connect(oneEntry_, &QRadioButton::clicked, this, [this] { SetMode(kTableAddOneEntry); });
  connect(whenChanged_, &QRadioButton::clicked, this, [this] { SetMode(kTableAddWhenChanged); });
  ExchangeFields(false);
}

// Without a record the fields take a default record's values, count limits included.
void TableAddDialog::FieldsFromRecord() {
  const TableAddRecord fallback;
  const TableAddRecord& r = record_ != nullptr ? *record_ : fallback;
  fields_[kAddMode].kind = kFieldRadioGroup;
  // Two radio buttons, so the choices are 0 and 1.
  fields_[kAddMode].upper = 1;
  fields_[kAddMode].value.i = r.mode;
  // The count and the period take input only in the second mode.
  const int32_t editable =
      r.mode == kTableAddWhenChanged ? kFieldEnabled | kFieldShown : kFieldShown;
  fields_[kAddCount].kind = kFieldInteger;
  fields_[kAddCount].flags = editable;
  fields_[kAddCount].value.i = r.count;
  fields_[kAddCount].lower = r.countMin;
  fields_[kAddCount].upper = r.countMax;
  fields_[kAddPeriod].kind = kFieldInteger;
  fields_[kAddPeriod].flags = editable;
  fields_[kAddPeriod].value.i = r.periodSeconds;
  fields_[kAddPeriod].lower = 0;
  fields_[kAddPeriod].upper = kTableMaxPeriodSeconds;
}

void TableAddDialog::SetMode(int32_t mode) {
  // What was typed stays; only the enabled state follows the mode, and
  // the record changes only when the dialog is confirmed.
  fields_[kAddMode].value.i = mode;
  // Field flags and widget state are changed together here; setting just one would let the
  // exchange and the screen disagree about whether a field takes input.
  const bool editable = mode == kTableAddWhenChanged;
  for (AddField f : {kAddCount, kAddPeriod}) {
    fields_[f].flags = editable ? kFieldEnabled | kFieldShown : kFieldShown;
  }
  count_->setEnabled(editable);
  period_->setEnabled(editable);
}

bool TableAddDialog::ExchangeFields(bool read) {
  if (!VelDialog::ExchangeFields(read)) return false;
  // A failed base exchange has already returned, so the record is never half written. Count and
  // period are stored in either mode, even while their edits are disabled.
  if (read && record_ != nullptr) {
    record_->mode = fields_[kAddMode].value.i;
    record_->count = fields_[kAddCount].value.i;
    record_->periodSeconds = fields_[kAddPeriod].value.i;
  }
  return true;
}

DialogPositionSlot& TableAddDialog::PositionSlot() {
  // One slot shared by all instances of this class; being static, it outlives each dialog, so a
  // later one gets the same slot.
  static DialogPositionSlot slot;
  return slot;
}

TableRemoveDialog::TableRemoveDialog(TableRemoveRecord* record, QWidget* parent)
    : VelDialog(parent), record_(record) {
  setWindowTitle(QStringLiteral("删除表中数据"));
  SetTitle(windowTitle());
  SetHelpTopic(kRemoveHelpTopic);
  auto* layout = new QVBoxLayout(this);
  last_ = new QRadioButton(QStringLiteral("删除最后条目"), this);
  all_ = new QRadioButton(QStringLiteral("删除所有条目"), this);
  SetControlId(last_, 1366);
  SetControlId(all_, 1367);
  layout->addWidget(last_);
  layout->addWidget(all_);
  layout->addWidget(
      new QLabel(QStringLiteral("提示：可以通过按住Shift的同时双击表格删除最后条目。"), this));
  ok_ = AddButtons(this, layout);
  mode_.kind = kFieldRadioGroup;
  mode_.upper = 1;
  // With no record the dialog starts on removing the last entry.
  mode_.value.i = record_ != nullptr ? record_->mode : kTableRemoveLast;
  BindRadioGroup(&mode_, {last_, all_});
  connect(last_, &QRadioButton::clicked, this, [this] { SetMode(kTableRemoveLast); });
  connect(all_, &QRadioButton::clicked, this, [this] { SetMode(kTableRemoveAll); });
  ExchangeFields(false);
}

void TableRemoveDialog::SetMode(int32_t mode) {
  mode_.value.i = mode;
}

bool TableRemoveDialog::ExchangeFields(bool read) {
  if (!VelDialog::ExchangeFields(read)) return false;
  // Copies the choice only on a successful read; filling the controls leaves the record alone.
  if (read && record_ != nullptr) record_->mode = mode_.value.i;
  return true;
}

DialogPositionSlot& TableRemoveDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

// The dialog lives on the stack and keeps only a pointer, so the record must stay valid until
// RunModal returns.
int32_t RunTableAddDialog(TableAddRecord* record) {
  TableAddDialog dialog(record);
  return dialog.RunModal();
}

int32_t RunTableRemoveDialog(TableRemoveRecord* record) {
  TableRemoveDialog dialog(record);
  return dialog.RunModal();
}

}  // namespace vel
