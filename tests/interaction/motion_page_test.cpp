// The animation page's exchange with a button's motion records: presets
// and custom speeds, the range and step rules, unit conversion, which
// controls apply, and the sentences of the target list.
#include "interaction/motion_page.h"

#include <gtest/gtest.h>

#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/strings/packed_real.h"
#include "motion_fixture.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

// Built on ValueFixture instead of MotionFixture, so it has to call Begin and End itself. Begin
// needs the sketch and so follows the base SetUp; End uses it too and so precedes the base
// TearDown.
class MotionPageTest : public ValueFixture, public MotionHarness {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    Begin(*sketch);
    // The page's sentences and words come from StringList::DialogText.
    const std::pair<int32_t, const char16_t*> sentences[] = {
        {71, u"^A 自由地在平面上以^s^S^o 运动。"},
        {72, u"^A ^d ^p ^P ^s^S^o。"},
        {73, u"^A 沿着它的轴^s^S。"},
        {74, u"^A 由运动着的父对象决定。"},
        {75, u"^a 在^L 和^H^o 之间自由运动。"},
        {76, u"^a ^x 在^L 和^H 之间。"},
        {77, u"^a 把^x 从^L 增加到^H^o。"},
        {78, u"^a 把^x 从^H 增加到^L^o。"},
        {79, u"连续地"},
        {80, u"离散的"},
        {81, u"环绕"},
        {82, u"沿着"},
        {83, u"以慢速"},
        {84, u"以中速"},
        {85, u"以快速"},
        {86, u"以速度 "},
        {87, u"（仅一次）"},
        {89, u"向前"},
        {90, u"向后"},
        {91, u"逆时针"},
        {92, u"顺时针"},
        {93, u"双向"},
        {94, u"随机地"},
    };
    // The numbers are lookup keys, not positions, so the gap at 88 does no harm.
    for (const auto& [entry, text] : sentences)
      services.command.strings.push_back({{StringList::DialogText, entry}, text});
  }
  void TearDown() override {
    End(sketch);
    ValueFixture::TearDown();
  }

  // A page on one target with one default record, read in.
  MotionPageState PageOn(GObj* target) {
    // The page points at the fixture's own records, so every call resets the record that earlier
    // pages share. The page's fields are not filled here: the first ExchangeMotionTargetParams
    // reads the record into them, and later calls write them back. That is why tests change
    // records[0] before the first exchange and the page after it. The current index counts from 1.
    MotionParams record;
    InitMotionParams(&record);
    records = {record};
    MotionPageState page;
    page.sketch = sketch;
    page.targets = {target->self};
    page.params = &records;
    page.current = 1;
    return page;
  }

  std::vector<MotionParams> records;
};

TEST_F(MotionPageTest, ACustomSpeedShowsAThirdAndStoresThreeTimesTheTypedValue) {
  GObj* p = Pt(10, 10);
  MotionPageState page = PageOn(p);
  // 4.0 matches no preset, so the page falls to index 3, the custom entry, and shows 4.0 / 3.
  records[0].speed = PackReal32(4.0);
  ASSERT_EQ(ExchangeMotionTargetParams(&page), 1);
  EXPECT_EQ(page.presetIndex, 3);
  EXPECT_NEAR(page.customSpeed, 4.0 / 3.0, 1e-6);
  EXPECT_EQ(page.fieldMask, kFieldSpeed | kFieldCustomSpeed);
  page.customSpeed = 2.0;
  // Marks the field as typed in. The exchange then stores 2.0 * 3 = 6.0 and sets the custom bit.
  page.customSpeedEdited = true;
  ExchangeMotionTargetParams(&page);
  EXPECT_EQ(UnpackReal32(records[0].speed), 6.0);
  EXPECT_NE(records[0].flags & kParamsCustomSpeed, 0u);
  // Back to a preset: fast stores 5 and drops the custom bit.
  page.presetIndex = 2;
  ExchangeMotionTargetParams(&page);
  EXPECT_EQ(UnpackReal32(records[0].speed), 5.0);
  EXPECT_EQ(records[0].flags & kParamsCustomSpeed, 0u);
}

// The page reads its targets in the sketch it was opened on, not in the
// fixture's.
TEST_F(MotionPageTest, APageReadsItsTargetsInItsOwnSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* p = Pt(*other, 10, 10);
  ASSERT_NE(p, nullptr);
  // A precondition of the test: if the handle also named an object in the fixture's sketch, a
  // lookup in the wrong sketch could go unnoticed.
  ASSERT_EQ(sketch->At(p->self), nullptr) << "the handle names nothing in the fixture's sketch";
  MotionPageState page = PageOn(p);
  page.sketch = other;
  ASSERT_EQ(ExchangeMotionTargetParams(&page), 1);
  // The mask kept by the exchange must equal one computed afresh, which needs the target to be
  // found in the page's own sketch.
  EXPECT_EQ(page.fieldMask, ComputeMotionFieldMask(page));
  EXPECT_NE(page.fieldMask & kFieldSpeed, 0u);
  EXPECT_FALSE(DescribeMotionTarget(1, page).empty());
  DestroySketch(other);
}

TEST_F(MotionPageTest, RangeAndStepRulesOfAParameter) {
  GObj* parameter = CreateParameterWithValue(*sketch, 1.0);
  ASSERT_NE(parameter, nullptr);
  MotionPageState page = PageOn(parameter);
  ASSERT_EQ(ExchangeMotionTargetParams(&page), 1);
  // Only these four bits are compared, so other fields the page may offer do not affect the check.
  EXPECT_EQ(page.fieldMask & (kFieldRange | kFieldStep | kFieldPeriod | kFieldDiscrete),
            kFieldRange | kFieldStep | kFieldPeriod | kFieldDiscrete);
  const struct {
    double low, high, step;
    double storedLow, storedHigh, storedStep;
  } cases[] = {
      {20, 5, -2, 5, 20, 2},  // swapped; the step's sign dropped
      {7, 7, 0, 7, 8, 1},     // equal: high = low + 1; a zero step is 1
      {-3, 4, 0.5, -3, 4, 0.5},
  };
  // The page has been read once already, so each pass here writes from the page to the record, and
  // the rules are applied on the way.
  for (const auto& c : cases) {
    page.low = c.low;
    page.high = c.high;
    page.step = c.step;
    ExchangeMotionTargetParams(&page);
    EXPECT_EQ(UnpackReal32(records[0].low), c.storedLow) << c.low;
    EXPECT_EQ(UnpackReal32(records[0].high), c.storedHigh) << c.low;
    // For a value the record's speed field holds the step, so there is no factor of three here.
    EXPECT_EQ(UnpackReal32(records[0].speed), c.storedStep) << c.low;
  }
  // Random values: no step; the period goes when the motion runs once.
  page.direction = kDirectionRandom;
  // Random values have no step to take, but the time between them still matters, so the period
  // stays until the motion is set to run once.
  ASSERT_EQ(ExchangeMotionTargetParams(&page), 1);
  EXPECT_EQ(page.fieldMask & (kFieldStep | kFieldPeriod), kFieldPeriod);
  page.once = true;
  ExchangeMotionTargetParams(&page);
  EXPECT_EQ(page.fieldMask & kFieldPeriod, 0u);
}

TEST_F(MotionPageTest, AngleUnitsChangeWhatThePageShowsNotTheRecord) {
  GObj* parameter = CreateParameterWithValue(*sketch, 1.0);
  ASSERT_NE(parameter, nullptr);
  MotionPageState page = PageOn(parameter);
  records[0].SetUnitKind(kUnitAngle);
  records[0].low = PackReal32(0.0);
  records[0].high = PackReal32(1.5);
  sketch->defaults.angleUnit = 1;  // degrees
  ExchangeMotionTargetParams(&page);
  // 1.5 radians show as about 85.94 degrees. The tolerance allows for the record's 32-bit reals.
  EXPECT_NEAR(page.high, 1.5 * 57.295779513082195, 1e-4);
  sketch->defaults.angleUnit = 0;  // radians
  // Without this reset the exchange would write the page's numbers, still in degrees, into the
  // record instead of reading it.
  page.lastExchanged = 0;          // read again
  ExchangeMotionTargetParams(&page);
  EXPECT_NEAR(page.high, 1.5, 1e-6);
  EXPECT_NEAR(UnpackReal32(records[0].high), 1.5, 1e-6);
  // An angle unit the program does not know converts to 0.
  sketch->defaults.angleUnit = 7;
  EXPECT_EQ(FromRecordUnits(page, 1.5), 0.0);
}

TEST_F(MotionPageTest, TheOnceControlIsDisabledWhileTheDirectionIsBothWays) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* p = Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0}));
  MotionPageState page = PageOn(p);
  records[0].SetDirection(kDirectionBoth);
  ExchangeMotionTargetParams(&page);
  EXPECT_NE(page.fieldMask & kFieldCircleWords, 0u);
  // Disabled and hidden are different states. Once applies to a point on a circle but not while it
  // goes both ways, so it is greyed; a step never applies to such a point, so it is hidden.
  EXPECT_EQ(page.controlStates[kControlOnce], kPageControlDisabled);
  EXPECT_EQ(page.controlStates[kControlDirection], kPageControlShown);
  EXPECT_EQ(page.controlStates[kControlStep], kPageControlHidden);
  // Another point that only follows moving parents has no controls.
  GObj* mid =
      Build(ConstraintRow::Midpoint, {Build(ConstraintRow::Segment, {Pt(0, 0), Pt(10, 0)})});
  MotionPageState other = PageOn(mid);
  ExchangeMotionTargetParams(&other);
  EXPECT_EQ(other.fieldMask, 0u);
}

TEST_F(MotionPageTest, SentencesOfTheTargetList) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* p = Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0}));
  MotionPageState page = PageOn(p);
  // On a circle, backward is worded as clockwise, entry 92, instead of the plain backward of entry
  // 90. The speed was left at its default, which reads as medium.
  records[0].SetDirection(kDirectionBackward);
  records[0].flags |= kParamsOnce;
  const std::u16string onPath = DescribeMotionTarget(1, page);
  EXPECT_NE(onPath.find(u"顺时针"), std::u16string::npos);
  EXPECT_NE(onPath.find(u"环绕"), std::u16string::npos);
  EXPECT_NE(onPath.find(u"以中速"), std::u16string::npos);
  EXPECT_NE(onPath.find(u"（仅一次）"), std::u16string::npos);
  // No caret may remain, which shows that each placeholder in the template was replaced.
  EXPECT_EQ(onPath.find(u'^'), std::u16string::npos);
  // Both ways never says once.
  records[0].SetDirection(kDirectionBoth);
  EXPECT_EQ(DescribeMotionTarget(1, page).find(u"（仅一次）"), std::u16string::npos);

  GObj* parameter = CreateParameterWithValue(*sketch, 1.0);
  // This call replaces the shared record, so the once flag and direction set for the circle are
  // gone.
  MotionPageState values = PageOn(parameter);
  records[0].SetDirection(kDirectionForward);
  // No exchange follows these lines: the sentence is built straight from the record, with the low
  // end named before the high one.
  records[0].low = PackReal32(2.0);
  records[0].high = PackReal32(9.0);
  const std::u16string increasing = DescribeMotionTarget(1, values);
  EXPECT_NE(increasing.find(u"连续地"), std::u16string::npos);
  EXPECT_LT(increasing.find(u"2"), increasing.find(u"9"));
  // Targets count from 1 and there is only one, so index 2 gives an empty sentence.
  EXPECT_TRUE(DescribeMotionTarget(2, values).empty());
}

// The mode flags say which captions and notes the page shows, and which
// direction words its menu offers, for each kind of target and setting.
TEST_F(MotionPageTest, ModeFlagsFollowTheTargetAndItsSettings) {
  GObj* free = Pt(10, 10);
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(10, 0)});
  GObj* onSegment = Build(ConstraintRow::PointOnPath, {segment}, Params({0.5}));
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(0, 0), Pt(10, 0)});
  GObj* onCircle = Build(ConstraintRow::PointOnPath, {circle}, Params({1, 0}));
  GObj* midpoint = Build(ConstraintRow::Midpoint, {segment});
  GObj* parameter = CreateParameterWithValue(*sketch, 1.0);
  ASSERT_NE(parameter, nullptr);
  // The flags that all value rows share. What varies is one more flag: continuous or discrete
  // step, or, for random values, a period that gives way to kModeRandomOnce when the motion runs
  // once.
  constexpr uint32_t kValue = kModeValueDirection | kModeOnce | kModeValue;
  const struct {
    const char* what;
    GObj* target;
    int32_t direction;
    bool discrete, once;
    uint32_t flags;
  } cases[] = {
      {"free point", free, 0, false, false, kModeSpeed | kModeFreePoint},
      {"on a segment", onSegment, 0, false, false,
       kModeSpeed | kModePathDirection | kModeOnce | kModePointOnParent},
      {"on a circle", onCircle, 0, false, false,
       kModeSpeed | kModeTurnDirection | kModeOnce | kModePointOnParent},
      {"moved by its parents", midpoint, 0, false, false, 0},
      {"value, continuous", parameter, 0, false, false, kValue | kModeContinuousStep},
      {"value, in steps", parameter, 1, true, false, kValue | kModeDiscreteStep},
      {"value, random", parameter, kDirectionRandom, false, false, kValue | kModeRandomPeriod},
      {"value, random once", parameter, kDirectionRandom, false, true, kValue | kModeRandomOnce},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh default record for each row keeps the flags set below from leaking into the next.
    MotionPageState page = PageOn(c.target);
    records[0].SetDirection(c.direction);
    if (c.discrete) records[0].flags |= kParamsDiscrete;
    if (c.once) records[0].flags |= kParamsOnce;
    // The exchange succeeds even for the midpoint, which offers no controls and therefore has no
    // mode flags.
    ASSERT_EQ(ExchangeMotionTargetParams(&page), 1);
    // The whole mask is compared, so a flag too many fails just as a missing one does. The segment
    // and circle rows differ only in their direction flag.
    EXPECT_EQ(MotionModeFlags(page), c.flags);
  }
}

}  // namespace
}  // namespace vel::testing
