#pragma once
// The parameter dialog over its record: the parameter's name, its value as
// an expression field (whose typed decimals become the parameter's
// precision) and its unit, which the caller may fix (the unit group is then
// left out and the dialog is shorter).
#include <QLineEdit>

#include "dialogs/base/vel_dialog.h"
#include "engine/services/dialog_services.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vel {

class SmartEdit;

class ParameterDialog : public VelDialog {
  Q_OBJECT

 public:
  ParameterDialog(Sketch* sketch, ParameterDialogRecord* record, QWidget* parent = nullptr);

  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* ValueEdit() const;
  QPushButton* OkButton() const { return ok_; }
  QGroupBox* UnitGroup() const { return unitGroup_; }
  // The unit shown beside the value ("度", "厘米", ...; empty without one).
  QString UnitText() const;

  void accept() override;

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;
  void showEvent(QShowEvent* event) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  int32_t ChosenUnit() const;
  void ShowUnitText(int32_t unitKind);

  ParameterDialogRecord* record_;
  QLineEdit* name_ = nullptr;
  SmartEdit* value_ = nullptr;
  QLabel* unitText_ = nullptr;
  QGroupBox* unitGroup_ = nullptr;
  QRadioButton* units_[3] = {};
  QPushButton* ok_ = nullptr;
  bool focused_ = false;
};

// 1 OK (the record then holds the choice), 2 Cancel.
int32_t RunParameterDialog(Sketch* sketch, ParameterDialogRecord* record);

}  // namespace vel
