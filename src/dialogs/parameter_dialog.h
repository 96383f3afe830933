#pragma once
// The parameter dialog over its record: the parameter's name and value.
// Precision, units and the in-place edit box keep the record's values.
#include <QLineEdit>

#include "dialogs/vel_dialog.h"
#include "engine/services/dialog_services.h"

class QPushButton;

namespace vel {

class ParameterDialog : public VelDialog {
  Q_OBJECT

 public:
  ParameterDialog(Sketch* sketch, ParameterDialogRecord* record, QWidget* parent = nullptr);

  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* ValueEdit() const { return value_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  bool ExchangeFields(bool read) override;
  void UpdateControls() override;

 private:
  ParameterDialogRecord* record_;
  QLineEdit* name_ = nullptr;
  QLineEdit* value_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// 1 OK (the record then holds the choice), 2 Cancel.
int32_t RunParameterDialog(Sketch* sketch, ParameterDialogRecord* record);

}  // namespace vel
