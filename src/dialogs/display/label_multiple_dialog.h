#pragma once
// The label-multiple dialog, "多个对象的标签": the start label for several
// selected objects ("起始标签："), an example line of the labels it gives,
// and the option to show the labels of all of them. Every change of the
// label goes through the caller's change callback, which expands symbol
// names and decides whether OK is allowed.
#include <cstdint>

#include "dialogs/base/vel_dialog.h"
#include "engine/services/dialog_services.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vel {

class FormattedTextButton;

inline constexpr uint16_t kLabelMultipleFieldId = 1252;
inline constexpr uint16_t kLabelMultipleExampleId = 1379;
inline constexpr uint16_t kLabelMultipleOptionId = 1159;

class LabelMultipleDialog : public VelDialog {
  Q_OBJECT

 public:
  // The record and the callback stay the caller's.
  LabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record, LabelMultipleChanged changed,
                      QWidget* parent = nullptr);

  QLineEdit* LabelField() const { return label_; }
  FormattedTextButton* Example() const { return example_; }
  QCheckBox* Option() const { return option_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;

 protected:
  bool ExchangeFields(bool read) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  static int32_t Completion(Sketch* sketch, void* context);
  void LabelEdited();

  LabelMultipleRecord* record_;
  LabelMultipleChanged changed_;
  QLineEdit* label_ = nullptr;
  FormattedTextButton* example_ = nullptr;
  QCheckBox* option_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog modally over the main window; 1 for OK.
int32_t RunLabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record,
                               LabelMultipleChanged changed);

}  // namespace vel
