/*
 * Builds the page that edits how a plot is sampled and drawn. The constructor makes the controls
 * once, gives those that take part in the exchange their control ids, and shows or hides the
 * groups by the flags of the block's fields. Values then pass between controls and block in the
 * base class's ExchangeFields, which the page extends to touch up the controls after they are
 * filled. The sketch and object come from the run, and their captions and variable text are built
 * with the page. The block is borrowed, so it has to stay alive as long as the page.
 */
#include "dialogs/sheets/plot_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "constructions/locus.h"
#include "constructions/transformed_picture.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"
#include "properties/plot_page_row.h"
#include "text/text_builders.h"

namespace vel {
namespace {

// The four level names (StringList::DialogText, items 103 to 106).
constexpr int32_t kFirstLevelItem = 103;
// The position is the level: entry i is the fallback for list item 103 + i, so index 2 reads item
// 105 or else shows "多数". Both orders have to stay the same.
constexpr const char16_t* kLevelNames[kToleranceLevels] = {u"无", u"一些", u"多数", u"全部"};
// The templates of the domain's variable (StringList::DialogText).
constexpr int32_t kFunctionPlotVariable = 34;
constexpr int32_t kVariable = 35;
// What the sample count's field takes.
constexpr char16_t kSampleCharacters[] = u"01234567890+-*";

// Also serves ValueWord for the unit names, so the list is a parameter. A count of zero or less
// means no text was loaded and selects the built-in wording.
QString LevelListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[128];
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 128);
  // The count is capped at 127, so a reported length of 200 still copies only characters inside
  // the 128-element buffer.
  const std::u16string text =
      n > 0 ? std::u16string(buffer, static_cast<size_t>(std::min(n, 127))) : builtIn;
  return QString::fromStdU16String(text);
}

QString ValueWord(int32_t entry, const char16_t* builtIn) {
  return LevelListText(StringList::ValueWord, entry, builtIn);
}

// "范围", or with the unit the ends are typed in: "范围（在度 ）".
QString DomainCaption(const Sketch& sketch, const GObj* obj) {
  // The fields of the result are read at once, so obj has to be one that AsLocus turns into a
  // Locus.
  const Locus* l = AsLocus(obj);
  QString unit;
  // The angle flag is tested first and wins if both are set. With neither set the unit stays empty
  // and the plain caption is used.
  if (l->angleDomain != 0) {
    unit = sketch.defaults.angleUnit != 0 ? ValueWord(8, u"度") : ValueWord(7, u"弧度");
  } else if (l->distanceDomain != 0) {
    // Only 0 and 1 are tested; every other length unit reads as inches.
    unit = sketch.defaults.lengthUnit == 0   ? ValueWord(4, u"像素")
           : sketch.defaults.lengthUnit == 1 ? ValueWord(5, u"厘米")
                                             : ValueWord(6, u"英寸");
  }
  return unit.isEmpty() ? QStringLiteral("范围") : QStringLiteral("范围（在%1 ）").arg(unit);
}

// "≤ x ≤" between the two ends, the plot's own variable in the middle
// (a function plot names it through its function).
TextNode* DomainVariableText(Sketch& sketch, GObj* obj) {
  const bool functionPlot = GenusIsA(obj->genus, Genus::FunctionPlot) != 0;
  const std::u16string pattern =
      BuilderString(StringList::DialogText, functionPlot ? kFunctionPlotVariable : kVariable);
  // An empty template gives null instead of being parsed, and the constructor passes that null on
  // to SetContent.
  return pattern.empty() ? nullptr : ParseObjectTemplate(sketch, obj, pattern.c_str(), false, 0);
}

bool Shown(const DialogField& field) {
  return (field.flags & kFieldShown) != 0;
}

class PlotPage : public ObjectPropertyPage {
 public:
  // Template 168 is sized by the "显示为" group and every other template by the domain group, so both
  // groups must keep their ids.
  PlotPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(
            QStringLiteral("绘图"), run, kind, block,
            PlotPageTemplate(block) == 168 ? kPlotPageShowAsId : kPlotPageDomainGroupId),
        block_(block) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    samples_ = new SmartEdit(this, kSampleCharacters);
    SetControlId(samples_, kPlotPageSamplesId);
    auto* samplesCaption = new QLabel(QStringLiteral("采样数量(&N)："), this);
    samplesCaption->setBuddy(samples_);
    form->addRow(samplesCaption, samples_);
    layout->addLayout(form);

    // The caption and the variable between the ends are made for the object the run holds now.
    // ExchangeFields does not renew them, so another object needs a new page.
    domain_ = new QGroupBox(DomainCaption(run.RunSketch(), run.Object()), this);
    SetControlId(domain_, kPlotPageDomainGroupId);
    auto* domainRow = new QHBoxLayout(domain_);
    low_ = new SmartEdit(domain_);
    auto* low = low_;
    SetControlId(low, kPlotPageDomainMinId);
    high_ = new SmartEdit(domain_);
    auto* high = high_;
    SetControlId(high, kPlotPageDomainMaxId);
    domainRow->addWidget(low, 1);
    auto* variable = new FormattedTextButton(false, domain_);
    SetControlId(variable, kPlotPageDomainVariableId);
    variable->SetBackground(domain_->palette().color(QPalette::Window));
    variable->SetContent(DomainVariableText(run.RunSketch(), run.Object()));
    domainRow->addWidget(variable);
    domainRow->addWidget(high, 1);
    layout->addWidget(domain_);
    // The field of the low end decides for the whole group, the high end and the variable
    // included.
    domain_->setVisible(Shown(block[kPlotFieldDomainMin]));

    showAs_ = new QGroupBox(QStringLiteral("显示为"), this);
    SetControlId(showAs_, kPlotPageShowAsId);
    auto* showLayout = new QVBoxLayout(showAs_);
    continuous_ = new QRadioButton(QStringLiteral("连续的(&C)"), showAs_);
    SetControlId(continuous_, kPlotPageContinuousId);
    auto* discrete = new QRadioButton(QStringLiteral("离散的(&D)"), showAs_);
    SetControlId(discrete, kPlotPageDiscreteId);
    arrows_ = new QCheckBox(QStringLiteral("显示箭头和端点(&A)"), showAs_);
    SetControlId(arrows_, kPlotPageArrowsId);
    showLayout->addWidget(continuous_);
    showLayout->addWidget(discrete);
    showLayout->addWidget(arrows_);
    layout->addWidget(showAs_);
    // One shown field of the three is enough, so a plot with a domain keeps this group even when
    // neither other field is shown.
    showAs_->setVisible(Shown(block[kPlotFieldDomainMin]) || Shown(block[kPlotFieldDiscrete]) ||
                        Shown(block[kPlotFieldArrows]));
    // Qt sends clicked only for the user's own clicks, not for setChecked, which is why
    // ExchangeFields calls FollowShowAs as well.
    for (QRadioButton* b : {continuous_, discrete}) {
      connect(b, &QRadioButton::clicked, this, [this] { FollowShowAs(); });
    }

    distortion_ = new QGroupBox(this);
    auto* levelsForm = new QFormLayout(distortion_);
    auto* levels = new QComboBox(distortion_);
    levels->setObjectName(QStringLiteral("DistortionLevels"));
    // Items go in by level, so combo index i stands for level i.
    for (int32_t i = 0; i < kToleranceLevels; ++i) {
      levels->addItem(LevelListText(StringList::DialogText, kFirstLevelItem + i, kLevelNames[i]));
    }
    SetControlId(levels, kPlotPageDistortionId);
    auto* label = new QLabel(QStringLiteral("允许失真度(&A)："), distortion_);
    label->setBuddy(levels);
    levelsForm->addRow(label, levels);
    layout->addWidget(distortion_);
    distortion_->setVisible(Shown(block[kPlotFieldDistortion]));
    layout->addStretch(1);
  }

  // With read false the block fills the controls, and only then is there more to do. The base runs
  // first, because the steps below depend on the state it leaves.
  bool ExchangeFields(bool read) override {
    const bool ok = PropertyPage::ExchangeFields(read);
    if (!read) {
      // A tool's sketch has no numbers of its own to show where they
      // cannot be edited.
      if (Run().InToolSketch()) {
        // Runs after the base exchange, so "n/a" replaces whatever text was filled in. Edits that
        // are enabled keep their number.
        for (QLineEdit* edit : {static_cast<QLineEdit*>(samples_), static_cast<QLineEdit*>(low_),
                                static_cast<QLineEdit*>(high_)}) {
          if (!edit->isEnabled()) edit->setText(QStringLiteral("n/a"));
        }
      }
      FollowShowAs();
    }
    return ok;
  }

 private:
  // Arrows and end points belong to a curve.
  void FollowShowAs() {
    // Two conditions must hold: the block enables the field, and "连续的" is chosen. Choosing "离散的"
    // greys the box but leaves its tick, which is there again when the user switches back.
    const bool offered = (block_[kPlotFieldArrows].flags & kFieldEnabled) != 0;
    arrows_->setEnabled(offered && continuous_->isChecked());
  }

  DialogField* block_;
  SmartEdit* samples_ = nullptr;
  SmartEdit* low_ = nullptr;
  SmartEdit* high_ = nullptr;
  QGroupBox* domain_ = nullptr;
  QGroupBox* showAs_ = nullptr;
  QRadioButton* continuous_ = nullptr;
  QCheckBox* arrows_ = nullptr;
  QGroupBox* distortion_ = nullptr;
};

}  // namespace

// Matches PropertyPageFactory. It makes a page for any block it is given and never answers null.
PropertyPage* MakePlotPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  return new PlotPage(run, kind, block);
}

}  // namespace vel
