// Coordinates, polar coordinates and the equations of lines and circles
// measured in a coordinate system: the form each case takes, the numbers
// the number writer fills in, refilling in place against rebuilding, and the
// deferral of hidden texts. Texts are read back from the fake text library.
#include "constructions/analytic_text.h"

#include <gtest/gtest.h>

#include <string>

#include "constructions/caption.h"
#include "constructions/coord_system.h"
#include "coord_system_builder.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/objects/caption_record.h"
#include "engine/sketch/hide.h"
#include "utf8_text.h"
#include "value_test_support.h"

namespace vel {
namespace {

using testing::LabelText;

// Each test builds an object from coordinates in a system whose origin lies at pixel (100, 300)
// with 20 pixels a unit, measures it there, and compares the resulting text. Later changes reach a
// text through Eval or SetHidden, so a test moves a point, evaluates the objects that depend on
// it, parents first, and reads the text again. The fixture's fake library keeps its nodes, parsed
// templates and labels in lists, which lets tests check reuse and release as well as wording.
class AnalyticTextTest : public testing::ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    system = MakeSystem(100, 300, 20, 20, kGridSquare);
  }

  // A coordinate system as the Graph commands build it, its axes named.
  GObj* MakeSystem(double ox, double oy, double ux, double uy, int32_t form) {
    // The checks on the result are EXPECT because ASSERT can only be used in functions that return
    // void.
    const testing::BuiltSystem built = testing::BuildUnitPointSystem(*sketch, ox, oy, ux, uy, form);
    EXPECT_NE(built.system, nullptr);
    EXPECT_EQ(built.system->defined, 1);
    text.labels[built.xAxis] = u"x";
    text.labels[built.yAxis] = u"y";
    return built.system;
  }
  // Reads whichever system is current, so a test that assigns a new one to the member changes the
  // scale of At, MoveTo and CircleAt and the parent that Analytic uses.
  const CoordSystem* Frame() const { return AsCoordSystem(system); }

  // A point at coordinates (x, y) of the system.
  GObj* At(double x, double y, const char16_t* label = u"A") {
    // Pixel y grows downward, so y is subtracted: in the fixture's first system (1, 2) becomes
    // (100 + 20, 300 - 40) = (120, 260).
    GObj* p = Pt(Frame()->origin.x + x * Frame()->unitX, Frame()->origin.y - y * Frame()->unitY);
    text.labels[p] = label;
    return p;
  }
  // Uses the same mapping as At. Tests evaluate the dependents themselves afterwards.
  void MoveTo(GObj* p, double x, double y) {
    Point::MoveTo(*sketch, p, 1, nullptr, false, Frame()->origin.x + x * Frame()->unitX,
                  Frame()->origin.y - y * Frame()->unitY);
  }
  GObj* Line(PointD a, PointD b) {
    GObj* line = Build(ConstraintRow::Line, {At(a.x, a.y, u"P"), At(b.x, b.y, u"Q")});
    // Assigned through a constructed string: GCC 12 at -O3 warns falsely
    // (-Wrestrict) about the inlined copy of a short literal.
    text.labels.insert_or_assign(line, std::u16string(u"j"));
    return line;
  }
  // The radius point lies level with the centre, so r counts horizontal units. The pixel radius is
  // r * unitX even where the vertical unit differs.
  GObj* CircleAt(double cx, double cy, double r) {
    GObj* circle =
        Build(ConstraintRow::CircleCenterPoint, {At(cx, cy, u"O"), At(cx + r, cy, u"R")});
    text.labels.insert_or_assign(circle, std::u16string(u"c"));
    return circle;
  }
  GObj* Analytic(ConstraintRow row, GObj* measured) { return Build(row, {measured, system}); }

  // The address of the root tells refilling from rebuilding: an unchanged root means the existing
  // tree got new numbers.
  static TextNode* Root(const GObj* obj) { return AsCaption(obj)->text.root; }
  static std::string Shown(const GObj* obj) { return testing::Utf8(LabelText::Text(Root(obj))); }

  GObj* system = nullptr;
};

TEST_F(AnalyticTextTest, CoordinatesOfAPoint) {
  GObj* text = Analytic(ConstraintRow::Coordinates, At(1, 2));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(ClassOf(text), ObjectClass::Caption);
  EXPECT_EQ(text->defined, 1);
  EXPECT_EQ(AnalyticTextForm(text), kFormCoordinates);
  EXPECT_EQ(Shown(text), "A: (1.00, 2.00)");
  // The minus sign shown is an en dash, not the ASCII hyphen, so expected strings must use it too.
  GObj* below = Analytic(ConstraintRow::Coordinates, At(-0.5, -3.25, u"B"));
  EXPECT_EQ(Shown(below), "B: (–0.50, –3.25)");
}

TEST_F(AnalyticTextTest, PolarCoordinatesInTheSketchAngleUnit) {
  // (1, 1) is √2 = 1.41 from the origin at 45 degrees. Length and angle have separate precisions,
  // here two decimals and one.
  GObj* text = Analytic(ConstraintRow::PolarCoordinates, At(1, 1));
  EXPECT_EQ(AnalyticTextForm(text), kFormPolar);
  EXPECT_EQ(Shown(text), "A: (1.41, 45.0 °)");  // the fake's unit text: " °"
  GObj* below = Analytic(ConstraintRow::PolarCoordinates, At(0, -2, u"B"));
  EXPECT_EQ(Shown(below), "B: (2.00, –90.0 °)") << "the angle keeps its sign in degrees";
}

// The origin has no direction of its own, so the text needs a definite angle there; it is 0 in
// either unit.
TEST_F(AnalyticTextTest, PolarCoordinatesOfTheOriginShowAngleZero) {
  GObj* text = Analytic(ConstraintRow::PolarCoordinates, At(0, 0));
  EXPECT_EQ(Shown(text), "A: (0.00, 0.0 °)");
  sketch->defaults.angleUnit = 0;
  Eval(text);
  EXPECT_EQ(Shown(text), "A: (0.00, 0.0 弧度)");
}

TEST_F(AnalyticTextTest, RadianAnglesThatArePiFractionsShowAsSuch) {
  sketch->defaults.angleUnit = 0;
  // (0, 2) lies straight above the origin, so the angle is π/2 and is written as a fraction
  // instead of 1.6.
  GObj* text = Analytic(ConstraintRow::PolarCoordinates, At(0, 2));
  // The fake cannot build the writer's pi layout, so the writer puts the
  // fraction on one line.
  EXPECT_EQ(testing::Utf8(LabelText::Text(Root(text))), "A: (2.00, π/2 弧度)");
  // The distance is √5 = 2.236 and the angle atan(2) = 1.107, which is no simple fraction of π and
  // so is rounded to 1.1.
  GObj* other = Analytic(ConstraintRow::PolarCoordinates, At(1, 2, u"B"));
  EXPECT_EQ(Shown(other), "B: (2.24, 1.1 弧度)") << "not a pi fraction: angle precision";
}

// Two points in system coordinates with the form and text expected for the line through them.
struct LineCase {
  PointD a;
  PointD b;
  int32_t form;
  const char* text;
};

// With points (0, 2) and (1, 0) the slope is (0 - 2) / (1 - 0) = -2 and the intercept 2. A
// negative intercept turns the plus into a minus, and a zero intercept drops its term, as in "y =
// x". Whether a coefficient counts as 1 depends on the value before rounding, so 1 + 1e-8 still
// prints as 1.00.
TEST_F(AnalyticTextTest, LineEquationForms) {
  const LineCase cases[] = {
      {{0, 1}, {1, 3}, kFormSlopeIntercept, "j: y = 2.00x + 1.00"},
      {{0, -1}, {1, 1}, kFormSlopeIntercept, "j: y = 2.00x – 1.00"},
      {{0, 2}, {1, 0}, kFormSlopeIntercept, "j: y = –2.00x + 2.00"},
      {{1, 0}, {1, 5}, kFormVertical, "j: x = 1.00"},
      {{0, 1}, {2, 1}, kFormHorizontal, "j: y = 1.00"},
      // A slope within 1e-10 of 0 is a horizontal line.
      {{0, 1}, {2, 1 + 2e-11}, kFormHorizontal, "j: y = 1.00"},
      // Within 1e-10 of 1 or -1 the coefficient is exactly that: no "1.00".
      {{0, 0}, {1, 1 + 1e-11}, kFormSlopeIntercept, "j: y = x"},
      {{0, 3}, {1, 2 - 1e-11}, kFormSlopeIntercept, "j: y = –x + 3.00"},
      {{0, 0}, {1, 1 + 1e-8}, kFormSlopeIntercept, "j: y = 1.00x"},
  };
  for (const LineCase& c : cases) {
    GObj* text = Analytic(ConstraintRow::LinearEquation, Line(c.a, c.b));
    EXPECT_EQ(AnalyticTextForm(text), c.form) << c.text;
    EXPECT_EQ(Shown(text), c.text);
  }
}

// A centre in system coordinates with the expected form and text; the test uses radius 3 for each
// case.
struct CircleCase {
  double cx;
  double cy;
  int32_t form;
  const char* text;
};

// The fake reads superscripts as a plain "2" and a fraction as its
// numerator followed by its denominator.
TEST_F(AnalyticTextTest, CircleEquationForms) {
  // A centre coordinate appears with its sign reversed: -1 gives "x + 1.00". A coordinate of 0
  // loses its brackets and number, which selects another form. The closing "3.002" is 3.00
  // followed by the superscript 2.
  const CircleCase cases[] = {
      {1, 2, kFormCircle, "c: (x – 1.00)2 + (y – 2.00)2 = 3.002"},
      {-1, -2, kFormCircle, "c: (x + 1.00)2 + (y + 2.00)2 = 3.002"},
      {0, 2, kFormCircleOnY, "c: x2 + (y – 2.00)2 = 3.002"},
      {1, 0, kFormCircleOnX, "c: (x – 1.00)2 + y2 = 3.002"},
      {0, 0, kFormCircleAtOrigin, "c: x2 + y2 = 3.002"},
  };
  for (const CircleCase& c : cases) {
    GObj* text = Analytic(ConstraintRow::CircleEquation, CircleAt(c.cx, c.cy, 3));
    EXPECT_EQ(AnalyticTextForm(text), c.form) << c.text;
    EXPECT_EQ(Shown(text), c.text);
  }
  // The radius is 3 * 20 = 60 pixels, which is 3 horizontal units but 60 / 10 = 6 vertical ones.
  // The equation therefore divides by 3.00 squared and 6.00 squared, and "23.002" reads as
  // superscript 2, then 3.00, then superscript 2.
  system = MakeSystem(100, 300, 20, 10, kGridRectangular);
  GObj* ellipse = Analytic(ConstraintRow::CircleEquation, CircleAt(1, 1, 3));
  EXPECT_EQ(AnalyticTextForm(ellipse), kFormUnequalUnits);
  EXPECT_EQ(Shown(ellipse), "c: (x – 1.00)23.002 + (y – 1.00)26.002 = 1");
}

TEST_F(AnalyticTextTest, UnitsWithin1e13PixelsAreEqual) {
  GObj* text = Analytic(ConstraintRow::CircleEquation, CircleAt(0, 0, 3));
  TextNode* root = Root(text);
  CoordSystem* frame = AsCoordSystem(system);
  // The unit is written straight into the system and only the text is evaluated. A difference of
  // about 1e-14 lies under the tolerance, while the 1e-12 used next lies over it, although both
  // print as 3.00.
  frame->unitY = frame->unitX + 1e-14;
  Eval(text);
  EXPECT_EQ(AnalyticTextForm(text), kFormCircleAtOrigin);
  frame->unitY = frame->unitX + 1e-12;
  Eval(text);
  EXPECT_EQ(AnalyticTextForm(text), kFormUnequalUnits);
  // The unequal form keeps its brackets around x and y even with the centre at the origin, where
  // the equal-unit form writes plain x and y.
  EXPECT_EQ(Shown(text), "c: (x)23.002 + (y)23.002 = 1");
  EXPECT_EQ(Root(text), root) << "one group: refilled";
}

TEST_F(AnalyticTextTest, FormSwitchesRefillWithoutRebuilding) {
  GObj* a = At(0, 1, u"P");
  GObj* b = At(1, 3, u"Q");
  GObj* line = Build(ConstraintRow::Line, {a, b});
  text.labels[line] = u"j";
  GObj* eq = Analytic(ConstraintRow::LinearEquation, line);
  TextNode* root = Root(eq);
  // The fake records every template it parses, so an unchanged count after the moves shows that
  // switching forms parsed nothing.
  const size_t parsed = text.templates.size();
  EXPECT_EQ(Shown(eq), "j: y = 2.00x + 1.00");

  MoveTo(b, 1, 1);
  // The line comes first because the equation reads the line's new position, not the moved point.
  Eval(line);
  Eval(eq);
  EXPECT_EQ(Shown(eq), "j: y = 1.00");
  MoveTo(b, 0, 4);
  Eval(line);
  Eval(eq);
  EXPECT_EQ(Shown(eq), "j: x = 0.00");
  // Back to a sloping line through (0, 1) and (2, 5): slope (5 - 1) / 2 = 2 and intercept 1, the
  // same text as at the start.
  MoveTo(b, 2, 5);
  Eval(line);
  Eval(eq);
  EXPECT_EQ(Shown(eq), "j: y = 2.00x + 1.00");
  EXPECT_EQ(Root(eq), root);
  EXPECT_EQ(text.templates.size(), parsed) << "no template read again";
}

TEST_F(AnalyticTextTest, TheThreeLineFormsAreOneGroupBuiltAtOnce) {
  GObj* eq = Analytic(ConstraintRow::LinearEquation, Line({0, 1}, {1, 3}));
  ASSERT_NE(eq, nullptr);
  int32_t pieces = 0;
  for (const std::u16string& t : text.templates) {
    // The loop relies on the three line forms having consecutive numbers. Building a single
    // equation must parse all three, though only one is visible.
    for (int32_t form = kFormSlopeIntercept; form <= kFormHorizontal; ++form) {
      if (t == kAnalyticTemplates[static_cast<size_t>(form)]) ++pieces;
    }
  }
  EXPECT_EQ(pieces, 3);
  // Start and size hold for any member of a group, not just its first. The line forms make a group
  // of three, the circle forms with the unequal-unit one a group of five, and polar stands alone.
  EXPECT_EQ(AnalyticGroupStart(kFormHorizontal), kFormSlopeIntercept);
  EXPECT_EQ(AnalyticGroupSize(kFormHorizontal), 3);
  EXPECT_EQ(AnalyticGroupStart(kFormUnequalUnits), kFormCircle);
  EXPECT_EQ(AnalyticGroupSize(kFormCircleOnX), 5);
  EXPECT_EQ(AnalyticGroupSize(kFormPolar), 1);
}

TEST_F(AnalyticTextTest, AnAngleUnitChangeRebuildsOnlyTextsThatShowTheUnit) {
  GObj* p = At(1, 1);
  GObj* polar = Analytic(ConstraintRow::PolarCoordinates, p);
  GObj* cartesian = Analytic(ConstraintRow::Coordinates, p);
  TextNode* polarRoot = Root(polar);
  TextNode* cartesianRoot = Root(cartesian);
  const int32_t units = text.unitTexts;

  sketch->defaults.angleUnit = 0;
  Eval(polar);
  Eval(cartesian);
  EXPECT_NE(Root(polar), polarRoot);
  // One more unit text was requested although two texts were evaluated, because plain coordinates
  // show no unit.
  EXPECT_EQ(text.unitTexts, units + 1);
  EXPECT_EQ(Shown(polar), "A: (1.41, π/4 弧度)");
  EXPECT_EQ(Root(cartesian), cartesianRoot);

  TextNode* radianRoot = Root(polar);
  MoveTo(p, 2, 0);
  Eval(polar);
  EXPECT_EQ(Root(polar), radianRoot) << "same unit: refilled";
  EXPECT_EQ(Shown(polar), "A: (2.00, 0.0 弧度)");
}

TEST_F(AnalyticTextTest, AHiddenUnusedTextWaitsUntilItIsShown) {
  GObj* p = At(1, 2);
  GObj* shown = Analytic(ConstraintRow::Coordinates, p);
  GObj::SetHidden(*sketch, shown, kHiddenByUser, false);
  MoveTo(p, 3, 4);
  Eval(shown);
  // Only the low bit marks the pending update here, so the check masks out any others.
  EXPECT_EQ(AsCaption(shown)->stale & 1, 1);
  EXPECT_EQ(Shown(shown), "A: (1.00, 2.00)") << "nothing computed while hidden";
  // Showing the text brings it up to date by itself; no Eval call follows.
  GObj::SetHidden(*sketch, shown, kShown, false);
  EXPECT_EQ(AsCaption(shown)->stale, 0);
  EXPECT_EQ(Shown(shown), "A: (3.00, 4.00)");

  // One made hidden builds nothing until it is shown.
  GObj* hidden = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Coordinates),
                                          Block(*sketch, {p, system}), kHiddenByUser, nullptr, 0,
                                          true, false, nullptr);
  ASSERT_NE(hidden, nullptr);
  Eval(hidden);
  // With no tree yet, the stale mark is all that records the work still to be done when the text
  // is shown.
  EXPECT_EQ(Root(hidden), nullptr);
  EXPECT_EQ(AsCaption(hidden)->stale, 1);
  GObj::SetHidden(*sketch, hidden, kShown, false);
  EXPECT_EQ(Shown(hidden), "A: (3.00, 4.00)");
}

TEST_F(AnalyticTextTest, InsideNestedIterationsAHiddenTextNeitherComputesNorWaits) {
  GObj* p = At(1, 2);
  GObj* t = Analytic(ConstraintRow::Coordinates, p);
  GObj::SetHidden(*sketch, t, kHiddenByUser, false);
  // At this depth a hidden text skips its update without being marked stale, so it keeps the
  // numbers for (1, 2) after the point has moved to (3, 4).
  SetIterationDepth(2);
  MoveTo(p, 3, 4);
  Eval(t);
  // The depth is set outside the object, so it has to go back to 0 or it would affect later
  // evaluations.
  SetIterationDepth(0);
  EXPECT_EQ(AsCaption(t)->stale, 0);
  EXPECT_EQ(Shown(t), "A: (1.00, 2.00)");
}

TEST_F(AnalyticTextTest, AZeroUnitLeavesTheTextUndefined) {
  GObj* t = Analytic(ConstraintRow::Coordinates, At(1, 2));
  CoordSystem* frame = AsCoordSystem(system);
  const double unit = frame->unitX;
  // Coordinates are distances divided by the unit, so a zero unit has no finite answer. The object
  // becomes undefined and keeps its last text until a usable unit returns.
  frame->unitX = 0;
  Eval(t);
  EXPECT_EQ(t->defined, 0) << "no infinite numbers";
  EXPECT_EQ(Shown(t), "A: (1.00, 2.00)");
  frame->unitX = unit;
  Eval(t);
  EXPECT_EQ(t->defined, 1);
}

TEST_F(AnalyticTextTest, ATemplateThatDoesNotReadLeavesNoTextAndNoLeak) {
  // An entry in the string service takes precedence over the built-in template, so this makes the
  // build of the coordinates text fail. Clearing the entries later brings the built-in one back.
  services.command.strings.push_back({{StringList::ValueTemplate, 18}, u"<H<%A><%Q>>"});
  GObj* t = Analytic(ConstraintRow::Coordinates, At(1, 2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Root(t), nullptr);
  EXPECT_EQ(AsCaption(t)->nodes, nullptr);
  for (const auto& node : text.nodes) {
    // A node without a parent is one no tree will release, so the failed build has to free it
    // itself.
    if (node->parent == nullptr) {
      EXPECT_TRUE(node->freed) << "a piece of the failed build";
    }
  }
  services.command.strings.clear();
  Eval(t);
  EXPECT_EQ(Shown(t), "A: (1.00, 2.00)") << "built at the next evaluation";
}

TEST_F(AnalyticTextTest, AChoiceThatRefusesAPieceFreesIt) {
  // The fake now refuses to take a form into the group of alternatives. A refused piece gets no
  // parent, so ownership stays with the builder, which must free it.
  text.failAlternative = true;
  GObj* t = Analytic(ConstraintRow::LinearEquation, Line({0, 1}, {1, 3}));
  EXPECT_EQ(Root(t), nullptr);
  for (const auto& node : text.nodes) {
    if (node->parent == nullptr) {
      EXPECT_TRUE(node->freed);
    }
  }
}

TEST_F(AnalyticTextTest, DestroyingTheTextFreesItsTree) {
  GObj* t = Analytic(ConstraintRow::CircleEquation, CircleAt(1, 2, 3));
  // The library's node pointers are really the fake's nodes. They can still be read after the
  // object is destroyed because the fake only marks them as freed.
  auto* root = reinterpret_cast<testing::FakeNode*>(Root(t));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->children.size(), 5u) << "the five circle forms";
  GObj::Destroy(*sketch, t, true, true);
  EXPECT_TRUE(root->freed);
  for (testing::FakeNode* piece : root->children) EXPECT_TRUE(piece->freed);
}

TEST_F(AnalyticTextTest, TheTextRecordIsTakenOverOrReleased) {
  CaptionTextRecord record;
  record.root = reinterpret_cast<TextNode*>(text.Run(nullptr, u"given"));
  record.style.size = 14;
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Caption);
  basics.genus = ToIndex(Genus::Caption);
  // A successful creation moves the tree out of the record and clears its root, so the tree has
  // one owner. The style goes both to the caption's text and to the object's general text style.
  GObj* caption =
      CreateConstrainedObject(*sketch, basics, &record, 0, 0, nullptr, true, false, nullptr, false);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(record.root, nullptr) << "the object owns it";
  EXPECT_EQ(testing::Utf8(LabelText::Text(Root(caption))), "given");
  EXPECT_EQ(AsCaption(caption)->text.style.size, 14);
  EXPECT_EQ(caption->textStyle.size, 14);

  CaptionTextRecord unused;
  auto* orphan = text.Run(nullptr, u"unused");
  unused.root = reinterpret_cast<TextNode*>(orphan);
  // With no object to take the tree, Init frees it and clears the record's root, so the caller has
  // nothing left to release.
  caption::Init(*sketch, nullptr, &unused);
  EXPECT_TRUE(orphan->freed);
  EXPECT_EQ(unused.root, nullptr);
}

TEST_F(AnalyticTextTest, TheBoxFollowsTheLaidOutText) {
  GObj* t = Analytic(ConstraintRow::Coordinates, At(1, 2));
  t->screenRect.left = 10;
  t->screenRect.top = 20;
  Eval(t);
  // The fake lays out 7 pixels a character and 12 high, margins 3 and 2.
  const int32_t width = 7 * static_cast<int32_t>(Shown(t).size());
  // The text has 15 characters, so the right edge is 10 + 105 + 6 = 121 and the bottom 20 + 12 + 4
  // = 36, with the top left corner kept. Shown counts UTF-8 bytes, which equals characters only
  // because this text is pure ASCII.
  EXPECT_EQ(t->screenRect.right, 10 + width + 6);
  EXPECT_EQ(t->screenRect.bottom, 20 + 12 + 4);
}

TEST(AnalyticFormTable, RowsMatchTheirTemplatesAndGroups) {
  for (int32_t form = 0; form < kAnalyticFormCount; ++form) {
    const AnalyticForm& row = kAnalyticForms[static_cast<size_t>(form)];
    // Templates sit in the string list in the order of the forms, so inserting a form shifts the
    // index of those after it.
    EXPECT_EQ(row.templateIndex, kAnalyticTemplateBase + form);
    const std::u16string tmpl = kAnalyticTemplates[static_cast<size_t>(form)];
    // Every number the row shows is a placeholder of its template, and
    // every letter placeholder is one the row shows.
    for (char letter = 'a'; letter < 'a' + kAnalyticLetterCount; ++letter) {
      const bool inTemplate = tmpl.find(std::u16string(u"<%") + static_cast<char16_t>(letter) +
                                        u">") != std::u16string::npos;
      bool shown = false;
      for (int32_t i = 0; i < kAnalyticNumberCount; ++i) {
        if (row.entries[i] == AnalyticEntry(letter)) {
          shown = true;
          EXPECT_NE(row.kinds[i], kAnalyticHidden);
        }
      }
      // Compared as equality, this catches both a placeholder with no number to fill it and a
      // number with no place in the template.
      EXPECT_EQ(inTemplate, shown) << "form " << form << " letter " << letter;
    }
    EXPECT_EQ(tmpl.find(u"<%U>") != std::u16string::npos, form == kFormPolar);
  }
  EXPECT_EQ(ValueListString(StringList::ValueTemplate, 23), kAnalyticTemplates[kFormCircle]);
}

}  // namespace
}  // namespace vel
