/*
 * Builds and runs a page of motion settings for a list of sketch objects, edited one target at a
 * time. The widgets mirror state_, which ExchangeMotionTargetParams is given together with the
 * records in the caller's data. Show copies state_ into the widgets; Save copies the widgets back
 * and calls the exchange. A menu or button change goes through Changed, which saves and shows
 * again, and a new list row goes through ChooseTarget, which saves the old target before the new
 * one becomes current. The flag showing_ keeps signals raised by Show from re-entering this cycle.
 */
#include "dialogs/animation_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/control_id.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Control ids of the page.
constexpr uint16_t kTargetList = 1293;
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

// The words of the menus: StringList::DialogText.
constexpr int32_t kFirstSpeedWord = 5;        // 慢速, 中速, 快速, 其它…
// The three runs of direction words lie end to end (13 to 16, 17 to 20, 21 to 24) with four
// entries each. Show adds the menu index 0 to 3 to one of these bases, so state_.direction keeps
// its meaning whichever wording is on display.
constexpr int32_t kFirstPathDirection = 13;   // 向前, 向后, 双向, 随机
constexpr int32_t kFirstTurnDirection = 17;   // 逆时针, 顺时针, 双向, 随机
constexpr int32_t kFirstValueDirection = 21;  // 增加, 减少, 双向, 随机

QString Word(int32_t entry) {
  char16_t buffer[128] = {};
  const int32_t n = CommandSvc().LoadListString(StringList::DialogText, entry, buffer, 128);
  // The clamp turns a negative count into an empty word; fromUtf16 would take -1 as a request to
  // search for the terminator. The upper bound stays inside the buffer.
  return QString::fromUtf16(buffer, std::clamp(n, 0, 127));
}

QString Number(double value) {
  // Ten significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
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

// The notes of the points whose motion needs no settings: a free point,
// a unit point along its axis, a point on its parent.
constexpr int32_t kFreePointNote = 1328;
constexpr int32_t kUnitPointNote = 1331;
constexpr int32_t kPointOnParentNote = 1332;

// Picks the note by the constraint row of a point and returns 0 for no note, which Show takes as
// the sign to hide the label. A null target is allowed, so the result of CurrentTarget can be
// passed straight in.
int32_t MotionNote(const GObj* target) {
  if (target == nullptr || ClassOf(target) != ObjectClass::Point) return 0;
  switch (RowOf(*target)) {
    case ConstraintRow::Free:
      return kFreePointNote;
    case ConstraintRow::UnitPointX:
    case ConstraintRow::UnitPointY:
    case ConstraintRow::UnitPointSquare:
    case ConstraintRow::UnitPointRect:
    case ConstraintRow::UnitPointSquare2:
    case ConstraintRow::UnitPointRect2:
      return kUnitPointNote;
    case ConstraintRow::PointOnPath:
      return kPointOnParentNote;
    default:
      return 0;
  }
}

QString NoteText(int32_t id) {
  switch (id) {
    case kFreePointNote:
      return QStringLiteral("此独立点在面板上自由地运动。");
    case kUnitPointNote:
      return QStringLiteral("此单位点沿着它所在轴运动。");
    default:
      return QStringLiteral("此点在其父对象上运动。");
  }
}

}  // namespace

// Creates every control once; later calls of Show only refill, show or hide them. The widgets
// belong to their Qt parents. The page keeps pointers to the sketch and to the records in data, so
// both must outlive it; data may be null.
AnimationPage::AnimationPage(Sketch& sketch, AnimationPageData* data, QWidget* parent)
    : QWidget(parent), sketch_(sketch), data_(data) {
  auto* layout = new QVBoxLayout(this);
  targets_ = new QListWidget(this);
  SetControlId(targets_, kTargetList);
  layout->addWidget(targets_);

  auto* directionRow = new QHBoxLayout;
  directionCaption_ = new QLabel(QStringLiteral("方向(&D)："), this);
  direction_ = new QComboBox(this);
  SetControlId(direction_, kDirectionMenu);
  directionCaption_->setBuddy(direction_);
  directionRow->addWidget(directionCaption_);
  directionRow->addWidget(direction_);
  directionRow->addStretch(1);
  layout->addLayout(directionRow);

  auto* speedRow = new QHBoxLayout;
  speedCaption_ = new QLabel(QStringLiteral("速度为(&S)："), this);
  speed_ = new QComboBox(this);
  SetControlId(speed_, kSpeedMenu);
  for (int32_t i = 0; i < 4; ++i) speed_->addItem(Word(kFirstSpeedWord + i));
  speedCaption_->setBuddy(speed_);
  customSpeed_ = Field(this, kCustomSpeedField);
  speedRow->addWidget(speedCaption_);
  speedRow->addWidget(speed_);
  speedRow->addWidget(customSpeed_);
  speedRow->addStretch(1);
  layout->addLayout(speedRow);

  once_ = new QCheckBox(QStringLiteral("只播放一次"), this);
  SetControlId(once_, kOnceBox);
  layout->addWidget(once_);

  changeRow_ = new QWidget(this);
  auto* changeLayout = new QHBoxLayout(changeRow_);
  changeLayout->setContentsMargins(0, 0, 0, 0);
  change_ = new QButtonGroup(changeRow_);
  auto* continuous = new QRadioButton(QStringLiteral("连续的"), changeRow_);
  auto* discrete = new QRadioButton(QStringLiteral("离散的"), changeRow_);
  SetControlId(continuous, kContinuous);
  SetControlId(discrete, kDiscrete);
  // Save and Show rely on these button ids: 1 is discrete, 0 is continuous.
  change_->addButton(continuous, 0);
  change_->addButton(discrete, 1);
  changeLayout->addWidget(new QLabel(QStringLiteral("改变数值"), changeRow_));
  changeLayout->addWidget(continuous);
  changeLayout->addWidget(discrete);
  changeLayout->addStretch(1);
  layout->addWidget(changeRow_);

  stepRow_ = new QWidget(this);
  auto* stepLayout = new QHBoxLayout(stepRow_);
  stepLayout->setContentsMargins(0, 0, 0, 0);
  step_ = Field(stepRow_, kStepField);
  stepLayout->addWidget(new QLabel(QStringLiteral("以："), stepRow_));
  stepLayout->addWidget(step_);
  stepLayout->addWidget(new QLabel(QStringLiteral("单位 每"), stepRow_));
  stepLayout->addStretch(1);
  layout->addWidget(stepRow_);

  periodRow_ = new QWidget(this);
  auto* periodLayout = new QHBoxLayout(periodRow_);
  periodLayout->setContentsMargins(0, 0, 0, 0);
  period_ = Field(periodRow_, kPeriodField);
  periodLayout->addWidget(period_);
  periodLayout->addWidget(new QLabel(QStringLiteral("秒"), periodRow_));
  periodLayout->addStretch(1);
  layout->addWidget(periodRow_);

  rangeRow_ = new QWidget(this);
  auto* rangeLayout = new QHBoxLayout(rangeRow_);
  rangeLayout->setContentsMargins(0, 0, 0, 0);
  low_ = Field(rangeRow_, kLowField);
  high_ = Field(rangeRow_, kHighField);
  rangeLayout->addWidget(new QLabel(QStringLiteral("范围："), rangeRow_));
  rangeLayout->addWidget(low_);
  rangeLayout->addWidget(new QLabel(QStringLiteral("到"), rangeRow_));
  rangeLayout->addWidget(high_);
  rangeLayout->addStretch(1);
  layout->addWidget(rangeRow_);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  layout->addWidget(note_);
  layout->addStretch(1);

  // Without targets the page still appears, filled from the default state, but Save and
  // ChooseTarget then do nothing.
  loaded_ = data_ != nullptr && !data_->targets.empty();
  if (loaded_) {
    state_.sketch = &sketch_;
    state_.targets = data_->targets;
    state_.params = &data_->records;
    // current counts from 1 while list rows count from 0, hence the offsets by one in Show,
    // CurrentTarget and ChooseTarget.
    state_.current = 1;
    ExchangeMotionTargetParams(&state_);
  }
  // The first fill comes before the connections, so selecting the first row here calls no handler.
  Show();

  connect(targets_, &QListWidget::currentRowChanged, this, [this](int row) { ChooseTarget(row); });
  const auto changed = [this] { Changed(); };
  connect(direction_, &QComboBox::activated, this, changed);
  connect(speed_, &QComboBox::activated, this, [this](int index) {
    // This must run before the visibility test below, since it is Show that makes the custom speed
    // field visible or hides it for the new preset.
    Changed();
    // "其它…" asks for the speed itself.
    if (index == 3 && customSpeed_->isVisible()) {
      customSpeed_->setFocus();
      customSpeed_->selectAll();
    }
  });
  connect(once_, &QCheckBox::clicked, this, changed);
  connect(change_, &QButtonGroup::idClicked, this, changed);
  // Typing only sets the flag; the number itself is read at the next Save. textEdited is not
  // emitted by setText, so filling the field in Show does not count as an edit.
  connect(customSpeed_, &QLineEdit::textEdited, this, [this] { state_.customSpeedEdited = true; });
}

// Takes over only the fields named in fieldMask. The other widgets may be hidden and hold values
// that do not apply to the current target, so their members of state_ stay as they are. Text that
// is not a number leaves the previous value in place.
void AnimationPage::Save() {
  if (!loaded_) return;
  const uint32_t m = state_.fieldMask;
  // A combo box without a selection reports -1, which must not reach the state.
  if ((m & kFieldDirection) != 0 && direction_->currentIndex() >= 0) {
    state_.direction = direction_->currentIndex();
  }
  if ((m & kFieldSpeed) != 0 && speed_->currentIndex() >= 0) {
    state_.presetIndex = speed_->currentIndex();
  }
  if ((m & kFieldCustomSpeed) != 0) state_.customSpeed = Read(customSpeed_, state_.customSpeed);
  if ((m & kFieldOnce) != 0) state_.once = once_->isChecked();
  // checkedId is -1 when no button is checked, which counts as continuous.
  if ((m & kFieldDiscrete) != 0) state_.discrete = change_->checkedId() == 1;
  if ((m & kFieldStep) != 0) state_.step = Read(step_, state_.step);
  if ((m & kFieldPeriod) != 0) state_.period = Read(period_, state_.period);
  if ((m & kFieldRange) != 0) {
    state_.low = Read(low_, state_.low);
    state_.high = Read(high_, state_.high);
  }
  ExchangeMotionTargetParams(&state_);
}

// Refills the page from state_ and then sets which controls are visible. Anything typed but not
// yet saved is overwritten, so callers run Save first when the input matters.
void AnimationPage::Show() {
  showing_ = true;
  const int count = static_cast<int>(state_.targets.size());
  // Items are rebuilt only when their number changes. Otherwise just the texts are replaced, which
  // keeps the selection and scroll position while the user works on a target.
  if (targets_->count() != count) {
    targets_->clear();
    for (int i = 0; i < count; ++i) targets_->addItem(QString());
  }
  for (int i = 0; i < count; ++i) {
    targets_->item(i)->setText(QString::fromStdU16String(DescribeMotionTarget(i + 1, state_)));
  }
  // This can emit currentRowChanged, which ChooseTarget ignores because showing_ is set.
  if (count > 0) targets_->setCurrentRow(state_.current - 1);

  const uint32_t m = state_.fieldMask;
  // The circle wording is tested first, so it wins when the range bit is set too. With neither bit
  // the path words are used.
  const int32_t first = (m & kFieldCircleWords) != 0 ? kFirstTurnDirection
                        : (m & kFieldRange) != 0     ? kFirstValueDirection
                                                     : kFirstPathDirection;
  direction_->clear();
  for (int32_t i = 0; i < 4; ++i) direction_->addItem(Word(first + i));
  direction_->setCurrentIndex(std::clamp(state_.direction, 0, 3));
  speed_->setCurrentIndex(std::clamp(state_.presetIndex, 0, 3));
  customSpeed_->setText(Number(state_.customSpeed));
  // The field now holds the state's own number, so an earlier edit no longer counts.
  state_.customSpeedEdited = false;
  once_->setChecked(state_.once);
  if (QAbstractButton* b = change_->button(state_.discrete ? 1 : 0)) b->setChecked(true);
  step_->setText(Number(state_.step));
  period_->setText(Number(state_.period));
  low_->setText(Number(state_.low));
  high_->setText(Number(state_.high));

  const auto& states = state_.controlStates;
  // Visibility comes from controlStates, separately from fieldMask, which decides what Save reads.
  const auto shown = [&states](int32_t control) { return states[control] != kPageControlHidden; };
  directionCaption_->setVisible(shown(kControlDirection));
  direction_->setVisible(shown(kControlDirection));
  speedCaption_->setVisible(shown(kControlSpeedPreset));
  speed_->setVisible(shown(kControlSpeedPreset));
  customSpeed_->setVisible(shown(kControlCustomSpeed));
  once_->setVisible(shown(kControlOnce));
  // This box has a third condition: any state other than hidden or shown leaves it visible but
  // greyed out.
  once_->setEnabled(states[kControlOnce] == kPageControlShown);
  changeRow_->setVisible(shown(kControlDiscrete));
  stepRow_->setVisible(shown(kControlStep));
  periodRow_->setVisible(shown(kControlPeriod));
  // The state of the low field decides for the whole range row, the high field included.
  rangeRow_->setVisible(shown(kControlLow));
  const int32_t noteId = MotionNote(CurrentTarget());
  note_->setVisible(noteId != 0);
  if (noteId != 0) {
    // One label serves all the notes, so it takes the control id of the note it currently shows.
    SetControlId(note_, static_cast<uint16_t>(noteId));
    note_->setText(NoteText(noteId));
  }
  showing_ = false;
}

GObj* AnimationPage::CurrentTarget() const {
  // A current of 0 wraps to the largest size_t and fails the range test, so no separate check for
  // it is needed.
  const auto at = static_cast<size_t>(state_.current - 1);
  return loaded_ && at < state_.targets.size() ? sketch_.At(state_.targets[at]) : nullptr;
}

void AnimationPage::ChooseTarget(int row) {
  // Row -1 arrives when the list has no current row, for example after it is cleared. Choosing the
  // current row again would only save and reload the same target.
  if (showing_ || !loaded_ || row < 0 || row + 1 == state_.current) return;
  // The order matters: the widgets still hold the old target's values, so they are saved while
  // current still names it. Only then does the exchange run for the new target, and Show displays
  // the result.
  Save();
  state_.current = row + 1;
  ExchangeMotionTargetParams(&state_);
  Show();
}

void AnimationPage::Changed() {
  if (showing_) return;
  Save();
  Show();
}

}  // namespace vel
