/*
 * Builds and runs four modal dialogs that gather what is to be plotted: a point from two
 * coordinates, a point at a value on a path, a parametric curve, and points from two table
 * columns. Each works on a record owned by the caller: ExchangeFields(false) shows it and
 * ExchangeFields(true) reads the controls back into it. The point and value dialogs leave
 * reactions to edits and the judging of picked objects to the caller's hooks. All but the table
 * dialog follow their row's width with PlotRowFit, which must Measure the finished layout before
 * Fit has an effect.
 */
#include "dialogs/graph/plot_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "text/labels.h"
#include "values/number_display.h"
#include "values/number_format.h"

namespace vel {
namespace {

// Control ids of the dialogs' templates.
constexpr uint16_t kIdPlotNow = 10;
constexpr uint16_t kIdFirstField = 1449;
constexpr uint16_t kIdSecondField = 1450;
constexpr uint16_t kIdRectangular = 1139;
constexpr uint16_t kIdPolar = 1140;
constexpr uint16_t kIdClosing = 1143;
constexpr uint16_t kIdRangeText = 1567;
constexpr uint16_t kIdHeading = 1707;
constexpr uint16_t kIdDomainMin = 1708;
constexpr uint16_t kIdDomainMax = 1709;
constexpr uint16_t kIdDomainText = 1710;

constexpr int32_t kAngleUnitRadians = 0;

// Significant digits of a typed number shown back in its field.
constexpr int kShownDigits = 10;
constexpr int32_t kNumberBuffer = 64;
constexpr int32_t kMaxRangeDecimals = 6;
constexpr double kLargeBound = 1000.0;

// No sketch counts as degrees, as does each angle unit other than radians.
bool Degrees(const Sketch* sketch) {
  return sketch == nullptr || sketch->defaults.angleUnit != kAngleUnitRadians;
}

// Entries of the dialog texts list the plot dialogs show.
constexpr int32_t kTextCancel = 47;
constexpr int32_t kTextDone = 48;
constexpr int32_t kTextHeadingRectangular = 49;
constexpr int32_t kTextHeadingPolar = 50;
constexpr int32_t kTextVariable = 51;
constexpr int32_t kTextDomain = 52;
constexpr int32_t kTextInRange = 124;
constexpr int32_t kTextOutOfRange = 125;
constexpr int32_t kTextUnavailable = 126;
constexpr int32_t kTextInfinity = 128;
constexpr int32_t kDialogTextLimit = 512;

// A negative count gives an empty string, and a count past the buffer is held to 511 characters,
// so the string never reads beyond the buffer.
std::u16string DialogString(int32_t entry) {
  char16_t buffer[kDialogTextLimit];
  const int32_t n =
      CommandSvc().LoadListString(StringList::DialogText, entry, buffer, kDialogTextLimit);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, kDialogTextLimit - 1)));
}

// Answers a template's "%0" .. "%9" keys; other keys build their own
// content ("I<...>": italic by the sketch's naming setting).
using PlotTextKeys = std::function<TextNode*(int32_t digit)>;

// Carries the callback through the template context's untyped data pointer. It only borrows the
// callback, so it must not outlive the ParseTextTemplate call it is made for.
struct PlotTextParse {
  const PlotTextKeys* keys;
};

// Called for a key met while a template is parsed. Only a single digit is answered here, and only
// if the callback holds a function; for anything else the output stays null with result 0. A
// callback that answers null gets an empty row in its place, so an unfilled key shows nothing
// instead of stopping the parse. The result is 2 only when even that row cannot be made.
int32_t PlotTextKey(void* data, const char16_t* key, int32_t length, TextNode** out) {
  *out = nullptr;
  const auto* parse = static_cast<PlotTextParse*>(data);
  if (length == 1 && key[0] >= u'0' && key[0] <= u'9' && parse->keys != nullptr && *parse->keys) {
    *out = (*parse->keys)(key[0] - u'0');
    if (*out == nullptr) *out = TextNodeSvc().CreateTextNode(TextNodeKind::Row, nullptr, 0);
    return *out != nullptr ? 0 : 2;
  }
  return 0;
}

// A template as formatted text; null when it cannot be read.
TextNode* PlotTemplateText(const Sketch* sketch, const std::u16string& text,
                           const PlotTextKeys& keys = {}) {
  if (text.empty()) return nullptr;
  PlotTextParse parse{&keys};
  TextTemplateContext context;
  context.substitute = &PlotTextKey;
  context.data = &parse;
  context.sketch = sketch;
  TextNode* node = nullptr;
  // Results from 2 up count as failure. A node may have been built by then, and it is freed here
  // because the caller only sees null.
  if (TextNodeSvc().ParseTextTemplate(context, &node, text.c_str()) >= 2 && node != nullptr) {
    TextNodeSvc().FreeTextNode(node);
    node = nullptr;
  }
  return node;
}

// The callback is used only while this call runs, so callers may pass a lambda that captures their
// locals by reference.
TextNode* PlotDialogText(const Sketch* sketch, int32_t entry, const PlotTextKeys& keys = {}) {
  return PlotTemplateText(sketch, DialogString(entry), keys);
}

// The decimals a range bound is shown with: one, none above 1000, one more
// per power of ten below 1 (at most six); one for 0.
int32_t BoundDecimals(double x) {
  int32_t decimals = 1;
  const double magnitude = std::fabs(x);
  if (magnitude > kLargeBound) return 0;
  if (magnitude > 0.0) {
    // Each round adds a decimal and moves the logarithm one power of ten up. For 0.05 it starts
    // near -1.3, then -0.3, then 0.7 ends the loop: two rounds, so three decimals. For 0.5 one
    // round gives two decimals. A bound of exactly 1000 still has one, as only larger ones return
    // 0.
    for (double l = std::log10(magnitude); l < 0.0 && decimals < kMaxRangeDecimals; l += 1.0) {
      ++decimals;
    }
  }
  return decimals;
}

// An infinite bound is caught first and takes its wording from the dialog texts, so BoundDecimals
// sees only bounds that can be written as digits.
TextNode* BoundNode(const Sketch* sketch, double x) {
  if (std::isinf(x)) return PlotDialogText(sketch, kTextInfinity);
  return FormatNumberAsText(x, BoundDecimals(x), true);
}

FormattedTextButton* TextButton(uint16_t id, QWidget* parent) {
  auto* text = new FormattedTextButton(false, parent);
  SetControlId(text, id);
  // Static text: on the dialog's own ground.
  text->SetBackground(parent->palette().color(QPalette::Window));
  return text;
}

// Push buttons in a Qt dialog are auto-default, which lets a focused one take over Enter. That is
// switched off so that only the button given setDefault answers Enter.
QPushButton* Button(const QString& text, uint16_t id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  SetControlId(button, id);
  return button;
}

// The table dialog's controls and the first item id of its column menus.
constexpr uint16_t kIdSample = 1368;
constexpr uint16_t kIdXColumn = 1369;
constexpr uint16_t kIdYColumn = 1370;
constexpr uint16_t kIdDataRectangular = 1266;
constexpr uint16_t kIdDataPolar = 1267;
// The table dialog subtracts this base from a menu item's id and adds 1 to get the column, since
// columns count from 1 while items count from 0.
constexpr int32_t kColumnItemBase = 1;
// Axis letters of the function words: x, y, theta, r.
constexpr int32_t kWordX = 32;
constexpr int32_t kWordY = 33;
constexpr int32_t kWordTheta = 34;
constexpr int32_t kWordR = 35;
constexpr int32_t kPlotDataHelpTopic = 38;
constexpr int32_t kHeaderLimit = 256;
// The two chosen columns' headers as a point.
constexpr char16_t kSampleTemplate[] = u"<(<H<%1><T', '><%2>>>";

// Falls back to the built-in letter, given in UTF-8, when the list yields nothing. The length is
// held to 31, the buffer less one place.
QString FunctionWord(int32_t item, const char* fallback) {
  char16_t buffer[32];
  const int32_t n = CommandSvc().LoadListString(StringList::FunctionWord, item, buffer, 32);
  return n > 0 ? QString::fromUtf16(buffer, std::min(n, 31)) : QString::fromUtf8(fallback);
}

// Menu items take plain strings only, so a formatted header loses its formatting here. A null
// header or one without text gives an empty string.
QString PlainHeader(TextNode* header) {
  if (header == nullptr) return {};
  char16_t out[kHeaderLimit];
  const int32_t n = TextNodeSvc().WritePlainText(header, out, kHeaderLimit);
  return n > 0 ? QString::fromUtf16(out, n) : QString();
}

constexpr int32_t kPlotPointHelpTopic = 34;
constexpr int32_t kPlotValueHelpTopic = 36;
constexpr int32_t kPlotCurveHelpTopic = 37;

// Stretches and nested layouts have no widget of their own and are passed over.
std::vector<QWidget*> RowWidgets(const QHBoxLayout* row) {
  std::vector<QWidget*> out;
  for (int i = 0; i < row->count(); ++i) {
    if (QWidget* widget = row->itemAt(i)->widget()) out.push_back(widget);
  }
  return out;
}

// Inserted at position 0, so Help stands left of the stretch and of the buttons already in the
// row.
QPushButton* HelpButton(VelDialog* dialog, QHBoxLayout* buttons) {
  auto* help = Button(QStringLiteral("帮助(&H)"), kControlIdHelp, dialog);
  QObject::connect(help, &QPushButton::clicked, dialog, &VelDialog::ShowHelp);
  buttons->insertWidget(0, help);
  return help;
}

}  // namespace

// The width is the margins plus the widths of all parts, the height the margins plus the tallest
// part. With a margin of 150 and parts 120 and 80 wide, 350 is asked for. The maximum is applied
// first and the template size last, so a template larger than the maximum wins. An invalid size
// hint has width -1 and is counted as 0.
QSize PlotDialogSize(const PlotRowMargins& margins, const std::vector<QSize>& parts,
                     QSize templateSize) {
  int width = margins.width;
  int tallest = 0;
  for (const QSize& part : parts) {
    width += std::max(part.width(), 0);
    tallest = std::max(tallest, part.height());
  }
  const int height = margins.height + tallest;
  return {std::max(std::min(width, kPlotDialogMaxWidth), templateSize.width()),
          std::max(std::min(height, kPlotDialogMaxHeight), templateSize.height())};
}

// Hints are used instead of current sizes because a hint follows a changed text at once, while the
// widget's size waits for the next layout pass.
std::vector<QSize> PlotRowFit::PartSizes() const {
  std::vector<QSize> sizes;
  for (QWidget* part : parts_) sizes.push_back(part->sizeHint());
  return sizes;
}

// Takes the dialog's present size as the smallest one and stores what it needs beyond its row. The
// layout must be complete and adjustSize done before this. A dialog of 420 by 180 whose parts add
// up to 300, the tallest being 24, has margins of 120 and 156; if the hints later add up to 340,
// Fit asks for a width of 460, subject to the maximum.
void PlotRowFit::Measure(QWidget* dialog, std::vector<QWidget*> parts) {
  parts_ = std::move(parts);
  templateSize_ = dialog->size();
  int width = 0;
  int tallest = 0;
  for (const QSize& part : PartSizes()) {
    width += std::max(part.width(), 0);
    tallest = std::max(tallest, part.height());
  }
  margins_.width = templateSize_.width() - width;
  margins_.height = templateSize_.height() - tallest;
  // The limit is never set below the present size, which would shrink a dialog whose template is
  // already larger than the maximum.
  dialog->setMaximumSize(std::max(kPlotDialogMaxWidth, templateSize_.width()),
                         std::max(kPlotDialogMaxHeight, templateSize_.height()));
}

void PlotRowFit::Fit(QWidget* dialog) const {
  // Until Measure has run there are no parts and no margins, so the size is left alone.
  if (parts_.empty()) return;
  dialog->resize(PlotDialogSize(margins_, PartSizes(), templateSize_));
}

// Plot Points.

PlotPointDialog::PlotPointDialog(Sketch* sketch, PlotPointRecord* record,
                                 const PlotPointDialogHooks& hooks, QWidget* parent)
    : VelDialog(sketch, &PlotPointDialog::Completion, this, true, parent),
      sketch_(sketch),
      record_(record),
      hooks_(hooks) {
  SetTitle(QStringLiteral("绘制点"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("("), this));
  for (int32_t i = 0; i < 2; ++i) {
    fields_[i] = new ValueOrObjectField(sketch_, true, kObjectFieldName, this);
    SetControlId(fields_[i]->Edit(), i == 0 ? kIdFirstField : kIdSecondField);
    connect(fields_[i], &ValueOrObjectField::Edited, this, [this] {
      // Each edit goes into the record at once, so the hooks are given the coordinates as they now
      // stand and not as they were when the dialog opened.
      ExchangeData(true);
      UpdateControls();
    });
    row->addWidget(fields_[i]);
    if (i == 0) row->addWidget(new QLabel(QStringLiteral("，"), this));
  }
  closing_ = new QLabel(QStringLiteral(")"), this);
  SetControlId(closing_, kIdClosing);
  row->addWidget(closing_);
  layout->addLayout(row);
  auto* modes = new QHBoxLayout;
  rectangular_ = new QRadioButton(QStringLiteral("直角坐标系(&R)"), this);
  polar_ = new QRadioButton(QStringLiteral("极坐标系(&P)"), this);
  SetControlId(rectangular_, kIdRectangular);
  SetControlId(polar_, kIdPolar);
  auto* group = new QButtonGroup(this);
  group->addButton(rectangular_);
  group->addButton(polar_);
  // clicked comes from the user only. Setting the buttons in ExchangeFields does not emit it, so
  // showing the record cannot start another exchange through ModeChanged.
  connect(rectangular_, &QRadioButton::clicked, this, &PlotPointDialog::ModeChanged);
  connect(polar_, &QRadioButton::clicked, this, &PlotPointDialog::ModeChanged);
  modes->addWidget(rectangular_);
  modes->addWidget(polar_);
  modes->addStretch(1);
  layout->addLayout(modes);
  auto* buttons = new QHBoxLayout;
  plot_ = Button(QStringLiteral("绘制(&T)"), kIdPlotNow, this);
  close_ = Button(QStringLiteral("取消"), kControlIdCancel, this);
  buttons->addStretch(1);
  buttons->addWidget(plot_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  // Connected to Plot and not to accept: the dialog stays open, and several points can be plotted
  // in one run.
  connect(plot_, &QPushButton::clicked, this, &PlotPointDialog::Plot);
  connect(close_, &QPushButton::clicked, this, &VelDialog::reject);
  SetHelpTopic(kPlotPointHelpTopic);
  SetNonCommittingControls(std::vector<QWidget*>{close_, HelpButton(this, buttons)});
  adjustSize();
  // The row includes the closing bracket's label, so the dialog also follows the width of the unit
  // shown there in polar mode.
  fit_.Measure(this, RowWidgets(row));
}

// Passed to the base class together with the dialog as its context, which is why the cast back
// holds. Without a sketch or a fieldsChanged hook the answer is 0; otherwise the hook's own answer
// is handed on.
int32_t PlotPointDialog::Completion(Sketch* sketch, void* context) {
  auto* dialog = static_cast<PlotPointDialog*>(context);
  if (sketch == nullptr || dialog->hooks_.fieldsChanged == nullptr) return 0;
  return dialog->hooks_.fieldsChanged(*sketch, dialog->record_);
}

bool PlotPointDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (read) {
    record_->mode = polar_->isChecked() ? kPlotPolar : kPlotRectangular;
    record_->firstObject = fields_[0]->Object();
    record_->secondObject = fields_[1]->Object();
    double value = 0.0;
    // A field without a typed number leaves the record's earlier number in place. The object is
    // stored separately above, whether or not a number was typed.
    if (fields_[0]->TypedValue(&value)) record_->firstValue = value;
    if (fields_[1]->TypedValue(&value)) record_->secondValue = value;
    return true;
  }
  const bool polar = record_->mode == kPlotPolar;
  rectangular_->setChecked(!polar);
  polar_->setChecked(polar);
  // In polar mode the second coordinate is an angle, so the bracket carries the sketch's angle
  // unit; in rectangular mode it stands alone.
  closing_->setText(!polar             ? QStringLiteral(")")
                    : Degrees(sketch_) ? QStringLiteral("° )")
                                       : QStringLiteral("弧度)"));
  fields_[0]->SetTypedValue(record_->firstValue);
  fields_[1]->SetTypedValue(record_->secondValue);
  fields_[0]->SetObject(record_->firstObject);
  fields_[1]->SetObject(record_->secondObject);
  return true;
}

void PlotPointDialog::UpdateControls() {
  // Enter plots once both coordinates are there, and closes otherwise.
  const bool ready = fields_[0]->HasContent() && fields_[1]->HasContent();
  plot_->setEnabled(ready);
  plot_->setDefault(ready);
  close_->setDefault(!ready);
  // After the first plot there is nothing left to cancel, so the button's text changes to say that
  // the work is done. The built-in wording is used only if the text list gives an empty string.
  const std::u16string closing = DialogString(plotted_ ? kTextDone : kTextCancel);
  close_->setText(!closing.empty() ? QString::fromStdU16String(closing)
                  : plotted_       ? QStringLiteral("完成")
                                   : QStringLiteral("取消"));
  fit_.Fit(this);
}

// Reading comes first, because it stores the newly chosen mode in the record. Writing back then
// renews the bracket's unit from that mode. In the opposite order the record's old mode would be
// put back on the buttons and the click lost.
void PlotPointDialog::ModeChanged() {
  ExchangeData(true);
  ExchangeData(false);
  UpdateControls();
}

// plotNow is 1 for this one exchange and 0 again right after it, so that the same exchange run for
// an ordinary edit is not taken for a plot. Both fields are then emptied and the first gets the
// focus, ready for the next point. With either coordinate missing nothing happens.
void PlotPointDialog::Plot() {
  if (!fields_[0]->HasContent() || !fields_[1]->HasContent()) return;
  record_->plotNow = 1;
  ExchangeData(true);
  record_->plotNow = 0;
  plotted_ = true;
  for (ValueOrObjectField* field : fields_) {
    field->SetObject(kNoObject);
    field->ClearTyped();
  }
  UpdateControls();
  fields_[0]->setFocus();
}

// The dialog's own focusWidget is asked, which remembers the child last focused even while another
// window is active. A pick made in the sketch can therefore still be matched to its field. The
// answer is -1 when neither field holds the focus.
int32_t PlotPointDialog::FocusedField() const {
  QWidget* focus = focusWidget();
  if (fields_[0]->Holds(focus)) return kPlotFirstField;
  if (fields_[1]->Holds(focus)) return kPlotSecondField;
  return -1;
}

// An empty action means the object cannot be picked now: no field has the focus, a hook is missing
// or pickTest refuses the object.
DialogPickAction PlotPointDialog::PickActionFor(GObj* object) {
  const int32_t field = FocusedField();
  if (object == nullptr || field < 0 || hooks_.pickTest == nullptr ||
      hooks_.pickAccept == nullptr || !hooks_.pickTest(object, field, *record_)) {
    return {};
  }
  // The field is fixed when the action is made, so a later change of focus does not redirect the
  // pick. pickAccept writes the record, and the field then shows the object found there. After the
  // first field the second is next; after the second, the first is next only if it is still empty.
  return [this, object, field](void*) -> int32_t {
    if (hooks_.pickAccept(object, field, record_) == 0) return 0;
    fields_[field]->SetObject(record_->*(field == kPlotFirstField
                                             ? &PlotPointRecord::firstObject
                                             : &PlotPointRecord::secondObject));
    if (field == kPlotFirstField) {
      fields_[1]->setFocus();
    } else if (fields_[0]->HasContent()) {
      plot_->setFocus();
    } else {
      fields_[0]->setFocus();
    }
    UpdateControls();
    return 1;
  };
}

DialogPositionSlot& PlotPointDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

// Plot Point at Value.

PlotValueDialog::PlotValueDialog(Sketch* sketch, PlotValueRecord* record,
                                 const PlotValueDialogHooks& hooks, QWidget* parent)
    : VelDialog(sketch, &PlotValueDialog::Completion, this, true, parent),
      sketch_(sketch),
      record_(record),
      hooks_(hooks) {
  SetTitle(QStringLiteral("绘制给定数值的点"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("在"), this));
  path_ = new ValueOrObjectField(sketch_, false, kObjectFieldName, this);
  // The ids follow the fields' roles and not their places in the row: the path stands first but
  // has the second field's id, and the value has the first's.
  SetControlId(path_->Edit(), kIdSecondField);
  row->addWidget(path_);
  row->addWidget(new QLabel(QStringLiteral("上绘制点，值为"), this));
  value_ = new ValueOrObjectField(sketch_, true, kObjectFieldName, this);
  SetControlId(value_->Edit(), kIdFirstField);
  row->addWidget(value_);
  layout->addLayout(row);
  range_ = TextButton(kIdRangeText, this);
  layout->addWidget(range_);
  for (ValueOrObjectField* field : {path_, value_}) {
    connect(field, &ValueOrObjectField::Edited, this, [this] {
      // The exchange must come first, because UpdateControls takes the Plot button's state from
      // the record and not from the fields.
      ExchangeData(true);
      UpdateControls();
    });
  }
  auto* buttons = new QHBoxLayout;
  plot_ = Button(QStringLiteral("绘制(&T)"), kControlIdOk, this);
  auto* cancel = Button(QStringLiteral("取消(&C)"), kControlIdCancel, this);
  plot_->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(plot_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Plot is this dialog's OK button, unlike in the point dialog, so a single point is plotted per
  // run.
  connect(plot_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  SetHelpTopic(kPlotValueHelpTopic);
  SetNonCommittingControls(std::vector<QWidget*>{cancel, HelpButton(this, buttons)});
  adjustSize();
  fit_.Measure(this, RowWidgets(row));
}

// Same arrangement as in the point dialog: the context is the dialog, and 0 is the answer without
// a sketch or a hook.
int32_t PlotValueDialog::Completion(Sketch* sketch, void* context) {
  auto* dialog = static_cast<PlotValueDialog*>(context);
  if (sketch == nullptr || dialog->hooks_.fieldsChanged == nullptr) return 0;
  return dialog->hooks_.fieldsChanged(*sketch, dialog->record_);
}

bool PlotValueDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (read) {
    record_->path = path_->Object();
    record_->valueObject = value_->Object();
    double value = 0.0;
    // The typed text counts only while no object supplies the value. With an object chosen, the
    // record's earlier number is left untouched.
    if (record_->valueObject == kNoObject) {
      // Text that is not a number gives no value to plot.
      record_->value = value_->TypedValue(&value) ? value : NAN;
    }
    return true;
  }
  value_->SetTypedValue(record_->value);
  value_->SetObject(record_->valueObject);
  path_->SetObject(record_->path);
  // The range text is built from the record alone, so it shows the record's state and path,
  // whatever the fields contain.
  range_->SetContent(BuildRangeText());
  return true;
}

// Fills three places in the range templates: 0 the lower bound, 1 the upper bound, 2 the path's
// name. A range open above takes infinity as its upper bound, and rangeMax is then ignored. A
// range state other than the three handled gives null, and so no text.
TextNode* PlotValueDialog::BuildRangeText() const {
  const double bounds[2] = {record_->rangeMin, record_->rangeOpenAbove != 0
                                                   ? std::numeric_limits<double>::infinity()
                                                   : record_->rangeMax};
  // The bounds are captured by reference, which holds because both templates that use this
  // callback are parsed before the function returns.
  auto keys = [this, &bounds](int32_t digit) -> TextNode* {
    if (digit == 0 || digit == 1) return BoundNode(sketch_, bounds[digit]);
    GObj* path = sketch_ != nullptr ? sketch_->At(record_->path) : nullptr;
    if (digit == 2 && path != nullptr) {
      return TextNodeSvc().BuildNameText(*sketch_, path, nullptr, 3, 0);
    }
    return nullptr;
  };
  switch (record_->rangeState) {
    case kPlotRangeInside:
      return PlotDialogText(sketch_, kTextInRange, keys);
    case kPlotRangeOutside:
      return PlotDialogText(sketch_, kTextOutOfRange, keys);
    case kPlotRangeUnavailable:
      // No callback is passed here, as no bounds are to be named when the range is unavailable.
      return PlotDialogText(sketch_, kTextUnavailable);
    default:
      return nullptr;
  }
}

void PlotValueDialog::UpdateControls() {
  // The dialog does not judge the value itself: plotState in the record decides, and without a
  // record Plot stays disabled.
  plot_->setEnabled(record_ != nullptr && record_->plotState == kPlotButtonEnabled);
  fit_.Fit(this);
}

// There is no test of the focus here, unlike in the point dialog. The hooks decide from the object
// and the record alone which of the two fields a pick is meant for.
DialogPickAction PlotValueDialog::PickActionFor(GObj* object) {
  if (object == nullptr || sketch_ == nullptr || hooks_.pickTest == nullptr ||
      hooks_.pickAccept == nullptr || !hooks_.pickTest(object, *record_)) {
    return {};
  }
  return [this, object](void*) -> int32_t {
    const int32_t filled = hooks_.pickAccept(*sketch_, object, record_);
    if (filled == 0) return 0;
    // pickAccept answers with the number of the filled field plus one, leaving 0 free for a pick
    // that was not taken. After the value, the path is next. After the path, the value is next
    // only if neither its field nor the record has one yet.
    if (filled == kPlotValueField + 1) {
      path_->setFocus();
    } else if (value_->HasContent() || record_->valueObject != kNoObject) {
      plot_->setFocus();
    } else {
      value_->setFocus();
    }
    // The hook has changed only the record, so the fields and the range text are brought up to
    // date from it here.
    ExchangeData(false);
    UpdateControls();
    return 1;
  };
}

DialogPositionSlot& PlotValueDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

// The parametric curve.

PlotCurveDialog::PlotCurveDialog(Sketch* sketch, PlotCurveRecord* record, QWidget* parent)
    : VelDialog(sketch, nullptr, this, true, parent), sketch_(sketch), record_(record) {
  SetTitle(QStringLiteral("绘制曲线"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  // The heading is part of the measured row. Its text differs between the two coordinate systems,
  // and the dialog's width follows it.
  heading_ = TextButton(kIdHeading, this);
  row->addWidget(heading_);
  row->addWidget(new QLabel(QStringLiteral("＝  ("), this));
  for (int32_t i = 0; i < 2; ++i) {
    functions_[i] = new ValueOrObjectField(sketch_, false, kObjectFieldLabel, this);
    SetControlId(functions_[i]->Edit(), i == 0 ? kIdFirstField : kIdSecondField);
    // An edit only refreshes the controls. The record receives the two functions later, when
    // ExchangeFields reads them.
    connect(functions_[i], &ValueOrObjectField::Edited, this, &PlotCurveDialog::UpdateControls);
    row->addWidget(functions_[i]);
    row->addWidget(new QLabel(i == 0 ? QStringLiteral("，") : QStringLiteral(")"), this));
  }
  layout->addLayout(row);
  auto* domain = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("定义域(&D)"), this);
  domain->addWidget(label);
  for (int32_t i = 0; i < 2; ++i) {
    domain_[i] = new QLineEdit(this);
    SetControlId(domain_[i], i == 0 ? kIdDomainMin : kIdDomainMax);
    domain->addWidget(domain_[i]);
    if (i == 0) {
      domainText_ = TextButton(kIdDomainText, this);
      // Filled once, while the dialog is built: the variable's name depends on neither the mode
      // nor the chosen functions.
      domainText_->SetContent(BuildDomainText());
      domain->addWidget(domainText_);
    }
  }
  label->setBuddy(domain_[0]);
  layout->addLayout(domain);
  auto* system = new QGroupBox(QStringLiteral("坐标系"), this);
  auto* modes = new QHBoxLayout(system);
  rectangular_ = new QRadioButton(QStringLiteral("直角坐标系(&R)"), system);
  polar_ = new QRadioButton(QStringLiteral("极坐标系(&P)"), system);
  SetControlId(rectangular_, kIdRectangular);
  SetControlId(polar_, kIdPolar);
  modes->addWidget(rectangular_);
  modes->addWidget(polar_);
  for (QRadioButton* mode : {rectangular_, polar_}) {
    connect(mode, &QRadioButton::clicked, this, [this] {
      // The mode is stored at the click, without waiting for an exchange, because UpdateControls
      // picks the heading by the record's mode.
      record_->polar = polar_->isChecked() ? 1 : 0;
      UpdateControls();
    });
  }
  layout->addWidget(system);
  auto* buttons = new QHBoxLayout;
  plot_ = Button(QStringLiteral("绘制(&T)"), kControlIdOk, this);
  auto* cancel = Button(QStringLiteral("取消(&C)"), kControlIdCancel, this);
  plot_->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(plot_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(plot_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  SetHelpTopic(kPlotCurveHelpTopic);
  SetNonCommittingControls(std::vector<QWidget*>{cancel, HelpButton(this, buttons)});
  adjustSize();
  fit_.Measure(this, RowWidgets(row));
}

// The ends of the domain are shown with ten significant digits: 6.283185307179586 appears as
// 6.283185307. Reading parses the text of both ends whether or not it was changed.
bool PlotCurveDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (read) {
    record_->first = functions_[0]->Object();
    record_->second = functions_[1]->Object();
    record_->polar = polar_->isChecked() ? 1 : 0;
    double* ends[2] = {&record_->domainMin, &record_->domainMax};
    for (int32_t i = 0; i < 2; ++i) {
      const std::u16string text = domain_[i]->text().toStdU16String();
      double value = 0.0;
      // An end that is not a number leaves no domain to plot over.
      *ends[i] = ParseNumberText(text.c_str(), &value, nullptr) != 0 ? value : NAN;
    }
    return true;
  }
  functions_[0]->SetObject(record_->first);
  functions_[1]->SetObject(record_->second);
  rectangular_->setChecked(record_->polar == 0);
  polar_->setChecked(record_->polar != 0);
  domain_[0]->setText(QString::number(record_->domainMin, 'g', kShownDigits));
  domain_[1]->setText(QString::number(record_->domainMax, 'g', kShownDigits));
  return true;
}

void PlotCurveDialog::UpdateControls() {
  heading_->SetContent(
      PlotDialogText(sketch_, record_->polar != 0 ? kTextHeadingPolar : kTextHeadingRectangular));
  // Both functions must be chosen before plotting. They are asked of the fields themselves, since
  // the record may still hold the earlier ones. The domain has no part in this test.
  plot_->setEnabled(functions_[0]->Object() != kNoObject && functions_[1]->Object() != kNoObject);
  fit_.Fit(this);
}

// Only place 1 is filled, with the variable's name, in italics if the sketch prefers that. Null
// for another digit, or when no run can be made, is turned into an empty row by PlotTextKey.
TextNode* PlotCurveDialog::BuildDomainText() const {
  return PlotDialogText(sketch_, kTextDomain, [this](int32_t digit) -> TextNode* {
    if (digit != 1) return nullptr;
    const std::u16string name = DialogString(kTextVariable);
    TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, nullptr, 0);
    if (run == nullptr) return nullptr;
    TextNodeSvc().SetRunText(run, name.data(), static_cast<int32_t>(name.size()));
    return TextNodeSvc().ItalicizeIfPreferred(sketch_, run);
  });
}

DialogPickAction PlotCurveDialog::PickActionFor(GObj* object) {
  QWidget* focus = focusWidget();
  // A pick goes to the function field that last had the focus, and to none if the focus is
  // elsewhere. Only functions are taken, and not the one already in that field; the same function
  // may still be chosen for the other field.
  const int32_t field = functions_[0]->Holds(focus) ? 0 : functions_[1]->Holds(focus) ? 1 : -1;
  if (object == nullptr || field < 0 || GenusIsA(object->genus, Genus::Function) == 0 ||
      functions_[field]->Object() == object->self) {
    return {};
  }
  return [this, object, field](void*) -> int32_t {
    functions_[field]->SetObject(object->self);
    // 1 - field is the other one of the two. It is next in turn only while it is empty.
    ValueOrObjectField* other = functions_[1 - field];
    if (other->Object() != kNoObject) {
      plot_->setFocus();
    } else {
      other->setFocus();
    }
    UpdateControls();
    return 0;
  };
}

DialogPositionSlot& PlotCurveDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

int32_t RunPlotPointDialog(Sketch& sketch, PlotPointRecord* record,
                           const PlotPointDialogHooks& hooks) {
  PlotPointDialog dialog(&sketch, record, hooks);
  return dialog.RunModal();
}

int32_t RunPlotValueDialog(Sketch& sketch, PlotValueRecord* record,
                           const PlotValueDialogHooks& hooks) {
  PlotValueDialog dialog(&sketch, record, hooks);
  return dialog.RunModal();
}

// Plot Table Data.

PlotDataDialog::PlotDataDialog(Sketch* sketch, PlotDataRecord* record, QWidget* parent)
    : VelDialog(sketch, nullptr, nullptr, false, parent), sketch_(sketch), record_(record) {
  setWindowTitle(QStringLiteral("绘制表中数据"));
  SetTitle(windowTitle());
  SetHelpTopic(kPlotDataHelpTopic);
  if (record_ != nullptr) {
    // The plain texts are made once and kept in the record's column order, so an index into
    // headers_ is also an index into the record's headers.
    for (TextNode* header : record_->headers) headers_.push_back(PlainHeader(header));
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("从表中绘制点："), this));
  sample_ = TextButton(kIdSample, this);
  layout->addWidget(sample_);
  auto* columns = new QHBoxLayout;
  columns->addWidget(new QLabel(QStringLiteral("选择列："), this));
  for (int32_t i = 0; i < 2; ++i) {
    axes_[i] = new MenuButton(this);
    SetControlId(axes_[i], i == 0 ? kIdXColumn : kIdYColumn);
    axes_[i]->setAutoDefault(false);
    axes_[i]->SetFirstItemId(kColumnItemBase);
    connect(axes_[i], &MenuButton::commandSent, this,
            [this, i](int32_t id) { ChooseColumn(i, id - kColumnItemBase + 1); });
    columns->addWidget(axes_[i]);
  }
  layout->addLayout(columns);
  auto* system = new QGroupBox(QStringLiteral("坐标系："), this);
  auto* modes = new QHBoxLayout(system);
  rectangular_ = new QRadioButton(QStringLiteral("直角坐标系(&T)"), system);
  polar_ = new QRadioButton(QStringLiteral("极坐标系(&P)"), system);
  SetControlId(rectangular_, kIdDataRectangular);
  SetControlId(polar_, kIdDataPolar);
  modes->addWidget(rectangular_);
  modes->addWidget(polar_);
  for (QRadioButton* mode : {rectangular_, polar_}) {
    connect(mode, &QRadioButton::clicked, this, [this] {
      if (record_ != nullptr) record_->polar = polar_->isChecked() ? 1 : 0;
      UpdateControls();
    });
  }
  layout->addWidget(system);
  auto* buttons = new QHBoxLayout;
  auto* help = Button(QStringLiteral("帮助(&H)"), kControlIdHelp, this);
  plot_ = Button(QStringLiteral("绘制(&P)"), kControlIdOk, this);
  auto* cancel = Button(QStringLiteral("取消(&C)"), kControlIdCancel, this);
  plot_->setDefault(true);
  buttons->addWidget(help);
  buttons->addStretch(1);
  buttons->addWidget(plot_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  connect(plot_, &QPushButton::clicked, this, &VelDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &VelDialog::reject);
  SetNonCommittingControls(std::vector<QWidget*>{cancel, help});
  // Called before the size is taken, because it fills in the axis letters, the menus and the
  // sample point, whose widths count. Without a record these all stay empty.
  ExchangeFields(false);
  adjustSize();
}

// Stores the column in the record at once and redraws the sample from it. Columns count from 1,
// and entry 0 of the record's lists is never offered. A refused column leaves the earlier choice
// standing.
void PlotDataDialog::ChooseColumn(int32_t axis, int32_t column) {
  if (record_ == nullptr || axis < 0 || axis > 1) return;
  // Only columns that hold numbers can be chosen.
  if (column < 1 || column >= static_cast<int32_t>(record_->numeric.size()) ||
      record_->numeric[static_cast<size_t>(column)] == 0) {
    return;
  }
  (axis == 0 ? record_->xColumn : record_->yColumn) = column;
  UpdateControls();
}

bool PlotDataDialog::ExchangeFields(bool read) {
  if (record_ == nullptr) return true;
  if (read) {
    // Only the mode is read here; the columns were already stored by ChooseColumn.
    record_->polar = polar_->isChecked() ? 1 : 0;
    return true;
  }
  rectangular_->setChecked(record_->polar == 0);
  polar_->setChecked(record_->polar != 0);
  UpdateControls();
  return true;
}

// Rebuilds everything that depends on the mode or the columns. In polar mode the first column is r
// and the second is theta, in rectangular mode x and y, so changing the mode gives the same two
// columns new letters and leaves the choice itself alone.
void PlotDataDialog::UpdateControls() {
  if (record_ == nullptr) return;
  const bool polar = record_->polar != 0;
  const bool italic = sketch_ != nullptr && sketch_->defaults.italicLabels != 0;
  const QString letters[2] = {polar ? FunctionWord(kWordR, "r") : FunctionWord(kWordX, "x"),
                              polar ? FunctionWord(kWordTheta, "θ") : FunctionWord(kWordY, "y")};
  const int32_t chosen[2] = {record_->xColumn, record_->yColumn};
  QStringList items;
  QList<bool> enabled;
  // Starts at 1 to skip entry 0. A column without a header still gets an item, a single blank,
  // because leaving it out would shift the items after it against their column numbers. A column
  // beyond the end of the numeric list is shown but disabled.
  for (qsizetype column = 1; column < headers_.size(); ++column) {
    items.push_back(headers_[column].isEmpty() ? QStringLiteral(" ") : headers_[column]);
    enabled.push_back(static_cast<size_t>(column) < record_->numeric.size() &&
                      record_->numeric[static_cast<size_t>(column)] != 0);
  }
  for (int32_t i = 0; i < 2; ++i) {
    QFont font = axes_[i]->font();
    font.setItalic(italic);
    axes_[i]->setFont(font);
    axes_[i]->setText(letters[i]);
    axes_[i]->SetItems(items);
    // Items count from 0 and columns from 1: column 3 is item 2. A column of 0 gives -1, which is
    // no item's index.
    axes_[i]->SetItemStates(enabled, chosen[i] - 1);
  }
  sample_->SetContent(
      PlotTemplateText(sketch_, kSampleTemplate, [this](int32_t digit) -> TextNode* {
        // Place 1 is the first chosen column and place 2 the second. Any other digit gives column
        // 0, which is refused below together with columns past the end of the headers.
        const int32_t column = digit == 1 ? record_->xColumn : digit == 2 ? record_->yColumn : 0;
        if (column < 1 || static_cast<size_t>(column) >= record_->headers.size()) return nullptr;
        TextNode* header = record_->headers[static_cast<size_t>(column)];
        // The template gets a copy, because the record's own header is needed again the next time
        // the sample is built.
        return header != nullptr ? TextNodeSvc().CloneTextNode(header) : nullptr;
      }));
}

DialogPositionSlot& PlotDataDialog::PositionSlot() {
  static DialogPositionSlot slot;
  return slot;
}

// The record is used by pointer throughout the modal run, so it must stay alive until this
// returns.
int32_t RunPlotDataDialog(Sketch& sketch, PlotDataRecord* record) {
  PlotDataDialog dialog(&sketch, record);
  return dialog.RunModal();
}

int32_t RunPlotCurveDialog(Sketch& sketch, PlotCurveRecord* record) {
  PlotCurveDialog dialog(&sketch, record);
  return dialog.RunModal();
}

}  // namespace vel
