// Tick labels of axes: number texts, the label templates they fill, the
// label extent, the cache window, label rectangles and the tick under a
// point, and the default names of new axes.
#include "constructions/axis_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "axis_fixture.h"
#include "constructions/axis.h"
#include "engine/base/constants.h"
#include "engine/base/string_list.h"

namespace vel::testing {
namespace {

std::string Utf8(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

TEST(TickNumberTest, FormatsWithoutTrailingZerosAndSplitsTheExponent) {
  struct Case {
    double magnitude;
    bool scientific;
    int32_t precision;
    const char16_t* mantissa;
    const char16_t* exponent;  // null: none
  };
  const Case cases[] = {
      {12500, true, 3, u"1.25", u"4"},    {12500, false, 3, u"12500", nullptr},
      {100, false, 6, u"100", nullptr},   {0.5, false, 6, u"0.5", nullptr},
      {2, false, 3, u"2", nullptr},       {0.0001234, true, 3, u"1.234", u"-4"},
      {1e-7, true, 6, u"1", u"-7"},       {1e308, true, 3, u"1", u"308"},
      {0.00049, false, 3, u"0", nullptr},  // rounds away: no decimal point left
      {1.0, true, 6, u"1", u"0"},
  };
  for (const Case& c : cases) {
    std::u16string m;
    std::u16string e;
    const bool exponent = axis::FormatTickNumber(c.magnitude, c.scientific, c.precision, &m, &e);
    EXPECT_EQ(exponent, c.exponent != nullptr) << c.magnitude;
    EXPECT_EQ(Utf8(m), Utf8(c.mantissa)) << c.magnitude;
    if (c.exponent != nullptr) {
      EXPECT_EQ(Utf8(e), Utf8(c.exponent)) << c.magnitude;
    }
  }
}

TEST(TickNumberTest, TemplatesByFormAndSign) {
  struct Case {
    double value;
    bool scientific;
    bool pi;
    int32_t index;
    const char16_t* number;
    const char16_t* exponentOrDenominator;
  };
  const Case cases[] = {
      {2.5, false, false, 0, u"2.5", u""},    {-2.5, false, false, 1, u"2.5", u""},
      {12500, true, false, 2, u"1.25", u"4"}, {-12500, true, false, 3, u"1.25", u"4"},
      {2, false, true, 4, u"2", u""},         {1, false, true, 4, u"", u""},  // pi alone
      {-1, false, true, 5, u"", u""},         {12500, true, true, 6, u"1.25", u"4"},
      {-0.0002, true, true, 7, u"2", u"-4"},
  };
  for (const Case& c : cases) {
    const TickLabelParts parts = axis::TickLabelText(c.value, c.scientific, c.pi, 3);
    EXPECT_EQ(parts.templateIndex, c.index) << c.value;
    EXPECT_EQ(Utf8(parts.number), Utf8(c.number)) << c.value;
    EXPECT_EQ(Utf8(parts.exponentOrDenominator), Utf8(c.exponentOrDenominator)) << c.value;
  }
}

TEST(TickNumberTest, PiFractions) {
  int64_t n = 0;
  int64_t d = 0;
  // 36 minor steps make pi.
  const double perPi = kPi * 100;
  const double minor = perPi / 36;
  ASSERT_TRUE(axis::RecognisePiFraction(12, perPi, minor, &n, &d));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d, 3);
  ASSERT_TRUE(axis::RecognisePiFraction(-24, perPi, minor, &n, &d));
  EXPECT_EQ(n, -2);
  EXPECT_EQ(d, 3);
  ASSERT_TRUE(axis::RecognisePiFraction(72, perPi, minor, &n, &d));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(d, 1);
  // 1/73 of pi is too fine, and a step longer than pi counts none.
  EXPECT_FALSE(axis::RecognisePiFraction(1, 73 * minor, minor, &n, &d));
  EXPECT_TRUE(axis::RecognisePiFraction(1, 72 * minor, minor, &n, &d));
  EXPECT_FALSE(axis::RecognisePiFraction(1, perPi, 3 * perPi, &n, &d));
  EXPECT_FALSE(axis::RecognisePiFraction(1, perPi, 0, &n, &d));
  EXPECT_FALSE(axis::RecognisePiFraction(1, 1e300, 1e-300, &n, &d));
}

class TickLabelTest : public AxisLabelTest {
 protected:
  std::u16string Label(GObj* axis, int64_t tick, bool absolute = false, bool* centred = nullptr) {
    bool c = false;
    TextNode* node = axis::BuildTickLabel(&c, axis, tick, absolute);
    if (centred != nullptr) *centred = c;
    return node != nullptr ? AxisTextFake::Text(node) : u"(none)";
  }
  GObj* TrigAxis(bool horizontal, double unit) {
    GObj* a = horizontal ? HorizontalAxis(100, 300, unit) : VerticalAxis(100, 300, unit);
    axis::SetTrigScale(*sketch, 1, a);
    axis::EnsureTicksCurrent(a);
    return a;
  }
};

TEST_F(TickLabelTest, PlainAndScientificLabels) {
  GObj* x = HorizontalAxis(100, 300, 40);  // minor step 0.2
  EXPECT_EQ(Utf8(Label(x, 25)), "5");
  EXPECT_EQ(Utf8(Label(x, -25)), "-5");
  EXPECT_EQ(Utf8(Label(x, 1)), "0.2");
  EXPECT_EQ(Utf8(Label(x, 62500)), "12500");  // small labels stay plain to 9999999
  EXPECT_EQ(Utf8(Label(x, 62500, true)), "12500");
  EXPECT_EQ(Utf8(Label(x, -62500, true)), "12500");

  // Larger labels (size above 48) switch at 9999: 12500 is 1.25 x 10^4.
  x->textStyle.size = 60;
  axis::SetLabelStyle(x, x);
  EXPECT_EQ(A(x).labelFormat.precision, 3);
  EXPECT_EQ(Utf8(Label(x, 62500)), "1.25x10^4");
  EXPECT_EQ(Utf8(Label(x, -62500)), "-1.25x10^4");
}

TEST_F(TickLabelTest, TrigLabelsAreMultiplesAndFractionsOfPi) {
  // 100 px per unit: pi / 36 per minor step, labels every pi / 3.
  GObj* y = TrigAxis(false, 100);
  ASSERT_EQ(A(y).labelPeriod, 12);
  bool centred = false;
  EXPECT_EQ(Utf8(Label(y, 12, false, &centred)), "(p/3)");  // empty numerator part
  EXPECT_TRUE(centred);
  EXPECT_EQ(Utf8(Label(y, 24)), "(2p/3)");
  EXPECT_EQ(Utf8(Label(y, -12, false, &centred)), "-(p/3)");
  EXPECT_TRUE(centred);
  EXPECT_EQ(Utf8(Label(y, -12, true)), "(p/3)");
  EXPECT_EQ(Utf8(Label(y, 36, false, &centred)), "p");
  EXPECT_FALSE(centred);
  EXPECT_EQ(Utf8(Label(y, -72)), "-2p");

  // Minor steps longer than pi: whole multiples.
  GObj* tiny = TrigAxis(false, 0.1);
  ASSERT_GT(A(tiny).minorSpacing, A(tiny).tickBase * A(tiny).unitLength);
  const double steps = A(tiny).minorSpacing / (kPi * 0.1);
  EXPECT_EQ(Utf8(Label(tiny, 1)), std::to_string(static_cast<int>(std::lround(steps))) + "p");

  // Too fine a part of pi: the plain value, no pi.
  GObj* huge = TrigAxis(false, 1e6);
  const std::u16string plain = Label(huge, 1);
  EXPECT_EQ(plain.find(u'p'), std::u16string::npos) << Utf8(plain);
}

TEST_F(TickLabelTest, LabelExtentCoversTheWidestSamples) {
  GObj* x = HorizontalAxis(100, 300, 40);
  // The widest sample of small labels: the smallest normal double,
  // "2.225074x10^-308", 16 characters of 6 pixels.
  EXPECT_EQ(A(x).labelExtentWidth, 96);
  EXPECT_EQ(A(x).labelExtentHeight, 12);
  EXPECT_EQ(A(x).labelMargins[3], 5 + 12 + 2);
  GObj* y = VerticalAxis(100, 300, 40);
  EXPECT_EQ(A(y).labelMargins[0], -5 - 96 - 2);
  EXPECT_EQ(y->screenRect.left, 100 - 103);
  // Trig axes also measure the widest fraction, "-(9999p/72)"; the
  // smallest double in pi form ("2.225x10^-308p") is still wider.
  axis::SetTrigScale(*sketch, 1, y);
  EXPECT_EQ(A(y).labelExtentWidth, 6 * 14);
}

TEST_F(TickLabelTest, NoLabelAtTheOrigin) {
  GObj* x = HorizontalAxis(100, 300, 40);
  EXPECT_EQ(axis::CachedTickLabel(*sketch, x, 0), nullptr);
  ShortRect r;
  EXPECT_EQ(axis::TickLabelRect(*sketch, x, 0, &r), 0);
  double value = 7;
  EXPECT_FALSE(axis::HitTestTickLabel(*sketch, &value, x, PointD{100, 310}));
  EXPECT_EQ(value, 7);
  double offset = 0;
  EXPECT_EQ(axis::NearestTick(*sketch, x, &offset, PointD{120, 310}, &value, &r), 0);
}

TEST_F(TickLabelTest, LabelRectangles) {
  GObj* x = HorizontalAxis(100, 300, 40);  // labels every 5 units, 200 px
  ShortRect r;
  ASSERT_EQ(axis::TickLabelRect(*sketch, x, 1, &r), 1);  // "5": 6 x (9 + 3)
  EXPECT_EQ(r, (ShortRect{297, 307, 303, 319}));
  ASSERT_EQ(axis::TickLabelRect(*sketch, x, -1, &r), 1);  // "-5"
  EXPECT_EQ(r, (ShortRect{-106, 307, -94, 319}));
  const TickLabelCacheEntry* e = axis::CachedTickLabel(*sketch, x, -1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->offsetX, -6);
  EXPECT_EQ(e->offsetY, 9);

  GObj* y = VerticalAxis(100, 300, 40);                  // labels every 2 units, 80 px
  ASSERT_EQ(axis::TickLabelRect(*sketch, y, 1, &r), 1);  // "2", counted upward
  EXPECT_EQ(r, (ShortRect{87, 214, 93, 226}));
  e = axis::CachedTickLabel(*sketch, y, 1);
  EXPECT_EQ(e->offsetX, -6);
  EXPECT_EQ(e->offsetY, 3);
  // Far out the rectangle is clamped to the 16-bit range.
  ASSERT_EQ(axis::TickLabelRect(*sketch, x, 1000, &r), 1);
  EXPECT_EQ(r.left, 30000);
  EXPECT_EQ(r.right, 30000);
}

TEST_F(TickLabelTest, NearestTickAndItsLabelHit) {
  GObj* x = HorizontalAxis(100, 300, 40);
  double offset = 0;
  double value = 0;
  ShortRect r;
  ASSERT_EQ(axis::NearestTick(*sketch, x, &offset, PointD{290, 500}, &value, &r), 1);
  EXPECT_DOUBLE_EQ(offset, 190);
  EXPECT_DOUBLE_EQ(value, 5);
  EXPECT_EQ(r, (ShortRect{297, 307, 303, 319}));
  struct Case {
    PointD p;
    bool hit;
  };
  const Case onX[] = {
      {{300, 315}, true},  {{297, 319}, true},   // in the label
      {{300, 302}, true},  {{300, 300}, true},   // between the label and the line
      {{300, 297}, false}, {{310, 315}, false},  // above the line, beside the label
      {{300, 321}, false},
  };
  for (const Case& c : onX) {
    value = 0;
    EXPECT_EQ(axis::HitTestTickLabel(*sketch, &value, x, c.p), c.hit) << c.p.x << "," << c.p.y;
    if (c.hit) {
      EXPECT_DOUBLE_EQ(value, 5);
    }
  }

  // Vertical offsets grow downward: the label above the origin is tick -1
  // of the search and labelled tick 1.
  GObj* y = VerticalAxis(100, 300, 40);
  ASSERT_EQ(axis::NearestTick(*sketch, y, &offset, PointD{90, 222}, &value, &r), 1);
  EXPECT_DOUBLE_EQ(offset, -78);
  EXPECT_DOUBLE_EQ(value, -2);
  EXPECT_EQ(r, (ShortRect{87, 214, 93, 226}));
  EXPECT_TRUE(axis::HitTestTickLabel(*sketch, &value, y, PointD{97, 220}));  // up to the line
  EXPECT_FALSE(axis::HitTestTickLabel(*sketch, &value, y, PointD{102, 220}));

  // Tick numbers beyond 32 bits give no tick.
  EXPECT_EQ(axis::NearestTick(*sketch, x, &offset, PointD{1e12, 310}, &value, &r), 0);
  EXPECT_EQ(axis::NearestTick(*sketch, x, &offset, PointD{NAN, 310}, &value, &r), 0);
}

TEST_F(TickLabelTest, CacheWindowSlides) {
  GObj* x = HorizontalAxis(100, 300, 40);
  EXPECT_EQ(A(x).cacheBase, kTickLabelCacheStart);
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 10), nullptr);
  EXPECT_EQ(A(x).cacheBase, -30);
  const int32_t measured = text.measured;
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 10), nullptr);
  EXPECT_EQ(text.measured, measured);  // cached

  // Tick 500 after tick 0: the window starts at 470.
  EXPECT_EQ(axis::CachedTickLabel(*sketch, x, 0), nullptr);
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 500), nullptr);
  EXPECT_EQ(A(x).cacheBase, 470);
  EXPECT_EQ(A(x).labelCache[30].valid, 1);
  EXPECT_EQ(A(x).labelCache[0].valid, 0);

  // An entry still inside the moved window keeps its measurement.
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 520), nullptr);
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 540), nullptr);
  EXPECT_EQ(A(x).cacheBase, 510);
  const int32_t before = text.measured;
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 520), nullptr);
  EXPECT_EQ(text.measured, before);
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 500), nullptr);  // dropped when the window moved
  EXPECT_EQ(text.measured, before + 1);

  // A new tick spacing forgets every label.
  axis::Recompute(x);
  axis::EnsureTicksCurrent(x);
  for (const TickLabelCacheEntry& e : A(x).labelCache) EXPECT_EQ(e.valid, 0);
}

TEST_F(TickLabelTest, PolarOnlyAxesShowAbsoluteValues) {
  GObj* x = HorizontalAxis(100, 300, 40);
  GObj* y = VerticalAxis(100, 300, 40);
  EXPECT_NE(axis::CachedTickLabel(*sketch, y, -1)->width,
            axis::CachedTickLabel(*sketch, y, 1)->width);
  GObj* system = System(x, y, kGridPolar);
  axis::Recompute(y);  // labels are measured afresh with the next spacing
  EXPECT_EQ(axis::CachedTickLabel(*sketch, y, -1)->width,
            axis::CachedTickLabel(*sketch, y, 1)->width);
  EXPECT_EQ(axis::CachedTickLabel(*sketch, x, -1)->width, 6);
  AsCoordSystem(system)->gridForm = kGridSquare;
  axis::Recompute(x);
  EXPECT_EQ(axis::CachedTickLabel(*sketch, x, -1)->width, 12);
}

TEST_F(TickLabelTest, HorizontalTrigLabelsThinOutWhenTheStepIsNotPlain) {
  // Far below one pixel per unit the label step in pi units is above the
  // plain range: a horizontal trig axis labels every other label tick.
  GObj* x = TrigAxis(true, 1e-5);
  GObj* y = TrigAxis(false, 1e-5);
  EXPECT_EQ(A(y).labelPeriod, 12);
  EXPECT_EQ(A(x).labelPeriod, 24);
  EXPECT_DOUBLE_EQ(A(x).labelSpacing, 24 * A(x).minorSpacing);
  // At 100 px per unit the step (pi / 3) is plain: no thinning.
  EXPECT_EQ(A(TrigAxis(true, 100)).labelPeriod, 12);
}

TEST_F(TickLabelTest, TemplatesAreReadOnceAndFreedWithTheAxis) {
  GObj* x = HorizontalAxis(100, 300, 40);
  EXPECT_EQ(text.parses, kTickLabelTemplateCount);
  axis::Recompute(x);
  ASSERT_NE(axis::CachedTickLabel(*sketch, x, 3), nullptr);
  EXPECT_EQ(text.parses, kTickLabelTemplateCount);
  // Every template's root is marked for layout again on a recompute.
  for (const TickLabelTemplate& t : A(x).labelTemplates) {
    ASSERT_NE(t.text, nullptr);
    EXPECT_GT(AxisTextFake::N(t.text)->dirty, 0);
  }
  EXPECT_EQ(A(x).labelTemplates[0].text, A(x).labelTemplates[0].number);  // a bare field
  EXPECT_NE(A(x).labelTemplates[2].exponentOrDenominator, nullptr);
  EXPECT_EQ(A(x).labelTemplates[4].exponentOrDenominator, nullptr);
  const int32_t freed = text.freedTrees;
  GObj::Destroy(*sketch, x, true, true);
  EXPECT_EQ(text.freedTrees, freed + kTickLabelTemplateCount);
}

TEST_F(TickLabelTest, ATemplateThatDoesNotReadLeavesNoLabels) {
  text.failParse = true;
  GObj* x = HorizontalAxis(100, 300, 40);
  EXPECT_EQ(A(x).labelExtentWidth, 0);
  for (const TickLabelTemplate& t : A(x).labelTemplates) EXPECT_EQ(t.text, nullptr);
  EXPECT_EQ(axis::BuildTickLabel(nullptr, x, 25, false), nullptr);
  EXPECT_EQ(axis::CachedTickLabel(*sketch, x, 1), nullptr);
  double value = 0;
  EXPECT_FALSE(axis::HitTestTickLabel(*sketch, &value, x, PointD{300, 315}));
  // Nothing half-built stays behind: the templates read before are freed.
  text.failParse = false;
  ASSERT_TRUE(axis::EnsureLabelTemplates(x));
  EXPECT_EQ(Utf8(AxisTextFake::Text(axis::BuildTickLabel(nullptr, x, 25, false))), "5");
}

TEST_F(TickLabelTest, DragFrameMakesTheDraggedTickFollowThePointer) {
  GObj* x = HorizontalAxis(100, 300, 40);
  double scale = 0;
  double offset = 0;
  ASSERT_TRUE(axis::TickLabelDragFrame(*sketch, x, PointD{299, 312}, &scale, &offset));
  // Tick 5 sits 200 px out; a pointer move of d pixels moves the unit
  // point by d / 5 (the drag divides by scale and by the unit length).
  EXPECT_DOUBLE_EQ(scale * A(x).unitLength, 5);
  EXPECT_DOUBLE_EQ(offset, 199);
  GObj* y = VerticalAxis(100, 300, 40);
  ASSERT_TRUE(axis::TickLabelDragFrame(*sketch, y, PointD{90, 220}, &scale, &offset));
  EXPECT_DOUBLE_EQ(scale * A(y).unitLength, -2);  // screen y grows downward
  EXPECT_DOUBLE_EQ(offset, -80);
  EXPECT_FALSE(axis::TickLabelDragFrame(*sketch, x, PointD{299, 290}, &scale, &offset));
}

class AxisNameTest : public AxisTest {
 protected:
  AxisLabelFake labels;
  fakes::ScopedService<LabelServices> labelService{&labels};
};

TEST_F(AxisNameTest, NewAxesAreNamedAtTheUserLevel) {
  GObj* x = HorizontalAxis(100, 300, 40);
  GObj* y = VerticalAxis(100, 300, 40);
  EXPECT_EQ(Utf8(labels.names[x]), "x");
  EXPECT_EQ(Utf8(labels.names[y]), "y");
  EXPECT_EQ(x->label.level, 7);
  // The names come from the string catalogue when there is one.
  services.command.strings.push_back({{StringList::ShortText, 53}, u"h"});
  services.command.strings.push_back({{StringList::ShortText, 54}, u"v"});
  EXPECT_EQ(Utf8(labels.names[HorizontalAxis(0, 0, 10)]), "h");
  EXPECT_EQ(Utf8(labels.names[VerticalAxis(0, 0, 10)]), "v");
  // A name given at the user's level stays.
  labels.names.clear();
  AxisSettings axisSettings;
  EXPECT_EQ(axis::Init(*sketch, x, &axisSettings), 1);
  EXPECT_EQ(labels.names.count(x), 0u);
}

}  // namespace
}  // namespace vel::testing
