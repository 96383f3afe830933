// Whole pages and construction texts of small sketches, built with the real
// construction, value and button classes and a text fake whose labels and
// value texts the tests set.
#include "web_export/web_page_export.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "fakes/scoped_service.h"
#include "interaction/action_button.h"
#include "value_test_support.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "web_export/construction_table.h"
#include "web_export/grammar_text.h"
#include "web_export/page_template.h"

namespace vel::testing {
namespace {

// Packs red into the lowest byte and blue into the third, so (255, 128, 0) becomes 255 + 128 * 256
// = 33023. Nothing is masked: a component above 255 would spill into the next colour.
constexpr uint32_t RgbWord(uint32_t r, uint32_t g, uint32_t b) {
  return r | g << 8 | b << 16;
}

// Adds a fixed view, a background and writing helpers to ValueFixture. A test builds objects, sets
// their style, text and screen rectangle, then compares the written construction or page. Line
// numbers in the expected text follow the order in which the objects were built.
class WebExportTest : public ValueFixture {
 protected:
  // The base runs first because the lines after it already use the sketch.
  void SetUp() override {
    ValueFixture::SetUp();
    InstallActionButtonClass(ProgramModules());
    // The view shows the sketch from (10, 5): positions are written from there.
    sketch->visibleRect = ShortRect{10, 5, 650, 485};
    // Entry 7 is the colour the page writes as its background parameters.
    sketch->defaults.colors[7] = RgbWord(255, 255, 255);
  }

  // Plain appearance: black, normal width, solid, normal points.
  static GObj* Plain(GObj* obj) {
    // With these values a free point is written with no style list and a segment with [black]
    // alone, so whatever else appears in brackets comes from what a test changed.
    obj->color = 0;
    obj->lineWidth = 1;
    obj->lineStyle = 2;
    obj->pointStyle = 1;
    return obj;
  }
  GObj* P(double x, double y) { return Plain(Pt(x, y)); }
  // Plain writes through the pointer at once, so Build has to succeed here.
  GObj* Seg(GObj* a, GObj* b) { return Plain(Build(ConstraintRow::Segment, {a, b})); }

  // Gives a value object or caption the formatted text the page writes.
  void SetText(GObj* obj, const std::u16string& value) {
    TextNode* node = T(text.Run(nullptr, value));
    // A caption keeps its text in its own record, while a value object holds it as its label node,
    // so the same node is stored in a different place for each.
    if (ClassOf(obj) == ObjectClass::Caption) {
      AsCaption(obj)->text.root = node;
    } else {
      AsValueObject(obj)->labelNode = node;
    }
  }

  // Checks the status with EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value. The count of objects left out is optional, and null is passed for it here.
  std::string Construction(Status expected = kWebExportComplete) {
    std::string out;
    EXPECT_EQ(WriteConstruction(sketch, &out, nullptr), expected);
    return out;
  }
};

TEST_F(WebExportTest, TwoFreePointsAndTheSegmentBetweenThem) {
  GObj* a = P(110, 25);
  GObj* b = P(310.5, 205.25);
  Seg(a, b);
  // The view's corner is subtracted from each position: 110 - 10 = 100 and 25 - 5 = 20, then 310.5
  // - 10 = 300.5 and 205.25 - 5 = 200.25. A segment names its parents last first, so one built on
  // {a, b} is written (2,1).
  EXPECT_EQ(Construction(),
            "{1} Point(100,20);\r\n"
            "{2} Point(300.5,200.25);\r\n"
            "{3} Segment(2,1)[black];\r\n");
}

TEST_F(WebExportTest, TriangleWithAMidpointAsAWholePage) {
  GObj* a = P(110, 105);
  GObj* b = P(310, 105);
  GObj* c = P(210, 255);
  a->pointStyle = 3;
  a->label.shown = 1;
  text.labels[a] = u"A";
  // A point that cannot be dragged is written as FixedPoint instead of Point.
  c->draggable = 0;
  GObj* ab = Seg(a, b);
  GObj* bc = Seg(b, c);
  GObj* ca = Seg(c, a);
  // Pure red has a name in the grammar. The orange given to ca below has none and is written as
  // color(255,128,0).
  bc->color = RgbWord(255, 0, 0);
  bc->lineWidth = 3;
  // Line style 1 is written dashed and 0 dotted; the solid style 2 adds no word. Widths work the
  // same way: 3 is thick, 0 is hairline and 1 adds nothing.
  bc->lineStyle = 1;
  ca->color = RgbWord(255, 128, 0);
  ca->lineWidth = 0;
  ca->lineStyle = 0;
  Plain(Build(ConstraintRow::Midpoint, {ab}));

  std::string page;
  ASSERT_EQ(ExportWebPage(sketch, u"triangle.htm", &page), kWebExportComplete);

  WebPageSettings settings;
  // This sketch is given no name, so the title is the file name without its extension.
  settings.title = "triangle";
  // The applet is as large as the view: 650 - 10 = 640 wide and 485 - 5 = 480 high.
  settings.width = 640;
  settings.height = 480;
  settings.angleUnit = 1;
  settings.pixelsPerLengthUnit = 1;
  settings.background = RgbWord(255, 255, 255);
  std::string expected;
  // Head and tail come from the same template functions the exporter has at hand, so this test
  // pins the settings and the construction between them, not the wording of the template.
  AppendPageHead(settings, &expected);
  expected +=
      "{1} Point(100,100)[label('A'),large];\r\n"
      "{2} Point(300,100);\r\n"
      "{3} FixedPoint(200,250);\r\n"
      "{4} Segment(2,1)[black];\r\n"
      "{5} Segment(3,2)[red,thick,dashed];\r\n"
      "{6} Segment(1,3)[color(255,128,0),hairline,dotted];\r\n"
      "{7} Midpoint(4)[black];\r\n";
  AppendPageTail(settings, &expected);
  EXPECT_EQ(page, expected);
}

TEST_F(WebExportTest, PageParametersFollowTheSketchUnitsAndBackground) {
  P(20, 20);
  sketch->defaults.angleUnit = 0;
  sketch->defaults.lengthUnit = 1;
  sketch->defaults.colors[7] = RgbWord(1, 2, 3);
  SketchSetName(sketch, u"勾股 & <定理>");
  std::string page;
  // The sketch has a name now, and it takes precedence over the file name in the title.
  ASSERT_EQ(ExportWebPage(sketch, u"ignored.htm", &page), kWebExportComplete);
  EXPECT_EQ(page.find("MeasureInDegrees"), std::string::npos);
  const std::string pixels = "<PARAM NAME=PixelsPerLengthUnit VALUE=";
  const size_t at = page.find(pixels);
  // Stops the test here, since the position is used for the substr below.
  ASSERT_NE(at, std::string::npos);
  std::string expected;
  // The expected number is looked up with index 1, the length unit set above.
  AppendGrammarNumber(DocumentSvc().Preferences().unitFactors[1], &expected);
  // One character more than the number is compared, so that a longer number with the same
  // beginning does not pass.
  EXPECT_EQ(page.substr(at + pixels.size(), expected.size() + 1), expected + ">");
  EXPECT_NE(page.find("<PARAM NAME=BackRed VALUE=1>\r\n<PARAM NAME=BackGreen VALUE=2>\r\n"
                      "<PARAM NAME=BackBlue VALUE=3>\r\n"),
            std::string::npos);
  // The name as typed, its markup characters escaped.
  const std::string title = "\xE5\x8B\xBE\xE8\x82\xA1 &amp; &lt;\xE5\xAE\x9A\xE7\x90\x86&gt;";
  EXPECT_NE(page.find("<TITLE>" + title + "</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("<P ALIGN=CENTER>" + title + "</P>"), std::string::npos);
}

TEST_F(WebExportTest, CircleAndItsStyles) {
  GObj* centre = P(110, 105);
  GObj* through = P(160, 105);
  // Unlike a segment, a circle names its parents in the order given: centre 1, then the point it
  // passes through, 2.
  GObj* circle = Plain(Build(ConstraintRow::CircleCenterPoint, {centre, through}));
  circle->color = RgbWord(0, 0, 255);
  circle->lineWidth = 2;
  EXPECT_EQ(Construction(),
            "{1} Point(100,100);\r\n"
            "{2} Point(150,100);\r\n"
            "{3} Circle(1,2)[blue,mediumLine];\r\n");
}

TEST_F(WebExportTest, MeasurementKeepsItsNameForTheAppletToAppendTheValue) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* ab = Seg(a, b);
  GObj* length = Plain(Measure(ConstraintRow::MeasureLength, {ab}));
  SetText(length, u"AB = 3.2 cm");
  length->screenRect = ShortRect{40, 65, 120, 80};
  GObj* ratio = Plain(Measure(ConstraintRow::MeasureLength, {ab}));
  // With no equals sign in the text there is no name to keep, and an empty one is written.
  SetText(ratio, u"no separator");
  ratio->screenRect = ShortRect{10, 5, 20, 10};
  const std::string text = Construction();
  // The name runs up to and including "= ", and the value after it is dropped. The position is the
  // rectangle's first corner seen from the view: 40 - 10 = 30 and 65 - 5 = 60.
  EXPECT_NE(text.find("{4} Length(3,30,60,'AB = ')"), std::string::npos) << text;
  EXPECT_NE(text.find("{5} Length(3,0,0,'')"), std::string::npos) << text;
}

TEST_F(WebExportTest, ParameterWritesItsValue) {
  GObj* t = Plain(CreateParameterWithValue(*sketch, 2.5));
  ASSERT_NE(t, nullptr);
  Eval(t);
  SetText(t, u"t = 2.5");
  t->screenRect = ShortRect{30, 25, 90, 40};
  const std::string text = Construction();
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the parameter's line.
  EXPECT_EQ(text.rfind("{1} Parameter(2.5,20,20,'t = ')", 0), 0u) << text;
}

TEST_F(WebExportTest, CalculationExpressionInPostfixWithReferencesByLetter) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* ab = Seg(a, b);
  GObj* length = Plain(Measure(ConstraintRow::MeasureLength, {ab}));
  SetText(length, u"m = 100");
  GObj* calc = Calc("$0 * -2.5 + sqrt(4)", {length});
  ASSERT_NE(calc, nullptr);
  Plain(calc);
  SetText(calc, u"m·(-2.5) + √4 = -248");
  calc->screenRect = ShortRect{10, 105, 100, 120};
  const std::string text = Construction();
  // Operands come before their operator: A is the first parent, "2.5 !" negates, and @sqrt applies
  // to the 4 before it. With A = 100 this gives 100 * -2.5 + 2 = -248, the value in the label. The
  // closing (4) is the line number of the measurement that A stands for.
  EXPECT_NE(text.find("{5} Calculate(0,100,'m·(-2.5) + √4 = ','A 2.5 ! * 4 @sqrt + ')(4)"),
            std::string::npos)
      << text;
}

TEST_F(WebExportTest, AFreeMeasurementIsLeftOutWithWhatIsBuiltOnIt) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* length = Plain(Measure(ConstraintRow::MeasureLength, {Seg(a, b)}));
  SetText(length, u"m = 100");
  GObj* calc = Plain(Calc("$0 * 2", {length}));
  SetText(calc, u"m·2 = 200");
  // Whether or not its name text is there, the applet has no free measurement.
  for (bool named : {false, true}) {
    if (!named) AsValueObject(length)->labelNode = nullptr;
    if (named) SetText(length, u"m = 100");
    // The row is changed just for the write and put back before the checks, so the next pass and
    // the teardown find the measurement as it was built.
    length->row = ToIndex(ConstraintRow::Free);
    int32_t unexported = 0;
    std::string text;
    const Status status = WriteConstruction(sketch, &text, &unexported);
    length->row = ToIndex(ConstraintRow::MeasureLength);
    EXPECT_EQ(status, kWebExportPartial) << named;
    // The measurement itself and the calculation built on it.
    EXPECT_EQ(unexported, 2) << named;
    EXPECT_EQ(text.find("Calculate("), std::string::npos) << text;
    EXPECT_NE(text.find("{3} Segment(2,1)"), std::string::npos) << text;
  }
}

TEST_F(WebExportTest, HideButtonKeepsStylesOfTheHiddenObjectItShows) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* ab = Seg(a, b);
  GObj* c = P(10, 5);
  GObj* d = P(20, 5);
  GObj* cd = Seg(c, d);
  ButtonCreateOptions options;
  options.recordUndo = false;
  ActionButton* button = CreateActionButton(sketch, kButtonHide, {ab}, options);
  ASSERT_NE(button, nullptr);
  Plain(button);
  // Without the toggle flag the button is written as a plain hide button.
  button->flags = 0;
  text.labels[button] = u"隐藏 'AB'; R&D";
  button->screenRect = ShortRect{20, 15, 80, 35};
  ab->hidden = 1;
  cd->hidden = 1;
  cd->color = RgbWord(255, 0, 0);
  const std::string lines = Construction();
  EXPECT_NE(lines.find("{3} Segment(2,1)[black,hidden];"), std::string::npos) << lines;
  // No button shows this one: it is written hidden, without its styles.
  EXPECT_NE(lines.find("{6} Segment(5,4)[hidden];"), std::string::npos) << lines;
  // Inside the quoted caption an apostrophe is doubled, the semicolon, which also ends a
  // construction line, becomes a colon, and the ampersand is escaped for the page. The final (3)
  // is the line of the segment the button acts on.
  EXPECT_NE(lines.find("{7} HideButton(10,10,'\xE9\x9A\x90\xE8\x97\x8F ''AB'': R&amp;D')(3)"),
            std::string::npos)
      << lines;

  // A button that toggles writes its captions in both modes and is left in
  // the mode it had.
  button->flags = kHideShowToggle;
  button->type = kButtonShow;
  text.labels[button] = u"切换";
  const std::string toggled = Construction();
  // The two captions are joined by a bar. They are equal here because the test sets one label for
  // the button, whatever its mode.
  EXPECT_NE(toggled.find("{7} ToggleVisibilityButton(10,10,'\xE5\x88\x87\xE6\x8D\xA2|"
                         "\xE5\x88\x87\xE6\x8D\xA2')(3)"),
            std::string::npos)
      << toggled;
  EXPECT_EQ(button->type, kButtonShow);
}

TEST_F(WebExportTest, LocusOfWrongParentsIsLeftOutAndSelected) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* c = P(160, 155);
  GObj* locus = Seg(a, b);
  GObj* after = Seg(b, c);
  ASSERT_NE(locus, nullptr);
  // A locus whose driver parent is a point: the applet cannot draw it.
  locus->row = ToIndex(ConstraintRow::Locus);
  std::string page;
  const Status status = ExportWebPage(sketch, u"locus.htm", &page);
  // Restored before the checks, so that a failing one cannot leave the segment posing as a locus.
  locus->row = ToIndex(ConstraintRow::Segment);
  EXPECT_EQ(status, kWebExportPartial);
  EXPECT_EQ(page.find("Locus("), std::string::npos);
  // The numbers run on over the gap.
  EXPECT_NE(page.find("{4} Segment(3,2)[black];"), std::string::npos) << page;
  // The object that could not be written is left selected in the sketch, while its neighbours are
  // not.
  EXPECT_TRUE(IsSelected(locus));
  EXPECT_FALSE(IsSelected(after));
  EXPECT_FALSE(IsSelected(a));
}

TEST_F(WebExportTest, DependantsOfLeftOutObjectsAreLeftOutToo) {
  GObj* a = P(110, 105);
  GObj* b = P(210, 105);
  GObj* ab = Seg(a, b);
  GObj* mid = Plain(Build(ConstraintRow::Midpoint, {ab}));
  GObj* tail = Seg(mid, a);
  ab->row = ToIndex(ConstraintRow::Locus);  // not exportable (see above)
  int32_t unexported = 0;
  std::string text;
  const Status status = WriteConstruction(sketch, &text, &unexported);
  ab->row = ToIndex(ConstraintRow::Segment);
  EXPECT_EQ(status, kWebExportPartial);
  // The segment, its midpoint and the segment from that midpoint. The last one also has a written
  // point as parent, but one missing parent is enough to leave it out.
  EXPECT_EQ(unexported, 3);
  EXPECT_EQ(text, "{1} Point(100,100);\r\n{2} Point(200,100);\r\n");
  (void)tail;
}

TEST_F(WebExportTest, WithoutAViewPositionsAreTheSketchOwn) {
  P(110, 25);
  // An empty rectangle gives a zero offset and a zero size, so the point keeps its 110 and 25.
  sketch->visibleRect = ShortRect{};
  std::string page;
  ASSERT_EQ(ExportWebPage(sketch, u"x.htm", &page), kWebExportComplete);
  EXPECT_NE(page.find("WIDTH=0 HEIGHT=0 "), std::string::npos);
  EXPECT_NE(page.find("{1} Point(110,25);"), std::string::npos) << page;
}

// Exporting another page than the one the user looks at: positions come
// from the exported sketch's view, its objects are the ones written, and
// their labels are asked in it.
TEST_F(WebExportTest, ExportsItsOwnSketchWhileAnotherIsShown) {
  GObj* a = P(110, 25);
  a->label.shown = 1;
  text.labels[a] = u"A";
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // If this view were used by mistake, the point would be written at 110 + 500 = 610 and 25 + 500
  // = 525.
  other->visibleRect = ShortRect{-500, -500, 100, 100};
  ActivateSketch(other);
  std::string page;
  const Status status = ExportWebPage(sketch, u"x.htm", &page);
  // The second sketch is deactivated before it is destroyed, and both happen before the first
  // ASSERT after the export, which could leave the function early.
  ActivateSketch(nullptr);
  DestroySketch(other);
  ASSERT_EQ(status, kWebExportComplete);
  EXPECT_NE(page.find("{1} Point(100,20)"), std::string::npos) << page;
  EXPECT_NE(page.find("'A'"), std::string::npos) << page;
  // Without this the loop below would pass even if no label had been asked for.
  ASSERT_FALSE(text.labelSketches.empty());
  for (Sketch* asked : text.labelSketches) EXPECT_EQ(asked, sketch);
  std::string written;
  // With no sketch there is nothing to write, which counts as complete.
  EXPECT_EQ(WriteConstruction(nullptr, &written, nullptr), kWebExportComplete);
  EXPECT_EQ(written, "");
}

TEST_F(WebExportTest, LabelsAreCutToEightyCharactersBetweenCharacters) {
  GObj* a = P(110, 25);
  a->label.shown = 1;
  const std::u16string head(79, u'a');
  // The emoji takes two UTF-16 units, the 80th and 81st. Cutting after 80 would split it, so it is
  // dropped whole and 79 letters remain.
  text.labels[a] = head + u"\U0001F600" + u"bbbbb";
  EXPECT_EQ(Construction(), "{1} Point(100,20)[label('" + std::string(79, 'a') + "')];\r\n");
  text.labels[a] = std::u16string(90, u'c');
  EXPECT_EQ(Construction(), "{1} Point(100,20)[label('" + std::string(80, 'c') + "')];\r\n");
}

TEST_F(WebExportTest, NumbersIgnoreTheProcessLocale) {
  P(110.5, 105.25);
  // German number format uses a decimal comma, which would also look like the separator between
  // arguments. Where the locale is not installed setlocale returns null, and the test runs in the
  // current one.
  const char* changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const std::string text = Construction();
  if (changed != nullptr) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "{1} Point(100.5,100.25);\r\n");
}

TEST_F(WebExportTest, RowsMatchByConditions) {
  GObj* a = P(110, 105);
  EXPECT_STREQ(FindConstructionRow(*sketch, a)->name, "Point");
  a->draggable = 0;
  EXPECT_STREQ(FindConstructionRow(*sketch, a)->name, "FixedPoint");
  GObj* t = CreateParameterWithValue(*sketch, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(FindConstructionRow(*sketch, t)->name, "Parameter");

  ButtonCreateOptions options;
  options.recordUndo = false;
  ActionButton* button = CreateActionButton(sketch, kButtonHide, {a}, options);
  ASSERT_NE(button, nullptr);
  const struct {
    int32_t type;
    uint16_t flags;
    const char* name;
  } buttons[] = {
      {kButtonHide, 0, "HideButton"},
      {kButtonShow, 0, "ShowButton"},
      {kButtonHide, kHideShowToggle, "ToggleVisibilityButton"},
      {kButtonShow, kHideShowToggle, "ToggleVisibilityButton"},
      {kButtonMove, 0, "MoveButton"},
      {kButtonAnimate, 0, "AnimateButton"},
      {kButtonMove, kHideShowToggle, "MoveButton"},
  };
  // One button is reused by overwriting its type and flags, because rows are matched from the
  // object's present state. The toggle flag matters for hide and show; a move button with it set
  // is still a MoveButton.
  for (const auto& c : buttons) {
    button->type = c.type;
    button->flags = c.flags;
    const ConstructionRow* row = FindConstructionRow(*sketch, button);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_STREQ(row->name, c.name);
  }
  button->type = kButtonHide;
  button->flags = 0;

  // A row the grammar has no name for.
  GObj* b = P(210, 105);
  GObj* line = Build(ConstraintRow::Line, {a, b});
  EXPECT_STREQ(FindConstructionRow(*sketch, line)->name, "Line");
  const int32_t row = line->row;
  line->row = ToIndex(ConstraintRow::ArcOnCircle);
  // An object without a row gives null, so callers have to test the result before reading the
  // name.
  EXPECT_EQ(FindConstructionRow(*sketch, line), nullptr);
  line->row = row;
}

// Checks the table as data, without a sketch: each row has one of three style values and argument
// codes from 0 to 25 inclusive. A new code or style has to be added here as well.
TEST(ConstructionTable, RowsAndArgumentCodesAreWellFormed) {
  const auto& table = ConstructionTable();
  int32_t styled57 = 0;
  for (const ConstructionRow& row : table) {
    EXPECT_TRUE(row.style == 49 || row.style == 59 || row.style == 57) << row.name;
    if (row.style == 57) ++styled57;
    for (int32_t code : row.arguments) EXPECT_TRUE(code >= 0 && code <= 25) << row.name;
  }
  EXPECT_EQ(styled57, 4);  // three colour modes and the pegged text
  // The first and last names pin both ends of the table, so a row added before or after them fails
  // here.
  EXPECT_STREQ(table.front().name, "FixedPoint");
  EXPECT_STREQ(table.back().name, "PeggedText");
}

}  // namespace
}  // namespace vel::testing
