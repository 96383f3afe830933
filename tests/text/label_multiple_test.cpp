// Labelling several objects: the suggestion, the dialog's change callback
// and example line, the labels handed out in selection order with the
// counters taking only what they would have given, the option that shows
// the labels, and the texts of the dialogs' formatted fields.
#include "text/label_multiple.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/sketch/selection.h"
#include "fakes/scoped_service.h"
#include "text/labels.h"
#include "text/text_builders.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "text_test_support.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

using testing_text::Tree;

// The dialog: shows what it was given and answers as the test says,
// after "typing" a text through the change callback.
class FakeLabelDialog : public DialogServices {
 public:
  void* DisableActiveDialog() override {
    events.push_back("disable");
    return this;
  }
  void RestoreActiveDialog(void* token) override {
    events.push_back(token == this ? "restore" : "restore other");
  }
  int32_t RunLabelMultipleDialog(Sketch* sketch, LabelMultipleRecord* record,
                                 LabelMultipleChanged changed) override {
    events.push_back("run");
    shownIn = sketch;
    shown = *record;
    if (typed != nullptr) {
      record->label = typed;
      changed(record);
    }
    record->showAll = showAll;
    return answer;
  }
  std::vector<std::string> events;
  Sketch* shownIn = nullptr;
  LabelMultipleRecord shown;
  const char16_t* typed = nullptr;
  int32_t showAll = 1;
  int32_t answer = 1;
};

class LabelMultipleTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    sketch->defaults.italicLabels = 0;
    Strings(StringList::LabelSequence, ToIndex(ObjectClass::Point), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Strings(StringList::LabelSequence, ToIndex(ObjectClass::Measurement), u"m");
    Strings(StringList::ShortText, kCountingMarkEntry, u"{...}");
    Strings(StringList::SymbolName, 0, u"{alpha}");
    Strings(StringList::SymbolName, 1, u"\u03b1");
    ResetLabelCounters(&sketch->labelCounters);
  }
  void Strings(StringList list, int32_t entry, const std::u16string& text) {
    services.command.strings.push_back({{list, entry}, text});
  }
  // Selected one after the other: the first is the first selected.
  void SelectInOrder(const std::vector<GObj*>& objects) {
    ClearSelection(*sketch);
    for (GObj* o : objects) SelectObject(*sketch, o);
  }
  static std::string Plain(TextNode* node) {
    Tree owned(node);
    return node != nullptr ? WritePlainTextUtf8(node) : std::string("(null)");
  }
  FakeLabelDialog dialog;
  fakes::ScopedService<DialogServices> dialogInstalled{&dialog};
};

TEST_F(LabelMultipleTest, TheSuggestionDoesNotTakeALetterButAMatchingTypedLabelDoes) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* c = Pt(20, 0);
  // Fresh points have placeholder labels: the suggestion is the next letter,
  // worked out on a copy of the counters.
  EXPECT_EQ(SuggestedStartLabel(*sketch, a), u"A");
  EXPECT_EQ(SuggestedStartLabel(*sketch, a), u"A");
  EXPECT_EQ(sketch->labelCounters[ToIndex(ObjectClass::Point)].position, 0);

  // "A" is what the counters give next: A, B and C are taken from them.
  ApplyLabelPattern(*sketch, {a, b, c}, u"A", false);
  EXPECT_EQ(LabelTextOf(a), u"A");
  EXPECT_EQ(LabelTextOf(b), u"B");
  EXPECT_EQ(LabelTextOf(c), u"C");
  EXPECT_EQ(a->label.level, kLabelUser);
  EXPECT_EQ(sketch->labelCounters[ToIndex(ObjectClass::Point)].position, 3);
  EXPECT_EQ(NextAutoLabel(&sketch->labelCounters, ToIndex(ObjectClass::Point)), u"D");

  // Labels the counters would not give next leave them alone.
  GObj* d = Pt(30, 0);
  GObj* e = Pt(40, 0);
  ApplyLabelPattern(*sketch, {d, e}, u"P", false);
  EXPECT_EQ(LabelTextOf(d), u"P");
  EXPECT_EQ(LabelTextOf(e), u"Q");
  EXPECT_EQ(sketch->labelCounters[ToIndex(ObjectClass::Point)].position, 4);

  // A label of the user's (level above 2) is suggested as it is.
  EXPECT_EQ(SuggestedStartLabel(*sketch, d), u"P");
}

TEST_F(LabelMultipleTest, PatternsNumberTheSelectionInTheOrderItWasSelected) {
  struct Case {
    const char16_t* start;
    std::vector<std::u16string> labels;
  };
  const Case cases[] = {
      {u"Z", {u"Z", u"Z1", u"Z2"}},
      {u"A9", {u"A9", u"A10", u"A11"}},
      {u"P[1]", {u"P[1]", u"P[2]", u"P[3]"}},
      {u"{alpha}", {u"\u03b11", u"\u03b12", u"\u03b13"}},
  };
  for (const Case& c : cases) {
    std::vector<GObj*> points = {Pt(0, 0), Pt(10, 10), Pt(20, 20)};
    // Selected last to first: the last point is the first selected.
    SelectInOrder({points[2], points[1], points[0]});
    dialog.typed = c.start;
    LabelMultipleDialogApply(sketch);
    EXPECT_EQ(LabelTextOf(points[2]), c.labels[0]);
    EXPECT_EQ(LabelTextOf(points[1]), c.labels[1]);
    EXPECT_EQ(LabelTextOf(points[0]), c.labels[2]);
  }
}

TEST_F(LabelMultipleTest, TheDialogIsToldWhatIsShownAndNothingChangesOnCancel) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  SelectInOrder({a, b});
  const int32_t level = a->label.level;
  dialog.typed = u"K";
  dialog.answer = 2;
  LabelMultipleDialogApply(sketch);
  EXPECT_EQ(dialog.events, (std::vector<std::string>{"disable", "run", "restore"}));
  EXPECT_EQ(dialog.shownIn, sketch);
  EXPECT_EQ(dialog.shown.label, u"A");
  EXPECT_EQ(dialog.shown.showAll, 1);
  EXPECT_EQ(dialog.shown.optionFlags, kFieldFlagShown | kFieldFlagEnabled) << "not all shown";
  EXPECT_EQ(dialog.shown.okFlags, kFieldFlagShown | kFieldFlagEnabled);
  EXPECT_EQ(a->label.level, level);
  EXPECT_EQ(LabelTextOf(a), u"");
  EXPECT_EQ(sketch->labelCounters[ToIndex(ObjectClass::Point)].position, 0);

  // Once both show their labels the option is shown but cannot be changed.
  a->label.shown = 1;
  b->label.shown = 1;
  dialog.events.clear();
  LabelMultipleDialogApply(sketch);
  EXPECT_EQ(dialog.shown.optionFlags, kFieldFlagShown);
}

TEST_F(LabelMultipleTest, TheOptionShowsLabelsAndPutsValuesInTheirLabelMode) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  ASSERT_NE(distance, nullptr);
  ASSERT_NE(AsValueObject(distance)->displayMode, kDisplayLabel);
  EXPECT_FALSE(AllShowTheirNames(*sketch, {a, distance}));

  ApplyLabelPattern(*sketch, {a, distance}, u"K", false);
  EXPECT_EQ(a->label.shown, 0);
  EXPECT_NE(AsValueObject(distance)->displayMode, kDisplayLabel);

  ApplyLabelPattern(*sketch, {a, distance}, u"K", true);
  EXPECT_NE(a->label.shown, 0);
  EXPECT_EQ(AsValueObject(distance)->displayMode, kDisplayLabel);
  EXPECT_EQ(LabelTextOf(distance), u"L");
  EXPECT_TRUE(AllShowTheirNames(*sketch, {a, distance}));
}

TEST_F(LabelMultipleTest, TheChangeCallbackExpandsSymbolsAndAllowsOkOnlyForAText) {
  struct Case {
    const char16_t* typed;
    const char16_t* label;
    int32_t okFlags;
  };
  const Case cases[] = {
      {u"P", u"P", kFieldFlagShown | kFieldFlagEnabled},
      {u"{alpha}", u"\u03b1", kFieldFlagShown | kFieldFlagEnabled},
      {u"", u"", kFieldFlagShown},
      {u"   ", u"   ", kFieldFlagShown},
  };
  for (const Case& c : cases) {
    LabelMultipleRecord record;
    record.lastSeen = u"Q";
    record.label = c.typed;
    EXPECT_EQ(LabelMultipleFieldChanged(&record), 1) << "a new text";
    EXPECT_EQ(record.label, c.label);
    EXPECT_EQ(record.okFlags, c.okFlags);
    EXPECT_EQ(LabelMultipleFieldChanged(&record), 0) << "the same text again";
  }
  // The field holds at most 75 characters.
  LabelMultipleRecord record;
  record.label = std::u16string(90, u'x');
  LabelMultipleFieldChanged(&record);
  EXPECT_EQ(record.label.size(), 75u);
}

TEST_F(LabelMultipleTest, TheExampleListsTheNextFiveLabels) {
  EXPECT_EQ(Plain(BuildLabelExampleText(sketch, u"A")), "示例： A， B， C， D， E …");
  EXPECT_EQ(Plain(BuildLabelExampleText(sketch, u"Y")), "示例： Y， Z， Z1， Z2， Z3 …");
  EXPECT_EQ(Plain(BuildLabelExampleText(sketch, u"  ")), "");
  // Subscripts are subscripts: P[1] shows as P with 1 below it.
  Tree example(BuildLabelExampleText(sketch, u"P[1]"));
  ASSERT_TRUE(example);
  EXPECT_NE(WriteTemplateString(example.get()).find(u"<-"), std::u16string::npos);
  // Italic names when the sketch prefers them.
  Tree upright(BuildLabelExampleText(sketch, u"A"));
  sketch->defaults.italicLabels = 1;
  Tree italic(BuildLabelExampleText(sketch, u"A"));
  ASSERT_TRUE(upright && italic);
  EXPECT_NE(WriteTemplateString(italic.get()), WriteTemplateString(upright.get()));
  EXPECT_EQ(WritePlainTextUtf8(italic.get()), WritePlainTextUtf8(upright.get()));
}

TEST_F(LabelMultipleTest, DialogFieldTextsByKind) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  SetLabelByUser(sketch, a, u"Q[2]", false);
  GObj* distance = Measure(ConstraintRow::MeasureDistance, {a, b});
  DialogFieldTextData data;
  data.sketch = sketch;
  data.label = u"A";
  EXPECT_EQ(Plain(BuildDialogFieldText(data, FieldTextKind::LabelExample)),
            "示例： A， B， C， D， E …");
  EXPECT_EQ(Plain(BuildDialogFieldText(data, FieldTextKind::OwnText)), "(null)")
      << "no text of its own";
  TextNode* own = nullptr;
  ASSERT_LE(ParseTextTemplate(&own, u"<T'自己的'>"), kTemplateTolerated);
  Tree owned(own);
  data.text = own;
  TextNode* copy = BuildDialogFieldText(data, FieldTextKind::OwnText);
  EXPECT_NE(copy, own) << "a copy, the dialog's stays its own";
  EXPECT_EQ(Plain(copy), "自己的");
  data.object = a;
  for (FieldTextKind kind : {FieldTextKind::ObjectLabel, FieldTextKind::ObjectLabelSecond}) {
    Tree label(BuildDialogFieldText(data, kind));
    ASSERT_TRUE(label) << ToIndex(kind);
    EXPECT_EQ(WritePlainTextUtf8(label.get()), "Q[2]");
    EXPECT_NE(WriteTemplateString(label.get()).find(u"<-"), std::u16string::npos);
  }
  EXPECT_EQ(Plain(BuildDialogFieldText(data, FieldTextKind::ValueName)), "(null)")
      << "a point is not a value";
  // A value's name comes from the values' own text nodes.
  data.object = distance;
  for (FieldTextKind kind : {FieldTextKind::ValueName, FieldTextKind::ValueNameSecond}) {
    TextNode* name = BuildDialogFieldText(data, kind);
    ASSERT_NE(name, nullptr) << ToIndex(kind);
    EXPECT_FALSE(LabelText::Text(name).empty());
    TextNodeSvc().FreeTextNode(name);
  }
  EXPECT_EQ(Plain(BuildDialogFieldText(data, FieldTextKind::AboutCentre)), "(null)")
      << "nothing marked";
}

}  // namespace
}  // namespace vel::testing
