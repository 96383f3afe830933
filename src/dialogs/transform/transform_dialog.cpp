/*
 * Shows one window in three forms, for translating, rotating or dilating, and keeps it in step
 * with a record the caller owns. The controls are bound to fields_, a working copy of that record.
 * A change runs through Completion, which writes the copy out, lets the caller's hook act on it,
 * reads the result back and has ApplyChoices decide what is shown and enabled. Clicks on the
 * sketch follow the same path through PickActionFor. The record is current only after PushToState,
 * so that call must come before a hook that reads the record.
 */
#include "dialogs/transform/transform_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_position.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "text/text_builders.h"
#include "text/text_node.h"
#include "values/value_object.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

// Translate (its group and rows).
constexpr uint16_t kIdPolar = 1016;
constexpr uint16_t kIdRectangular = 1017;
constexpr uint16_t kIdByVector = 1018;
constexpr uint16_t kIdHorizontalLabel = 1055;
constexpr uint16_t kIdDistanceLabel = 1056;
constexpr uint16_t kIdDistanceFixed = 1041;
constexpr uint16_t kIdDistanceMarked = 1042;
constexpr uint16_t kIdDistanceEdit = 1019;
constexpr uint16_t kIdDistanceUnit = 1045;
constexpr uint16_t kIdDistanceText = 1023;
constexpr uint16_t kIdVerticalLabel = 1050;
constexpr uint16_t kIdVerticalFixed = 1043;
constexpr uint16_t kIdVerticalMarked = 1044;
constexpr uint16_t kIdVerticalEdit = 1030;
constexpr uint16_t kIdVerticalUnit = 1046;
constexpr uint16_t kIdVerticalText = 1031;
constexpr uint16_t kIdAngleLabel = 1051;
constexpr uint16_t kIdAngleFixed = 1048;
constexpr uint16_t kIdAngleMarked = 1049;
constexpr uint16_t kIdTranslateAngle = 1032;
constexpr uint16_t kIdTranslateAngleUnit = 1047;
constexpr uint16_t kIdTranslateAngleText = 1033;
constexpr uint16_t kIdFromLabel = 1053;
constexpr uint16_t kIdToLabel = 1054;
constexpr uint16_t kIdTail = 1029;
constexpr uint16_t kIdHead = 1028;
// Rotate.
constexpr uint16_t kIdCentre = 1035;
// 1030 to 1033 also number Translate controls, as 1042 does for the dilation's denominator. That
// works because one dialog builds the controls of a single kind; within a kind the ids must stay
// distinct.
constexpr uint16_t kIdRotateFixed = 1030;
constexpr uint16_t kIdRotateMarked = 1031;
constexpr uint16_t kIdRotateAngle = 1032;
constexpr uint16_t kIdRotateUnit = 1033;
constexpr uint16_t kIdRotateText = 1034;
// Dilate.
constexpr uint16_t kIdRatioFixed = 1036;
constexpr uint16_t kIdRatioMarked = 1037;
constexpr uint16_t kIdNumerator = 1038;
constexpr uint16_t kIdFractionBar = 1283;
constexpr uint16_t kIdDenominator = 1042;
constexpr uint16_t kIdRatioText = 1039;

// The marked objects' texts (BuildMarkedFieldText).
constexpr FieldTextKind kMarkedHead = FieldTextKind::MarkedVectorHead;
constexpr FieldTextKind kMarkedTail = FieldTextKind::MarkedVectorTail;
constexpr FieldTextKind kMarkedAngle = FieldTextKind::MarkedAngle;
constexpr FieldTextKind kMarkedRatio = FieldTextKind::MarkedRatio;
constexpr FieldTextKind kMarkedDistance = FieldTextKind::MarkedDistance;
constexpr FieldTextKind kMarkedVertical = FieldTextKind::MarkedVertical;
constexpr FieldTextKind kMarkedCentre = FieldTextKind::AboutCentre;

// Units: entry + the sketch's unit (StringList::ValueWord).
constexpr int32_t kDistanceUnitEntry = 10;
constexpr int32_t kTranslateAngleUnitEntry = 13;
constexpr int32_t kRotateAngleUnitEntry = 7;

constexpr char16_t kNoCentreMessage[] = u"点击确认之前必须标记一个中心。";

// Which translate controls show for the kind and the sources.
constexpr uint8_t kPolar = 0x1;
constexpr uint8_t kRect = 0x2;
constexpr uint8_t kVector = 0x4;
// Each source has a fixed and a marked bit. ApplyChoices sets exactly one of each pair, so a state
// mask holds three bits.
constexpr uint8_t kDistFixed = 0x01;
constexpr uint8_t kDistMarked = 0x02;
constexpr uint8_t kAngFixed = 0x04;
constexpr uint8_t kAngMarked = 0x08;
constexpr uint8_t kVertFixed = 0x10;
constexpr uint8_t kVertMarked = 0x20;
// All six bits: a row with this mask matches whatever the sources are, so its kind alone decides.
constexpr uint8_t kAnyState = 0x3F;
// Row flags: hide when the sources do not match; enabled when shown
// without a match.
constexpr uint8_t kHideUnmatched = 0x1;
constexpr uint8_t kEnableUnmatched = 0x2;

// The rule for one control. Kinds are tested first: outside them the control is hidden whatever
// its flags say. The states and then the flags count only inside them.
struct VisibilityRow {
  uint16_t id;
  uint8_t kinds;
  uint8_t states;
  uint8_t flags;
};
// The fixed radios stay enabled while the marked source is chosen, so the user can switch back.
// The marked radios carry no flag, because ApplyChoices settles them after the table, from whether
// there is a marked object.
constexpr VisibilityRow kTranslateRows[] = {
    {kIdDistanceFixed, kPolar | kRect, kDistFixed, kEnableUnmatched},
    {kIdDistanceMarked, kPolar | kRect, kDistMarked, 0},
    {kIdDistanceEdit, kPolar | kRect, kDistFixed, kHideUnmatched},
    {kIdDistanceUnit, kPolar | kRect, kDistFixed, kHideUnmatched},
    {kIdDistanceText, kPolar | kRect, kDistMarked, kHideUnmatched},
    {kIdHorizontalLabel, kRect, kDistFixed | kDistMarked, kHideUnmatched},
    {kIdDistanceLabel, kPolar, kDistFixed | kDistMarked, kHideUnmatched},
    {kIdVerticalFixed, kRect, kVertFixed, kEnableUnmatched},
    {kIdVerticalMarked, kRect, kVertMarked, 0},
    {kIdVerticalEdit, kRect, kVertFixed, kHideUnmatched},
    {kIdVerticalUnit, kRect, kVertFixed, kHideUnmatched},
    {kIdVerticalText, kRect, kVertMarked, kHideUnmatched},
    {kIdVerticalLabel, kRect, kVertFixed | kVertMarked, kHideUnmatched},
    {kIdAngleFixed, kPolar, kAngFixed, kEnableUnmatched},
    {kIdAngleMarked, kPolar, kAngMarked, 0},
    {kIdTranslateAngle, kPolar, kAngFixed, kHideUnmatched},
    {kIdTranslateAngleUnit, kPolar, kAngFixed, kHideUnmatched},
    {kIdTranslateAngleText, kPolar, kAngMarked, kHideUnmatched},
    {kIdAngleLabel, kPolar, kAngFixed | kAngMarked, kHideUnmatched},
    {kIdFromLabel, kVector, kAnyState, kHideUnmatched},
    {kIdToLabel, kVector, kAnyState, kHideUnmatched},
    {kIdTail, kVector, kAnyState, kHideUnmatched},
    {kIdHead, kVector, kAnyState, kHideUnmatched},
};

// Radios clicked without reading the amounts first (a half-typed amount
// must not stop a change of kind or source).
constexpr uint16_t kTranslateNonCommitting[] = {kIdPolar,          kIdRectangular,    kIdByVector,
                                                kIdDistanceMarked, kIdVerticalMarked, 0};
// The list is passed as a bare pointer without a count, so the closing 0 has to stay as its end.
constexpr uint16_t kRotateNonCommitting[] = {kIdRotateMarked, 0};

// Help topics of the dialogs: translate 2, rotate and dilate 3.
int32_t HelpTopicOf(TransformCommandKind kind) {
  return kind == TransformCommandKind::Translate ? 2 : 3;
}

// Also the caption of the message box that accept() shows.
QString TitleOf(TransformCommandKind kind) {
  switch (kind) {
    case TransformCommandKind::Translate:
      return QStringLiteral("平移");
    case TransformCommandKind::Rotate:
      return QStringLiteral("旋转");
    default:
      return QStringLiteral("缩放");
  }
}

// The entry is the first word of a run and the unit is the offset in it: with angle unit 1,
// Translate reads entry 13 + 1 = 14 and Rotate reads 7 + 1 = 8.
QString UnitText(int32_t entry, int32_t unit) {
  return QString::fromStdU16String(ValueListString(StringList::ValueWord, entry + unit));
}

// The dilation's fraction bar: a black line across its top.
class FractionBar : public QWidget {
 public:
  explicit FractionBar(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Qt::black);
  }
};

// The screen box (global) of the objects a transform previews: the
// selected ones and the preview's own images.
QRect PreviewScreenBox(Sketch& sketch) {
  // Starts as a null rectangle, which adds nothing to a union. It is returned as it is when no
  // view is visible or no object qualifies, and the caller takes an empty box as nothing to avoid.
  QRect box;
  const std::vector<SketchView*> views = ViewsOf(&sketch);
  SketchView* view = nullptr;
  for (SketchView* v : views) {
    // The loop does not stop at a match, so with several visible views of the sketch the last one
    // is measured.
    if (v != nullptr && v->ViewSketch() == &sketch && v->isVisible()) view = v;
  }
  if (view == nullptr) return box;
  for (size_t i = 0; i < sketch.objects.size(); ++i) {
    GObj* obj = sketch.At(static_cast<ObjRef>(i));
    if (obj == nullptr || obj->screenRect.IsEmpty()) continue;
    const bool selected = IsSelected(obj);
    const bool preview = (obj->displayFlags & kDisplayProvisional) != 0;
    if (!selected && !preview) continue;
    const QPoint a = view->ToClient({obj->screenRect.left, obj->screenRect.top});
    const QPoint b = view->ToClient({obj->screenRect.right, obj->screenRect.bottom});
    // The corners may come in either order after the conversion, hence normalized(). The box then
    // grows by 4 pixels on each side.
    const QRect client = QRect(a, b).normalized().adjusted(-4, -4, 4, 4);
    // Only the part inside the viewport counts; an object scrolled out of sight must not push the
    // dialog away.
    const QRect shown = client.intersected(view->viewport()->rect());
    if (shown.isEmpty()) continue;
    box |= QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
  }
  return box;
}

}  // namespace

// An unexpected kind becomes Translate here, so the rest of the class can treat whatever is
// neither Translate nor Rotate as Dilate. Completion is static and gets the dialog back through
// the context pointer passed to the base.
TransformDialog::TransformDialog(Sketch& sketch, TransformDialogRecord* state,
                                 TransformCommandKind kind, const TransformDialogHooks& hooks,
                                 QWidget* parent)
    : VelDialog(&sketch, &TransformDialog::Completion, this, true, parent),
      state_(state),
      kind_(kind == TransformCommandKind::Rotate || kind == TransformCommandKind::Dilate
                ? kind
                : TransformCommandKind::Translate),
      hooks_(hooks) {
  // Filled before the Build calls bind controls to it. The bindings keep addresses of elements in
  // fields_, which stay valid because it is a fixed array inside the dialog.
  PullFromState();
  SetTitle(TitleOf(kind_));
  SetHelpTopic(HelpTopicOf(kind_));
  auto* layout = new QVBoxLayout(this);
  auto* body = new QWidget(this);
  layout->addWidget(body);
  if (kind_ == TransformCommandKind::Translate) {
    BuildTranslate(body);
  } else if (kind_ == TransformCommandKind::Rotate) {
    BuildRotate(body);
  } else {
    BuildDilate(body);
  }
  QDialogButtonBox* buttons = AddStandardButtons();
  // OK names the transform the dialog makes.
  static const char16_t* const kOkTexts[] = {u"平移(&T)", u"旋转(&R)", u"缩放(&D)"};
  // The texts are picked by ToIndex, so their order has to follow the index of Translate, Rotate
  // and Dilate.
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf16(kOkTexts[ToIndex(kind_)]));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消(&C)"));
  if (QPushButton* help = buttons->button(QDialogButtonBox::Help)) {
    help->setText(QStringLiteral("帮助(&H)"));
  }
  layout->addWidget(buttons);
  SetNonCommittingControls(kind_ == TransformCommandKind::Translate ? kTranslateNonCommitting
                           : kind_ == TransformCommandKind::Rotate  ? kRotateNonCommitting
                                                                    : nullptr);
  // A choice is read at once: the dialog shows its fields and the sketch
  // previews it.
  for (QRadioButton* radio : findChildren<QRadioButton*>()) {
    // findChildren sees only radios that already exist, so this loop has to come after the Build
    // call.
    connect(radio, &QRadioButton::clicked, this, [this] { FieldChanged(); });
  }
  SetPickingEnabled(true);
  // Taken before the window is first shown: without a remembered position, the first showEvent
  // moves the dialog off the previewed objects.
  placeClear_ = !PositionSlot().valid;
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Add(this);
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Add(this);
}

// Undoes the two registrations of the constructor; without this the subscriber lists would keep a
// pointer to a destroyed dialog.
TransformDialog::~TransformDialog() {
  ProgramModules().Subscribers<SketchNoticeSubscriber>().Remove(this);
  ProgramModules().Subscribers<ObjectGoneSubscriber>().Remove(this);
}

// Other sketches' notices are ignored. The dialog is the timer's context object, so Qt drops the
// delayed call if the dialog is destroyed first.
void TransformDialog::OnObjectGone(Sketch& sketch, GObj* /*obj*/) {
  if (&sketch != DialogSketch()) return;
  // The marks are let go after the object has left: look again once the
  // deletion is over.
  QTimer::singleShot(0, this, [this] { ApplyChoices(); });
}

// Only destruction matters here. The null object is fine because OnObjectGone does not look at it.
void TransformDialog::OnSketchNotice(Sketch* sketch, SketchNotice notice) {
  if (notice != SketchNotice::kDestroying || sketch == nullptr) return;
  OnObjectGone(*sketch, nullptr);
}

// Files the widget under its id so that ById can find it later. A second widget with the same id
// would replace the first in the map, and the first would no longer be shown, hidden or
// relabelled.
template <typename W>
W* TransformDialog::Make(W* widget, uint16_t id) {
  SetControlId(widget, id);
  controls_[id] = widget;
  return widget;
}

// Null for an id this kind of dialog did not build; the callers test for it and then do nothing.
QWidget* TransformDialog::ById(uint16_t id) const {
  const auto it = controls_.find(id);
  return it != controls_.end() ? it->second : nullptr;
}

// The field is an index into fields_. The edit is bound to that record itself, so an exchange
// works on the dialog's copy and not on the caller's state.
QLineEdit* TransformDialog::AddAmount(uint16_t id, int32_t field) {
  auto* edit = Make(new SmartEdit(this), id);
  BindField(&fields_[static_cast<size_t>(field)], edit);
  return edit;
}

// Created without content: RefreshMarkedText supplies it on each ApplyChoices. It takes no focus,
// so the Tab key passes over it.
FormattedTextButton* TransformDialog::AddMarked(uint16_t id) {
  auto* text = Make(new FormattedTextButton(false, this), id);
  text->setFocusPolicy(Qt::NoFocus);
  text->SetAlignment(0);
  // A name shown, not a field to edit: on the dialog's own ground.
  text->SetBackground(palette().color(QPalette::Window));
  return text;
}

// Creates the controls of all three translate modes at once and leaves it to ApplyChoices to show
// those of the current one. The kind box is in grid row 0, each amount takes two rows (1-2, 3-4,
// 5-6), and the vector's two ends follow in rows 7 and 8.
void TransformDialog::BuildTranslate(QWidget* body) {
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* kindBox = new QGroupBox(QStringLiteral("平移变换："), body);
  auto* kindLayout = new QHBoxLayout(kindBox);
  std::vector<QAbstractButton*> kinds;
  const std::pair<uint16_t, const char16_t*> kindTexts[] = {
      {kIdPolar, u"极坐标"}, {kIdRectangular, u"直角坐标"}, {kIdByVector, u"标记"}};
  for (const auto& [id, text] : kindTexts) {
    auto* radio = Make(new QRadioButton(QString::fromUtf16(text), kindBox), id);
    kindLayout->addWidget(radio);
    kinds.push_back(radio);
  }
  // The order matters: ApplyChoices reads the mode as 0 for polar, 1 for rectangular and 2 for the
  // marked vector.
  BindRadioGroup(&fields_[kTdTranslateMode], kinds);
  grid->addWidget(kindBox, 0, 0, 1, 4);

  // One amount: its label and two source radios in the first grid row, and in the second either
  // the edit with its unit or the marked object's text.
  struct AmountRow {
    uint16_t label;
    const char16_t* labelText;
    uint16_t second;  // a second label in the same place, or 0
    const char16_t* secondText;
    uint16_t fixed;
    const char16_t* fixedText;
    uint16_t marked;
    const char16_t* markedText;
    int32_t sourceField;
    uint16_t edit;
    int32_t amountField;
    uint16_t unit;
    uint16_t text;
  };
  const AmountRow rows[] = {
      {kIdHorizontalLabel, u"水平方向：", kIdDistanceLabel, u"以：", kIdDistanceFixed,
       u"固定距离(&F)", kIdDistanceMarked, u"标记距离(&M)", kTdDistanceSource, kIdDistanceEdit,
       kTdDistance, kIdDistanceUnit, kIdDistanceText},
      {kIdVerticalLabel, u"垂直方向：", 0, nullptr, kIdVerticalFixed, u"固定距离",
       kIdVerticalMarked, u"标记距离", kTdVerticalSource, kIdVerticalEdit, kTdVertical,
       kIdVerticalUnit, kIdVerticalText},
      {kIdAngleLabel, u"以：", 0, nullptr, kIdAngleFixed, u"固定角度(&F)", kIdAngleMarked,
       u"标记角度(&M)", kTdPolarAngleSource, kIdTranslateAngle, kTdPolarAngle,
       kIdTranslateAngleUnit, kIdTranslateAngleText},
  };
  int row = 1;
  for (const AmountRow& r : rows) {
    // Two labels may share the place: the kind shows one of them.
    grid->addWidget(Make(new QLabel(QString::fromUtf16(r.labelText), body), r.label), row, 0);
    if (r.second != 0) {
      grid->addWidget(Make(new QLabel(QString::fromUtf16(r.secondText), body), r.second), row, 0);
    }
    auto* fixed = Make(new QRadioButton(QString::fromUtf16(r.fixedText), body), r.fixed);
    auto* marked = Make(new QRadioButton(QString::fromUtf16(r.markedText), body), r.marked);
    grid->addWidget(fixed, row, 1);
    grid->addWidget(marked, row, 2, 1, 2);
    // The three pairs share one parent: each pair is a group of its own.
    auto* pair = new QButtonGroup(body);
    pair->addButton(fixed);
    pair->addButton(marked);
    // Fixed goes before marked, since ApplyChoices takes the value 1 as the marked source.
    BindRadioGroup(&fields_[static_cast<size_t>(r.sourceField)], {fixed, marked});
    ++row;
    grid->addWidget(AddAmount(r.edit, r.amountField), row, 1);
    grid->addWidget(Make(new QLabel(body), r.unit), row, 2);
    // Lies over the cells of the edit and the unit. The visibility table shows either those two or
    // this text, never both.
    grid->addWidget(AddMarked(r.text), row, 1, 1, 3);
    ++row;
  }
  grid->addWidget(Make(new QLabel(QStringLiteral("从："), body), kIdFromLabel), row, 0);
  grid->addWidget(AddMarked(kIdTail), row, 1, 1, 3);
  ++row;
  grid->addWidget(Make(new QLabel(QStringLiteral("到："), body), kIdToLabel), row, 0);
  grid->addWidget(AddMarked(kIdHead), row, 1, 1, 3);
}

// The typed angle with its unit and the marked angle's text share grid row 1, and ApplyChoices
// shows one of them. The two radios are alone in their box, so Qt's exclusion among siblings is
// enough and they need no button group, unlike the pairs in BuildTranslate.
void TransformDialog::BuildRotate(QWidget* body) {
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AddMarked(kIdCentre));
  auto* box = new QGroupBox(QStringLiteral("旋转参数："), body);
  auto* grid = new QGridLayout(box);
  auto* fixed = Make(new QRadioButton(QStringLiteral("固定角度(&F)"), box), kIdRotateFixed);
  auto* marked = Make(new QRadioButton(QStringLiteral("标记角度(&M)"), box), kIdRotateMarked);
  grid->addWidget(fixed, 0, 0);
  grid->addWidget(marked, 0, 1, 1, 2);
  BindRadioGroup(&fields_[kTdRotationSource], {fixed, marked});
  grid->addWidget(AddAmount(kIdRotateAngle, kTdRotationAngle), 1, 0, 1, 2);
  grid->addWidget(Make(new QLabel(box), kIdRotateUnit), 1, 2);
  grid->addWidget(AddMarked(kIdRotateText), 1, 0, 1, 3);
  layout->addWidget(box);
}

// The typed ratio is laid out as a fraction in rows 1 to 3: numerator, bar, denominator. The
// marked ratio's text spans the same three rows and takes their place.
void TransformDialog::BuildDilate(QWidget* body) {
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(AddMarked(kIdCentre));
  auto* box = new QGroupBox(QStringLiteral("缩放参数："), body);
  auto* grid = new QGridLayout(box);
  auto* fixed = Make(new QRadioButton(QStringLiteral("固定比(&F)"), box), kIdRatioFixed);
  auto* marked = Make(new QRadioButton(QStringLiteral("标记比(&M)"), box), kIdRatioMarked);
  grid->addWidget(fixed, 0, 0);
  grid->addWidget(marked, 0, 1);
  BindRadioGroup(&fields_[kTdRatioSource], {fixed, marked});
  grid->addWidget(AddAmount(kIdNumerator, kTdNumerator), 1, 0, 1, 2);
  grid->addWidget(Make(new FractionBar(box), kIdFractionBar), 2, 0, 1, 2);
  grid->addWidget(AddAmount(kIdDenominator, kTdDenominator), 3, 0, 1, 2);
  grid->addWidget(AddMarked(kIdRatioText), 1, 0, 3, 2);
  layout->addWidget(box);
}

// The comparison covers the whole record byte by byte, so a difference outside the value counts as
// a change too. Without a state the fields stay as they are and the result is false.
bool TransformDialog::PullFromState() {
  if (state_ == nullptr) return false;
  bool changed = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    DialogField next;
    CopyFieldRecord(&next, state_->fields[i]);
    if (std::memcmp(&next, &fields_[i], sizeof next) != 0) changed = true;
    fields_[i] = next;
  }
  return changed;
}

// The reverse of PullFromState, over the same elements in the same order. Without a state it does
// nothing.
void TransformDialog::PushToState() {
  if (state_ == nullptr) return;
  for (size_t i = 0; i < fields_.size(); ++i) CopyFieldRecord(&state_->fields[i], fields_[i]);
}

// The push has to come before the hook, so that the hook sees what was just entered, and the pull
// after it, so that its corrections reach the controls. If a typed 30 is pushed and the hook
// leaves the record alone, the pull finds no difference and the result is 0; if the hook changes a
// field, the result is 1. The controls are updated in both cases, since the marks may have
// changed.
int32_t TransformDialog::Completion(Sketch* sketch, void* context) {
  auto* dialog = static_cast<TransformDialog*>(context);
  if (dialog == nullptr || dialog->state_ == nullptr) return 0;
  dialog->PushToState();
  if (sketch != nullptr && dialog->hooks_.fieldsChanged != nullptr) {
    dialog->hooks_.fieldsChanged(*sketch, dialog->state_);
  }
  const bool changed = dialog->PullFromState();
  dialog->UpdateControls();
  return changed ? 1 : 0;
}

// The base's result is passed on unchanged, and the choices are applied even when the exchange
// fails.
bool TransformDialog::ExchangeFields(bool read) {
  const bool ok = VelDialog::ExchangeFields(read);
  // The exchange shows every bound control; the choices decide again.
  ApplyChoices();
  return ok;
}

void TransformDialog::UpdateControls() {
  ApplyChoices();
}

// The text doubles as the test for a mark: when none can be built, the content is null and the
// result is false. The built node is handed to SetContent and not freed here, whereas accept()
// frees the one it builds only for testing.
bool TransformDialog::RefreshMarkedText(uint16_t id, FieldTextKind fieldKind) {
  auto* text = qobject_cast<FormattedTextButton*>(ById(id));
  Sketch* sketch = DialogSketch();
  if (text == nullptr) return false;
  text->SetContent(sketch != nullptr ? BuildMarkedFieldText(sketch, fieldKind) : nullptr);
  return text->Content() != nullptr;
}

// Works from fields_, the sketch's units and its current marks, and keeps no result of its own, so
// it can be run again after any change.
void TransformDialog::ApplyChoices() {
  // Showing, enabling and resizing widgets can lead back here through the dialog's own update
  // calls; the nested call returns at once and the outer one finishes the work.
  if (applying_) return;
  applying_ = true;
  const Sketch* sketch = DialogSketch();
  const int32_t lengthUnit = sketch != nullptr ? sketch->defaults.lengthUnit : 0;
  const int32_t angleUnit = sketch != nullptr ? sketch->defaults.angleUnit : 0;
  // The value 1 means the marked source; other values count as fixed.
  auto marked = [this](int32_t field) { return fields_[static_cast<size_t>(field)].value.i == 1; };
  bool resized = false;
  // isVisibleTo() tells whether the control would show once the dialog does, so changes are
  // noticed even before the window is on screen, when isVisible() is false for every control.
  auto set = [this, &resized](uint16_t id, bool shown, bool enabled) {
    if (QWidget* w = ById(id)) {
      if (w->isVisibleTo(this) != shown) resized = true;
      w->setVisible(shown);
      w->setEnabled(shown && enabled);
    }
  };
  auto label = [this](uint16_t id, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(ById(id))) l->setText(text);
  };
  if (kind_ == TransformCommandKind::Translate) {
    // The clamp keeps the shift below within the three kind bits: a mode of 7 is treated as 2.
    const int32_t mode = std::clamp(fields_[kTdTranslateMode].value.i, 0, 2);
    // Mode 0 gives kPolar (0x1), mode 1 kRect (0x2) and mode 2 kVector (0x4).
    const uint8_t kindBit = static_cast<uint8_t>(1u << mode);
    // With a marked distance and the other two fixed, this is 0x02 | 0x04 | 0x10 = 0x16. In polar
    // mode the distance text then shows in place of its edit and unit, the angle edit shows, and
    // the vertical rows stay hidden because their kinds hold only kRect.
    const uint8_t states =
        static_cast<uint8_t>((marked(kTdDistanceSource) ? kDistMarked : kDistFixed) |
                             (marked(kTdPolarAngleSource) ? kAngMarked : kAngFixed) |
                             (marked(kTdVerticalSource) ? kVertMarked : kVertFixed));
    label(kIdDistanceUnit, UnitText(kDistanceUnitEntry, lengthUnit));
    label(kIdVerticalUnit, UnitText(kDistanceUnitEntry, lengthUnit));
    label(kIdTranslateAngleUnit, UnitText(kTranslateAngleUnitEntry, angleUnit));
    for (const VisibilityRow& row : kTranslateRows) {
      if ((row.kinds & kindBit) == 0) {
        set(row.id, false, false);
      } else if ((row.states & states) != 0) {
        set(row.id, true, true);
      } else if ((row.flags & kHideUnmatched) != 0) {
        set(row.id, false, false);
      } else {
        set(row.id, true, (row.flags & kEnableUnmatched) != 0);
      }
    }
    // Refreshed in every mode, so both names are ready when the user switches to the marked
    // vector.
    RefreshMarkedText(kIdTail, kMarkedTail);
    RefreshMarkedText(kIdHead, kMarkedHead);
    // A marked source is offered only when there is something marked.
    const std::pair<uint16_t, FieldTextKind> markedRadios[] = {{kIdDistanceMarked, kMarkedDistance},
                                                               {kIdVerticalMarked, kMarkedVertical},
                                                               {kIdAngleMarked, kMarkedAngle}};
    // Parallel to markedRadios: the same index must stand for the same amount in both.
    const uint16_t texts[] = {kIdDistanceText, kIdVerticalText, kIdTranslateAngleText};
    // Has to follow the table, whose setting for these radios it replaces. A marked source that is
    // chosen but has lost its object is disabled here as well.
    for (size_t i = 0; i < std::size(markedRadios); ++i) {
      const bool exists = RefreshMarkedText(texts[i], markedRadios[i].second);
      if (QWidget* radio = ById(markedRadios[i].first)) {
        radio->setEnabled(radio->isVisible() && exists);
      }
    }
    if (QWidget* byVector = ById(kIdByVector)) {
      // Mode 2 is the marked vector, so its radio is offered only when the field's upper bound
      // admits that mode: an upper of 1 disables it, an upper of 2 enables it.
      byVector->setEnabled(fields_[kTdTranslateMode].upper > 1);
    }
  } else if (kind_ == TransformCommandKind::Rotate) {
    // The source decides between the edit with its unit and the marked text, which share one
    // place. The fixed radio is always available as the way back.
    const bool byMark = marked(kTdRotationSource);
    set(kIdRotateAngle, !byMark, true);
    set(kIdRotateUnit, !byMark, true);
    set(kIdRotateText, byMark, true);
    set(kIdRotateFixed, true, true);
    label(kIdRotateUnit, UnitText(kRotateAngleUnitEntry, angleUnit));
    RefreshMarkedText(kIdCentre, kMarkedCentre);
    // Refreshed before the marked radio is set, because the result decides whether that radio is
    // enabled.
    const bool exists = RefreshMarkedText(kIdRotateText, kMarkedAngle);
    set(kIdRotateMarked, true, exists);
  } else {
    // The same scheme as for Rotate, except that the typed side has three parts, which must come
    // and go together.
    const bool byMark = marked(kTdRatioSource);
    set(kIdNumerator, !byMark, true);
    set(kIdDenominator, !byMark, true);
    set(kIdFractionBar, !byMark, true);
    set(kIdRatioText, byMark, true);
    set(kIdRatioFixed, true, true);
    RefreshMarkedText(kIdCentre, kMarkedCentre);
    const bool exists = RefreshMarkedText(kIdRatioText, kMarkedRatio);
    set(kIdRatioMarked, true, exists);
  }
  // Rows that came or went: the dialog fits what it shows.
  if (resized && isVisible()) adjustSize();
  // Cleared only after the resize, so that nothing the resize sets off can start a second pass.
  // The code above has no return after the flag is set; one added there would leave it set, and
  // the controls would stop following the choices.
  applying_ = false;
}

void TransformDialog::accept() {
  // Rotate and Dilate turn about a marked centre; the dialog stays until
  // there is one.
  if (kind_ != TransformCommandKind::Translate) {
    // The text is built only to learn whether a centre is marked, and is freed again straight
    // away. Translate needs no centre and skips the test.
    TextNode* centre =
        DialogSketch() != nullptr ? BuildMarkedFieldText(DialogSketch(), kMarkedCentre) : nullptr;
    const bool hasCentre = centre != nullptr;
    FreeTextNode(centre);
    if (!hasCentre) {
      const std::u16string caption = TitleOf(kind_).toStdU16String();
      ShellSvc().ShowErrorBox(0, kNoCentreMessage, caption.c_str(), 0, 0);
      return;
    }
  }
  VelDialog::accept();
}

// An empty action means that a click does not pick this object. Both pick hooks are required,
// since a filter without an accept could offer an object that nothing would take.
DialogPickAction TransformDialog::PickActionFor(GObj* object) {
  Sketch* sketch = DialogSketch();
  if (object == nullptr || sketch == nullptr || state_ == nullptr || hooks_.pickFilter == nullptr ||
      hooks_.pickAccept == nullptr) {
    return {};
  }
  // The filter judges by the record, so the record must first hold the choices now on screen.
  PushToState();
  int32_t cursor = 0;
  if (!hooks_.pickFilter(*sketch, object, *state_, &cursor)) return {};
  // Runs at a later time and holds plain pointers to the dialog, the sketch and the object, so it
  // must not be kept beyond any of them.
  return [this, sketch, object](void*) -> int32_t {
    // Pushed again because the fields may have changed between the offer and the click. The pull
    // afterwards brings back whatever the hook set in the record.
    PushToState();
    hooks_.pickAccept(*sketch, object, nullptr, state_);
    PullFromState();
    return 1;
  };
}

void TransformDialog::PickCandidateChanged() {
  if (hooks_.pickChanged != nullptr) hooks_.pickChanged();
}

// The slot does not depend on the kind, so Translate, Rotate and Dilate share one remembered
// position.
DialogPositionSlot& TransformDialog::PositionSlot() {
  return TransformDialogPositionSlot();
}

// Acts once per dialog: the flag is cleared before the move, so showing the window again leaves it
// where the user put it. The base goes first, and the frame is measured after it.
void TransformDialog::showEvent(QShowEvent* event) {
  VelDialog::showEvent(event);
  if (placeClear_) {
    placeClear_ = false;
    KeepClearOfPreview();
  }
}

// Does nothing when the dialog already stands clear of the objects. Otherwise it takes the first
// of four places that fits, and stays where it is when none does.
void TransformDialog::KeepClearOfPreview() {
  Sketch* sketch = DialogSketch();
  if (sketch == nullptr) return;
  const QRect objects = PreviewScreenBox(*sketch);
  const QRect frame = frameGeometry();
  if (objects.isEmpty() || !frame.intersects(objects)) return;
  QWidget* main = MainWindow();
  // Without a main window this rectangle is not valid, the test in the loop is skipped and the
  // first candidate is taken.
  const QRect area = main != nullptr ? main->frameGeometry() : QRect();
  const QSize size = frame.size();
  // With objects from x = 400 to 599 and a dialog 300 wide, the right-hand place starts at 599 + 8
  // = 607 and the left-hand one at 400 - 8 - 300 = 92.
  const int gap = 8;
  // Beside the objects first (the dialog's height keeps its top), then
  // below or above them.
  const QPoint candidates[] = {
      {objects.right() + gap, frame.top()},
      {objects.left() - gap - size.width(), frame.top()},
      {frame.left(), objects.bottom() + gap},
      {frame.left(), objects.top() - gap - size.height()},
  };
  for (const QPoint& at : candidates) {
    const QRect placed(at, size);
    // The whole dialog has to fit inside the main window's frame, not just its corner.
    if (area.isValid() && !area.contains(placed)) continue;
    // For a window, move() places the corner of the frame, which is why the size above comes from
    // frameGeometry().
    move(at);
    return;
  }
}

// OK writes the final fields to the record. Cancel does not undo anything: Completion and the
// picks have already written to the record while the dialog ran, so a caller that wants the old
// values back must keep its own copy.
int32_t RunTransformDialogWindow(Sketch& sketch, TransformDialogRecord* state,
                                 TransformCommandKind kind, const TransformDialogHooks& hooks) {
  TransformDialog dialog(sketch, state, kind, hooks);
  dialog.setWindowModality(Qt::WindowModal);
  const int32_t result = dialog.RunModal();
  if (result == VelDialog::kResultOk) dialog.PushToState();
  return result;
}

}  // namespace vel
