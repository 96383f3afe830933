#pragma once
// The Properties sheet of an action button, with the button's own page:
// "动画", "隐藏/显示", "移动", "滚动", "链接" (the address) or "系列按钮". OK writes the
// page into the button; Cancel leaves it as it was.
#include <cstdint>
#include <vector>

#include "dialogs/vel_dialog.h"
#include "interaction/action_button_pages.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vel {

struct GObj;
class AnimationPage;

class ButtonPropertiesDialog : public VelDialog {
  Q_OBJECT

 public:
  // page: the Properties sheet's page of the button (6 to 11).
  ButtonPropertiesDialog(Sketch& sketch, GObj* button, int32_t page, QWidget* parent = nullptr);

  int32_t Page() const { return page_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // The controls of the pages, by their control ids (null when the page
  // has none).
  QAbstractButton* Choice(int32_t controlId) const;
  QComboBox* SpeedBox() const { return speed_; }
  QLineEdit* AddressField() const { return address_; }
  QDoubleSpinBox* DurationField() const { return duration_; }
  QDoubleSpinBox* PauseField() const { return pause_; }
  AnimationPage* Animation() const { return animation_; }

  void accept() override;

 protected:
  bool ExchangeFields(bool read) override;
  DialogPositionSlot& PositionSlot() override;

 private:
  QWidget* BuildPage();
  QAbstractButton* Add(QWidget* owner, QAbstractButton* button, int32_t id);
  void UpdateEnabling();

  Sketch& buttonSketch_;
  GObj* button_;
  int32_t page_;
  ActionButtonPage data_;
  QTabWidget* tabs_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QButtonGroup* group_ = nullptr;  // hide/show, move, scroll, series order
  QButtonGroup* stops_ = nullptr;  // series: when a simultaneous series stops
  QComboBox* speed_ = nullptr;     // move
  QLineEdit* address_ = nullptr;   // link
  QDoubleSpinBox* duration_ = nullptr;
  QDoubleSpinBox* pause_ = nullptr;
  AnimationPage* animation_ = nullptr;
  std::vector<QAbstractButton*> controls_;
};

// Runs the sheet over the button: false when the button has no page here
// (sound buttons); else *cancelled tells whether the user
// cancelled it.
bool RunButtonProperties(Sketch& sketch, GObj* button, int32_t page, bool* cancelled);

}  // namespace vel
