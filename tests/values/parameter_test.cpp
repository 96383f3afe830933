/*
 * Checks how a sketch's parameters take and give back values: as expression tokens, motion
 * settings, key steps, typed text and dialog answers, and how keyboard navigation moves between
 * their value boxes. A test creates a parameter through the fixture, calls the engine function
 * under test, then reads the value, source tokens or settings back from the object. The view and
 * dialogs are replaced by recorders that live as locals in the test, so a recorder has to be
 * constructed before the call it observes. Time comes from a hand-driven clock, which makes undo
 * merging repeatable.
 */
#include <vector>

#include "engine/base/genus.h"
#include "engine/runtime/clock.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/selection.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

// Moves only when a test adds to it. Being global it outlives a test, so SetUp puts it back to
// 100000.
int64_t g_now = 0;
int64_t FakeClock() {
  return g_now;
}

// Records motions and their undo records; answers like a view with motions.
class RecordingView : public MotionServices {
 public:
  bool StartMotion(Sketch&, GObj*, int32_t type) override {
    types.push_back(type);
    return true;
  }
  void PushMotionUndo(Sketch&, int32_t undoText) override { undoTexts.push_back(undoText); }
  std::vector<int32_t> types;
  std::vector<int32_t> undoTexts;

 private:
  // Declared last, so it is constructed after the vectors and destroyed before them.
  fakes::ScopedService<MotionServices> installed_{this};
};

class RecordingDialogs : public DialogServices {
 public:
  int32_t RunParameterDialog(Sketch*, ParameterDialogRecord* record) override {
    // Copied before the answer overwrites the record, so `shown` holds what the caller proposed
    // and not what the dialog returned.
    shown = *record;
    if (answer == 1) {
      record->name = u"t";
      record->value = value;
      record->unitKind = unitKind;
      record->precision = 9;
    }
    return answer;
  }
  void* DisableActiveDialog() override {
    ++disabled;
    return this;
  }
  // Counts only when the token handed out by DisableActiveDialog comes back, so a restore with
  // another token leaves the count unchanged.
  void RestoreActiveDialog(void* token) override { restored += token == this; }
  ParameterDialogRecord shown;
  int32_t answer = 1;
  double value = 0.0;
  int32_t unitKind = 0;
  int32_t disabled = 0;
  int32_t restored = 0;

 private:
  fakes::ScopedService<DialogServices> inPlace_{this};
};

class ParameterTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    fakes::UseClock(2, 1000, &FakeClock);
    g_now = 100000;
  }
  void TearDown() override { ValueFixture::TearDown(); }
  // Copies the tokens out, so the result does not depend on the source staying unchanged.
  std::vector<uint16_t> SourceOf(const GObj* obj) {
    const ExpressionSource& s = AsCalculation(obj)->source;
    return std::vector<uint16_t>(s.tokens, s.tokens + s.count);
  }
  GObj* Parameter(double x) {
    GObj* p = CreateParameterWithValue(*sketch, x);
    EXPECT_NE(p, nullptr);
    // EXPECT_NE records a failure but carries on, hence the separate null test before evaluating.
    if (p != nullptr) Eval(p);
    return p;
  }
};

TEST_F(ParameterTest, ValuesWrittenBackAsTokens) {
  sketch->defaults.lengthUnit = 1;
  ExpressionSource source;
  ASSERT_TRUE(
      Parameter::ValueToSource(sketch, 39, ToIndex(Genus::DistanceParameter), 1.5e-7, &source));
  // Digits stand for themselves as tokens, so this reads 1.5 cm * 10 ^ -7: the unit mark follows
  // the mantissa and the exponent is written as a power of ten.
  const std::vector<uint16_t> expected = {
      1,           kTokenDecimalPoint, 5, kTokenCentimetreMark, kTokenMultiply, 1, 0,
      kTokenPower, kTokenMinus,        7};
  EXPECT_EQ(std::vector<uint16_t>(source.tokens, source.tokens + source.count), expected);
  // The same value needs ten tokens, and a limit of 10 is already refused; the limit must be
  // larger than the token count.
  EXPECT_FALSE(
      Parameter::ValueToSource(sketch, 10, ToIndex(Genus::DistanceParameter), 1.5e-7, &source));
  FreeExpressionSource(&source);

  GObj* p = Parameter(2);
  Parameter::SetValue(*sketch, p, false, 1.5e-7);
  EXPECT_TRUE(Calculation::IsParameter(p));
  EXPECT_DOUBLE_EQ(ValueOf(p), 1.5e-7);
  Parameter::SetValue(*sketch, p, false, -250);
  EXPECT_EQ(SourceOf(p), (std::vector<uint16_t>{kTokenMinus, 2, 5, 0}));
  EXPECT_DOUBLE_EQ(ValueOf(p), -250);
  Parameter::SetValue(*sketch, p, false, 0.1);
  EXPECT_EQ(SourceOf(p), (std::vector<uint16_t>{0, kTokenDecimalPoint, 1}));
  const uint32_t count = p->recomputeCount;
  // A value that is not finite must leave both the old value and recomputeCount alone, so
  // dependents see no change.
  Parameter::SetValue(*sketch, p, false, std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(ValueOf(p), 0.1);  // nothing set
  EXPECT_EQ(p->recomputeCount, count);
}

TEST_F(ParameterTest, AngleParametersKeepTheirUnitMark) {
  GObj* p = Calc("30 deg", {});
  ASSERT_EQ(GenusOf(p), Genus::AngleParameter);
  // The value is given in degrees, the parameter's own unit, and the mark is written again after
  // the digits; without it the genus could not follow from the source.
  Parameter::SetValue(*sketch, p, false, 45);
  EXPECT_EQ(SourceOf(p), (std::vector<uint16_t>{4, 5, kTokenDegreeMark}));
  EXPECT_EQ(GenusOf(p), Genus::AngleParameter);
  EXPECT_DOUBLE_EQ(ValueOf(p), 45);
}

TEST_F(ParameterTest, MotionSettingsAreNormalised) {
  GObj* p = Parameter(1);
  double duration, min, max, step, key;
  int32_t once, mode;
  // Equal limits are widened downwards, 5 and 5 becoming 4 and 5. The step loses its sign, -2
  // becoming 2, and a zero duration or key increment is replaced by a positive one.
  Parameter::SetMotionSettings(sketch, p, 0, 5, 5, -2, 0, 0, 1);
  Parameter::GetMotionSettings(sketch, p, &duration, &min, &max, &step, &key, &once, &mode, false);
  EXPECT_EQ(min, 4.0);
  EXPECT_EQ(max, 5.0);
  EXPECT_EQ(step, 2.0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(duration, 0.001);
  EXPECT_EQ(key, 1.0);
  EXPECT_EQ(once, 1);
  // Reversed limits are exchanged as well as clamped: 3e9 and -3e9 become -1000000 and 1000000.
  // The step and duration have upper bounds too, here 500000 and 3600.
  Parameter::SetMotionSettings(sketch, p, 2, 3e9, -3e9, 1e9, 1e9, -0.5, 0);
  Parameter::GetMotionSettings(sketch, p, &duration, &min, &max, &step, &key, &once, &mode, false);
  EXPECT_EQ(min, -1000000.0);
  EXPECT_EQ(max, 1000000.0);
  EXPECT_EQ(step, 500000.0);
  EXPECT_EQ(duration, 3600.0);
  EXPECT_EQ(key, 0.5);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(AsCalculation(p)->motion.modeFlags, 2 | 4);
}

TEST_F(ParameterTest, SettingsAreStoredInInternalUnits) {
  sketch->defaults.angleUnit = 1;
  GObj* angle = Calc("30 deg", {});
  EXPECT_NEAR(AsCalculation(angle)->motion.rangeMax, 6.2831853071796, 1e-9);  // 360 degrees
  EXPECT_NEAR(AsCalculation(angle)->motion.keyIncrement, 5 * kRadiansPerDegree, 1e-15);
  sketch->defaults.lengthUnit = 2;
  GObj* distance = Calc("2 in", {});
  Parameter::SetMotionSettings(sketch, distance, 2, 0, 3, 1, 1, 0.5, 1);
  EXPECT_DOUBLE_EQ(AsCalculation(distance)->motion.rangeMax, 300.0);  // 100 pixels an inch
  double max = 0;
  Parameter::GetMotionSettings(sketch, distance, nullptr, nullptr, &max, nullptr, nullptr, nullptr,
                               nullptr, false);
  EXPECT_DOUBLE_EQ(max, 3.0);
  // Two key increments of 0.5 inch take 2 to 3; below, one increment of 5 degrees backwards takes
  // 30 to 25.
  Parameter::Step(*sketch, distance, false, 2);
  EXPECT_DOUBLE_EQ(ValueOf(distance), 3.0);
  Parameter::Step(*sketch, angle, false, -1);
  EXPECT_NEAR(ValueOf(angle), 25.0, 1e-9);
}

TEST_F(ParameterTest, SteppingMergesUndoStepsWithin750Milliseconds) {
  RecordingView view;
  GObj* p = Parameter(1);
  GObj* dependent = Calc("$0 * 10", {p});
  SelectObject(*sketch, p);
  // Three steps of 1, each 200 ms after the last, take the value from 1 to 4 under one undo
  // record. The reversal below happens with no time passing, so direction alone splits the record,
  // while the step after it keeps its direction and is split by the 800 ms wait.
  StepSelectedParameters(sketch, 1);
  g_now += 200;
  StepSelectedParameters(sketch, 1);
  g_now += 200;
  StepSelectedParameters(sketch, 1);
  EXPECT_EQ(view.undoTexts, (std::vector<int32_t>{126}));
  EXPECT_DOUBLE_EQ(ValueOf(p), 4.0);
  EXPECT_DOUBLE_EQ(ValueOf(dependent), 40.0);
  StepSelectedParameters(sketch, -1);  // reversed: a new step
  EXPECT_EQ(view.undoTexts.size(), 2u);
  g_now += 800;
  StepSelectedParameters(sketch, -1);  // too late to merge
  EXPECT_EQ(view.undoTexts.size(), 3u);
  EXPECT_EQ(view.types.front(), 5);
  GObj* other = Parameter(7);
  SelectObject(*sketch, other);
  g_now += 800;
  StepSelectedParameters(sketch, 1);
  EXPECT_EQ(view.undoTexts.back(), 127);
}

TEST_F(ParameterTest, UndoHooksReadAndSetParameterValues) {
  GObj* p = Parameter(3);
  double v = 0;
  ASSERT_TRUE(GetUndoHooks(*sketch).getParameterValue(*sketch, p, &v));
  EXPECT_EQ(v, 3.0);
  GetUndoHooks(*sketch).setParameterValue(*sketch, p, 8);
  EXPECT_DOUBLE_EQ(ValueOf(p), 8.0);
  // A calculation that depends on another object is not a parameter, so the hook refuses it.
  EXPECT_FALSE(GetUndoHooks(*sketch).getParameterValue(*sketch, Calc("$0 * 2", {p}), &v));
}

TEST_F(ParameterTest, InPlaceEditingReadsTypedNumbers) {
  GObj* p = Parameter(3);
  TextNode* node = Parameter::BuildValueTextNode(p);
  EXPECT_EQ(LabelText::Text(node), u"3.000");
  TextNodeSvc().FreeTextNode(node);
  TextNode* typed = T(text.Run(nullptr, u"2*pi"));
  // The call takes over the node and frees it whether or not the text can be read, so a caller
  // must not free it again.
  EXPECT_TRUE(Parameter::SetValueFromTextNode(*sketch, p, typed));
  EXPECT_NEAR(ValueOf(p), 6.2831853, 1e-6);
  EXPECT_TRUE(N(typed)->freed);
  TextNode* junk = T(text.Run(nullptr, u"abc"));
  EXPECT_FALSE(Parameter::SetValueFromTextNode(*sketch, p, junk));
  EXPECT_TRUE(N(junk)->freed);
}

TEST_F(ParameterTest, DialogEditsAnExistingParameterOrProposesANewOne) {
  RecordingDialogs dialogs;
  GObj* p = Parameter(3);
  text.labels[p] = u"t";
  dialogs.value = 12;
  // With no result to fill in, the call returns 0 before touching any dialog; that is why the
  // counts below are 1 after two calls.
  ASSERT_EQ(EditParameterDialog(*sketch, nullptr, p, 0, nullptr, 39), 0);
  ParameterDialogResult result;
  ASSERT_EQ(EditParameterDialog(*sketch, &result, p, 0, nullptr, 39), 1);
  EXPECT_EQ(dialogs.shown.value, 3.0);
  EXPECT_EQ(dialogs.disabled, 1);
  EXPECT_EQ(dialogs.restored, 1);
  EXPECT_DOUBLE_EQ(ValueOf(p), 12.0);
  // The dialog answered with precision 9, which is stored as 5.
  EXPECT_EQ(AsValueObject(p)->precision, 5);

  dialogs.unitKind = 1;
  dialogs.value = 30;
  ParameterDialogResult fresh;
  // With no existing object the answer is not applied to anything: it comes back as a token source
  // in the result, here 30 with a degree mark for unit kind 1, and the caller has to free that
  // source.
  ASSERT_EQ(EditParameterDialog(*sketch, &fresh, nullptr, ToIndex(Genus::Parameter), u"u", 39), 1);
  EXPECT_EQ(dialogs.shown.value, 1.0);
  EXPECT_EQ(dialogs.shown.name, u"u");
  EXPECT_EQ(std::vector<uint16_t>(fresh.source.tokens, fresh.source.tokens + fresh.source.count),
            (std::vector<uint16_t>{3, 0, kTokenDegreeMark}));
  FreeExpressionSource(&fresh.source);
  dialogs.answer = 0;
  EXPECT_EQ(EditParameterDialog(*sketch, &fresh, nullptr, ToIndex(Genus::Parameter), u"u", 39), 0);
}

TEST_F(ParameterTest, ParametersShowTheirLabelAndGenusFollowsTheConstant) {
  GObj* p = Calc("5 cm", {});
  AsCalculation(p)->displayMode = kDisplayDescription;
  // The display mode was set to description beforehand, so the label mode seen below comes from
  // this call.
  Parameter::UpdateGenusAndDisplay(*sketch, p, 3, false, false);
  EXPECT_EQ(GenusOf(p), Genus::DistanceParameter);
  EXPECT_EQ(AsValueObject(p)->displayMode, kDisplayLabel);
  EXPECT_EQ(AsValueObject(p)->precision, 3);
}

TEST_F(ParameterTest, NavigationPrefersTheHigherBox) {
  GObj* a = Parameter(1);
  GObj* b = Parameter(2);
  AsCalculation(a)->editableInPlace = AsCalculation(b)->editableInPlace = 1;
  a->screenRect = ShortRect{10, 100, 60, 120};
  b->screenRect = ShortRect{200, 50, 260, 70};
  EXPECT_TRUE(ParameterNavigationFilter(*sketch, a));
  EXPECT_TRUE(ParameterNavigationPrefer(*sketch, b, a));
  EXPECT_FALSE(ParameterNavigationPrefer(*sketch, a, b));
  // The boxes are 200 - 60 = 140 apart sideways and 100 - 70 = 30 apart vertically; the score is
  // the larger gap.
  EXPECT_EQ(ParameterNavigationScore(*sketch, a, b), 140);
  b->screenRect = ShortRect{2000, 50, 2060, 70};
  EXPECT_FALSE(ParameterNavigationFilter(*sketch, b));
}

// Tab in the value editor: from the top-left corner, then the nearest box
// by the larger edge gap, round to the first again; parameters outside the
// view or not editable in place are passed over.
TEST_F(ParameterTest, NextEditableParameterWalksTheBoxes) {
  GObj* low = Parameter(1);
  GObj* top = Parameter(2);
  GObj* right = Parameter(3);
  GObj* fixed = Parameter(4);
  for (GObj* p : {low, top, right}) AsCalculation(p)->editableInPlace = 1;
  low->screenRect = ShortRect{10, 200, 60, 220};
  top->screenRect = ShortRect{10, 20, 60, 40};
  right->screenRect = ShortRect{90, 20, 140, 40};
  fixed->screenRect = ShortRect{65, 20, 85, 40};  // nearest, but not editable
  EXPECT_EQ(NextEditableParameter(*sketch, nullptr), top);
  // From `top` the gap to `right` is 90 - 60 = 30 and to `low` 200 - 40 = 160, so `right` comes
  // first. `fixed` is only 5 away but is skipped.
  EXPECT_EQ(NextEditableParameter(*sketch, top), right);
  // `top` is nearer to `right` than `low` is, 30 against 160, yet the walk goes on to `low`: a box
  // already passed is not offered again until the round is complete.
  EXPECT_EQ(NextEditableParameter(*sketch, right), low);
  EXPECT_EQ(NextEditableParameter(*sketch, low), top);
  for (GObj* p : {low, top, right}) AsCalculation(p)->editableInPlace = 0;
  EXPECT_EQ(NextEditableParameter(*sketch, nullptr), nullptr);
}

}  // namespace
}  // namespace vel::testing
