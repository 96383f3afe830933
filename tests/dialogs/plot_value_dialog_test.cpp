// The range line under Plot Point at Value's fields: the path's bounds with
// their decimals, infinity for a path bounded below only, the texts for a
// value outside the range and for one that is not available.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/graph/plot_dialogs.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "text/install.h"
#include "text/text_template.h"

namespace vel::testing {
namespace {

// The dialog texts the range line is built from.
class RangeTexts : public CommandServices {
 public:
  RangeTexts() = default;
  RangeTexts(const RangeTexts&) = delete;
  RangeTexts& operator=(const RangeTexts&) = delete;
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    std::u16string text;
    if (list == StringList::DialogText) {
      switch (item) {
        case 124:
          text = u"<H<T'范围： ['><%0><T' .. '><%1><T']'>>";
          break;
        case 125:
          text = u"<H<T'该值不在'><%2><T' ['><%0><T' .. '><%1><T']的范围内。'>>";
          break;
        case 126:
          text = u"<T'（目前数值不可用）'>";
          break;
        case 128:
          text = u"<T'∞'>";
          break;
        default:
          break;
      }
    }
    const int32_t n = std::min(static_cast<int32_t>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n;
  }

 private:
  fakes::ScopedService<CommandServices> inPlace_{this};
};

QString RangeShown(const PlotValueDialog& dialog) {
  const TextNode* content = dialog.RangeText()->Content();
  if (content == nullptr) return {};
  return QString::fromStdString(WritePlainTextUtf8(const_cast<TextNode*>(content)));
}

TEST(PlotValueRange, BoundsDecimalsInfinityAndTheOtherTexts) {
  InstallTextLibrary(ProgramModules());
  RangeTexts texts;
  struct Case {
    int32_t state;
    double min;
    double max;
    int32_t openAbove;
    QString shown;
  };
  const Case cases[] = {
      // One decimal; 0 too.
      {kPlotRangeInside, 0.0, 1.0, 0, QStringLiteral("范围： [0.0 .. 1.0]")},
      // None above 1000, one more per power of ten below 1.
      {kPlotRangeInside, 0.004, 2500.0, 0, QStringLiteral("范围： [0.0040 .. 2500]")},
      {kPlotRangeInside, -0.5, 12.26, 0, QStringLiteral("范围： [–0.50 .. 12.3]")},
      // Bounded below only.
      {kPlotRangeInside, 0.0, 0.0, 1, QStringLiteral("范围： [0.0 .. ∞]")},
      {kPlotRangeOutside, 0.0, 1.0, 0, QStringLiteral("该值不在 [0.0 .. 1.0]的范围内。")},
      {kPlotRangeUnavailable, 0.0, 1.0, 0, QStringLiteral("（目前数值不可用）")},
      // No range to tell.
      {kPlotRangeNone, 0.0, 1.0, 0, QString()},
  };
  for (const Case& c : cases) {
    PlotValueRecord record;
    record.rangeState = c.state;
    record.rangeMin = c.min;
    record.rangeMax = c.max;
    record.rangeOpenAbove = c.openAbove;
    PlotValueDialog dialog(nullptr, &record, PlotValueDialogHooks{});
    dialog.ExchangeData(false);
    EXPECT_EQ(RangeShown(dialog), c.shown) << c.shown.toStdString();
  }
}

}  // namespace
}  // namespace vel::testing
