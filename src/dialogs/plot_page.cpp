/*
 * Supplies the plot page, whose single control is a list of distortion levels. The level names
 * come from the application's string list, with built-in names to fall back on. The factory looks
 * at the distortion field's flags first and builds a page only if that field is shown.
 */
#include "dialogs/plot_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "constructions/transformed_picture.h"
#include "dialogs/control_id.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "properties/plot_page_row.h"

namespace vel {
namespace {

// The four level names (StringList::DialogText, items 103 to 106).
constexpr int32_t kFirstLevelItem = 103;
constexpr const char16_t* kLevelNames[kToleranceLevels] = {u"无", u"一些", u"多数", u"全部"};

// Loads one list item, or gives the built-in text when the list returns no characters. The length
// is capped at 127, one less than the buffer, whatever count comes back.
QString LevelListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[128];
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, 128);
  const std::u16string text =
      n > 0 ? std::u16string(buffer, static_cast<size_t>(std::min(n, 127))) : builtIn;
  return QString::fromStdU16String(text);
}

class PlotPage : public ObjectPropertyPage {
 public:
  PlotPage(PropertiesRun& run, int32_t kind, DialogField* block)
      : ObjectPropertyPage(QStringLiteral("绘图"), run, kind, block, 0) {
    auto* levels = new QComboBox(this);
    levels->setObjectName(QStringLiteral("DistortionLevels"));
    for (int32_t i = 0; i < kToleranceLevels; ++i) {
      // Entry i takes item 103 + i and built-in name i, so both sources must keep the same order:
      // entry 2 is item 105, or else "多数".
      levels->addItem(LevelListText(StringList::DialogText, kFirstLevelItem + i, kLevelNames[i]));
    }
    SetControlId(levels, kPlotPageDistortionId);
    auto* label = new QLabel(QStringLiteral("允许失真度(&A)："), this);
    label->setBuddy(levels);
    auto* form = new QFormLayout;
    form->addRow(label, levels);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
  }
};

}  // namespace

// The result may be null, so the caller has to test it before adding the page.
PropertyPage* MakePlotPage(PropertiesRun& run, int32_t kind, DialogField* block) {
  // Only the distortion field is built: without it there is nothing to show.
  if ((block[kPlotFieldDistortion].flags & kFieldShown) == 0) return nullptr;
  return new PlotPage(run, kind, block);
}

}  // namespace vel
