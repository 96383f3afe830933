#pragma once
// The motion controller bar "运动控制台": animate, stop, reverse and pause
// buttons, a menu button that names the target of its commands and lists
// the moving objects, a speed field and a spin control that makes the
// targeted motions faster or slower. Its commands act on the selection's
// motions when something is selected, otherwise on all motions of the
// active sketch.
#include <QToolBar>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "interaction/motion_bar_state.h"

class QAction;
class QLabel;
class QMenu;
class QScrollBar;
class QToolButton;

namespace vel {

struct GObj;
struct Sketch;
class SmartEdit;

class MotionBar : public QToolBar {
  Q_OBJECT

 public:
  explicit MotionBar(QWidget* parent);
  ~MotionBar() override;
  // How the bar beeps at a speed it cannot take (the frame's beep).
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  // Reads the motions of the active sketch and applies every control's state.
  void Refresh();
  // Runs a command of the bar (1189-1197) when its control is enabled.
  void RunCommand(int32_t id);
  // Applies the speed field: an expression of a positive value sets the
  // targeted motions' speed; anything else beeps and puts the last text
  // back.
  void ApplySpeedText();
  // The spin moved to a position of 0..200: up (lower) is faster.
  void SpinTo(int position);
  // Opens the target menu (command 3196); chooses the item when asked
  // (tests), -1 pops it up for the user.
  void OpenTargetMenu(int chooseIndex = -1);

  QToolButton* TargetButton() const { return targetButton_; }
  SmartEdit* SpeedField() const { return speed_; }
  QScrollBar* Spin() const { return spin_; }
  QAction* CommandAction(int32_t id) const;
  const MotionBarState& State() const { return state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateControl(int32_t index);
  void UpdateTargetText();
  // Lights obj (none: puts the lit one back) in the sketch it lives in.
  void Highlight(Sketch& sketch, GObj* obj);
  void GiveFocusBack();
  void Beep();

  QToolButton* targetButton_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  SmartEdit* speed_ = nullptr;
  QScrollBar* spin_ = nullptr;
  QAction* animate_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* pause_ = nullptr;
  QAction* reverse_ = nullptr;
  bool shownOnce_ = false;
  bool editing_ = false;
  bool showingRange_ = false;
  bool applying_ = false;
  bool speedEdited_ = false;  // typed into since the bar last wrote it
  int lastSpin_ = 100;
  uint32_t editChangeCount_ = 0;
  std::u16string lastSpeedText_;
  GObj* highlighted_ = nullptr;
  uint8_t highlightedFlags_ = 0;
  int32_t highlightedHidden_ = 0;
  MotionBarState state_;
  std::function<void()> beep_;
};

// The main frame's bar, or null.
MotionBar* TheMotionBar();
bool MotionBarShown();
// Shows or hides the bar when its visibility differs, then refreshes the
// animation commands' states at once.
void ShowMotionBar(bool show);

}  // namespace vel
