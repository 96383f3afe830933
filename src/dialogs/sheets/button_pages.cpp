/*
 * Builds the Properties pages of action buttons and moves their values to and from the block's
 * record. One class, ButtonPage, serves the hide/show, move, scroll, link and series kinds, and
 * page_ decides its controls, its exchange and its enabling. ExchangeFields(false) fills the
 * controls from data_ and then calls UpdateEnabling; ExchangeFields(true) copies them back. The
 * target page and button of a link go another way: their menus write to data_ at once, and
 * ShowLinkChoices redraws from it. Animation has a page of its own, which wraps AnimationPage and
 * calls its Save.
 */
#include "dialogs/sheets/button_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/base/control_id.h"
#include "dialogs/sheets/animation_page.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"
#include "interaction/object_emphasis.h"
#include "properties/button_page_rows.h"
#include "text/labels.h"

namespace vel {
namespace {

// Control ids of the pages' fields.
constexpr int32_t kFirstChoice = 1266;
constexpr int32_t kSecondChoice = 1267;
constexpr int32_t kThirdChoice = 1268;
constexpr int32_t kSelectAfterShow = 1129;
constexpr int32_t kFade = 1159;
constexpr int32_t kSpeedCombo = 1130;
constexpr int32_t kScrollTopLeft = 1145;
constexpr int32_t kScrollCentre = 1146;
constexpr int32_t kAddress = 1153;
constexpr int32_t kSimultaneous = 1305;
constexpr int32_t kSequential = 1306;
constexpr int32_t kClearSelection = 1160;
// Shares its number with kFade. That works because the two are on different kinds of page and
// Choice searches the controls of one page.
constexpr int32_t kStopMotions = 1159;
constexpr int32_t kEraseTraces = 1161;
constexpr int32_t kDuration = 1252;
constexpr int32_t kOneActionNote = 1337;
constexpr int32_t kPageChoice = 1203;
constexpr int32_t kWebChoice = 1204;
constexpr int32_t kOnePageNote = 1212;
constexpr int32_t kPageMenu = 1213;
constexpr int32_t kButtonMenu = 1214;
// Item data for the entries that name no target. It differs from -1, which RunMenu returns for a
// menu closed without a choice.
constexpr int32_t kNoChoice = 9999;
// Page names are cut to this many characters in the menu.
constexpr int kPageNameRoom = 40;
constexpr int32_t kPause = 1253;

QString PageTitle(int32_t page) {
  switch (page) {
    case kPropertiesHideShowPage:
      return QStringLiteral("隐藏/显示");
    case kPropertiesMovePage:
      return QStringLiteral("移动");
    case kPropertiesScrollPage:
      return QStringLiteral("滚动");
    case kPropertiesLinkPage:
      return QStringLiteral("链接");
    case kPropertiesAnimationPage:
      return QStringLiteral("动画");
    default:
      return QStringLiteral("系列按钮");
  }
}

// The box rounds to one decimal and holds values between 0 and kSeriesLongestSeconds, so a stored
// value outside that is shown, and read back, as the nearest limit.
QDoubleSpinBox* Seconds(QWidget* owner) {
  auto* box = new QDoubleSpinBox(owner);
  box->setDecimals(1);
  box->setRange(0.0, kSeriesLongestSeconds);
  box->setSingleStep(0.5);
  return box;
}

// The index counts from 0. A page that is null or has no name is called by its number: index 2
// gives 3页.
QString PageName(Sketch& sketch, int32_t index) {
  Sketch* page = ButtonEnv().PageSketchAt(sketch, index);
  QString name =
      page != nullptr ? QString::fromStdU16String(page->name).left(kPageNameRoom) : QString();
  if (name.isEmpty()) name = QStringLiteral("%1页").arg(index + 1);
  // Menus and buttons take a single & as a shortcut mark, so it is doubled. This comes after the
  // cut to kPageNameRoom, which could otherwise split a pair.
  return name.replace(QStringLiteral("&"), QStringLiteral("&&"));
}

// The button's own label comes first, and the default caption stands in when the label is empty.
QString ButtonName(Sketch& page, GObj* button) {
  QString name = QString::fromStdU16String(GetLabelText(&page, button, 1));
  if (name.isEmpty()) {
    int32_t level = 6;
    name = QString::fromStdU16String(ActionButtonDefaultCaption(page, button, 256, &level));
  }
  return name.replace(QStringLiteral("&"), QStringLiteral("&&"));
}

}  // namespace

// data_ points at the record for this block and can be null, in which case ExchangeFields leaves
// the controls alone.
ButtonPage::ButtonPage(PropertiesRun& run, int32_t kind, DialogField* block)
    : ObjectPropertyPage(PageTitle(kind), run, kind, block, 0),
      page_(kind),
      data_(ButtonPageRecord(block)) {
  BuildPage();
}

// The owner must have its layout already, as the button goes straight into it. That is why
// BuildPage gives each group box a layout before adding buttons.
QAbstractButton* ButtonPage::Add(QWidget* owner, QAbstractButton* button, int32_t id) {
  SetControlId(button, static_cast<uint16_t>(id));
  owner->layout()->addWidget(button);
  controls_.push_back(button);
  return button;
}

// Null when this kind of page has no such control; the lambdas of ExchangeFields rely on that.
QAbstractButton* ButtonPage::Choice(int32_t controlId) const {
  for (QAbstractButton* b : controls_) {
    if (ControlId(b) == controlId) return b;
  }
  return nullptr;
}

// Each kind creates only its own controls, so members such as speed_, stops_ or address_ may be
// used only under the matching page_.
void ButtonPage::BuildPage() {
  QWidget* pageWidget = this;
  auto* layout = new QVBoxLayout(pageWidget);
  group_ = new QButtonGroup(pageWidget);
  // The id finds the button through Choice, while value is its number in group_ and is what the
  // record stores. Buttons in a group box join the same group_ as those directly on the page.
  const auto radio = [&](QWidget* owner, const char16_t* text, int32_t id, int32_t value) {
    QAbstractButton* b = Add(owner, new QRadioButton(QString::fromUtf16(text), owner), id);
    group_->addButton(b, value);
    return b;
  };
  switch (page_) {
    case kPropertiesHideShowPage:
      radio(pageWidget, u"总是显示对象(&S)", kFirstChoice, 0);
      radio(pageWidget, u"总是隐藏对象(&H)", kSecondChoice, 1);
      radio(pageWidget, u"切换隐藏/显示(&T)", kThirdChoice, 2);
      Add(pageWidget, new QCheckBox(QStringLiteral("显示后选定对象(&O)"), pageWidget),
          kSelectAfterShow);
      Add(pageWidget, new QCheckBox(QStringLiteral("使用淡入淡出效果(&F)"), pageWidget), kFade);
      // idClicked comes from the user alone; after a filling, ExchangeFields calls UpdateEnabling
      // itself.
      connect(group_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
      break;
    case kPropertiesMovePage: {
      auto* speedGroup = new QGroupBox(QStringLiteral("速度"), pageWidget);
      speedGroup->setLayout(new QVBoxLayout);
      speed_ = new QComboBox(speedGroup);
      for (const char16_t* name : {u"慢速", u"中速", u"快速", u"高速"}) {
        speed_->addItem(QString::fromUtf16(name));
      }
      SetControlId(speed_, kSpeedCombo);
      speedGroup->layout()->addWidget(speed_);
      layout->addWidget(speedGroup);
      radio(pageWidget, u"移动到目标最终位置(&F)", kFirstChoice, 0);
      radio(pageWidget, u"移动到目标初始位置(&M)", kSecondChoice, 1);
      break;
    }
    case kPropertiesScrollPage: {
      auto* box = new QGroupBox(QStringLiteral("滚动方向"), pageWidget);
      box->setLayout(new QVBoxLayout);
      radio(box, u"窗口左上方(&T)", kScrollTopLeft, 0);
      radio(box, u"窗口中央(&C)", kScrollCentre, 1);
      layout->addWidget(box);
      break;
    }
    case kPropertiesLinkPage:
      BuildLinkPage(layout);
      break;
    default: {
      auto* order = new QGroupBox(QStringLiteral("系列动作"), pageWidget);
      order->setLayout(new QVBoxLayout);
      radio(order, u"同时执行", kSimultaneous, 0);
      radio(order, u"依序执行", kSequential, 1);
      layout->addWidget(order);
      order_ = order;
      seriesNote_ = new QLabel(QStringLiteral("这个按钮只执行一个动作。"), pageWidget);
      SetControlId(seriesNote_, kOneActionNote);
      layout->addWidget(seriesNote_);
      Add(pageWidget, new QCheckBox(QStringLiteral("取消所有选定"), pageWidget), kClearSelection);
      Add(pageWidget, new QCheckBox(QStringLiteral("停止所有动画"), pageWidget), kStopMotions);
      Add(pageWidget, new QCheckBox(QStringLiteral("清除所有追踪踪迹"), pageWidget), kEraseTraces);
      auto* stops = new QGroupBox(QStringLiteral("执行后停止"), pageWidget);
      stops->setLayout(new QVBoxLayout);
      // A group apart from group_, so that the stop mode and the order of actions are chosen
      // independently.
      stops_ = new QButtonGroup(stops);
      const std::pair<const char16_t*, int32_t> modes[] = {{u"末动作停止", kFirstChoice},
                                                           {u"首动作停止", kSecondChoice},
                                                           {u"持续时间", kThirdChoice}};
      for (int32_t i = 0; i < 3; ++i) {
        QAbstractButton* b = Add(stops, new QRadioButton(QString::fromUtf16(modes[i].first), stops),
                                 modes[i].second);
        // The place in modes is the stored stopMode: 0 last action, 1 first action, 2 a set
        // duration.
        stops_->addButton(b, i);
      }
      duration_ = Seconds(stops);
      SetControlId(duration_, kDuration);
      stops->layout()->addWidget(duration_);
      layout->addWidget(stops);
      stopsBox_ = stops;
      // One widget holds both labels and the box, so a single setVisible covers the whole row.
      pauseRow_ = new QWidget(pageWidget);
      auto* pauseRow = new QHBoxLayout(pauseRow_);
      pauseRow->setContentsMargins(0, 0, 0, 0);
      pause_ = Seconds(pauseRow_);
      SetControlId(pause_, kPause);
      pauseRow->addWidget(new QLabel(QStringLiteral("动作之间暂停"), pauseRow_));
      pauseRow->addWidget(pause_);
      pauseRow->addWidget(new QLabel(QStringLiteral("秒"), pauseRow_));
      layout->addWidget(pauseRow_);
      connect(group_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
      connect(stops_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
      break;
    }
  }
  layout->addStretch(1);
}

// Works from the checked buttons, not from data_, so it can run after a click that hasn't been
// stored yet.
void ButtonPage::UpdateEnabling() {
  if (page_ == kPropertiesHideShowPage) {
    // Selecting after showing needs a button that shows.
    if (QAbstractButton* select = Choice(kSelectAfterShow))
      select->setEnabled(group_->checkedId() != 1);
  } else if (page_ == kPropertiesSeriesPage) {
    // One action: nothing to run together or in turn.
    const bool several = ButtonTargets(Run().RunSketch(), Run().Object()).size() > 1;
    order_->setVisible(several);
    seriesNote_->setVisible(!several);
    // With a single target the page is laid out as not sequential even when that choice is
    // checked; the choice itself isn't changed.
    const bool sequential = several && group_->checkedId() == 1;
    pauseRow_->setVisible(sequential);
    stopsBox_->setVisible(!sequential);
    if (QAbstractButton* last = stops_->button(0)) last->setEnabled(several);
    // The duration needs the stop box on screen and its third mode, number 2, chosen.
    duration_->setVisible(!sequential && stops_->checkedId() == 2);
  } else if (page_ == kPropertiesLinkPage) {
    ShowLinkChoices();
  }
}

// read true copies the controls into the record, false the record into the controls. The result is
// true in both directions, also without a record.
bool ButtonPage::ExchangeFields(bool read) {
  if (data_ == nullptr) return true;
  // A control the page doesn't have counts as unchecked.
  const auto checked = [this](int32_t id) {
    QAbstractButton* b = Choice(id);
    return b != nullptr && b->isChecked();
  };
  const auto check = [this](int32_t id, bool on) {
    if (QAbstractButton* b = Choice(id)) b->setChecked(on);
  };
  // A value without a button leaves the group as it was.
  const auto choose = [](QButtonGroup* group, int32_t value) {
    if (QAbstractButton* b = group != nullptr ? group->button(value) : nullptr) b->setChecked(true);
  };
  switch (page_) {
    case kPropertiesHideShowPage:
      if (read) {
        // checkedId is -1 while no button is checked; the maximum stores that as choice 0.
        data_->showChoice = std::max(0, group_->checkedId());
        data_->selectAfterShow = checked(kSelectAfterShow);
        data_->fade = checked(kFade);
      } else {
        choose(group_, data_->showChoice);
        check(kSelectAfterShow, data_->selectAfterShow);
        check(kFade, data_->fade);
      }
      break;
    case kPropertiesMovePage:
      if (read) {
        // An empty selection gives index -1 and is stored as speed 0.
        data_->speed = std::max(0, speed_->currentIndex());
        data_->aimOnce = std::max(0, group_->checkedId());
      } else {
        speed_->setCurrentIndex(data_->speed);
        choose(group_, data_->aimOnce);
      }
      break;
    case kPropertiesScrollPage:
      if (read) {
        data_->scrollToCentre = std::max(0, group_->checkedId());
      } else {
        choose(group_, data_->scrollToCentre);
      }
      break;
    case kPropertiesLinkPage:
      if (read) {
        // The link buttons have their own group without chosen numbers, so they are looked up by
        // control id. The target page and button aren't read here, as their menus have already
        // stored them.
        data_->linkChoice = checked(kWebChoice) ? 1 : 0;
        data_->address = address_->text().toStdU16String();
      } else {
        // An exclusive group ignores the unchecking of its checked button, so it is the call with
        // true that moves the choice.
        check(kPageChoice, data_->linkChoice == 0);
        check(kWebChoice, data_->linkChoice == 1);
        address_->setText(QString::fromStdU16String(data_->address));
      }
      break;
    default:
      if (read) {
        data_->sequential = group_->checkedId() == 1;
        data_->clearSelection = checked(kClearSelection);
        data_->stopMotions = checked(kStopMotions);
        data_->eraseTraces = checked(kEraseTraces);
        data_->stopMode = std::max(0, stops_->checkedId());
        data_->durationSeconds = duration_->value();
        data_->pauseSeconds = pause_->value();
      } else {
        choose(group_, data_->sequential ? 1 : 0);
        check(kClearSelection, data_->clearSelection);
        check(kStopMotions, data_->stopMotions);
        check(kEraseTraces, data_->eraseTraces);
        choose(stops_, data_->stopMode);
        duration_->setValue(data_->durationSeconds);
        pause_->setValue(data_->pauseSeconds);
      }
      break;
  }
  // Runs last because it reads the choices just set, and setting them in code raises no idClicked.
  if (!read) UpdateEnabling();
  return true;
}

// Lays out its rows by hand and therefore adds the radio buttons to controls_ itself; without that
// Choice wouldn't find them and ShowLinkChoices would use a null pointer.
void ButtonPage::BuildLinkPage(QVBoxLayout* layout) {
  auto* links = new QButtonGroup(this);
  auto* pageRow = new QHBoxLayout;
  auto* toPage = new QRadioButton(QStringLiteral("页面(&P)："), this);
  SetControlId(toPage, kPageChoice);
  controls_.push_back(toPage);
  links->addButton(toPage);
  pageChoice_ = new QPushButton(this);
  SetControlId(pageChoice_, kPageMenu);
  buttonChoice_ = new QPushButton(QStringLiteral("（无）"), this);
  SetControlId(buttonChoice_, kButtonMenu);
  pageRow->addWidget(toPage);
  pageRow->addWidget(pageChoice_, 1);
  pageRow->addWidget(buttonChoice_, 1);
  layout->addLayout(pageRow);
  onePage_ = new QLabel(QStringLiteral("（该文档只有一页。）"), this);
  SetControlId(onePage_, kOnePageNote);
  layout->addWidget(onePage_);
  auto* toWeb = new QRadioButton(QStringLiteral("超级链接(&U)："), this);
  SetControlId(toWeb, kWebChoice);
  controls_.push_back(toWeb);
  links->addButton(toWeb);
  address_ = new QLineEdit(this);
  SetControlId(address_, kAddress);
  layout->addWidget(toWeb);
  layout->addWidget(address_);
  connect(toPage, &QRadioButton::clicked, this, [this] { ShowLinkChoices(); });
  connect(toWeb, &QRadioButton::clicked, this, [this] { ShowLinkChoices(); });
  // Typing an address makes the button a link to it.
  connect(address_, &QLineEdit::textEdited, this, [this, toWeb] {
    // Checked before ShowLinkChoices, which enables the address field by this button. Filling the
    // field in ExchangeFields doesn't get here, as setText raises no textEdited.
    toWeb->setChecked(true);
    ShowLinkChoices();
    DataExchange(true);
  });
  connect(pageChoice_, &QPushButton::clicked, this, [this] { ChooseTargetPage(); });
  connect(buttonChoice_, &QPushButton::clicked, this, [this] { ChooseTargetButton(); });
}

// Redraws the link page from data_ and the number of pages. With fewer than two pages there is
// nothing to go to, so the web choice is checked and the page controls are hidden or disabled.
void ButtonPage::ShowLinkChoices() {
  Sketch& sketch = Run().RunSketch();
  const bool severalPages = ButtonEnv().PageCount(sketch) >= 2;
  const bool web = !severalPages || Choice(kWebChoice)->isChecked();
  if (!severalPages) Choice(kWebChoice)->setChecked(true);
  Choice(kPageChoice)->setEnabled(severalPages);
  onePage_->setVisible(!severalPages);
  pageChoice_->setVisible(severalPages);
  buttonChoice_->setVisible(severalPages);
  pageChoice_->setEnabled(!web);
  // A button can be picked only once a page is chosen, since the list of buttons comes from that
  // page.
  buttonChoice_->setEnabled(!web && data_->targetPage >= 1);
  address_->setEnabled(web);
  // targetPage counts from 1 and the page functions from 0: page 3 is index 2. Values below 1 mean
  // the target is lost.
  pageChoice_->setText(data_->targetPage >= 1 ? PageName(sketch, data_->targetPage - 1)
                                              : QStringLiteral("（丢失）"));
  QString buttonName = QStringLiteral("（无）");
  Sketch* target =
      data_->targetPage >= 1 ? ButtonEnv().PageSketchAt(sketch, data_->targetPage - 1) : nullptr;
  if (target != nullptr && data_->targetButton >= 1) {
    const std::vector<GObj*> buttons = LinkTargetButtons(*target);
    // targetButton is a place in this list counted from 1, with 0 for none. A place past the end
    // is shown as （无） and the record stays as it is.
    if (static_cast<size_t>(data_->targetButton) <= buttons.size()) {
      buttonName = ButtonName(*target, buttons[static_cast<size_t>(data_->targetButton) - 1]);
    }
  }
  buttonChoice_->setText(buttonName);
}

// Returns the data of the chosen item, or -1 when the menu is closed without a choice or the item
// carries no number.
int32_t ButtonPage::RunMenu(QMenu* menu, QWidget* under, int32_t choiceRow) {
  // The current choice opens under the pointer.
  menu->ensurePolished();
  const QList<QAction*> actions = menu->actions();
  // The first item's height stands for all rows; an empty menu gives 0.
  const int itemHeight = actions.isEmpty() ? 0 : menu->actionGeometry(actions.front()).height();
  // Raises the menu by its rows above the current choice. With items 24 high and row 2 it starts
  // (24 - 2) * 2 = 44 above the top of the button.
  const QPoint at(QCursor::pos().x() - 10,
                  under->mapToGlobal(QPoint(0, 0)).y() - (itemHeight - 2) * std::max(0, choiceRow));
  // When runMenu is set it takes the place of the real menu, and its result is used as the item
  // data.
  if (runMenu) return runMenu(menu, at);
  QAction* chosen = menu->exec(at);
  return chosen != nullptr && chosen->data().isValid() ? chosen->data().toInt() : -1;
}

// While the target is lost, a greyed entry heads the menu. No page number matches then, so
// choiceRow stays 0 and that entry lines up with the button.
void ButtonPage::ChooseTargetPage() {
  Sketch& sketch = Run().RunSketch();
  ButtonEnvironment& env = ButtonEnv();
  QMenu menu(this);
  int32_t choiceRow = 0;
  if (data_->targetPage < 1) {
    QAction* lost = menu.addAction(QStringLiteral("（丢失）"));
    lost->setData(kNoChoice);
    lost->setEnabled(false);
  }
  const int32_t pages = env.PageCount(sketch);
  for (int32_t i = 0; i < pages; ++i) {
    // The button's own page is no target.
    if (env.PageSketchAt(sketch, i) == &sketch) continue;
    // The row is counted from the items added so far, because the button's own page is left out.
    // From page 2 with target page 3, only page 1 is in the menu, so the row is 1.
    if (i + 1 == data_->targetPage) choiceRow = static_cast<int32_t>(menu.actions().size());
    menu.addAction(PageName(sketch, i))->setData(i + 1);
  }
  // The page under the pointer shows while the menu is open; the page
  // shown before comes back afterwards.
  const int32_t shownBefore = env.ShownPageIndex(sketch);
  // The lambda refers to sketch and env, which outlive the menu; the connection ends with the menu
  // at the close of this method.
  connect(&menu, &QMenu::hovered, this, [&sketch, &env, pages](QAction* item) {
    const int32_t page = item->data().toInt();
    if (page >= 1 && page <= pages) env.ShowPageAt(sketch, page - 1);
  });
  const int32_t chosen = RunMenu(&menu, pageChoice_, choiceRow);
  // Done before the choice is tested, so a cancelled menu brings the earlier page back too.
  if (shownBefore >= 0) env.ShowPageAt(sketch, shownBefore);
  // Leaves the record alone on -1, and also on the page already set, which keeps its button.
  if (chosen < 1 || chosen > pages || chosen == data_->targetPage) return;
  data_->targetPage = chosen;
  // The old number belongs to the list of the former page and would name some other button here.
  data_->targetButton = 0;
  ShowLinkChoices();
}

void ButtonPage::ChooseTargetButton() {
  Sketch& sketch = Run().RunSketch();
  ButtonEnvironment& env = ButtonEnv();
  Sketch* target =
      data_->targetPage >= 1 ? env.PageSketchAt(sketch, data_->targetPage - 1) : nullptr;
  if (target == nullptr) return;
  QMenu menu(this);
  // Takes row 0, so that button i sits in row i + 1, the same number as its data. targetButton can
  // therefore serve as the row to open at.
  menu.addAction(QStringLiteral("（无）"))->setData(kNoChoice);
  const std::vector<GObj*> buttons = LinkTargetButtons(*target);
  for (size_t i = 0; i < buttons.size(); ++i) {
    menu.addAction(ButtonName(*target, buttons[i]))->setData(static_cast<int32_t>(i) + 1);
  }
  // The target page shows while the menu is open, its button under the
  // pointer lit up; the page shown before comes back afterwards.
  const int32_t shownBefore = env.ShownPageIndex(sketch);
  env.ShowPageAt(sketch, data_->targetPage - 1);
  GObj* lit = nullptr;
  // Remembers the button lit from this menu and puts the light out only if it is still that one.
  // Each change asks the target page to redraw.
  const auto light = [&lit, &env, target](GObj* button) {
    if (button == lit) return;
    if (button != nullptr) {
      EmphasizeObject(target, button);
    } else if (EmphasizedObject() == lit) {
      EmphasizeObject(nullptr, nullptr);
    }
    lit = button;
    env.RequestViewUpdate(*target);
  };
  connect(&menu, &QMenu::hovered, this, [&buttons, &light](QAction* item) {
    const int32_t at = item->data().toInt();
    GObj* button = at >= 1 && static_cast<size_t>(at) <= buttons.size()
                       ? buttons[static_cast<size_t>(at) - 1]
                       : nullptr;
    // A hidden button isn't lit, yet it can still be chosen. The （无） entry ends as null in the
    // range test and puts the light out.
    light(button != nullptr && button->hidden == 0 ? button : nullptr);
  });
  const int32_t chosen = RunMenu(&menu, buttonChoice_, std::max(0, data_->targetButton));
  // Puts the last light out before the earlier page returns; otherwise the emphasis would stay
  // after the menu is gone.
  light(nullptr);
  if (shownBefore >= 0) env.ShowPageAt(sketch, shownBefore);
  if (chosen < 0) return;
  // The marker becomes 0, the record's value for no button, so choosing （无） clears an earlier
  // target, while a cancelled menu has already returned above.
  data_->targetButton = chosen == kNoChoice ? 0 : chosen;
  ShowLinkChoices();
}

// ---------------------------------------------------------------------------

AnimationPropertyPage::AnimationPropertyPage(PropertiesRun& run, int32_t kind, DialogField* block)
    : ObjectPropertyPage(QStringLiteral("动画"), run, kind, block, 0) {
  // The record may be null or without targets; AnimationPage then builds its controls but reports
  // itself as not loaded.
  auto* layout = new QVBoxLayout(this);
  animation_ = new AnimationPage(run.RunSketch(), AnimationPageRecord(block), this);
  layout->addWidget(animation_);
}

// Filling needs no work here, as AnimationPage loads the first target in its constructor and
// redraws itself on each change.
bool AnimationPropertyPage::ExchangeFields(bool read) {
  // The page shows the records as they stand; reading saves the controls.
  if (read) animation_->Save();
  return true;
}

// Names a control that goes with the current target: 1324 is the caption shown under kModeValue,
// the flag ValueTarget tests, and 1320 is the speed group. The answer can change when another
// target is chosen.
int32_t AnimationPropertyPage::GetSizingControlId() const {
  return animation_->ValueTarget() ? 1324 : 1320;
}

PropertyPage* MakeButtonPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new ButtonPage(run, kind, block);
}

PropertyPage* MakeAnimationPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new AnimationPropertyPage(run, kind, block);
}

}  // namespace vel
