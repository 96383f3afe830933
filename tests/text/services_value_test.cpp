// The engine's text-node services answered by the text library: value objects
// are created, their labels built from value templates, and the seam's
// node operations behave as the values library expects.
#include <gtest/gtest.h>

#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/constraint_table.h"
#include "fakes/scoped_service.h"
#include "text/font_table.h"
#include "text/text_builders_internal.h"
#include "text/text_colors.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_object_style.h"
#include "text/text_template.h"
#include "text_test_support.h"
#include "utf8_text.h"
#include "value_test_support.h"
#include "values/measurement.h"
#include "values/number_display.h"

namespace vel {
namespace {

using testing_text::Tree;
using testing_text::Write;

// Checks the text library through the service seam the engine uses, with sketches and value
// objects supplied by the shared fixture. Some tests create measurements or calculations and read
// the label tree back as text; others hand a template to the parser and write the resulting nodes
// out again for comparison. Nodes made directly in a test are held by a Tree, while label nodes
// are reached through their value object. A label shows the state of its last build or refresh, so
// the tests change the display mode, style or position first and read the text afterwards.
class TextServicesTest : public testing::ValueFixture {
 protected:
  TextServicesTest() : ValueFixture(fakes::FakeServices::kLeaveText) {}
  void SetUp() override {
    ValueFixture::SetUp();
    // The library's node services in place of the fixture's fake ones.
    InstallTextLibrary(ProgramModules());
  }
  // Keeps the text in UTF-16, as the service writes it, and takes its length from the returned
  // count; 256 units are ample for the labels here.
  std::u16string Plain(TextNode* node) {
    char16_t buffer[256];
    const int32_t n = TextNodeSvc().WritePlainText(node, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(n));
  }
};

TEST_F(TextServicesTest, AMeasurementIsCreatedWithItsLabelTree) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(40, 50);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  ASSERT_NE(distance, nullptr);
  ValueObject* v = AsValueObject(distance);
  ASSERT_NE(v->labelNode, nullptr);
  // From (10, 10) to (40, 50) it is 30 across and 40 down, so the distance is exactly 50.
  EXPECT_DOUBLE_EQ(v->value, 50.0);
  // Names of parents come with the label library; the value alone shows
  // now: the value group, a shown choice, holds the number and the unit.
  ValueObject::SetDisplayMode(*sketch, distance, kDisplayValueOnly);
  ASSERT_NE(ValueObject::LabelPart(distance, kLabelPartValueGroup), nullptr);
  EXPECT_EQ(ValueObject::LabelPart(distance, kLabelPartValueGroup)->type, TextNodeKind::Choice);
  const std::u16string plain = Plain(v->labelNode);
  // Searched for and not compared as a whole, because the unit stands in the same group as the
  // number.
  EXPECT_NE(plain.find(u"50.00"), std::u16string::npos) << std::string(plain.begin(), plain.end());
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(TextNodeSvc().LayoutTextNode(v->labelNode, v->labelStyle, &width, &height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

TEST_F(TextServicesTest, MeasurementsNamedByTheirTemplateStandBareInExpressions) {
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {Pt(10, 10), Pt(40, 50)});
  GObj* calc = Calc("1+2", {});
  ASSERT_NE(distance, nullptr);
  ASSERT_NE(calc, nullptr);
  EXPECT_TRUE(MeasurementNameStandsBare(distance));
  EXPECT_FALSE(MeasurementNameStandsBare(calc)) << "calculations keep their brackets";
  ValueObject::SetDisplayMode(*sketch, distance, kDisplayLabel);
  EXPECT_FALSE(MeasurementNameStandsBare(distance)) << "named by its label";
  // The rows that stand bare: lengths, distances, angles, arc angles, ratios.
  const int32_t row = distance->row;
  // Back from the label mode, in which even a distance does not stand bare; left there, the loop
  // would tell nothing about the rows.
  ValueObject::SetDisplayMode(*sketch, distance, kDisplayDescription);
  // Overwrites only the row number, without evaluating the object, to ask the same question for
  // twenty rows: five must say yes and the other fifteen no.
  for (int32_t r = 40; r < 60; ++r) {
    distance->row = r;
    const bool bare = r == 43 || r == 44 || r == 48 || r == 51 || r == 55;
    EXPECT_EQ(MeasurementNameStandsBare(distance), bare) << r;
  }
  // The object is a distance in all but this number, so the true row goes back before anything
  // else handles it.
  distance->row = row;
  EXPECT_FALSE(MeasurementNameStandsBare(nullptr));
}

TEST_F(TextServicesTest, ACalculationIsCreated) {
  GObj* calc = Calc("1+2", {});
  ASSERT_NE(calc, nullptr);
  EXPECT_DOUBLE_EQ(AsValueObject(calc)->value, 3.0);
}

TEST_F(TextServicesTest, NumberChoiceTemplateBuildsItsParts) {
  LabelParts parts(16, nullptr);
  Tree holder(vel::CreateTextNode(TextNodeKind::Row, nullptr, 0));
  TextNode* run = nullptr;
  ASSERT_TRUE(NewNumberRunInSlot(holder.get(), &run, &parts, 0));
  SetNumberText(1.5e9, 0, &parts, 2, kNumberAlone);
  TextNode* choice = parts[kNumberChoiceSlot];
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->type, TextNodeKind::Choice);
  EXPECT_EQ(ChoiceCount(choice), 4);
  // A value as large as 1.5e9 selects alternative 1, the one with a power of ten: 1.50 times 10 to
  // the 9th, which plain text writes as "1.50(*10^9)".
  EXPECT_EQ(TextNodeSvc().ChoiceAlternative(choice), 1);
  EXPECT_EQ(WritePlainTextUtf8(holder.get()), "1.50(*10^9)");
}

TEST_F(TextServicesTest, SeamKeysAndShownFlags) {
  TextTemplateContext context;
  // Plays the part of the caller that knows the keys. Key "A" is answered with a ready node;
  // success with no node tells the parser to read the key's own content.
  context.substitute = [](void*, const char16_t* key, int32_t length, TextNode** out) {
    *out = nullptr;
    if (length == 1 && key[0] == u'A') {
      *out = vel::NewTextRun(nullptr, u"key", 3);
      return 0;
    }
    // A longer key, such as the quoted one in the template below, falls back on its content. Any
    // other single character is unknown, and the code 3 must come out of the parser unchanged.
    return length >= 2 ? 0 : 3;
  };
  TextNode* node = nullptr;
  ASSERT_EQ(TextNodeSvc().ParseTextTemplate(context, &node, u"<H<%A><%'R<T\"own\">'><?1<T'u'>>>"),
            0);
  Tree owned(node);
  // The first key has become the supplied run, the quoted one its own text "own", and the optional
  // group has stayed in place as child 2, counting from 0.
  EXPECT_EQ(Write(node), u"<H<T'key'><T'own'><?1<T'u'>>>");
  TextNode* optional = TextChildAt(node, 2);
  EXPECT_TRUE(TextNodeSvc().TextNodeShown(optional));
  // Hiding leaves the group in the tree and only drops its "u" from the written text, so showing
  // it again brings "keyownu" back without another parse.
  TextNodeSvc().ShowTextNode(optional, false);
  EXPECT_FALSE(TextNodeSvc().TextNodeShown(optional));
  EXPECT_EQ(Plain(node), u"keyown");
  TextNodeSvc().ShowTextNode(optional, true);
  EXPECT_EQ(Plain(node), u"keyownu");
  TextNode* unknown = nullptr;
  // "B" is the unknown single-character key: the whole parse fails with the callback's code, and
  // no half-built tree is handed out that would need an owner.
  EXPECT_EQ(TextNodeSvc().ParseTextTemplate(context, &unknown, u"<H<%B>>"), 3);
  EXPECT_EQ(unknown, nullptr);
}

// "I<...>" follows the naming preference of the sketch the template is
// read for, not of whichever sketch the fixture set up first.
TEST_F(TextServicesTest, ItalicKeysFollowTheSketchOfTheTemplate) {
  // The two sketches are given opposite settings, so a parser that looked at the wrong one would
  // fail at least one of the cases.
  sketch->defaults.italicLabels = 0;
  Sketch* italic = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(italic, nullptr);
  italic->defaults.italicLabels = 1;
  struct Case {
    const Sketch* sketch;
    std::u16string written;
  };
  const Case cases[] = {
      {sketch, u"<H<T'r'>>"},
      {italic, u"<H<SS2<T'r'>>>"},
  };
  for (const Case& c : cases) {
    TextTemplateContext context;
    context.sketch = c.sketch;
    context.substitute = [](void*, const char16_t*, int32_t, TextNode** out) {
      *out = nullptr;  // the key's own content
      return 0;
    };
    TextNode* node = nullptr;
    ASSERT_EQ(TextNodeSvc().ParseTextTemplate(context, &node, u"<H<%'I<T\"r\">'>>"), 0);
    Tree owned(node);
    EXPECT_EQ(Write(node), c.written) << (c.sketch == italic ? "italic" : "upright");
  }
  DestroySketch(italic);
}

TEST_F(TextServicesTest, NormalizeKeepsTheRootAndTheChoiceParts) {
  TextNode* node = nullptr;
  TextTemplateContext context;
  ASSERT_EQ(TextNodeSvc().ParseTextTemplate(context, &node, u"<H<T'a'><T'b'><?1<H<T'c'><T'd'>>>>"),
            0);
  Tree owned(node);
  // Neighbouring runs "a" and "b" join into "ab". Within the choice "c" and "d" stay apart, and
  // the outer row remains the root, so the node pointer held by the caller is still good.
  TextNodeSvc().NormalizeTextNode(node, TextStyle{});
  EXPECT_EQ(Write(node), u"<H<T'ab'><?1<H<T'c'><T'd'>>>>");
}

TEST_F(TextServicesTest, FramedBoxForEditableValues) {
  TextNode* box = TextNodeSvc().CreateTextNode(TextNodeKind::Custom, nullptr, 0);
  Tree owned(box);
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, box, 0);
  TextNodeSvc().SetRunText(run, u"2.00", 4);
  EXPECT_EQ(Plain(box), u"2.00");
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(TextNodeSvc().LayoutTextNode(box, TextStyle{}, &width, &height));
  // The frame adds 10 to the width and 6 to the height of what it encloses. Comparing with the
  // run's own measures after the layout keeps the test independent of the font.
  EXPECT_EQ(width, run->width + run->overhang + 10);
  EXPECT_EQ(height, run->ascent + run->descent + 6);
}

TEST_F(TextServicesTest, AStyleAppliedToAMeasurement) {
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {Pt(10, 10), Pt(40, 50)});
  ASSERT_NE(distance, nullptr);
  ValueObject::SetDisplayMode(*sketch, distance, kDisplayValueOnly);
  ValueObject* v = AsValueObject(distance);
  // The size is set on the object and in its label record alike, and the label is laid out again,
  // so that the width taken next truly belongs to size 12.
  v->textStyle.size = 12;
  v->labelStyle.size = 12;
  RelayoutObjectText(*sketch, true, distance);
  const int32_t before = v->screenRect.right - v->screenRect.left;
  TextStyle bold;
  bold.weight = 2;
  SetTextStyleColor(&bold, 200, 0, 0);
  SetObjectTextStyle(*sketch, 1, distance, bold);
  EXPECT_EQ(v->textStyle.weight, 2);
  EXPECT_EQ(v->textStyle.size, 14) << "one size step up from 12";
  EXPECT_EQ(v->labelStyle.size, 14) << "the text record takes the size";
  EXPECT_EQ(v->labelStyle.weight, 2);
  // Red sits in the lowest byte of the colour value, so red 200 with no green or blue is simply
  // 200.
  EXPECT_EQ(v->color, 200u) << "the object's colour follows its style";
  EXPECT_GT(v->screenRect.right - v->screenRect.left, before) << "laid out again";
  TextStyle plain;
  plain.underline = 2;
  // Only the underline is set in this style. The size and colour from the step before must
  // survive, which shows that fields left at their defaults are not applied.
  LabelSvc().ApplyTextStyle(*sketch, distance, plain);
  EXPECT_EQ(v->textStyle.underline, 2);
  EXPECT_EQ(v->textStyle.size, 14);
  EXPECT_EQ(v->color, 200u);
}

// Labels "A", "B" ... by handle order, through the label seam.
TEST_F(TextServicesTest, AMeasurementDescriptionReadsItsLiveValueAfterADrag) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(40, 50);
  LabelSvc().SetLabelByUser(sketch, a, u"A", 1);
  LabelSvc().SetLabelByUser(sketch, b, u"B", 1);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  ASSERT_NE(distance, nullptr);
  ValueObject::SetDisplayMode(*sketch, distance, kDisplayDescription);
  const std::u16string before = Plain(AsValueObject(distance)->labelNode);
  EXPECT_NE(before.find(u"AB"), std::u16string::npos) << std::string(before.begin(), before.end());
  EXPECT_NE(before.find(u"50.00"), std::u16string::npos);
  // Moves the second point to (70, 50): 60 across and 40 down, the root of 5200, about 72.11. The
  // label is read anew afterwards, because the string taken before the drag is a copy.
  Drag(b, 70, 50, {distance});
  EXPECT_NEAR(AsValueObject(distance)->value, 72.11, 0.01);
  const std::u16string after = Plain(AsValueObject(distance)->labelNode);
  EXPECT_NE(after.find(u"AB"), std::u16string::npos);
  EXPECT_NE(after.find(u"72.11"), std::u16string::npos)
      << WritePlainTextUtf8(AsValueObject(distance)->labelNode);
}

// A segment's length named by the segment: naming it gives the segment its
// automatic label, and with it the measure prefix, on the first build as
// on every later one (a document read again builds the text afresh).
TEST_F(TextServicesTest, ALengthReadsTheSameOnItsFirstBuildAsOnALaterOne) {
  GObj* a = Pt(10, 10);
  GObj* b = Pt(40, 50);
  LabelSvc().SetLabelByUser(sketch, a, u"A", 1);
  LabelSvc().SetLabelByUser(sketch, b, u"B", 1);
  GObj* side = Build(ConstraintRow::Segment, {a, b});
  ASSERT_NE(side, nullptr);
  // The segment must still be without its automatic label, or the first build would have nothing
  // to trigger and the comparison would prove little.
  ASSERT_LT(side->label.level, 2) << "not yet named by its ends";
  GObj* length = Measure(ConstraintRow::MeasureLength, {side});
  ASSERT_NE(length, nullptr);
  ValueObject::SetDisplayMode(*sketch, length, kDisplayDescription);
  // Written as template text and not as plain text, so that a difference in the structure of the
  // nodes shows up as well as one in the letters.
  TemplateWriteOptions options;
  const std::u16string first = WriteTemplateString(AsValueObject(length)->labelNode, &options);
  EXPECT_EQ(side->label.level, 2);
  // By now the segment has its label, so this build starts from another state than the first did.
  // The refresh puts the value back into the fresh text before the two are compared.
  ValueObject::RebuildLabel(*sketch, length);
  ValueObject::RefreshValueText(*sketch, length);
  const std::u16string again = WriteTemplateString(AsValueObject(length)->labelNode, &options);
  EXPECT_EQ(first, again) << testing::Utf8(first) << " / " << testing::Utf8(again);
  EXPECT_NE(Plain(AsValueObject(length)->labelNode).find(u"AB"), std::u16string::npos);
}

TEST_F(TextServicesTest, FontTableAndCustomColoursThroughTheServices) {
  // The names in the list are tried in order, divided by a bar: Helvetica is not in the table, so
  // the answer is the index of the second name. When no name fits, or the list is null, the index
  // is 0.
  EXPECT_EQ(TextStartupSvc().FontTableIndex(u"Helvetica|Times New Roman"),
            FindFontFace(u"Times New Roman"));
  EXPECT_EQ(TextStartupSvc().FontTableIndex(u"Helvetica"), 0);
  EXPECT_EQ(TextStartupSvc().FontTableIndex(nullptr), 0);
  // Installing makes the table available until it is released, after which the pointer is null
  // again; a pointer fetched earlier should not be kept across the release.
  ASSERT_TRUE(TextStartupSvc().InstallDefaultCustomColors());
  ASSERT_NE(RetainedCustomColors(), nullptr);
  EXPECT_EQ(RetainedCustomColors()[0], 16u);
  TextStartupSvc().ReleaseCustomColors();
  EXPECT_EQ(RetainedCustomColors(), nullptr);
}

}  // namespace
}  // namespace vel
