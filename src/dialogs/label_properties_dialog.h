#pragma once
// The label page of an object's Properties, "标签": the label text
// ("标签(&L)"), whether the label shows ("显示标签(&S)") and whether custom
// tools use the label. OK stores what changed as one undo step.
#include <cstdint>
#include <string>

#include "dialogs/vel_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vel {

struct GObj;
struct Sketch;

inline constexpr uint16_t kLabelPageTextId = 1064;
inline constexpr uint16_t kLabelPageShownId = 1065;
inline constexpr uint16_t kLabelPageUseLabelId = 1100;
// The page's room for the label text.
inline constexpr int32_t kLabelPageTextRoom = 256;

class LabelPropertiesDialog : public VelDialog {
  Q_OBJECT

 public:
  // The page of an object of the sketch.
  LabelPropertiesDialog(Sketch& sketch, GObj* obj, QWidget* parent = nullptr);

  QLineEdit* TextField() const { return text_; }
  QCheckBox* ShownBox() const { return shown_; }
  QCheckBox* UseLabelBox() const { return useLabel_; }

  // Writes the fields into the object (the object must still be there).
  // Stores the page into the object of `sketch`.
  void Store(Sketch& sketch);

 protected:
  DialogPositionSlot& PositionSlot() override;

 private:
  GObj* obj_;
  // The text as loaded: empty for an automatic label.
  std::u16string loaded_;
  QLineEdit* text_ = nullptr;
  QCheckBox* shown_ = nullptr;
  QCheckBox* useLabel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the label page modally for the sketch's object and stores it on OK; false when there is no
// object or sketch, or the object went away meanwhile.
bool RunLabelProperties(Sketch* sketch, GObj* obj);

}  // namespace vel
