/*
 * Builds and runs one modal dialog that edits the amounts of a translation (kind 0), a rotation
 * (kind 1) or a scaling (other kinds). The bound controls exchange values with fields_, a working
 * copy of the caller's record, and PushToState and PullFromState move values between the two.
 * While the dialog is open, ExchangeData follows a read of the controls with Completion, which
 * pushes the copy, lets the fieldsChanged hook react and pulls the record back. A click on a
 * sketch object reaches the same record through the pick hooks. After OK, RunTransformDialogWindow
 * makes the last push.
 */
#include "dialogs/transform_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "dialogs/control_id.h"
#include "dialogs/smart_edit.h"

namespace vel {
namespace {

// Control ids of the amount fields.
constexpr uint16_t kIdTranslateDistance = 1019;
constexpr uint16_t kIdTranslateVertical = 1030;
constexpr uint16_t kIdTranslateAngle = 1032;
// Equal to the translate angle's id; a dialog builds the controls of a single kind, so the two
// never meet in one window.
constexpr uint16_t kIdRotateAngle = 1032;
constexpr uint16_t kIdDilateNumerator = 1038;
constexpr uint16_t kIdDilateDenominator = 1042;

// Help topics of the dialogs: translate 2, rotate and dilate 3.
int32_t HelpTopicOf(int32_t kind) {
  return kind == 0 ? 2 : 3;
}

QString TitleOf(int32_t kind) {
  switch (kind) {
    case 0:
      return QStringLiteral("平移");
    case 1:
      return QStringLiteral("旋转");
    default:
      return QStringLiteral("缩放");
  }
}

// The value is copied as raw bytes, so its bits arrive unchanged whichever member is in use. The
// assert stops the build when the two types differ in size; a member added to the records needs a
// line in both overloads.
void CopyRecord(DialogField* to, const FieldRecord& from) {
  static_assert(sizeof(DialogField) == sizeof(FieldRecord));
  to->kind = from.kind;
  to->flags = from.flags;
  std::memcpy(&to->value, &from.value, sizeof from.value);
  to->upper = from.upper;
  to->lower = from.lower;
}

void CopyRecord(FieldRecord* to, const DialogField& from) {
  to->kind = from.kind;
  to->flags = from.flags;
  std::memcpy(&to->value, &from.value, sizeof to->value);
  to->upper = from.upper;
  to->lower = from.lower;
}

}  // namespace

TransformDialog::TransformDialog(Sketch& sketch, TransformDialogRecord* state, int32_t kind,
                                 const TransformDialogHooks& hooks, QWidget* parent)
    : VelDialog(&sketch, &TransformDialog::Completion, this, true, parent),
      state_(state),
      kind_(kind),
      hooks_(hooks) {
  // fields_ has to be filled before the dialog is shown, because the first show writes it into the
  // controls.
  PullFromState();
  SetTitle(TitleOf(kind));
  // Must come before AddStandardButtons, which adds a Help button only for a non-zero topic.
  SetHelpTopic(HelpTopicOf(kind));
  auto* layout = new QVBoxLayout(this);
  if (kind == 0) {
    auto* modeBox = new QGroupBox(this);
    auto* modeLayout = new QHBoxLayout(modeBox);
    std::vector<QAbstractButton*> modes;
    for (const QString& text :
         {QStringLiteral("极坐标"), QStringLiteral("直角坐标"), QStringLiteral("标记向量")}) {
      auto* button = new QRadioButton(text, modeBox);
      modeLayout->addWidget(button);
      modes.push_back(button);
    }
    // The button order carries meaning: UpdateControls tests the mode as 0 polar, 1 rectangular, 2
    // marked vector. The binding keeps the address of the element, so fields_ must stay where it
    // is.
    BindRadioGroup(&fields_[kTdTranslateMode], modes);
    controls_[kTdTranslateMode] = modeBox;
    layout->addWidget(modeBox);
    auto* amounts = new QWidget(this);
    // The layout installs itself on amounts; AddSource and AddAmount fetch it through
    // box->layout() and cast it, so it has to exist before either is called.
    new QFormLayout(amounts);
    controls_[kTdPolarAngleSource] = AddSource(
        amounts, kTdPolarAngleSource, QStringLiteral("固定角度"), QStringLiteral("标记角度"));
    AddAmount(amounts, QStringLiteral("角度"), kTdPolarAngle, kIdTranslateAngle);
    controls_[kTdDistanceSource] = AddSource(amounts, kTdDistanceSource, QStringLiteral("固定距离"),
                                             QStringLiteral("标记距离"));
    AddAmount(amounts, QStringLiteral("距离"), kTdDistance, kIdTranslateDistance);
    controls_[kTdVerticalSource] = AddSource(
        amounts, kTdVerticalSource, QStringLiteral("固定垂直距离"), QStringLiteral("标记垂直距离"));
    AddAmount(amounts, QStringLiteral("垂直距离"), kTdVertical, kIdTranslateVertical);
    layout->addWidget(amounts);
  } else if (kind == 1) {
    auto* amounts = new QWidget(this);
    new QFormLayout(amounts);
    controls_[kTdRotationSource] = AddSource(amounts, kTdRotationSource, QStringLiteral("固定角度"),
                                             QStringLiteral("标记角度"));
    AddAmount(amounts, QStringLiteral("角度"), kTdRotationAngle, kIdRotateAngle);
    layout->addWidget(amounts);
  } else {
    auto* amounts = new QWidget(this);
    new QFormLayout(amounts);
    controls_[kTdRatioSource] =
        AddSource(amounts, kTdRatioSource, QStringLiteral("固定比"), QStringLiteral("标记比"));
    AddAmount(amounts, QStringLiteral("分子"), kTdNumerator, kIdDilateNumerator);
    AddAmount(amounts, QStringLiteral("分母"), kTdDenominator, kIdDilateDenominator);
    layout->addWidget(amounts);
  }
  QDialogButtonBox* buttons = AddStandardButtons();
  // OK names the transform the dialog makes.
  static const char16_t* const kOkTexts[] = {u"平移(&T)", u"旋转(&R)", u"缩放(&D)"};
  buttons->button(QDialogButtonBox::Ok)
      ->setText(QString::fromUtf16(kOkTexts[kind_ == 1 || kind_ == 2 ? kind_ : 0]));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消(&C)"));
  if (QPushButton* help = buttons->button(QDialogButtonBox::Help)) {
    help->setText(QStringLiteral("帮助(&H)"));
  }
  layout->addWidget(buttons);
  SetPickingEnabled(true);
}

// Adds a labelled edit and registers it twice under the same field index: in the bindings for the
// data exchange and in controls_ for UpdateControls. The box must carry a QFormLayout, as the cast
// is unchecked.
QLineEdit* TransformDialog::AddAmount(QWidget* box, const QString& label, int32_t field,
                                      uint16_t id) {
  auto* edit = new SmartEdit(box);
  SetControlId(edit, id);
  static_cast<QFormLayout*>(box->layout())->addRow(label, edit);
  BindField(&fields_[static_cast<size_t>(field)], edit);
  controls_[static_cast<size_t>(field)] = edit;
  return edit;
}

QWidget* TransformDialog::AddSource(QWidget* box, int32_t field, const QString& fixed,
                                    const QString& marked) {
  // Each pair gets a parent of its own, because radio buttons with the same parent exclude each
  // other. Placed directly in the box, choosing a marked angle would clear the choice made for the
  // distance.
  auto* row = new QWidget(box);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  auto* fixedButton = new QRadioButton(fixed, row);
  auto* markedButton = new QRadioButton(marked, row);
  rowLayout->addWidget(fixedButton);
  rowLayout->addWidget(markedButton);
  static_cast<QFormLayout*>(box->layout())->addRow(row);
  // Fixed comes first and marked second; UpdateControls relies on this when it takes the value 1
  // as marked.
  BindRadioGroup(&fields_[static_cast<size_t>(field)], {fixedButton, markedButton});
  return row;
}

// Copies every record even after a difference is found, and answers whether at least one differed
// from the copy held before. Completion turns that answer into the request to reload the controls.
bool TransformDialog::PullFromState() {
  if (state_ == nullptr) return false;
  bool changed = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    DialogField next;
    CopyRecord(&next, state_->fields[i]);
    if (std::memcmp(&next, &fields_[i], sizeof next) != 0) changed = true;
    fields_[i] = next;
  }
  return changed;
}

void TransformDialog::PushToState() {
  if (state_ == nullptr) return;
  for (size_t i = 0; i < fields_.size(); ++i) CopyRecord(&state_->fields[i], fields_[i]);
}

// Runs inside ExchangeData, after the controls were read into fields_. Pushing first lets the hook
// see the edit, and the pull then finds what the hook changed. If the user types 30 and the hook
// rewrites it to 45, the pull sees a difference and the answer 1 reloads the controls.
int32_t TransformDialog::Completion(Sketch* sketch, void* context) {
  auto* dialog = static_cast<TransformDialog*>(context);
  if (dialog == nullptr || dialog->state_ == nullptr) return 0;
  dialog->PushToState();
  if (sketch != nullptr && dialog->hooks_.fieldsChanged != nullptr) {
    dialog->hooks_.fieldsChanged(*sketch, dialog->state_);
  }
  const bool changed = dialog->PullFromState();
  // Comes after the pull so that the enabled state follows values the hook may have changed.
  dialog->UpdateControls();
  return changed ? 1 : 0;
}

void TransformDialog::UpdateControls() {
  auto enable = [this](int32_t field, bool on) {
    // Entries without a control, such as fields of another kind, are skipped.
    if (QWidget* control = controls_[static_cast<size_t>(field)]) control->setEnabled(on);
  };
  auto marked = [this](int32_t field) { return fields_[static_cast<size_t>(field)].value.i == 1; };
  if (kind_ == 0) {
    // Polar (0) uses angle and distance, rectangular (1) distance and vertical distance, marked
    // vector (2) none of them. With mode 1 and the vertical source marked, the vertical edit is
    // disabled but its source row stays enabled, so the user can switch back to fixed.
    const int32_t mode = fields_[kTdTranslateMode].value.i;
    // A marked source is offered only while its mark is complete.
    enable(kTdPolarAngleSource, mode == 0);
    enable(kTdPolarAngle, mode == 0 && !marked(kTdPolarAngleSource));
    enable(kTdDistanceSource, mode != 2);
    enable(kTdDistance, mode != 2 && !marked(kTdDistanceSource));
    enable(kTdVerticalSource, mode == 1);
    enable(kTdVertical, mode == 1 && !marked(kTdVerticalSource));
  } else if (kind_ == 1) {
    enable(kTdRotationAngle, !marked(kTdRotationSource));
  } else {
    enable(kTdNumerator, !marked(kTdRatioSource));
    enable(kTdDenominator, !marked(kTdRatioSource));
  }
}

// Answers an empty action when the object is refused or a needed hook, the sketch or the state is
// absent. The action holds plain pointers to the dialog, sketch and object, so it must run while
// all three exist.
DialogPickAction TransformDialog::PickActionFor(GObj* object) {
  Sketch* sketch = DialogSketch();
  if (object == nullptr || sketch == nullptr || state_ == nullptr || hooks_.pickFilter == nullptr ||
      hooks_.pickAccept == nullptr) {
    return {};
  }
  // The filter judges the object by the record, which therefore has to hold the dialog's present
  // values.
  PushToState();
  int32_t cursor = 0;
  if (!hooks_.pickFilter(*sketch, object, *state_, &cursor)) return {};
  return [this, sketch, object](void*) -> int32_t {
    // ApplyToSketch reads the controls again before it runs the action, so fields_ may be newer
    // than what the filter saw.
    PushToState();
    hooks_.pickAccept(*sketch, object, nullptr, state_);
    PullFromState();
    // Makes ApplyToSketch write the pulled values into the controls.
    return 1;
  };
}

void TransformDialog::PickCandidateChanged() {
  if (hooks_.pickChanged != nullptr) hooks_.pickChanged();
}

// Without a visible main window RunModal answers OK at once, and the push writes back the values
// pulled by the constructor. After Cancel nothing more is pushed, but edits already previewed
// through Completion are in the record.
int32_t RunTransformDialogWindow(Sketch& sketch, TransformDialogRecord* state, int32_t kind,
                                 const TransformDialogHooks& hooks) {
  TransformDialog dialog(sketch, state, kind, hooks);
  dialog.setWindowModality(Qt::WindowModal);
  const int32_t result = dialog.RunModal();
  // The final read in accept() skips Completion, so fields_ can hold edits that the record has not
  // received yet.
  if (result == VelDialog::kResultOk) dialog.PushToState();
  return result;
}

}  // namespace vel
