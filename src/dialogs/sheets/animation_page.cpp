/*
 * Edits the motion records of an animate button, one target at a time, through a single set of
 * controls. The constructor builds the controls, loads the first target into state_ and calls
 * Show, which copies the state to the controls and settles what is visible. A change runs the
 * other way: Save reads the controls into state_ and exchanges it with the records, then Show
 * redraws from the result. showing_ keeps the changes Show makes itself from being taken for
 * edits. While the page is visible the current target is emphasized in the sketch.
 */
#include "dialogs/sheets/animation_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/menu_button.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/object_emphasis.h"

namespace vel {
namespace {

// Control ids of the page.
constexpr uint16_t kTargetList = 1293;
// This id and kOnceBox also have rows in kAnimationCaptions, so the mode flags show and hide those
// controls along with the labels.
constexpr uint16_t kDirectionMenu = 1330;
constexpr uint16_t kSpeedMenu = 1322;
constexpr uint16_t kCustomSpeedField = 1323;
constexpr uint16_t kOnceBox = 1133;
constexpr uint16_t kContinuous = 1310;
constexpr uint16_t kDiscrete = 1311;
constexpr uint16_t kStepField = 1313;
constexpr uint16_t kPeriodField = 1315;
constexpr uint16_t kLowField = 1317;
constexpr uint16_t kHighField = 1319;
// The commands of the speed and direction menus.
constexpr int32_t kFirstSpeedCommand = 1000;
// A command less this base is the item's place in the menu: 1012 is item 2, which directionCodes_
// turns into a direction.
constexpr int32_t kFirstDirectionCommand = 1010;

// The words of the menus: StringList::DialogText.
constexpr int32_t kFirstSpeedWord = 5;        // 慢速, 中速, 快速, 其它…
// Each kind of target has four entries in a row, and Show adds 0 to 3 to the base: 13 + 2 = 15 is
// 双向 for a path.
constexpr int32_t kFirstPathDirection = 13;   // 向前, 向后, 双向, 随机
constexpr int32_t kFirstTurnDirection = 17;   // 逆时针, 顺时针, 双向, 随机
constexpr int32_t kFirstValueDirection = 21;  // 增加, 减少, 双向, 随机

// An entry that yields no characters comes back as an empty string, which Show takes as a
// direction the target doesn't have.
QString Word(int32_t entry) {
  char16_t buffer[128] = {};
  const int32_t n = CommandSvc().LoadListString(StringList::DialogText, entry, buffer, 128);
  // The clamp keeps the length inside the buffer. A negative count becomes 0, where fromUtf16
  // would otherwise search for a terminator.
  return QString::fromUtf16(buffer, std::clamp(n, 0, 127));
}

// Ten significant digits without trailing zeros: 0.5 stays 0.5, and a third becomes 0.3333333333.
QString Number(double value) {
  return QString::number(value, 'g', 10);
}

// A field's number, or the fallback when it holds none.
double Read(const QLineEdit* field, double fallback) {
  bool ok = false;
  const double v = field->text().trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

QLineEdit* Field(QWidget* owner, uint16_t id) {
  auto* field = new QLineEdit(owner);
  SetControlId(field, id);
  field->setMaximumWidth(90);
  return field;
}

// The captions, notes and the speed group, and the mode-flag bits of
// which any shows them.
struct AnimationCaptionRow {
  // One id in the table has one row. A single matching bit is enough to show the control.
  uint16_t id;
  uint32_t bits;
};
constexpr uint32_t kAnyStep = kModeContinuousStep | kModeDiscreteStep;
// With kModeRandomPeriod alone, rows 1314, 1327, 1326, 1325 and 1309 match, while 1312 needs one
// of the step bits. Show then narrows 1314 and 1327 further.
constexpr AnimationCaptionRow kAnimationCaptions[] = {
    {1330, kModePathDirection | kModeTurnDirection | kModeValueDirection},
    {1329, kModePathDirection | kModeTurnDirection | kModeValueDirection},
    {1133, kModeOnce},
    {1324, kModeValue},
    {1312, kAnyStep},
    {1314, kAnyStep | kModeRandomPeriod},
    {1327, kAnyStep | kModeRandomPeriod},
    {1328, kModeFreePoint},
    {1326, kModeRandomPeriod},
    {1325, kAnyStep | kModeRandomPeriod},
    {1316, kModeValue},
    {1318, kModeValue},
    {1320, kModeSpeed},
    {1321, kModeSpeed},
    {1309, kModeRandomPeriod | kModeRandomOnce},
    {1331, kModeUnitPoint},
    {1332, kModePointOnParent},
};
// Two labels with the same text and the same bits; state_.discrete decides which of them may show.
constexpr uint16_t kStepPerContinuous = 1314;
constexpr uint16_t kStepPerDiscrete = 1327;
constexpr uint16_t kSpeedGroup = 1320;
constexpr uint16_t kNotes[] = {1328, 1331, 1332};

// An id without a row gets 0, so a caption added to the page but not to the table stays hidden.
uint32_t CaptionBits(uint16_t id) {
  for (const AnimationCaptionRow& row : kAnimationCaptions) {
    if (row.id == id) return row.bits;
  }
  return 0;
}

}  // namespace

// The order matters: Show touches every field and so needs the controls built, and the signals are
// connected after it so that the first filling reaches no handler. With no data or no targets the
// page is still built, but loaded_ stays false and nothing is stored.
AnimationPage::AnimationPage(Sketch& sketch, AnimationPageData* data, QWidget* parent)
    : QWidget(parent), sketch_(sketch), data_(data) {
  auto* layout = new QVBoxLayout(this);
  targets_ = new QListWidget(this);
  SetControlId(targets_, kTargetList);
  layout->addWidget(targets_);

  auto* directionRow = new QHBoxLayout;
  QLabel* directionCaption = AddCaption(this, QStringLiteral("方向(&D)："), 1329);
  direction_ = new MenuButton(this);
  SetControlId(direction_, kDirectionMenu);
  direction_->SetFirstItemId(kFirstDirectionCommand);
  // Listed among the captions because its visibility comes from the mode flags and not from
  // controlStates.
  captions_.push_back(direction_);
  directionCaption->setBuddy(direction_);
  directionRow->addWidget(directionCaption);
  directionRow->addWidget(direction_);
  directionRow->addStretch(1);
  layout->addLayout(directionRow);

  auto* speedGroup = new QGroupBox(this);
  SetControlId(speedGroup, kSpeedGroup);
  captions_.push_back(speedGroup);
  speedGroup_ = speedGroup;
  auto* speedRow = new QHBoxLayout(speedGroup);
  QLabel* speedCaption = AddCaption(speedGroup, QStringLiteral("速度为(&S)："), 1321);
  speed_ = new MenuButton(speedGroup);
  SetControlId(speed_, kSpeedMenu);
  speed_->SetFirstItemId(kFirstSpeedCommand);
  QStringList speeds;
  for (int32_t i = 0; i < 4; ++i) speeds << Word(kFirstSpeedWord + i);
  speed_->SetItems(speeds);
  speedCaption->setBuddy(speed_);
  customSpeed_ = Field(speedGroup, kCustomSpeedField);
  speedRow->addWidget(speedCaption);
  speedRow->addWidget(speed_);
  speedRow->addWidget(customSpeed_);
  speedRow->addStretch(1);
  layout->addWidget(speedGroup);

  once_ = new QCheckBox(QStringLiteral("只播放一次"), this);
  SetControlId(once_, kOnceBox);
  captions_.push_back(once_);
  layout->addWidget(once_);

  auto* changeRow = new QHBoxLayout;
  change_ = new QButtonGroup(this);
  auto* continuous = new QRadioButton(QStringLiteral("连续的"), this);
  auto* discrete = new QRadioButton(QStringLiteral("离散的"), this);
  SetControlId(continuous, kContinuous);
  SetControlId(discrete, kDiscrete);
  // The button ids stand for state_.discrete: Save tests for 1, and Show checks the button of the
  // stored value.
  change_->addButton(continuous, 0);
  change_->addButton(discrete, 1);
  changeRow->addWidget(AddCaption(this, QStringLiteral("改变数值"), 1324));
  changeRow->addWidget(continuous);
  changeRow->addWidget(discrete);
  changeRow->addStretch(1);
  layout->addLayout(changeRow);

  // "以：" step "单位 每" period "秒", or "改变一次数值  每" period "秒".
  auto* stepRow = new QHBoxLayout;
  step_ = Field(this, kStepField);
  period_ = Field(this, kPeriodField);
  stepRow->addWidget(AddCaption(this, QStringLiteral("以："), 1312));
  stepRow->addWidget(step_);
  stepRow->addWidget(AddCaption(this, QStringLiteral("单位 每"), kStepPerContinuous));
  stepRow->addWidget(AddCaption(this, QStringLiteral("单位 每"), kStepPerDiscrete));
  stepRow->addWidget(AddCaption(this, QStringLiteral("改变一次数值  每"), 1326));
  stepRow->addWidget(period_);
  stepRow->addWidget(AddCaption(this, QStringLiteral("秒"), 1325));
  stepRow->addStretch(1);
  layout->addLayout(stepRow);
  layout->addWidget(AddCaption(this, QStringLiteral("在区域里随机变化"), 1309));

  auto* rangeRow = new QHBoxLayout;
  low_ = Field(this, kLowField);
  high_ = Field(this, kHighField);
  rangeRow->addWidget(AddCaption(this, QStringLiteral("范围："), 1316));
  rangeRow->addWidget(low_);
  rangeRow->addWidget(AddCaption(this, QStringLiteral("到"), 1318));
  rangeRow->addWidget(high_);
  rangeRow->addStretch(1);
  layout->addLayout(rangeRow);
  // Pairs each text with its id by position, so the order of kNotes must not change on its own.
  for (const auto& [id, text] : {std::pair{kNotes[0], u"此独立点在面板上自由地运动。"},
                                 {kNotes[1], u"此单位点沿着它所在轴运动。"},
                                 {kNotes[2], u"此点在其父对象上运动。"}}) {
    QLabel* note = AddCaption(this, QString::fromUtf16(text), id);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  layout->addStretch(1);

  loaded_ = data_ != nullptr && !data_->targets.empty();
  if (loaded_) {
    state_.sketch = &sketch_;
    state_.targets = data_->targets;
    // The state points into the caller's records and doesn't copy them, so data has to outlive the
    // page.
    state_.params = &data_->records;
    // Targets count from 1 here and list rows from 0: row 0 is target 1.
    state_.current = 1;
    ExchangeMotionTargetParams(&state_);
  }
  Show();

  connect(targets_, &QListWidget::currentRowChanged, this, [this](int row) { ChooseTarget(row); });
  const auto changed = [this] { Changed(); };
  connect(direction_, &MenuButton::commandSent, this, [this](int32_t id) {
    // An id below the base wraps to a huge size_t, so the one comparison rejects both ends.
    const auto item = static_cast<size_t>(id - kFirstDirectionCommand);
    if (item >= directionCodes_.size()) return;
    directionChoice_ = directionCodes_[item];
    Changed();
  });
  connect(speed_, &MenuButton::commandSent, this, [this](int32_t id) {
    const int32_t index = id - kFirstSpeedCommand;
    if (index < 0 || index > 3) return;
    speedChoice_ = index;
    Changed();
    // "其它…" asks for the speed itself.
    if (index == 3 && customSpeed_->isVisibleTo(this)) {
      // Changed has already run Show, so the field holds the stored speed and its visibility is
      // settled. Selecting the text lets typing replace it.
      customSpeed_->setFocus();
      customSpeed_->selectAll();
    }
  });
  // clicked and idClicked come from the user alone; setChecked in Show doesn't raise them.
  connect(once_, &QCheckBox::clicked, this, changed);
  connect(change_, &QButtonGroup::idClicked, this, changed);
  // Only marks the speed as typed; the text itself is read by the next Save. setText in Show
  // doesn't raise textEdited.
  connect(customSpeed_, &QLineEdit::textEdited, this, [this] { state_.customSpeedEdited = true; });
}

// Takes over just the fields in fieldMask. The others keep their state values, since their
// controls need not apply to the current target.
void AnimationPage::Save() {
  if (!loaded_) return;
  const uint32_t m = state_.fieldMask;
  if ((m & kFieldDirection) != 0) state_.direction = directionChoice_;
  if ((m & kFieldSpeed) != 0) state_.presetIndex = speedChoice_;
  // Text that is no finite number leaves the stored value as it was, here and for the fields
  // below.
  if ((m & kFieldCustomSpeed) != 0) state_.customSpeed = Read(customSpeed_, state_.customSpeed);
  if ((m & kFieldOnce) != 0) state_.once = once_->isChecked();
  if ((m & kFieldDiscrete) != 0) state_.discrete = change_->checkedId() == 1;
  if ((m & kFieldStep) != 0) state_.step = Read(step_, state_.step);
  if ((m & kFieldPeriod) != 0) state_.period = Read(period_, state_.period);
  if ((m & kFieldRange) != 0) {
    state_.low = Read(low_, state_.low);
    state_.high = Read(high_, state_.high);
  }
  ExchangeMotionTargetParams(&state_);
}

void AnimationPage::Show() {
  showing_ = true;
  const int count = static_cast<int>(state_.targets.size());
  // The rows are rebuilt only when their number differs. Otherwise just the texts change and the
  // list keeps its rows and selection.
  if (targets_->count() != count) {
    targets_->clear();
    for (int i = 0; i < count; ++i) targets_->addItem(QString());
  }
  for (int i = 0; i < count; ++i) {
    targets_->item(i)->setText(QString::fromStdU16String(DescribeMotionTarget(i + 1, state_)));
  }
  // This can raise currentRowChanged, and so can the clear above; ChooseTarget ignores both while
  // showing_ is set.
  if (count > 0) targets_->setCurrentRow(state_.current - 1);

  // The direction words follow the target: along a path, around a
  // circle, or up and down a value.
  const uint32_t flags = MotionModeFlags(state_);
  const int32_t first = (flags & kModePathDirection) != 0   ? kFirstPathDirection
                        : (flags & kModeTurnDirection) != 0 ? kFirstTurnDirection
                                                            : kFirstValueDirection;
  QStringList words;
  // Rebuilt together with the words, as an empty word gets no item. Were the second word empty,
  // the codes would be 0, 2, 3 and item 1 would mean direction 2.
  directionCodes_.clear();
  for (int32_t i = 0; i < 4; ++i) {
    const QString word = Word(first + i);
    if (word.isEmpty()) continue;
    words << word;
    directionCodes_.push_back(i);
  }
  direction_->SetItems(words);
  directionChoice_ = std::clamp(state_.direction, 0, 3);
  const auto chosen = std::find(directionCodes_.begin(), directionCodes_.end(), directionChoice_);
  // A direction without a word gives row -1 and the plain caption 方向, while directionChoice_ keeps
  // its code for Save.
  const qsizetype directionRow =
      chosen != directionCodes_.end() ? chosen - directionCodes_.begin() : qsizetype{-1};
  direction_->SetItemStates({}, directionRow);
  direction_->setText(directionRow >= 0 ? words[directionRow] : QStringLiteral("方向"));
  speedChoice_ = std::clamp(state_.presetIndex, 0, 3);
  speed_->SetItemStates({}, speedChoice_);
  speed_->setText(speed_->Items().value(speedChoice_));
  customSpeed_->setText(Number(state_.customSpeed));
  // Cleared after the text is set, because field and state agree again at this point.
  state_.customSpeedEdited = false;
  once_->setChecked(state_.once);
  if (QAbstractButton* b = change_->button(state_.discrete ? 1 : 0)) b->setChecked(true);
  step_->setText(Number(state_.step));
  period_->setText(Number(state_.period));
  low_->setText(Number(state_.low));
  high_->setText(Number(state_.high));

  // The fields by their states, the captions by the mode flags.
  const auto& states = state_.controlStates;
  const auto shown = [&states](int32_t control) { return states[control] != kPageControlHidden; };
  speed_->setVisible(shown(kControlSpeedPreset));
  customSpeed_->setVisible(shown(kControlCustomSpeed));
  // The once box is greyed here and not hidden; its visibility comes with the captions below.
  once_->setEnabled(states[kControlOnce] == kPageControlShown);
  for (QAbstractButton* b : change_->buttons()) b->setVisible(shown(kControlDiscrete));
  step_->setVisible(shown(kControlStep));
  period_->setVisible(shown(kControlPeriod));
  low_->setVisible(shown(kControlLow));
  high_->setVisible(shown(kControlHigh));
  for (QWidget* caption : captions_) {
    const uint16_t id = ControlId(caption);
    bool on = (flags & CaptionBits(id)) != 0;
    // The two "单位 每" go with the continuous and discrete choice.
    if (id == kStepPerContinuous) on = on && shown(kControlDiscrete) && !state_.discrete;
    if (id == kStepPerDiscrete) on = on && shown(kControlDiscrete) && state_.discrete;
    caption->setVisible(on);
  }
  // During construction the page isn't visible yet, so the first emphasis is left to showEvent.
  if (isVisible()) Emphasize(true);
  showing_ = false;
}

bool AnimationPage::ValueTarget() const {
  return loaded_ && (MotionModeFlags(state_) & kModeValue) != 0;
}

AnimationPage::~AnimationPage() {
  Emphasize(false);
}

QLabel* AnimationPage::AddCaption(QWidget* owner, const QString& text, uint16_t id) {
  auto* label = new QLabel(text, owner);
  SetControlId(label, id);
  captions_.push_back(label);
  return label;
}

QWidget* AnimationPage::Caption(int32_t controlId) const {
  for (QWidget* w : captions_) {
    if (ControlId(w) == controlId) return w;
  }
  return nullptr;
}

// Uses isVisibleTo, so the note is found even while the page itself isn't on screen.
QLabel* AnimationPage::Note() const {
  for (const uint16_t id : kNotes) {
    auto* note = qobject_cast<QLabel*>(Caption(id));
    if (note != nullptr && note->isVisibleTo(this)) return note;
  }
  return nullptr;
}

void AnimationPage::Emphasize(bool on) {
  GObj* target = on ? CurrentTarget() : nullptr;
  // Show calls this after each change, so an unchanged target must cost nothing.
  if (target == emphasized_) return;
  // Only the emphasis this page gave is taken back.
  if (target != nullptr) {
    EmphasizeObject(&sketch_, target);
  } else if (EmphasizedObject() == emphasized_) {
    // Skipped when something else has been emphasized since; the page then just forgets its own
    // target.
    EmphasizeObject(nullptr, nullptr);
  }
  emphasized_ = target;
}

void AnimationPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Emphasize(true);
}

void AnimationPage::hideEvent(QHideEvent* event) {
  Emphasize(false);
  QWidget::hideEvent(event);
}

GObj* AnimationPage::CurrentTarget() const {
  // A current of 0 would wrap to a huge index and end as null in the range test.
  const auto at = static_cast<size_t>(state_.current - 1);
  return loaded_ && at < state_.targets.size() ? sketch_.At(state_.targets[at]) : nullptr;
}

// Saves first, while state_.current still names the old target; after the switch the old target's
// edits would go to the new one. Row -1, which an emptied list reports, is ignored.
void AnimationPage::ChooseTarget(int row) {
  if (showing_ || !loaded_ || row < 0 || row + 1 == state_.current) return;
  Save();
  state_.current = row + 1;
  ExchangeMotionTargetParams(&state_);
  Show();
}

// Show follows Save because one choice can alter which other fields apply, as discrete swaps the
// 单位 每 captions.
void AnimationPage::Changed() {
  if (showing_) return;
  Save();
  Show();
}

}  // namespace vel
