#pragma once
// The two one-field name dialogs of custom tools and transformations.
// "新建工具" names a new custom tool and lets the user show or hide the
// script view at once (the checkbox acts immediately, whatever the dialog
// ends with). "创建自定义变换" names a custom transformation; its OK stays
// disabled while the name holds nothing but spaces.
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/base/vel_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vel {

inline constexpr uint16_t kNameCaptionId = 1060;
inline constexpr uint16_t kToolNameFieldId = 1059;
inline constexpr uint16_t kShowScriptViewBoxId = 1362;
inline constexpr uint16_t kTransformNameFieldId = 1442;
inline constexpr int32_t kNameDialogRoom = 255;  // characters

// Whether a name holds a character other than U+0020 (other white space
// counts as a character).
bool NameHasNonSpace(const std::u16string& name);

class NameDialog : public VelDialog {
  Q_OBJECT

 public:
  // showScriptView runs at every click of the checkbox with its new state.
  NameDialog(std::u16string* text, bool scriptViewShown, std::function<void(bool)> showScriptView,
             QWidget* parent = nullptr);

  QLineEdit* NameField() const { return name_; }
  QCheckBox* ScriptViewBox() const { return scriptView_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  bool ExchangeFields(bool read) override;
  // Its own: it must not open where another dialog was left.
  DialogPositionSlot& PositionSlot() override;

 private:
  std::u16string* text_;
  std::function<void(bool)> showScriptView_;
  QLineEdit* name_ = nullptr;
  QCheckBox* scriptView_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

class TransformNameDialog : public VelDialog {
  Q_OBJECT

 public:
  explicit TransformNameDialog(std::u16string* text, QWidget* parent = nullptr);

  QLineEdit* NameField() const { return name_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

 protected:
  bool ExchangeFields(bool read) override;

 private:
  void UpdateOk();

  std::u16string* text_;
  QLineEdit* name_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace vel
