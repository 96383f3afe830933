// Axes with the real text library: the ten tick-label templates read, the
// labels they make show the texts of their numbers, laid out with real
// fonts, and a new axis keeps its name "x" or "y".
#include <gtest/gtest.h>

#include <string>

#include "constructions/axis.h"
#include "constructions/axis_labels.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "text/install.h"
#include "text/labels.h"
#include "value_test_support.h"

namespace vel {
namespace {

class AxisTextTest : public testing::ValueFixture {
 protected:
  AxisTextTest() : ValueFixture(fakes::FakeServices::kLeaveText) {}
  void SetUp() override {
    ValueFixture::SetUp();
    InstallTextLibrary(ProgramModules());
  }
  GObj* NewAxis(bool horizontal, double unit) {
    AxisSettings axisSettings{horizontal ? 1 : 0, 0};
    GObj* unitPoint = horizontal ? Pt(100 + unit, 300) : Pt(100, 300 - unit);
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis),
                                         Block({Pt(100, 300), unitPoint}), 0, &axisSettings, 0,
                                         true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  static std::string Plain(TextNode* node) {
    char16_t buffer[128];
    const int32_t n = TextNodeSvc().WritePlainText(node, buffer, 128);
    std::u16string s(buffer, static_cast<size_t>(n));
    std::string out;
    for (char16_t c : s) {
      if (c == u'π') {
        out += "pi";
      } else if (c == u'×') {
        out += "x";
      } else if (c == u'−') {
        out += "-";
      } else {
        out += static_cast<char>(c < 128 ? c : '?');
      }
    }
    return out;
  }
};

TEST_F(AxisTextTest, TemplatesReadAndLabelsShowTheirNumbers) {
  GObj* x = NewAxis(true, 40);
  ASSERT_TRUE(axis::EnsureLabelTemplates(x));
  for (const TickLabelTemplate& t : AsAxis(x)->labelTemplates) {
    EXPECT_NE(t.text, nullptr);
    EXPECT_NE(t.number, nullptr);
  }
  EXPECT_EQ(Plain(axis::BuildTickLabel(nullptr, x, 25, false)), "5");
  const std::string negative = Plain(axis::BuildTickLabel(nullptr, x, -25, false));
  EXPECT_EQ(negative.back(), '5');
  EXPECT_EQ(negative.size(), 2u) << negative;

  bool centred = false;
  // Pi over 3 at 100 px per unit: labels every 12 minor steps of pi / 36.
  GObj* y = NewAxis(false, 100);
  axis::SetTrigScale(*sketch, 1, y);
  const std::string third = Plain(axis::BuildTickLabel(&centred, y, 12, false));
  EXPECT_TRUE(centred);
  EXPECT_NE(third.find("pi"), std::string::npos) << third;
  EXPECT_NE(third.find('3'), std::string::npos) << third;
  EXPECT_EQ(third.find('1'), std::string::npos) << third;  // no numerator 1
}

TEST_F(AxisTextTest, LabelsAreMeasuredWithAscentAndDescent) {
  GObj* x = NewAxis(true, 40);
  EXPECT_GT(AsAxis(x)->labelExtentWidth, 0);
  EXPECT_GT(AsAxis(x)->labelExtentHeight, 0);
  const TickLabelCacheEntry* e = axis::CachedTickLabel(*sketch, x, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_GT(e->width, 0);
  EXPECT_GT(e->ascent, 0);
  EXPECT_GE(e->descent, 0);
  TextNode* node = axis::BuildTickLabel(nullptr, x, 25, false);
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(TextNodeSvc().LayoutTextNode(node, AsAxis(x)->labelStyle, &width, &height));
  EXPECT_EQ(width, e->width);
  EXPECT_EQ(height, e->ascent + e->descent);
  // A label is narrower than the widest sample the margins allow for.
  EXPECT_LE(e->width, AsAxis(x)->labelExtentWidth);
}

TEST_F(AxisTextTest, NewAxesKeepTheirNames) {
  GObj* x = NewAxis(true, 40);
  GObj* y = NewAxis(false, 40);
  EXPECT_EQ(x->label.level, kLabelUser);
  EXPECT_EQ(LabelTextOf(x), u"x");
  EXPECT_EQ(LabelTextOf(y), u"y");
  // Other objects still get their automatic placeholder.
  EXPECT_LT(Build(ConstraintRow::Segment, {Pt(1, 2), Pt(3, 4)})->label.level, kLabelUser);
}

}  // namespace
}  // namespace vel
