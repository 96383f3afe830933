/*
 * Checks how a click is matched to an object and how one object is drawn with another's looks.
 * HitTestObjectAt settles the answer from the object's flags and screen rectangle where it can,
 * and asks the class callback only after those pass. CallWithAppearanceOf puts the owner's looks
 * on the traced object while a walk function runs, then puts the old ones back. The tests read the
 * fixture's call log to see which callbacks ran.
 */
#include "engine/geometry/hit_test.h"

#include <gtest/gtest.h>

#include "engine/base/object_class.h"
#include "engine/objects/appearance.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

class HitTestAtTest : public painttest::PaintFixture {};

TEST_F(HitTestAtTest, PickSquareMustMeetTheScreenRectangleBeforeTheClassDecides) {
  document.preferences.basePickRadius = 4;
  document.preferences.paintMargin = 2;  // half-width 6
  struct Case {
    int16_t x;
    int16_t y;
    int32_t defined;
    int32_t hidden;
    int32_t touch;
    int32_t classAnswer;
    int32_t expected;
    // False where a flag or the rectangle already rules the object out, so its callback must not
    // show up in the log.
    bool asksClass;
  };
  // The object covers 100..110 in both directions.
  const Case cases[] = {
      {105, 105, 1, 0, 0, 1, 1, true},  {105, 105, 1, 0, 0, 0, 0, true},
      {94, 105, 1, 0, 0, 1, 1, true},   {93, 105, 1, 0, 0, 1, 0, false},
      {116, 116, 1, 0, 0, 1, 1, true},  {117, 105, 1, 0, 0, 1, 0, false},
      {120, 105, 1, 0, 1, 1, 1, true},  // touch widens the pick radius by 4
      {105, 105, 0, 0, 0, 1, 0, false}, {105, 105, 1, 1, 0, 1, 0, false},
      {105, 105, 1, 2, 0, 1, 0, false},
  };
  // Touching edges count as meeting: at x 94 the square reaches 94 + 6 = 100 and the class is
  // asked, at 93 it ends at 99 and misses. With touch the half-width is 10, so 120 - 10 = 110
  // still meets.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    GObj* obj = Make(ObjectClass::Point, "p", ShortRect{100, 100, 110, 110});
    obj->defined = c.defined;
    obj->hidden = c.hidden;
    view.touch = c.touch;
    Rec().hitAnswers[obj] = c.classAnswer;
    // Each case names its object "p", so old entries would spoil the count below.
    log.clear();
    EXPECT_EQ(HitTestObjectAt(*sketch, ScreenPoint{c.x, c.y}, obj), c.expected);
    EXPECT_EQ(Count("HitTest(p)"), c.asksClass ? 1 : 0);
  }
}

TEST_F(HitTestAtTest, NearTheSixteenBitLimitsThePickSquareSaturates) {
  GObj* obj = Make(ObjectClass::Point, "p", ShortRect{32760, -32768, 32767, -32760});
  // From this corner a positive half-width leaves the 16-bit range in x and in y; a wrapped edge
  // would land at the opposite end and miss the object.
  EXPECT_EQ(HitTestObjectAt(*sketch, ScreenPoint{32767, -32768}, obj), 1);
  // A class without the callback is never hit, even where the rectangles meet.
  MutableClass(ObjectClass::Point)->HitTest = nullptr;
  EXPECT_EQ(HitTestObjectAt(*sketch, ScreenPoint{32767, -32768}, obj), 0);
}

struct Samples {
  int count = 0;
  std::vector<std::string> seen;
};

// Samples the target before each draw, so the entries show the looks in force during the walk.
void Walk(void* data, AppearanceDrawFn draw, const AppearanceCall& call) {
  auto* samples = static_cast<Samples*>(data);
  for (int i = 0; i < samples->count; ++i) {
    samples->seen.push_back(std::to_string(call.target->color) + "/" +
                            std::to_string(call.target->lineWidth) + "/" +
                            std::to_string(AppearanceNestingLevel()));
    draw(call);
  }
}

class PaintAppearanceTest : public painttest::PaintFixture {};

TEST_F(PaintAppearanceTest, AppearanceIsLentForTheWalkAndGivenBack) {
  GObj* owner = Make(ObjectClass::Locus, "owner");
  owner->color = 0xff0000;
  owner->lineWidth = 3;
  owner->hidden = 0;
  owner->defined = 1;
  owner->opacity = 0.5f;
  GObj* traced = Make(ObjectClass::Circle, "traced");
  traced->color = 0x00ff00;
  traced->lineWidth = 1;
  traced->hidden = 1;
  traced->defined = 0;
  traced->displayFlags = kDisplayFlashing;
  Samples samples{2, {}};
  CallWithAppearanceOf(owner, traced, 1, &dc, &Walk, &samples, nullptr, nullptr);
  // 16711680 is 0xff0000, the owner's colour.
  EXPECT_EQ(samples.seen, (std::vector<std::string>{"16711680/3/1", "16711680/3/1"}));
  EXPECT_EQ(log, (Log{"Sel(traced)", "Sel(traced)"}));
  EXPECT_EQ(AppearanceNestingLevel(), 0);
  EXPECT_EQ(traced->color, 0x00ff00u);
  EXPECT_EQ(traced->lineWidth, 1);
  EXPECT_EQ(traced->hidden, 1);
  EXPECT_EQ(traced->defined, 0);
  // The test never set this, so the owner's 0.5 must not stay behind.
  EXPECT_EQ(traced->opacity, 1.0f);
  EXPECT_EQ(traced->displayFlags, kDisplayFlashing);
}

}  // namespace
}  // namespace vel
