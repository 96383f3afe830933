#pragma once
// The pages of an action button in its Properties sheet: "隐藏/显示",
// "移动", "滚动", "链接" (the address), "系列按钮" over the button page's
// record, and "动画" over the records of the animate button's targets.
// The sheet writes the records into the button on OK.
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/sheets/object_properties_sheet.h"
#include "interaction/action_button_pages.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace vel {

class AnimationPage;

class ButtonPage : public ObjectPropertyPage {
  Q_OBJECT

 public:
  ButtonPage(PropertiesRun& run, int32_t kind, DialogField* block);

  // The controls of the page, by their control ids (null when it has none).
  QAbstractButton* Choice(int32_t controlId) const;
  QComboBox* SpeedBox() const { return speed_; }
  QLineEdit* AddressField() const { return address_; }
  // Link: the page and button menu buttons, and where their menus run
  // (tests replace it; the chosen action's data, or -1). While a menu is
  // open the page it names, or the page of its buttons, shows.
  QPushButton* PageChoice() const { return pageChoice_; }
  QPushButton* ButtonChoice() const { return buttonChoice_; }
  std::function<int32_t(QMenu* menu, QPoint at)> runMenu;
  QDoubleSpinBox* DurationField() const { return duration_; }
  QDoubleSpinBox* PauseField() const { return pause_; }

  bool ExchangeFields(bool read) override;

 private:
  void BuildPage();
  QAbstractButton* Add(QWidget* owner, QAbstractButton* button, int32_t id);
  void UpdateEnabling();
  void BuildLinkPage(QVBoxLayout* layout);
  void ShowLinkChoices();
  void ChooseTargetPage();
  void ChooseTargetButton();
  int32_t RunMenu(QMenu* menu, QWidget* under, int32_t choiceRow);

  int32_t page_;
  ActionButtonPage* data_;
  QButtonGroup* group_ = nullptr;  // hide/show, move, scroll, series order
  QButtonGroup* stops_ = nullptr;  // series: when a simultaneous series stops
  QComboBox* speed_ = nullptr;     // move
  QLineEdit* address_ = nullptr;   // link
  QPushButton* pageChoice_ = nullptr;
  QPushButton* buttonChoice_ = nullptr;
  QLabel* onePage_ = nullptr;
  QLabel* seriesNote_ = nullptr;
  QWidget* order_ = nullptr;
  QWidget* stopsBox_ = nullptr;
  QWidget* pauseRow_ = nullptr;
  QDoubleSpinBox* duration_ = nullptr;
  QDoubleSpinBox* pause_ = nullptr;
  std::vector<QAbstractButton*> controls_;
};

class AnimationPropertyPage : public ObjectPropertyPage {
  Q_OBJECT

 public:
  AnimationPropertyPage(PropertiesRun& run, int32_t kind, DialogField* block);
  AnimationPage* Animation() const { return animation_; }
  bool ExchangeFields(bool read) override;
  // The sheet grows for the value settings of a value target, else for
  // the speed group.
  int32_t GetSizingControlId() const override;

 private:
  AnimationPage* animation_ = nullptr;
};

PropertyPage* MakeButtonPage(PropertiesRun& run, int32_t kind, DialogField* block);
PropertyPage* MakeAnimationPage(PropertiesRun& run, int32_t kind, DialogField* block);

}  // namespace vel
