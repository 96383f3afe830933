/*
 * Turns the motions of the active document into control states, and turns clicks, typed speeds and
 * arrow steps back into motion commands. Refresh computes one state_ for the whole bar and hands
 * it out control by control; the command paths act on the sketch, mark the Motion refresh class
 * dirty and then Refresh again. The speed field needs the most care: focus-in records the sketch's
 * change counter, and editing_ keeps a Refresh from overwriting the typing until the text is
 * applied or dropped. The bar registers itself in a slot of the current workspace, where the free
 * functions at the end find it.
 */
#include "app/frame/motion_bar.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <vector>

#include "app/frame/main_frame.h"
#include "app/frame/motion_bar_icons.h"
#include "app/shell/menu_qt.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "dialogs/controls/smart_edit.h"
#include "document/preferences.h"
#include "engine/base/refresh_class.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "interaction/motion_list.h"
#include "interaction/speed_field_text.h"
#include "text/labels.h"
#include "view/view_updates.h"

namespace vel {
namespace {

constexpr int kTargetButtonWidth = 201;
constexpr int kTargetButtonHeight = 28;
constexpr int kTargetTextMargin = 28;
constexpr int kSpinRange = 200;
// The spin rests in the middle of 0..200, so a step is possible in both directions.
constexpr int kSpinRest = 100;
constexpr int kMenuItemChars = 40;
constexpr int kMenuLeftReach = 90;
// Highlight sets this bit of displayFlags while an object is pointed at in the target menu.
constexpr uint8_t kHighlightFlag = 0x01;
// The speed field: 14-pixel type, the width of its slot (the toolbar's
// 8-pixel spare) plus 200 pixels, the font's height plus 7.
constexpr int kSpeedFontPixels = 14;
constexpr int kSpeedSlotSpare = 8;
constexpr int kSpeedFieldWidth = kSpeedSlotSpare + 200;
constexpr int kSpeedFieldExtraHeight = 7;

const char* const kTitle = "运动控制台";
const char* const kTargetAll = "目标：所有运动";
const char* const kTargetNone = "目标：无";
const char* const kTargetPrefix = "目标：";
const char* const kTargetMenuTitle = "设定目标：";
const char* const kSpeedLabel = "速度：";

struct CommandText {
  int32_t id;
  const char* text;  // status text, a line break, the tooltip
};
// Both texts share one string: for kMotionBarStop, StatusTextOf takes "停止目标对象的动画" from before the
// line break and Tip takes "停止" from after it. An id without an entry gives an empty string from
// both.
constexpr CommandText kCommandTexts[] = {
    {kMotionBarAnimate, "生成目标对象的动画\n动画"},
    {kMotionBarStop, "停止目标对象的动画\n停止"},
    {kMotionBarPause, "暂停所用动画\n暂停所用动画"},
    {kMotionBarReverse, "反转目标对象的方向\n反转"},
    {kMotionBarFaster, "加速目标对象\n加速"},
    {kMotionBarSlower, "减速目标对象\n减速"},
    {kMotionBarSpeed, "改变目标对象的速度\n改变速度"},
    {kMotionBarTarget, "选择目标对象\n移动对象"},
    {kMotionBarSpin, "增加或减少目标对象的速度\n加速/减速"},
};

QString StatusTextOf(int32_t id) {
  for (const CommandText& c : kCommandTexts) {
    if (c.id == id) return QString::fromUtf8(c.text).section(QLatin1Char('\n'), 0, 0);
  }
  return {};
}
QString Tip(int32_t id) {
  for (const CommandText& c : kCommandTexts) {
    if (c.id == id) return QString::fromUtf8(c.text).section(QLatin1Char('\n'), 1);
  }
  return {};
}

// The workspace's motion bar (the main frame's).
struct MotionBarOfWorkspace {
  QPointer<MotionBar> bar;
};

// Returned by reference so that the constructor and the destructor can assign it. The QPointer
// also turns null by itself when the widget is destroyed.
QPointer<MotionBar>& TheBar() {
  return CurrentWorkspace().Part<MotionBarOfWorkspace>().bar;
}

// The bar speaks for the active document's motions.
Sketch* BarSketch() {
  return CommandHostSvc().ActiveDocumentSketch();
}

bool HasSelection(const Sketch* sketch) {
  return sketch != nullptr && sketch->At(sketch->selectionHead) != nullptr;
}

constexpr int32_t kNameRoom = 256;

// The genus name and the object's name: a placeholder label ("#1") is
// raised to the name the object shows when its label is shown.
QString GenusAndName(Sketch* sketch, GObj* obj) {
  // Zero-filled, so fromUtf16, which reads up to the first zero, finds an end even if nothing is
  // written.
  char16_t text[kNameRoom] = {};
  FormatGenusAndLabel(sketch, text, kNameRoom, obj, 0, kLabelDerived, true);
  return QString::fromUtf16(text).trimmed();
}

// The selection's description: one object by genus and label, several by
// their common genus in the plural.
QString SelectionNames(Sketch* sketch) {
  if (sketch == nullptr) return {};
  std::vector<GObj*> selected;
  // The cap ends the walk even if the nextSelected links should run in a circle.
  for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr && selected.size() < 100000;
       o = sketch->At(o->nextSelected)) {
    selected.push_back(o);
  }
  if (selected.empty()) return {};
  if (selected.size() == 1) return GenusAndName(sketch, selected.front());
  int32_t genus = selected.front()->genus;
  for (const GObj* o : selected) {
    // Genera 5, 5 keep 5, while 5, 7, 5 end as 1: once the kinds are mixed, a later match cannot
    // bring the first genus back.
    if (o->genus != genus) genus = 1;  // objects of several kinds
  }
  return ToQString(GetGenusName(genus, true, 0));
}

QString ObjectItemText(Sketch* sketch, GObj* obj) {
  return GenusAndName(sketch, obj).left(kMenuItemChars);
}

}  // namespace

MotionBar::MotionBar(QWidget* parent) : QToolBar(parent) {
  setWindowTitle(QString::fromUtf8(kTitle));
  TheBar() = this;

  targetButton_ = new QToolButton(this);
  targetButton_->setObjectName(QStringLiteral("MotionTarget"));
  targetButton_->setFixedSize(kTargetButtonWidth, kTargetButtonHeight);
  targetButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  targetButton_->setStatusTip(StatusTextOf(kMotionBarTarget));
  targetButton_->setToolTip(Tip(kMotionBarTarget));
  connect(targetButton_, &QToolButton::clicked, this, [this] { OpenTargetMenu(-1); });
  addWidget(targetButton_);
  addSeparator();

  // The id is stored as the action's data, so the icon loop below can ask for the matching
  // picture.
  auto command = [this](int32_t id) {
    QAction* action = addAction(Tip(id));
    action->setData(id);
    action->setStatusTip(StatusTextOf(id));
    action->setToolTip(Tip(id));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    return action;
  };
  animate_ = command(kMotionBarAnimate);
  stop_ = command(kMotionBarStop);
  addSeparator();
  reverse_ = command(kMotionBarReverse);
  pause_ = command(kMotionBarPause);
  setIconSize(QSize(kMotionBarImageWidth, kMotionBarImageHeight));
  // This runs after the actions are added, because widgetForAction finds a button only for an
  // action the bar already holds.
  for (QAction* action : {animate_, stop_, reverse_, pause_}) {
    action->setIcon(MotionBarIcon(action->data().toInt()));
    if (QWidget* button = widgetForAction(action)) {
      button->setFixedSize(kMotionBarButtonWidth, kMotionBarButtonHeight);
    }
  }
  // A click toggles a checkable button by itself; the Refresh that ends RunCommand then sets the
  // mark from the computed state. setChecked does not emit triggered, so this cannot start the
  // command again.
  pause_->setCheckable(true);
  animate_->setCheckable(true);
  addSeparator();

  speedLabel_ = new QLabel(QString::fromUtf8(kSpeedLabel), this);
  addWidget(speedLabel_);
  // Escape leaves the field for the main window; clicks and arrows select
  // its whole text; the range the field shows may be typed back. The bar
  // reads the field itself and beeps at a bad speed: the field is quiet.
  speed_ = new SmartEdit(this, nullptr, true);
  speed_->AllowMoreCharacters(std::u16string(1, kRangeSeparator));
  speed_->SetSelectOnClick(true);
  speed_->SetQuiet(true);
  speed_->SetBeep([this] { Beep(); });
  speed_->setObjectName(QStringLiteral("MotionSpeed"));
  QFont font = speed_->font();
  font.setPixelSize(kSpeedFontPixels);
  font.setFixedPitch(false);
  speed_->setFont(font);
  speed_->setFixedSize(kSpeedFieldWidth, QFontMetrics(font).height() + kSpeedFieldExtraHeight);
  speed_->setStatusTip(StatusTextOf(kMotionBarSpeed));
  speed_->setToolTip(Tip(kMotionBarSpeed));
  speed_->installEventFilter(this);
  connect(speed_, &QLineEdit::returnPressed, this, [this] { ApplySpeedText(); });
  // textEdited fires for typing but not for setText, so the bar's own writes do not count as
  // edits.
  connect(speed_, &QLineEdit::textEdited, this, [this](const QString&) { speedEdited_ = true; });
  addWidget(speed_);

  // A bare pair of arrows, as small as the field beside it.
  spin_ = new QScrollBar(Qt::Vertical, this);
  spin_->setObjectName(QStringLiteral("MotionSpin"));
  // The range goes first, because a scroll bar starts with a maximum of 99 and would clamp the
  // rest value of 100. The signal is connected after setValue, so the initial value does not reach
  // SpinTo.
  spin_->setRange(0, kSpinRange);
  spin_->setSingleStep(1);
  spin_->setPageStep(1);
  spin_->setValue(kSpinRest);
  spin_->setFixedSize(16, 26);
  spin_->setStatusTip(StatusTextOf(kMotionBarSpin));
  spin_->setToolTip(Tip(kMotionBarSpin));
  connect(spin_, &QScrollBar::valueChanged, this, [this](int value) { SpinTo(value); });
  addWidget(spin_);

  for (int32_t i = 0; i < kMotionBarControlCount; ++i) state_.controls[i] = kControlDisabled;
}

MotionBar::~MotionBar() {
  // Another bar may have taken the slot since, so it is cleared only by the bar it still names.
  if (TheBar() == this) TheBar() = nullptr;
}

// The null for other ids matters to RunCommand, which then judges by the action number instead of
// a button.
QAction* MotionBar::CommandAction(int32_t id) const {
  switch (id) {
    case kMotionBarAnimate:
      return animate_;
    case kMotionBarStop:
      return stop_;
    case kMotionBarPause:
      return pause_;
    case kMotionBarReverse:
      return reverse_;
    default:
      return nullptr;
  }
}

// The whole state is replaced before a control is touched, because the spin reads two of its
// entries and the target text reads state_.target.
void MotionBar::Refresh() {
  state_ = ComputeMotionBarState(ReadMotionBarInputs(BarSketch()));
  for (int32_t i = 0; i < kMotionBarControlCount; ++i) UpdateControl(i);
}

void MotionBar::UpdateControl(int32_t index) {
  const uint8_t state = state_.controls[static_cast<size_t>(index)];
  const bool enabled = state != kControlDisabled;
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 7: {
      // The action is used without a null test, so these four indexes have to map to ids that
      // CommandAction knows.
      QAction* action = CommandAction(MotionBarControlId(index));
      action->setEnabled(enabled);
      if (action->isCheckable()) action->setChecked(state == kControlChecked);
      break;
    }
    case 3:
    case 4:
      // Indexes 3 and 4 share the spin, which works if either one is enabled; both passes reach
      // the same result.
      spin_->setEnabled(state_.controls[3] != kControlDisabled ||
                        state_.controls[4] != kControlDisabled);
      break;
    case 5: {
      speed_->setEnabled(enabled);
      // The user's typing stays while the sketch is unchanged.
      Sketch* sketch = BarSketch();
      // With 12 recorded at focus-in and the counter still 12, the typing stays; at 13 it is
      // overwritten. lastSpeedText_ is left alone together with the field, so ApplySpeedText can
      // still compare the two.
      const bool keep = editing_ && sketch != nullptr && sketch->changeCounter == editChangeCount_;
      if (!keep) {
        lastSpeedText_ = state_.speedText;
        speed_->setText(ToQString(enabled ? state_.speedText : std::u16string()));
      }
      break;
    }
    case 6:
      targetButton_->setEnabled(enabled);
      // A drop arrow while there are moving objects to choose from.
      targetButton_->setArrowType(enabled ? Qt::DownArrow : Qt::NoArrow);
      UpdateTargetText();
      break;
    default:
      break;
  }
}

void MotionBar::UpdateTargetText() {
  QString text;
  switch (state_.target) {
    case MotionTarget::kAll:
      text = QString::fromUtf8(kTargetAll);
      break;
    case MotionTarget::kNone:
      text = QString::fromUtf8(kTargetNone);
      break;
    case MotionTarget::kSelection: {
      const QString description = SelectionNames(BarSketch());
      text = QString::fromUtf8(kTargetPrefix) + description;
      // With a button of 201 pixels and a margin of 28, a text wider than 173 pixels drops the
      // prefix to leave more room for the names.
      if (targetButton_->fontMetrics().horizontalAdvance(text) >
          targetButton_->width() - kTargetTextMargin) {
        text = description;
      }
      break;
    }
  }
  if (targetButton_->text() != text) targetButton_->setText(text);
}

void MotionBar::RunCommand(int32_t id) {
  // Pending updates are carried out and the state is recomputed first, so the enabled test below
  // judges the present sketch and not the one of the last refresh.
  FlushCommandRefresh();
  Refresh();
  // The speed commands' table entry names Animate; they speed up and slow
  // down as their texts say.
  int32_t action = MotionCommandToAction(id);
  if (id == kMotionBarFaster) action = 3;
  if (id == kMotionBarSlower) action = 4;
  QAction* button = CommandAction(id);
  // A command with a button follows that button; one without, such as faster or slower, counts as
  // enabled when it has an action number.
  const bool enabled = button != nullptr ? button->isEnabled() : action >= 0;
  if (enabled && id != kMotionBarTarget && action >= 0) {
    if (action == 0) SetSpeedUnit(AppPreferences().motionSpeed);
    Sketch* sketch = BarSketch();
    DoMotionCommand(sketch, action);
    // Counted after the command has run, so the bar comes up only if motions are really running.
    if (action == 0 && sketch != nullptr && CountRunningMotions(*sketch) > 0) ShowMotionBar(true);
    MarkCommandClassDirty(RefreshClass::Motion);
  }
  // If the speed field has the focus, handing it back raises a focus-out while editing_ is still
  // set, which applies the typed text. Clearing editing_ afterwards lets Refresh rewrite the
  // field.
  GiveFocusBack();
  editing_ = false;
  Refresh();
}

void MotionBar::ApplySpeedText() {
  // Turns away nested calls: a focus-out during Beep, for instance, finds editing_ still set and
  // would apply the same text again.
  if (applying_) return;
  // Leaving the field untouched applies nothing (a range cannot be read).
  if (!speedEdited_ && (showingRange_ || speed_->text() == ToQString(lastSpeedText_))) {
    editing_ = false;
    return;
  }
  applying_ = true;
  speedEdited_ = false;
  Sketch* sketch = BarSketch();
  double value = 0.0;
  const bool ok = EvaluateExpressionFieldText(speed_->text().toStdU16String(),
                                              speed_->AllowedCharacters(), &value, nullptr);
  // A value of 0 or less is turned down like text that cannot be evaluated, and so is a speed for
  // a disabled field or without a sketch.
  if (ok && value > 0.0 && speed_->isEnabled() && sketch != nullptr) {
    SetMotionSpeed(*sketch, HasSelection(sketch), value, false);
    MarkCommandClassDirty(RefreshClass::Motion);
    editing_ = false;
    Refresh();
  } else {
    Beep();
    // If the sketch has changed since focus-in, the remembered speed may be out of date, so
    // Refresh reads it anew; otherwise the remembered text is enough. A disabled field ends up
    // empty, as UpdateControl leaves it too.
    const bool changed = sketch == nullptr || sketch->changeCounter != editChangeCount_;
    editing_ = false;
    if (!speed_->isEnabled()) {
      speed_->clear();
    } else if (changed) {
      Refresh();
    } else {
      speed_->setText(ToQString(lastSpeedText_));
    }
  }
  speedEdited_ = false;
  applying_ = false;
  // While a mouse button is down, a press elsewhere may just have taken the focus, so it stays
  // there. editing_ is false by now, so the focus-out caused here does not apply the text a second
  // time.
  if (QApplication::mouseButtons() == Qt::NoButton) GiveFocusBack();
}

// Only the direction counts, not the distance: from the rest at 100, both 99 and 60 make one call
// for faster, and 101 makes one for slower.
void MotionBar::SpinTo(int position) {
  if (position == lastSpin_) return;
  const bool slower = position > lastSpin_ || (position == kSpinRange && lastSpin_ == kSpinRange);
  Sketch* sketch = BarSketch();
  if (spin_->isEnabled() && sketch != nullptr) {
    ScaleAnimationSpeed(*sketch, HasSelection(sketch), !slower);
    MarkCommandClassDirty(RefreshClass::Motion);
  }
  // Each step ends the scroll: back to the middle.
  lastSpin_ = kSpinRest;
  {
    // The return to the middle is not a step of the user's, so its valueChanged is held back from
    // SpinTo.
    const QSignalBlocker block(spin_);
    spin_->setValue(kSpinRest);
  }
  GiveFocusBack();
  Refresh();
}

void MotionBar::OpenTargetMenu(int chooseIndex) {
  if (!targetButton_->isEnabled()) return;
  Sketch* sketch = BarSketch();
  if (sketch == nullptr) return;
  const std::vector<GObj*> driven = CollectDrivenObjectBlock(*sketch);
  if (driven.empty()) return;
  QMenu menu(this);
  QAction* title = menu.addAction(QString::fromUtf8(kTargetMenuTitle));
  title->setEnabled(false);
  menu.addSeparator();
  for (size_t i = 0; i < driven.size(); ++i) {
    QAction* item = menu.addAction(ObjectItemText(sketch, driven[i]));
    item->setData(kMotionBarFirstTargetItem + static_cast<int>(i));
  }
  // Capturing driven by reference works because it is declared before the menu and so outlives
  // both the menu and this connection.
  connect(&menu, &QMenu::hovered, this, [this, sketch, &driven](QAction* action) {
    const int index = action->data().toInt() - kMotionBarFirstTargetItem;
    Highlight(*sketch,
              index >= 0 && index < static_cast<int>(driven.size()) ? driven[index] : nullptr);
  });
  QAction* chosen = nullptr;
  if (chooseIndex >= 0) {
    const QList<QAction*> items = menu.actions();
    // The title and the separator take the first two places, so chooseIndex 0 is items[2]. An
    // index past the end leaves chosen null and the selection as it was.
    if (chooseIndex + 2 < items.size()) chosen = items[chooseIndex + 2];
  } else {
    // The menu's lower edge meets the button's top. With the button at x 300, a pointer at 350
    // gives max(300, 260) = 300 and one at 450 gives 360, so the menu does not start left of the
    // button.
    QPoint at = targetButton_->mapToGlobal(QPoint(0, 0));
    at.setX(std::max(at.x(), QCursor::pos().x() - kMenuLeftReach));
    at.setY(at.y() - menu.sizeHint().height());
    chosen = menu.exec(at);
  }
  // The lit object gets its own flags back whether or not an item was chosen, and before the
  // selection changes, so that no borrowed state outlasts the menu.
  Highlight(*sketch, nullptr);
  if (chosen == nullptr) return;
  const int index = chosen->data().toInt() - kMotionBarFirstTargetItem;
  if (index < 0 || index >= static_cast<int>(driven.size())) return;
  // The chosen object becomes the whole selection, which is what the bar's commands then act on.
  ClearSelection(*sketch);
  SelectObject(*sketch, driven[static_cast<size_t>(index)]);
  RequestViewUpdate(sketch, false);
  MarkCommandClassesDirty(kAllRefreshClasses);
  Refresh();
}

// At most one object is lit at a time, and its saved state has a single slot, so the old one is
// restored before the new one is saved. An object with flags 0x04 and hidden 1 shows as 0x05 and
// 0, then returns to 0x04 and 1.
void MotionBar::Highlight(Sketch& sketch, GObj* obj) {
  if (highlighted_ == obj) return;
  if (highlighted_ != nullptr) {
    highlighted_->displayFlags = highlightedFlags_;
    highlighted_->hidden = highlightedHidden_;
    InvalidateObject(sketch, highlighted_);
  }
  highlighted_ = obj;
  if (obj != nullptr) {
    highlightedFlags_ = obj->displayFlags;
    highlightedHidden_ = obj->hidden;
    obj->displayFlags = static_cast<uint8_t>(obj->displayFlags | kHighlightFlag);
    obj->hidden = 0;
    InvalidateObject(sketch, obj);
  }
  RequestViewUpdate(&sketch, false);
}

void MotionBar::GiveFocusBack() {
  if (QWidget* main = window()) main->setFocus();
}

void MotionBar::showEvent(QShowEvent* event) {
  QToolBar::showEvent(event);
  // The first show fills the controls at once; later shows only mark the Motion class dirty.
  if (!shownOnce_) {
    shownOnce_ = true;
    Refresh();
  }
  MarkCommandClassDirty(RefreshClass::Motion);
}

void MotionBar::hideEvent(QHideEvent* event) {
  QToolBar::hideEvent(event);
  MarkCommandClassDirty(RefreshClass::Motion);
}

bool MotionBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == speed_) {
    if (event->type() == QEvent::FocusIn) {
      // Noted before typing starts, since ApplySpeedText must know whether the untouched text was
      // a range. A focus-out after the text was applied finds editing_ false and does nothing.
      showingRange_ = speed_->text().contains(QChar(kRangeSeparator));
      editing_ = true;
      Sketch* sketch = BarSketch();
      editChangeCount_ = sketch != nullptr ? sketch->changeCounter : 0;
    } else if (event->type() == QEvent::FocusOut && editing_) {
      ApplySpeedText();
    }
  }
  return QToolBar::eventFilter(watched, event);
}

void MotionBar::Beep() {
  if (beep_) {
    beep_();
  } else {
    QApplication::beep();
  }
}

MotionBar* TheMotionBar() {
  return TheBar().data();
}

bool MotionBarShown() {
  MotionBar* bar = TheMotionBar();
  return bar != nullptr && bar->isVisible();
}

void ShowMotionBar(bool show) {
  // The main window makes the bar when it is first wanted.
  if (TheMotionBar() == nullptr && show && MainFrame::Instance() != nullptr)
    MainFrame::Instance()->MotionBar();
  // Looked up again because a newly made bar has entered itself in the slot. It is still null when
  // hiding a bar that was never made or when there is no main frame.
  MotionBar* bar = TheMotionBar();
  if (bar == nullptr) return;
  if (bar->isVisible() != show) bar->setVisible(show);
  MarkCommandClassDirty(RefreshClass::Motion);
  FlushCommandRefresh();
}

}  // namespace vel
