/*
 * Moves a parameter's name, value and unit between a caller-owned record and the dialog's fields.
 * The constructor builds the fields, fills them with ExchangeFields(false) and then lets
 * UpdateControls decide whether OK can be pressed; each later change of the value's text runs
 * UpdateControls again. ExchangeFields(true) writes to the record only after the value has proved
 * finite, so a refused read leaves the record as it was. A null record is allowed and makes both
 * directions of the exchange do nothing.
 */
#include "dialogs/graph/parameter_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/base/control_id.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/string_list.h"
#include "engine/sketch/sketch.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr uint16_t kIdParameterValue = 1252;
constexpr uint16_t kIdParameterName = 1255;
constexpr uint16_t kIdUnitNone = 1266;
constexpr uint16_t kIdUnitAngle = 1267;
constexpr uint16_t kIdUnitDistance = 1268;
constexpr uint16_t kIdUnitGroup = 1305;
constexpr uint16_t kIdUnitText = 1306;

// Units (StringList::ValueWord): distances from entry 4 by the sketch's
// unit; angles 7 radians, 8 degrees.
constexpr int32_t kDistanceUnitEntry = 4;
constexpr int32_t kRadiansEntry = 7;
constexpr int32_t kDegreesEntry = 8;

// The most characters a parameter's name keeps.
constexpr size_t kNameRoom = 255;

}  // namespace

ParameterDialog::ParameterDialog(Sketch* sketch, ParameterDialogRecord* record, QWidget* parent)
    : VelDialog(sketch, nullptr, this, false, parent), record_(record) {
  QString title = record_ != nullptr ? QString::fromStdU16String(record_->title) : QString();
  // The dialog's own caption stays unless the caller names it.
  if (title.isEmpty()) title = QStringLiteral("参数");
  SetTitle(title);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  name_ = new QLineEdit(this);
  SetControlId(name_, kIdParameterName);
  value_ = new SmartEdit(this);
  SetControlId(value_, kIdParameterValue);
  value_->SetPrecision(record_ != nullptr ? record_->precision : 2);
  unitText_ = new QLabel(this);
  SetControlId(unitText_, kIdUnitText);
  grid->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("数值"), this), 0, 2);
  grid->addWidget(name_, 1, 0);
  grid->addWidget(
      new QLabel(QString::fromStdU16String(ValueListString(StringList::ValueWord, 0)), this), 1, 1);
  grid->addWidget(value_, 1, 2);
  grid->addWidget(unitText_, 1, 3);
  layout->addLayout(grid);
  unitGroup_ = new QGroupBox(QStringLiteral("单位"), this);
  SetControlId(unitGroup_, kIdUnitGroup);
  auto* unitLayout = new QHBoxLayout(unitGroup_);
  const std::pair<uint16_t, const char16_t*> unitTexts[] = {
      {kIdUnitNone, u"无"}, {kIdUnitAngle, u"角度"}, {kIdUnitDistance, u"距离"}};
  for (int i = 0; i < 3; ++i) {
    units_[i] = new QRadioButton(QString::fromUtf16(unitTexts[i].second), unitGroup_);
    SetControlId(units_[i], unitTexts[i].first);
    unitLayout->addWidget(units_[i]);
    // The unit's text shows as soon as it is chosen.
    connect(units_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // The signal also comes from the button being switched off; only the one switched on may set
      // the text.
      if (on) ShowUnitText(i);
    });
  }
  layout->addWidget(unitGroup_);
  QPushButton* cancel = nullptr;
  QHBoxLayout* buttons = AddOkCancelRow(layout, &ok_, &cancel);
  AddHelpButton(buttons, QStringLiteral("帮助(&H)"));
  connect(ok_, &QPushButton::clicked, this, &ParameterDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  connect(value_, &QLineEdit::textChanged, this, &ParameterDialog::UpdateControls);
  connect(name_, &QLineEdit::textEdited, this, [this] { ExpandLabelField(name_); });
  if (record_ != nullptr && record_->unitFixed != 0) {
    // The caller's unit: no choice, and no room kept for one.
    unitGroup_->hide();
  }
  // UpdateControls judges the value field, so the field is filled first. The size is taken last,
  // when the unit label has its text and a fixed unit's group is already hidden.
  ExchangeFields(false);
  UpdateControls();
  adjustSize();
}

QLineEdit* ParameterDialog::ValueEdit() const {
  return value_;
}

QString ParameterDialog::UnitText() const {
  return unitText_->text();
}

// A button's index is its unit kind: 0 none, 1 angle, 2 distance. With no button checked the
// record's own kind stands, or 0 without a record.
int32_t ParameterDialog::ChosenUnit() const {
  for (int i = 0; i < 3; ++i) {
    if (units_[i]->isChecked()) return i;
  }
  return record_ != nullptr ? record_->unitKind : 0;
}

// A distance adds the sketch's length unit, held to 0 to 2, to the first distance entry: unit 1
// gives 4 + 1 = entry 5. Without a sketch, angles are in degrees and distances use entry 4. Kind 0
// leaves the entry at -1, which clears the label.
void ParameterDialog::ShowUnitText(int32_t unitKind) {
  const Sketch* sketch = DialogSketch();
  int32_t entry = -1;
  if (unitKind == 1) {
    entry = sketch != nullptr && sketch->defaults.angleUnit == 0 ? kRadiansEntry : kDegreesEntry;
  } else if (unitKind == 2) {
    entry =
        kDistanceUnitEntry + std::clamp(sketch != nullptr ? sketch->defaults.lengthUnit : 0, 0, 2);
  }
  unitText_->setText(
      entry < 0 ? QString()
                : QString::fromStdU16String(ValueListString(StringList::ValueWord, entry)));
}

bool ParameterDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (!read) {
    name_->setText(QString::fromStdU16String(CutAtCodePoint(record_->name, kNameRoom)));
    RefreshFieldGlyphs(name_);
    value_->SetValue(record_->value);
    const int32_t unit = std::clamp(record_->unitKind, 0, 2);
    units_[unit]->setChecked(true);
    // setChecked emits toggled only when the state changes, so the text is also set directly.
    ShowUnitText(unit);
    return true;
  }
  double value = 0;
  if (!value_->GetValue(&value, true) || !std::isfinite(value)) return false;
  record_->value = value;
  // The typed number's decimals are the parameter's precision.
  if (value_->IsEdited() && value_->GetValueKind() >= 0) {
    record_->precision = value_->GetValueKind();
  }
  // Trimmed before it is cut, so that blanks at the ends use up none of the name's room.
  record_->name = CutAtCodePoint(name_->text().trimmed().toStdU16String(), kNameRoom);
  // With a fixed unit the record's kind is left alone. The buttons may show another one, since
  // filling them clamps the kind to 0 to 2.
  if (record_->unitFixed == 0) record_->unitKind = ChosenUnit();
  return true;
}

// A field nobody has typed in skips the text test, because its content came from SetValue. In both
// cases the value must still be obtainable and finite before OK is enabled.
void ParameterDialog::UpdateControls() {
  double value = 0;
  const bool number = !value_->IsEdited() || FieldTextIsNumber(value_);
  ok_->setEnabled(number && value_->GetValue(&value, false) && std::isfinite(value));
}

void ParameterDialog::accept() {
  // Enter reaches here too: a value OK would refuse stays unanswered.
  if (!ok_->isEnabled()) return;
  VelDialog::accept();
}

// Only the first showing places the focus; a window that is hidden and shown again keeps the
// user's place. The whole text is selected so that typing replaces it.
void ParameterDialog::showEvent(QShowEvent* event) {
  VelDialog::showEvent(event);
  if (focused_) return;
  focused_ = true;
  QLineEdit* first = record_ != nullptr && record_->focusName != 0 ? name_ : value_;
  first->setFocus();
  first->selectAll();
}

int32_t RunParameterDialog(Sketch* sketch, ParameterDialogRecord* record) {
  ParameterDialog dialog(sketch, record);
  return dialog.RunModal();
}

// The slot is static, so it outlives each dialog and the next one opened gets the same slot.
DialogPositionSlot& ParameterDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

}  // namespace vel
