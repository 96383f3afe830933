/*
 * Builds the page for a measured or computed value and the page for a function. The value page
 * offers precision, the choice of label and, for a parameter, its value with the unit beside it;
 * the function page offers smoothing and the "y=" form. Both leave the transfer between controls
 * and block to the base class's ExchangeFields and wrap it: one to translate the display mode and
 * renew its captions, the other to keep its slider quiet while it is filled. User choices are
 * stored at once through DataExchange(true) where a signal is connected to it.
 */
#include "dialogs/sheets/value_function_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/function_page_row.h"
#include "properties/value_page_row.h"
#include "values/calculation.h"

namespace vel {
namespace {

// The position is the number of decimals: index 0 is whole units and index 2 hundredths. The combo
// is filled in this order, so reordering the names would change what an index means.
constexpr const char16_t* kPrecisionNames[] = {u"单位",     u"十分之一", u"百分之一",
                                               u"千分之一", u"万分之一", u"十万分之一"};

// Falls back to the built-in wording when nothing was loaded. The count is capped at 127, so a
// reported 200 does not read past the buffer.
QString ListText(StringList list, int32_t entry, const char16_t* builtIn) {
  char16_t buffer[128] = {};
  const int32_t n = CommandSvc().LoadListString(list, entry, buffer, 128);
  return n > 0 ? QString::fromUtf16(buffer, std::min(n, 127)) : QString::fromUtf16(builtIn);
}

// The caption of the first name button: a calculation's own name is its
// computation.
QString OriginCaption(const GObj* obj) {
  // All three tests must hold. A parameter is ruled out explicitly, so it gets the plain "原标签"
  // caption whatever its class.
  const bool computed = GenusIsA(obj->genus, Genus::Value) != 0 && !IsParameterObject(obj) &&
                        ClassOf(obj) == ObjectClass::Calculation;
  return computed ? ListText(StringList::DialogText, 39, u"原计算(&O)")
                  : ListText(StringList::DialogText, 38, u"原标签(&O)");
}

// The unit beside a parameter's value, by its unit kind and the sketch's
// units.
QString UnitCaption(const Sketch& sketch, int32_t unitKind) {
  // Kind 1 is an angle and kind 2 a length. Any other kind has no unit and gives an empty caption.
  if (unitKind == 1) {
    return sketch.defaults.angleUnit != 0 ? ListText(StringList::ValueWord, 8, u"度")
                                          : ListText(StringList::ValueWord, 7, u"弧度");
  }
  if (unitKind == 2) {
    // The default branch takes every unit other than 0 and 1 as inches.
    switch (sketch.defaults.lengthUnit) {
      case 0:
        return ListText(StringList::ValueWord, 4, u"像素");
      case 1:
        return ListText(StringList::ValueWord, 5, u"厘米");
      default:
        return ListText(StringList::ValueWord, 6, u"英寸");
    }
  }
  return {};
}

// The constructor leaves the first radio button and the unit label without text, because both
// depend on the object; ExchangeFields writes them at each fill.
class ValuePage : public ObjectPropertyPage {
 public:
  ValuePage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("数值"), run, kind, block, kValuePageGroupId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* precision = new QComboBox(this);
    for (const char16_t* name : kPrecisionNames) precision->addItem(QString::fromUtf16(name));
    SetControlId(precision, kValuePagePrecisionId);
    auto* precisionCaption = new QLabel(QStringLiteral("精确度(&P)："), this);
    precisionCaption->setBuddy(precision);
    form->addRow(precisionCaption, precision);
    layout->addLayout(form);
    auto* names = new QGroupBox(QStringLiteral("标签"), this);
    auto* namesLayout = new QVBoxLayout(names);
    // Together with the two below, this is the button order that DisplayModeButton and
    // DisplayModeOfButton have to agree with.
    original_ = new QRadioButton(names);
    SetControlId(original_, kValuePageOriginalId);
    auto* none = new QRadioButton(QStringLiteral("无标签(&N)"), names);
    SetControlId(none, kValuePageNoLabelId);
    auto* current = new QRadioButton(QStringLiteral("当前标签(&C)"), names);
    SetControlId(current, kValuePageCurrentId);
    for (QRadioButton* b : {original_, none, current}) {
      namesLayout->addWidget(b);
      // The choice previews with the Label page's text.
      connect(b, &QRadioButton::clicked, this, [this] { DataExchange(true); });
    }
    layout->addWidget(names);
    parameter_ = new QGroupBox(QStringLiteral("参数"), this);
    // The base class was given this id as the sizing control, so the group keeps it even when it
    // is hidden for values that are not parameters.
    SetControlId(parameter_, kValuePageGroupId);
    auto* parameterLayout = new QHBoxLayout(parameter_);
    auto* valueCaption = new QLabel(QStringLiteral("数值(&V)："), parameter_);
    auto* value = new SmartEdit(parameter_);
    SetControlId(value, kValuePageParameterId);
    valueCaption->setBuddy(value);
    unit_ = new QLabel(parameter_);
    SetControlId(unit_, kValuePageUnitId);
    auto* editBox = new QCheckBox(QStringLiteral("显示编辑框"), parameter_);
    SetControlId(editBox, kValuePageEditBoxId);
    parameterLayout->addWidget(valueCaption);
    parameterLayout->addWidget(value, 1);
    parameterLayout->addWidget(unit_);
    parameterLayout->addWidget(editBox);
    layout->addWidget(parameter_);
    layout->addStretch(1);
  }

  bool ExchangeFields(bool read) override {
    // Three buttons stand for modes 0, 1 and 3; mode 2 waits past them.
    int32_t& choice = block_[kValueFieldDisplay].value.i;
    // The block stores a display mode, but the radio buttons work with a button number. The field
    // is switched to the button number just for the base call, in both directions, since choice is
    // a reference into the block.
    choice = DisplayModeButton(choice);
    const bool ok = PropertyPage::ExchangeFields(read);
    // Switched back before anything else happens, and also when the exchange failed. Leaving early
    // between the two conversions would leave a button number in the block where other code
    // expects a mode.
    choice = DisplayModeOfButton(choice);
    if (!read) {
      GObj* obj = Run().Object();
      // Renewed at each fill, so the caption and the state below always suit the object the run
      // holds now.
      original_->setText(OriginCaption(obj));
      // A parameter cannot choose the first button, though the button stays visible.
      original_->setEnabled(!IsParameterObject(obj));
      // The shown flag of the value field decides for the whole group, including the unit and the
      // edit box option.
      const bool parameter = (block_[kValueFieldParameter].flags & kFieldShown) != 0;
      parameter_->setVisible(parameter);
      unit_->setText(UnitCaption(Run().RunSketch(), block_[kValueFieldUnitKind].value.i));
    }
    return ok;
  }

 private:
  DialogField* block_;
  QRadioButton* original_ = nullptr;
  QGroupBox* parameter_ = nullptr;
  QLabel* unit_ = nullptr;
};

// The slider stores each change as it happens, so the page has to tell the user's moves from those
// made while it is being filled; writing_ marks the latter.
class FunctionPage : public ObjectPropertyPage {
 public:
  FunctionPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("函数"), run, kind, block, 1719) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("平滑度："), this);
    auto* smoothing = new QSlider(Qt::Horizontal, this);
    smoothing->setRange(0, kMaxSmoothing);
    smoothing->setTickPosition(QSlider::TicksBelow);
    smoothing->setTickInterval(1);
    // Qt's default page step is 10. With 1, a click beside the handle or a Page key moves a single
    // level, like an arrow key.
    smoothing->setPageStep(1);
    SetControlId(smoothing, kFunctionPageSmoothingId);
    caption->setBuddy(smoothing);
    row->addWidget(caption);
    row->addWidget(smoothing, 1);
    layout->addLayout(row);
    auto* yEquals = new QCheckBox(QStringLiteral("应用符号 \u201cy=\u201d"), this);
    SetControlId(yEquals, kFunctionPageYEqualsId);
    layout->addWidget(yEquals);
    layout->addStretch(1);
    // Each step of the bar shows at once in the plot.
    connect(smoothing, &QSlider::valueChanged, this, [this] {
      if (!writing_) DataExchange(true);
    });
  }

  bool ExchangeFields(bool read) override {
    // True only while the block fills the controls. Then the slider's valueChanged is ignored;
    // otherwise it would store the page before the remaining controls are set. A move by the user
    // finds it false and goes on to DataExchange(true).
    writing_ = !read;
    const bool ok = PropertyPage::ExchangeFields(read);
    writing_ = false;
    return ok;
  }

 private:
  bool writing_ = false;
};

}  // namespace

// Both factories match PropertyPageFactory, and each makes a new page on every call and never
// answers null.
PropertyPage* MakeValuePage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new ValuePage(run, kind, block);
}

PropertyPage* MakeFunctionPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new FunctionPage(run, kind, block);
}

}  // namespace vel
