#pragma once
// The "动画" page of an animate button's Properties sheet: one row per
// target, and for the chosen target its direction, speed, whether it plays
// once and, for a value, how it changes and within which range. The page
// edits the sheet's copy of the button's motion records (the block's
// record); the sheet puts the copy back on OK.
#include <QWidget>
#include <vector>

#include "interaction/action_button_pages.h"
#include "interaction/motion_page.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vel {

class MenuButton;

class AnimationPage : public QWidget {
  Q_OBJECT

 public:
  ~AnimationPage() override;

  // The page over the loaded records of a button of the sketch (null or
  // empty: nothing to animate).
  AnimationPage(Sketch& sketch, AnimationPageData* data, QWidget* parent);

  // False when the button has no targets to animate.
  bool Loaded() const { return loaded_; }
  // Whether the current target is a value (a range, not a path or speed).
  bool ValueTarget() const;
  // The controls into the page state and the state into the records.
  void Save();

  QListWidget* Targets() const { return targets_; }
  // The direction and speed menu buttons: their items and captions.
  MenuButton* Direction() const { return direction_; }
  MenuButton* Speed() const { return speed_; }
  QLineEdit* CustomSpeed() const { return customSpeed_; }
  QCheckBox* Once() const { return once_; }
  QLineEdit* Step() const { return step_; }
  QLineEdit* Period() const { return period_; }
  QLineEdit* Low() const { return low_; }
  QLineEdit* High() const { return high_; }
  const AnimationPageData& Data() const { return *data_; }
  // The note on how the current target moves (free point, unit point,
  // point on its parent): the one shown, or null for other targets.
  QLabel* Note() const;
  // A caption, note or group of the page by its control id (null when the
  // page has none).
  QWidget* Caption(int32_t controlId) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The controls from the page state: values, list rows, what shows.
  void Show();
  void ChooseTarget(int row);
  GObj* CurrentTarget() const;
  void Changed();
  // Lights up the current target while the page shows; off otherwise.
  void Emphasize(bool on);
  QLabel* AddCaption(QWidget* owner, const QString& text, uint16_t id);

  Sketch& sketch_;
  AnimationPageData* data_;
  MotionPageState state_;
  bool loaded_ = false;
  bool showing_ = false;
  QListWidget* targets_ = nullptr;
  MenuButton* direction_ = nullptr;
  std::vector<int32_t> directionCodes_;  // the direction of each item
  int32_t directionChoice_ = 0;
  MenuButton* speed_ = nullptr;
  int32_t speedChoice_ = 1;
  QLineEdit* customSpeed_ = nullptr;
  QCheckBox* once_ = nullptr;
  QButtonGroup* change_ = nullptr;  // continuous / discrete
  QLineEdit* step_ = nullptr;
  QLineEdit* period_ = nullptr;
  QLineEdit* low_ = nullptr;
  QLineEdit* high_ = nullptr;
  QWidget* speedGroup_ = nullptr;
  // The captions, notes and the speed group shown by the mode flags.
  std::vector<QWidget*> captions_;
  GObj* emphasized_ = nullptr;
};

}  // namespace vel
